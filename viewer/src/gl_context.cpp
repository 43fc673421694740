/*
 * Makes an OpenGL 3.3 core context, offscreen through EGL or in a GLFW window, and reports the
 * driver's identity and errors. Both creators fill a GlContext step by step; when the EGL one
 * fails halfway, the destructor releases just the parts already set. With debug on, the driver
 * holds the address of that GlContext and the callback counts errors in it, which CheckGlErrors
 * adds to those of glGetError and then resets.
 */
#include "gl_context.h"

#include <epoxy/glx.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Finds name as a whole word in a space-separated list. A hit counts only at the start or after a
// space, and before a space or the end, so a longer name that merely begins with the wanted one is
// passed over and the search goes on behind it. A null list, which eglQueryString gives where
// client extensions are not supported, holds nothing.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

const char* DebugSource(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API:
        return "api";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
        return "window system";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
        return "shader compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
        return "third party";
    case GL_DEBUG_SOURCE_APPLICATION:
        return "application";
    default:
        return "other";
    }
}

const char* DebugType(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
        return "deprecated";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
        return "undefined behaviour";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE:
        return "performance";
    default:
        return "other";
    }
}

// Called by the driver with the GlContext that StartDebugOutput registered as user. Notifications
// are dropped and the rest is printed, but only messages of type error raise the count.
void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                               GLsizei length, const GLchar* message, const void* user)
{
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION)
        return;
    // The signature makes the pointer const, but the object registered is not, so the count may be
    // changed through it.
    GlContext* context = static_cast<GlContext*>(const_cast<void*>(user));
    if (type == GL_DEBUG_TYPE_ERROR)
        ++context->debugErrors;
    const int shown = length < 0 ? static_cast<int>(std::strlen(message)) : length;
    std::fprintf(stderr, "qxcam-viewer: GL debug (%s, %s, id %u): %.*s\n", DebugSource(source),
                 DebugType(type), id, shown, message);
}

// Sends the driver's messages to OnDebugMessage, synchronously so that a
// message comes from the call that caused it. False when the driver has no
// KHR_debug.
bool StartDebugOutput(GlContext& context)
{
    // KHR_debug became core in OpenGL 4.3, which epoxy_gl_version gives as 43, so either test is
    // enough.
    if (!epoxy_has_gl_extension("GL_KHR_debug") && epoxy_gl_version() < 43)
        return false;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // The driver keeps this address, so the GlContext must not move while its context lives; the
    // creators hold it in a unique_ptr, and it cannot be copied.
    glDebugMessageCallback(OnDebugMessage, &context);
    // Low-severity messages are off by default, so everything is switched on here and
    // OnDebugMessage does the filtering.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    context.debugOutput = true;
    return true;
}

// Last step of both creators, run once the context is current because it makes GL calls. A driver
// without KHR_debug costs only a notice: creation still succeeds.
void FinishSetUp(GlContext& context, bool debug)
{
    if (debug && !StartDebugOutput(context))
        std::fprintf(stderr, "qxcam-viewer: --gl-debug: this driver has no KHR_debug; only "
                             "glGetError is checked\n");
}

// Whether the window system of the current GLX context offers swap control,
// and the interval its drawable then reports.
void QuerySwapInterval(GlContext& context)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Without a current GLX display and drawable, swapControl stays false and swapInterval empty,
    // which means the interval is unknown rather than 0.
    if (!display || !drawable)
        return;
    const int screen = DefaultScreen(display);
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control")) {
        unsigned int interval = 0;
        // The EXT extension keeps the interval with the drawable, so it is asked of the window's
        // own; the MESA call below answers for the current context.
        glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &interval);
        context.swapControl = true;
        context.swapInterval = static_cast<int>(interval);
    } else if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control")) {
        context.swapControl = true;
        context.swapInterval = glXGetSwapIntervalMESA();
    }
}

const char* GlErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "an unknown GL error";
    }
}

} // namespace

// Each creator fills either window or the EGL members, so only one branch applies, and an object
// that got nothing needs neither. glfwTerminate ends GLFW as a whole, so two window contexts must
// not be alive at once.
GlContext::~GlContext()
{
    if (window) {
        glfwDestroyWindow(window);
        glfwTerminate();
    } else if (display != EGL_NO_DISPLAY) {
        if (context != EGL_NO_CONTEXT) {
            // EGL only marks a context for deletion while it is current, so it is let go first.
            // The display is terminated last because the destroy calls need it initialized.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        eglTerminate(display);
    }
}

std::unique_ptr<GlContext> CreateHeadlessContext(bool debug, std::string& error)
{
    auto ctx = std::make_unique<GlContext>();
    // Client extensions are asked for without a display, since they decide which platform the
    // display comes from.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    bool surfaceless = false;
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
        HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        ctx->display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless =
            ctx->display != EGL_NO_DISPLAY && eglInitialize(ctx->display, nullptr, nullptr);
        // A display that did not initialize is forgotten, so that the fallback starts afresh and
        // the destructor does not terminate it.
        if (!surfaceless)
            ctx->display = EGL_NO_DISPLAY;
    }
    if (!surfaceless) {
        ctx->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (ctx->display == EGL_NO_DISPLAY || !eglInitialize(ctx->display, nullptr, nullptr)) {
            ctx->display = EGL_NO_DISPLAY;
            error = "no EGL display";
            return nullptr;
        }
    }
    ctx->platform = surfaceless ? "egl-surfaceless" : "egl-pbuffer";
    // EGL's default API is OpenGL ES, so desktop OpenGL must be bound before eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return nullptr;
    }
    // A surface type of 0 asks for no kind of surface; left out, the attribute would default to
    // requiring window support, which an offscreen platform may not have. The colour sizes are
    // minimums, not exact values.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(ctx->display, configAttributes, &config, 1, &configCount) ||
        configCount < 1) {
        error = "no EGL configuration for OpenGL";
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_CONTEXT_OPENGL_DEBUG,
                                        debug ? EGL_TRUE : EGL_FALSE,
                                        EGL_NONE};
    ctx->context = eglCreateContext(ctx->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (ctx->context == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL 3.3 core context through EGL";
        return nullptr;
    }
    if (!surfaceless) {
        // The pbuffer only serves to make the context current. Frames go to a framebuffer object,
        // so its size does not limit theirs.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        ctx->surface = eglCreatePbufferSurface(ctx->display, config, pbufferAttributes);
        if (ctx->surface == EGL_NO_SURFACE) {
            error = "cannot create an EGL pbuffer";
            return nullptr;
        }
    }
    // On the surfaceless path surface is still EGL_NO_SURFACE, and the context becomes current
    // with nothing to draw on.
    if (!eglMakeCurrent(ctx->display, ctx->surface, ctx->surface, ctx->context)) {
        error = "cannot make the EGL context current";
        return nullptr;
    }
    FinishSetUp(*ctx, debug);
    return ctx;
}

std::unique_ptr<GlContext> CreateWindowContext(const WindowRequest& request, bool debug,
                                               std::string& error)
{
    if (!glfwInit()) {
        const char* reason = nullptr;
        glfwGetError(&reason);
        error = std::string("cannot open a window: ") + (reason ? reason : "GLFW cannot start") +
                "; with no display, fly with --headless (offscreen) or run the viewer under "
                "xvfb-run";
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, debug ? GLFW_TRUE : GLFW_FALSE);
    // The window only receives finished frames, so depth and stencil buffers of its own would go
    // unused.
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_RESIZABLE, request.resizable ? GLFW_TRUE : GLFW_FALSE);
    auto ctx = std::make_unique<GlContext>();
    ctx->window =
        glfwCreateWindow(request.width, request.height, request.title.c_str(), nullptr, nullptr);
    // With window null the destructor does nothing, so GLFW has to be shut down here.
    if (!ctx->window) {
        error = "cannot open an OpenGL 3.3 core window";
        glfwTerminate();
        return nullptr;
    }
    ctx->platform = "glx-window";
    // The context must be current first: glfwSwapInterval acts on the current context, and
    // QuerySwapInterval looks up the current drawable. The interval is read back because a driver
    // may override the request.
    glfwMakeContextCurrent(ctx->window);
    glfwSwapInterval(request.swapInterval);
    QuerySwapInterval(*ctx);
    FinishSetUp(*ctx, debug);
    return ctx;
}

RendererInfo QueryRendererInfo(const GlContext& context)
{
    auto text = [](GLenum name) {
        // glGetString gives null on an error, which std::string cannot be built from, so it
        // becomes an empty string.
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    RendererInfo info;
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.version = text(GL_VERSION);
    info.glsl = text(GL_SHADING_LANGUAGE_VERSION);
    info.platform = context.platform;
    return info;
}

bool CheckGlErrors(GlContext& context, const char* when, std::string& error)
{
    std::string found;
    // The bound also ends the loop if glGetError keeps reporting an error, as it may without a
    // usable context.
    for (int i = 0; i < 16; ++i) { // GL keeps one flag per kind of error
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        found += std::string(found.empty() ? "" : ", ") + GlErrorName(e);
    }
    // One mistake may appear twice, as a flag and as a message. Two flags and three messages read
    // "GL_INVALID_ENUM, GL_INVALID_VALUE, 3 debug messages of type error".
    if (context.debugErrors > 0) {
        found += std::string(found.empty() ? "" : ", ") + std::to_string(context.debugErrors) +
                 " debug message" + (context.debugErrors == 1 ? "" : "s") + " of type error";
        context.debugErrors = 0;
    }
    if (found.empty())
        return true;
    error = std::string("OpenGL reported ") + found + " " + when;
    return false;
}
