/*
 * Draws a frame in layers: a sky that covers the picture, the world over it, and an optional
 * status line on top. CreateFrameRenderer must succeed before RenderFrame is called, which derives
 * the camera's projection and frustum through MakeFrameView each time.
 */
#include "frame_renderer.h"

#include <cmath>

#include "shaders.h"

bool CreateFrameRenderer(FrameRenderer& r, World& world, float fovYRadians, bool withOverlay,
                         std::string& error)
{
    // The world is borrowed, not copied, so it must outlive the renderer.
    r.world = &world;
    r.fovYRadians = fovYRadians;
    r.skyProgram = BuildProgram(kSkyVertexShader, kSkyFragmentShader, error);
    if (!r.skyProgram)
        return false;
    const Atmosphere air = world.GetAtmosphere();
    const GLuint sky = r.skyProgram.get();
    glUseProgram(sky);
    // Sun and fog colour are set once here, which needs the program in use; the view and field of
    // view are set for each frame.
    glUniform3fv(glGetUniformLocation(sky, "uSunDir"), 1, air.sun);
    glUniform3fv(glGetUniformLocation(sky, "uFogColor"), 1, air.fogColor);
    r.skyView = glGetUniformLocation(sky, "uView");
    r.skyTanHalfFov = glGetUniformLocation(sky, "uTanHalfFov");
    glUseProgram(0);
    r.skyVao = MakeVertexArray();
    if (withOverlay) {
        r.overlay.emplace();
        if (!CreateTextOverlay(*r.overlay, error))
            return false;
    }
    return true;
}

FrameView MakeFrameView(const FrameRenderer& r, const qxMatrix4& view, int width, int height)
{
    FrameView frame;
    frame.view = view;
    frame.camera = CameraPosition(view);
    const Bounds bounds = r.world->GetBounds();
    float nearZ = 0.0f, farZ = 0.0f;
    // The same near and far planes go into the projection and the frustum, so culling agrees with
    // what is drawn. The height must not be zero, as the aspect divides by it.
    NearFarPlanes(frame.camera, bounds.min, bounds.max, nearZ, farZ);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    frame.projection = PerspectiveLookingAlongPlusZ(r.fovYRadians, aspect, nearZ, farZ);
    frame.frustum = MakeFrustum(view, r.fovYRadians, aspect, nearZ, farZ);
    return frame;
}

FrameCounts RenderFrame(FrameRenderer& r, const qxMatrix4& view, int width, int height,
                        const std::string& status, bool cull)
{
    FrameCounts counts;
    FrameView frame = MakeFrameView(r, view, width, height);
    frame.cull = cull;

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    // Colour needs no clearing because the sky overwrites it.
    glClear(GL_DEPTH_BUFFER_BIT);

    // The sky fills the frame; depth testing is off for it.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float tanY = std::tan(r.fovYRadians * 0.5f);
    // A 90 degree field of view at 1600x900 gives tanY = 1 and 1.78 across.
    const float tanHalf[2] = {tanY * aspect, tanY};
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(r.skyProgram.get());
    glUniformMatrix4fv(r.skyView, 1, GL_FALSE, &view.m[0][0]);
    glUniform2fv(r.skyTanHalfFov, 1, tanHalf);
    glBindVertexArray(r.skyVao.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    counts.vertices += 3;
    counts.faces += 1;
    counts.drawCalls += 1;

    // Depth testing and face culling are still off when the world starts drawing.
    r.world->Draw(frame, counts);
    if (r.overlay)
        DrawOverlayLine(*r.overlay, status, width, height, counts);
    return counts;
}

float DegreesToRadians(float degrees)
{
    return degrees * 3.14159265f / 180.0f;
}
