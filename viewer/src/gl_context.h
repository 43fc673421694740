// The OpenGL 3.3 core context the viewer draws with: offscreen through EGL
// (Mesa's surfaceless platform, else a pbuffer on the default display), or
// a GLFW window. The context is current from creation until it is
// destroyed; every GL object of a run must be released before that.
#ifndef QXCAM_VIEWER_GL_CONTEXT_H
#define QXCAM_VIEWER_GL_CONTEXT_H

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <memory>
#include <optional>
#include <string>

struct GLFWwindow;

// What the driver says it is, and how the context was made.
struct RendererInfo {
    std::string vendor, renderer, version, glsl;
    std::string platform; // "egl-surfaceless", "egl-pbuffer" or "glx-window"
};

struct WindowRequest {
    int width = 1280;
    int height = 720;
    std::string title;
    bool resizable = true;
    int swapInterval = 1; // 0: swap at once; 1: at the display's refresh
};

struct GlContext {
    GLFWwindow* window = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string platform;
    // A window's swap interval as the window system reports it, when it
    // offers swap control (GLX_EXT_swap_control or GLX_MESA_swap_control);
    // without it the viewer can neither set nor know the interval.
    bool swapControl = false;
    std::optional<int> swapInterval;
    // With --gl-debug: the driver's messages go to stderr, and those of type
    // error are counted here until CheckGlErrors takes them.
    bool debugOutput = false;
    long debugErrors = 0;

    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext();
};

// Creates an offscreen context. With `debug`, a debug context whose messages
// are reported (KHR_debug, where the driver has it). Null with a message
// when EGL has no display, no desktop GL or no 3.3 core context.
std::unique_ptr<GlContext> CreateHeadlessContext(bool debug, std::string& error);

// Opens a window with a 3.3 core context and no multisampling of its own
// (frames are drawn offscreen and copied in), asks for the swap interval
// and records the one the window system reports, when it has swap control. Null with a message when
// there is no display or no such context.
std::unique_ptr<GlContext> CreateWindowContext(const WindowRequest& request, bool debug,
                                               std::string& error);

RendererInfo QueryRendererInfo(const GlContext& context);

// True when GL has recorded no error since the last check, by glGetError
// and, with debug output, by messages of type error. Else false with a
// message that names `when` ("after the warm-up") and the errors, which are
// then cleared.
bool CheckGlErrors(GlContext& context, const char* when, std::string& error);

#endif
