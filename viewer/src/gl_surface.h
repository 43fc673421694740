// The surfaces the frame loop draws on, over a GL context. Every frame is
// drawn into an offscreen target (multisampled when asked), the same in a
// window and headless: headless, Present waits until the frame is rendered
// (glFinish), so each frame is timed alone; in a window, Present copies the
// frame into the window and swaps, and frames are timed swap to swap with
// the driver's queue between them. The target keeps the frame after
// Present, so that it can be read back after the frame's time is taken.
#ifndef QXCAM_VIEWER_GL_SURFACE_H
#define QXCAM_VIEWER_GL_SURFACE_H

#include <string>
#include <vector>

#include "frame_loop.h"
#include "gl_context.h"
#include "gl_objects.h"

// The offscreen framebuffer frames are drawn into, and a single-sampled copy
// of it for reading when it is multisampled.
struct FrameTarget {
    int width = 0;
    int height = 0;
    int samples = 0; // as GL made the buffers; 0 for none
    GlFramebuffer fbo;
    GlRenderbuffer color, depth;
    GlFramebuffer resolveFbo;
    GlRenderbuffer resolveColor;
};

// Makes the target; `samples` 0 for none. Refuses (with a message that says
// what the driver offers) a sample count the driver does not give exactly.
bool CreateFrameTarget(FrameTarget& target, int width, int height, int samples, std::string& error);

// GPU time per frame from GL_TIMESTAMP queries, in a ring so that a result
// is read frames after it was asked for, when the GPU is done with it.
struct GpuTimer {
    struct Slot {
        GlQuery begin, end;
        long frame = -1;
    };
    bool available = false; // the driver counts time stamps
    std::vector<Slot> slots;
    std::size_t oldest = 0; // the oldest slot in flight
    std::size_t inFlight = 0;
};

void CreateGpuTimer(GpuTimer& timer, std::size_t slots = 8);

enum class Presentation {
    FinishPerFrame, // offscreen: each frame is waited for
    SwapToSwap,     // a window: frames are swapped, queued by the driver
};

class GlSurface : public Surface {
  public:
    // The context must outlive the surface. In a window, a `fixedSize`
    // target keeps its size whatever the window does; otherwise the target
    // follows the window's framebuffer.
    GlSurface(GlContext& context, bool fixedSize) : context_(context), fixedSize_(fixedSize) {}

    // Makes the target (width x height, `samples`) and the GPU timer.
    bool Create(int width, int height, int samples, std::string& error);

    Presentation presentation() const
    {
        return context_.window ? Presentation::SwapToSwap : Presentation::FinishPerFrame;
    }
    const FrameTarget& target() const
    {
        return target_;
    }
    bool gpuTimed() const
    {
        return timer_.available;
    }

    bool BeginFrame(long frame, int& width, int& height, std::string& error) override;
    void Present() override;
    void WaitIdle() override;
    bool ReadFrame(Image& image, std::string& error) override;
    bool PollEvents() override;
    void TakeGpuTimes(std::vector<GpuTime>& out, bool wait) override;
    bool CheckErrors(const char* when, std::string& error) override;

  private:
    GlContext& context_;
    bool fixedSize_;
    FrameTarget target_;
    GpuTimer timer_;
    std::vector<GpuTime> pending_; // taken from a full ring, not yet handed out
    bool timing_ = false;          // the frame being drawn has its queries asked for
};

#endif
