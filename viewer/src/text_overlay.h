// The on-screen status line of the interactive modes.
#ifndef QXCAM_VIEWER_TEXT_OVERLAY_H
#define QXCAM_VIEWER_TEXT_OVERLAY_H

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "gl_objects.h"
#include "world.h"

struct TextOverlay {
    GlProgram program;
    GlVertexArray vao;
    GlBuffer vbo;
    GlTexture texture;
    GLint screenUniform = -1;    // the frame size, set every frame
    std::vector<float> vertices; // reused from frame to frame
};

bool CreateTextOverlay(TextOverlay& overlay, std::string& error);

// Draws `text` on a dark band along the top of the frame and adds the draw
// to `counts`.
void DrawOverlayLine(TextOverlay& overlay, const std::string& text, int width, int height,
                     FrameCounts& counts);

#endif
