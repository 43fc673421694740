// Whole frames of a world: the sky behind it, the world itself, and the
// status line over it, with a projection whose near and far planes come
// from the world's bounds as the camera stands.
#ifndef QXCAM_VIEWER_FRAME_RENDERER_H
#define QXCAM_VIEWER_FRAME_RENDERER_H

#include <optional>
#include <string>

#include "frame_loop.h"
#include "gl_objects.h"
#include "text_overlay.h"
#include "world.h"

struct FrameRenderer {
    World* world = nullptr;
    float fovYRadians = 1.0471976f;
    GlProgram skyProgram;
    GLint skyView = -1, skyTanHalfFov = -1;
    GlVertexArray skyVao;
    std::optional<TextOverlay> overlay; // only in the modes that show a status line
};

// Builds the sky for the world's atmosphere, and the status line when
// `withOverlay`. The world must outlive the renderer. False with a message
// when a program does not build.
bool CreateFrameRenderer(FrameRenderer& renderer, World& world, float fovYRadians, bool withOverlay,
                         std::string& error);

// The frame view of `view` in a width x height frame: the projection and
// frustum of the renderer's field of view, near and far by NearFarPlanes.
FrameView MakeFrameView(const FrameRenderer& renderer, const qxMatrix4& view, int width,
                        int height);

// Draws one frame into the bound framebuffer: clears depth, fills the frame
// with the sky, draws the world, and the status line over them when the
// renderer has one (an empty `status` draws the band without text). With
// `cull` false every item of the world is drawn, as the warm-up does.
// Returns everything the frame submitted.
FrameCounts RenderFrame(FrameRenderer& renderer, const qxMatrix4& view, int width, int height,
                        const std::string& status, bool cull = true);

// The frame loop's drawer over a frame renderer.
class RendererDrawer : public FrameDrawer {
  public:
    explicit RendererDrawer(FrameRenderer& renderer) : renderer_(renderer) {}
    FrameCounts Draw(const qxMatrix4& view, int width, int height, const std::string& status,
                     bool everything) override
    {
        return RenderFrame(renderer_, view, width, height, status, !everything);
    }

  private:
    FrameRenderer& renderer_;
};

// The vertical field of view of a number of degrees, in radians.
float DegreesToRadians(float degrees);

#endif
