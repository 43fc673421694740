// The OpenGL 3.3 core context: a GLFW window, or an offscreen EGL context
// (Mesa's surfaceless platform, else a pbuffer) rendering into a
// framebuffer object, for machines without a display.
#ifndef QXCAM_VIEWER_GL_CONTEXT_H
#define QXCAM_VIEWER_GL_CONTEXT_H

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

#include "image.h"

struct GLFWwindow;

struct GlContext {
    GLFWwindow* window = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0; // offscreen target (multisampled or not)
    GLuint resolveFbo = 0, resolveBuffer = 0;         // single-sampled copy for reading
    int width = 0;
    int height = 0;
    int samples = 0;
};

bool CreateWindowContext(GlContext& ctx, int width, int height, const char* title,
                         std::string& error);

bool CreateHeadlessContext(GlContext& ctx, int width, int height, int samples, std::string& error);

// Binds the framebuffer frames are drawn into, with the current size (a
// window's framebuffer size may change).
void BeginFrame(GlContext& ctx);

// Reads the finished frame, rows from the top. Call before PresentFrame.
Image ReadFrame(GlContext& ctx);

// Shows the frame (window) or waits until it is rendered (offscreen), so that
// the time measured for a frame includes its rendering.
void PresentFrame(GlContext& ctx);

void DestroyContext(GlContext& ctx);

#endif
