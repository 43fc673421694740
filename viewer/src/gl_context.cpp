#include "gl_context.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstring>

namespace {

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

bool CreateOffscreenTarget(GlContext& ctx, std::string& error)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (ctx.samples > maxSamples)
        ctx.samples = maxSamples;
    if (ctx.samples == 1)
        ctx.samples = 0;

    glGenFramebuffers(1, &ctx.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    glGenRenderbuffers(1, &ctx.colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, ctx.colorBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, ctx.samples, GL_RGBA8, ctx.width, ctx.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              ctx.colorBuffer);
    glGenRenderbuffers(1, &ctx.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, ctx.depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, ctx.samples, GL_DEPTH_COMPONENT24, ctx.width,
                                     ctx.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              ctx.depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    if (ctx.samples > 0) {
        glGenFramebuffers(1, &ctx.resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, ctx.resolveFbo);
        glGenRenderbuffers(1, &ctx.resolveBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, ctx.resolveBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, ctx.width, ctx.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  ctx.resolveBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the resolve framebuffer is incomplete";
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    return true;
}

} // namespace

bool CreateWindowContext(GlContext& ctx, int width, int height, const char* title,
                         std::string& error)
{
    if (!glfwInit()) {
        error = "cannot start GLFW (is there a display?)";
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 4);
    ctx.window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!ctx.window) {
        error = "cannot open an OpenGL 3.3 core window";
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(ctx.window);
    glfwSwapInterval(0); // frame times are measured, not paced by the display
    glfwGetFramebufferSize(ctx.window, &ctx.width, &ctx.height);
    return true;
}

bool CreateHeadlessContext(GlContext& ctx, int width, int height, int samples, std::string& error)
{
    ctx.width = width;
    ctx.height = height;
    ctx.samples = samples;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    bool surfaceless = false;
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
        HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        ctx.display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless = ctx.display != EGL_NO_DISPLAY && eglInitialize(ctx.display, nullptr, nullptr);
        if (!surfaceless)
            ctx.display = EGL_NO_DISPLAY;
    }
    if (!surfaceless) {
        ctx.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (ctx.display == EGL_NO_DISPLAY || !eglInitialize(ctx.display, nullptr, nullptr)) {
            error = "no EGL display";
            return false;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return false;
    }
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
    if (!eglChooseConfig(ctx.display, configAttributes, &config, 1, &configCount) ||
        configCount < 1) {
        error = "no EGL configuration for OpenGL";
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    ctx.context = eglCreateContext(ctx.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (ctx.context == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL 3.3 core context through EGL";
        return false;
    }
    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        ctx.surface = eglCreatePbufferSurface(ctx.display, config, pbufferAttributes);
        if (ctx.surface == EGL_NO_SURFACE) {
            error = "cannot create an EGL pbuffer";
            return false;
        }
    }
    if (!eglMakeCurrent(ctx.display, ctx.surface, ctx.surface, ctx.context)) {
        error = "cannot make the EGL context current";
        return false;
    }
    return CreateOffscreenTarget(ctx, error);
}

void BeginFrame(GlContext& ctx)
{
    if (ctx.window) {
        glfwGetFramebufferSize(ctx.window, &ctx.width, &ctx.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    }
}

Image ReadFrame(GlContext& ctx)
{
    Image image = MakeImage(ctx.width, ctx.height, 0, 0, 0);
    if (!ctx.window && ctx.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ctx.resolveFbo);
        glBlitFramebuffer(0, 0, ctx.width, ctx.height, 0, 0, ctx.width, ctx.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx.resolveFbo);
    } else if (!ctx.window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx.fbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, ctx.width, ctx.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.window ? 0 : ctx.fbo);
    FlipRows(image);
    return image;
}

void PresentFrame(GlContext& ctx)
{
    if (ctx.window)
        glfwSwapBuffers(ctx.window);
    else
        glFinish();
}

void DestroyContext(GlContext& ctx)
{
    if (ctx.window) {
        glfwDestroyWindow(ctx.window);
        glfwTerminate();
    } else if (ctx.display != EGL_NO_DISPLAY) {
        if (ctx.context != EGL_NO_CONTEXT) {
            const GLuint framebuffers[] = {ctx.fbo, ctx.resolveFbo};
            glDeleteFramebuffers(2, framebuffers);
            const GLuint renderbuffers[] = {ctx.colorBuffer, ctx.depthBuffer, ctx.resolveBuffer};
            glDeleteRenderbuffers(3, renderbuffers);
            eglMakeCurrent(ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(ctx.display, ctx.context);
        }
        if (ctx.surface != EGL_NO_SURFACE)
            eglDestroySurface(ctx.display, ctx.surface);
        eglTerminate(ctx.display);
    }
    ctx = GlContext{};
}
