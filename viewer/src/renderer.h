// Draws the scene with the camera library's view matrix.
#ifndef QXCAM_VIEWER_RENDERER_H
#define QXCAM_VIEWER_RENDERER_H

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "qxCam.h"
#include "scene.h"

// What one frame submitted: vertices are the vertices of every mesh drawn
// (a box's 24 per instance, a terrain chunk's grid), faces its triangles,
// draw calls the glDraw* calls.
struct FrameCounts {
    unsigned long vertices = 0;
    unsigned long faces = 0;
    unsigned long drawCalls = 0;
};

// The uniforms a program takes anew every frame. The sun and the fog never
// change; each program is given them once, when it is built.
struct ShadedUniforms {
    GLint view = -1, projection = -1, cameraPosition = -1;
};

struct SkyUniforms {
    GLint view = -1, tanHalfFov = -1;
};

struct Renderer {
    const Scene* scene = nullptr;
    GLuint terrainProgram = 0, boxProgram = 0, skyProgram = 0;
    ShadedUniforms terrainUniforms, boxUniforms;
    SkyUniforms skyUniforms;
    GLuint terrainVao = 0, terrainVbo = 0, terrainIbo = 0;
    GLuint boxVao = 0, boxVbo = 0, boxIbo = 0, instanceVbo = 0;
    GLuint skyVao = 0;
    std::vector<bool> visible; // per chunk, reused from frame to frame
};

const float kNearPlane = 0.5f;
const float kFarPlane = 2600.0f;

bool CreateRenderer(Renderer& renderer, const Scene& scene, std::string& error);

// Clears and draws the whole frame into the bound framebuffer.
FrameCounts DrawScene(Renderer& renderer, const qxMatrix4& view, int width, int height,
                      float fovYRadians);

void DestroyRenderer(Renderer& renderer);

#endif
