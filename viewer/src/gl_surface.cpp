/*
 * Draws frames into an offscreen framebuffer, copies them to the window if there is one, reads
 * them back and times them on the GPU. Create has to succeed first. A frame then runs from
 * BeginFrame, which binds the target and stamps its start, through the caller's drawing to
 * Present, which stamps its end. The stamps go into a ring of query slots that TakeGpuTimes
 * empties later, and timing_ tells Present whether BeginFrame stamped the frame.
 */
#include "gl_surface.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <utility>

namespace {

// Leaves the new buffer bound to GL_RENDERBUFFER; CreateFrameTarget reads the sample count back
// through that binding.
GlRenderbuffer Storage(int samples, GLenum format, int width, int height)
{
    GlRenderbuffer buffer = MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, buffer.get());
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return buffer;
}

} // namespace

// Builds into a local target and moves it into `t` only at the end, so a refusal leaves the
// caller's target as it was. On success the drawing framebuffer is left bound.
bool CreateFrameTarget(FrameTarget& t, int width, int height, int samples, std::string& error)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (samples > maxSamples) {
        error = "--msaa " + std::to_string(samples) + ": this driver draws at most " +
                std::to_string(maxSamples) + " samples per pixel";
        return false;
    }
    FrameTarget target;
    target.width = width;
    target.height = height;
    target.fbo = MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo.get());
    target.color = Storage(samples, GL_RGBA8, width, height);
    GLint made = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &made);
    // GL may make more samples than asked for: if a request for 3 yields 4, it is refused here and
    // the message proposes 4.
    if (made != samples) {
        error = "--msaa " + std::to_string(samples) + ": the driver makes " + std::to_string(made) +
                " samples per pixel for it; ask for " + std::to_string(made);
        return false;
    }
    target.samples = made;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target.color.get());
    target.depth = Storage(samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              target.depth.get());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    // glReadPixels cannot read a multisampled framebuffer, so a plain one is made to resolve into.
    // It has no depth buffer because only colour is copied.
    if (samples > 0) {
        target.resolveFbo = MakeFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, target.resolveFbo.get());
        target.resolveColor = Storage(0, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  target.resolveColor.get());
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the resolve framebuffer is incomplete";
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo.get());
    t = std::move(target);
    return true;
}

void CreateGpuTimer(GpuTimer& timer, std::size_t slots)
{
    GLint bits = 0;
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
    // Zero counter bits means no usable time stamps. The ring then stays empty, and BeginFrame
    // must not index it, which its test of `available` ensures.
    timer.available = bits > 0;
    timer.slots.clear();
    timer.oldest = 0;
    timer.inFlight = 0;
    if (!timer.available)
        return;
    timer.slots.resize(slots);
    for (GpuTimer::Slot& slot : timer.slots) {
        slot.begin = MakeQuery();
        slot.end = MakeQuery();
    }
}

namespace {

// Reads the oldest slot in flight into `out`; with `wait` even when the GPU
// has not reached it yet. False when it is not ready.
bool TakeOldest(GpuTimer& timer, std::vector<GpuTime>& out, bool wait)
{
    GpuTimer::Slot& slot = timer.slots[timer.oldest];
    if (!wait) {
        GLint ready = 0;
        // Only the end stamp is polled: it was issued after the begin stamp, so once it is ready
        // both are.
        glGetQueryObjectiv(slot.end.get(), GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready)
            return false;
    }
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(slot.begin.get(), GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(slot.end.get(), GL_QUERY_RESULT, &end);
    // Stamps count nanoseconds, so a difference of 16600000 becomes 16.6 ms.
    out.push_back(GpuTime{slot.frame, static_cast<double>(end - begin) / 1e6});
    timer.oldest = (timer.oldest + 1) % timer.slots.size();
    --timer.inFlight;
    return true;
}

} // namespace

bool GlSurface::Create(int width, int height, int samples, std::string& error)
{
    if (!CreateFrameTarget(target_, width, height, samples, error))
        return false;
    CreateGpuTimer(timer_);
    return true;
}

bool GlSurface::BeginFrame(long frame, int& width, int& height, std::string& error)
{
    if (context_.window && !fixedSize_) {
        int w = 0, h = 0;
        glfwGetFramebufferSize(context_.window, &w, &h);
        // A minimised window can report a 0 x 0 framebuffer, which no target can be made for, so
        // the old target stays in use.
        if (w > 0 && h > 0 && (w != target_.width || h != target_.height) &&
            !CreateFrameTarget(target_, w, h, target_.samples, error))
            return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo.get());
    width = target_.width;
    height = target_.height;
    timing_ = timer_.available && frame >= 0;
    if (timing_) {
        if (timer_.inFlight == timer_.slots.size()) // the ring is full: the oldest must go
            TakeOldest(timer_, pending_, true);
        // The free slot follows those in flight: oldest 6 with 3 in flight in a ring of 8 gives (6
        // + 3) % 8 = 1. TakeOldest raises oldest as it lowers inFlight, so Present finds this same
        // slot even if results are taken in between.
        GpuTimer::Slot& slot =
            timer_.slots[(timer_.oldest + timer_.inFlight) % timer_.slots.size()];
        slot.frame = frame;
        glQueryCounter(slot.begin.get(), GL_TIMESTAMP);
    }
    return true;
}

void GlSurface::Present()
{
    if (timing_) {
        GpuTimer::Slot& slot =
            timer_.slots[(timer_.oldest + timer_.inFlight) % timer_.slots.size()];
        // Stamped before the copy to the window, so the span leaves out the blits and the swap.
        glQueryCounter(slot.end.get(), GL_TIMESTAMP);
        ++timer_.inFlight;
        timing_ = false;
    }
    if (!context_.window) {
        glFinish();
        return;
    }
    int w = 0, h = 0;
    glfwGetFramebufferSize(context_.window, &w, &h);
    const bool sameSize = w == target_.width && h == target_.height;
    GLuint source = target_.fbo.get();
    if (target_.samples > 0 && !sameSize) {
        // A multisampled frame resolves only at its own size.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo.get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.resolveFbo.get());
        glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, target_.width, target_.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = target_.resolveFbo.get();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // At equal sizes this blit also resolves a multisampled source; at different sizes the picture
    // is scaled to fill the window.
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glfwSwapBuffers(context_.window);
}

void GlSurface::WaitIdle()
{
    glFinish();
}

bool GlSurface::ReadFrame(Image& image, std::string&)
{
    // Every byte is read back, so the image's buffer is reused as it is.
    image.width = target_.width;
    image.height = target_.height;
    image.rgb.resize(static_cast<std::size_t>(target_.width) * target_.height * 3);
    if (target_.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo.get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.resolveFbo.get());
        glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, target_.width, target_.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.resolveFbo.get());
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo.get());
    }
    // Rows are packed without padding: 5 pixels take 15 bytes, which the default alignment of 4
    // would stretch to 16, overrunning the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target_.width, target_.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo.get());
    FlipRows(image);
    return true;
}

bool GlSurface::PollEvents()
{
    if (!context_.window)
        return true;
    glfwPollEvents();
    return !glfwWindowShouldClose(context_.window);
}

void GlSurface::TakeGpuTimes(std::vector<GpuTime>& out, bool wait)
{
    // Times in pending_ left the ring before those still in it, so they go out first to keep frame
    // order.
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    while (timer_.inFlight > 0 && TakeOldest(timer_, out, wait)) {
    }
}

bool GlSurface::CheckErrors(const char* when, std::string& error)
{
    return CheckGlErrors(context_, when, error);
}
