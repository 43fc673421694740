/*
 * Drives one run: the camera source supplies a view, the drawer renders it to the surface, the
 * observers receive the timed frame, and the camera then advances to the next view. A single flag,
 * `ok`, carries failure through the steps, so that a failed run still passes through the same
 * closing steps as a finished one.
 */
#include "frame_loop.h"

#include <chrono>

double SteadyClock::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

void DeliverGpuTimes(Surface& surface, const std::vector<FrameObserver*>& observers, bool wait,
                     std::vector<GpuTime>& scratch)
{
    // TakeGpuTimes appends, so times already delivered must be cleared first; reusing the vector
    // saves an allocation per frame.
    scratch.clear();
    surface.TakeGpuTimes(scratch, wait);
    for (const GpuTime& time : scratch)
        for (FrameObserver* o : observers)
            o->OnGpuTime(time);
}

bool WarmUp(Surface& surface, FrameDrawer& drawer, FrameClock& clock, CameraSource& camera,
            const qxMatrix4& view, WarmupInfo& warmup, std::string& error)
{
    const double start = clock.Now();
    int width = 0, height = 0;
    if (!surface.BeginFrame(-1, width, height, error))
        return false;
    warmup.counts = drawer.Draw(view, width, height, camera.Status(), true);
    surface.Present();
    surface.WaitIdle();
    warmup.seconds = clock.Now() - start;
    return surface.CheckErrors("after the warm-up", error);
}

} // namespace

bool RunFrameLoop(Surface& surface, FrameDrawer& drawer, FrameClock& clock, CameraSource& camera,
                  const std::vector<FrameObserver*>& observers, const FrameLoopSettings& settings,
                  FrameLoopResult& result, std::string& error)
{
    result = FrameLoopResult{};
    qxMatrix4 view{};
    // A camera that fails to begin is not abandoned, whereas a failed warm-up skips the loop and
    // does reach Abandon.
    if (!camera.Begin(view, error))
        return false;
    bool ok = WarmUp(surface, drawer, clock, camera, view, result.warmup, error);

    std::vector<GpuTime> gpuTimes;
    std::vector<bool> wants(observers.size());
    Image image;
    double frameStart = clock.Now();
    while (ok && !camera.Finished()) {
        if (settings.maxFrames > 0 && result.frames >= settings.maxFrames) {
            result.cutShort = true;
            break;
        }
        // Events come first because the camera's input depends on them; when the window is
        // closing, TakeInput is not called.
        if (!surface.PollEvents() || !camera.TakeInput(view)) {
            result.cancelled = true;
            break;
        }
        FrameInfo info;
        info.frame = result.frames;
        info.measured = camera.Measuring();
        info.sample = camera.Sample();
        int width = 0, height = 0;
        if (!surface.BeginFrame(info.frame, width, height, error)) {
            ok = false;
            break;
        }
        info.counts = drawer.Draw(view, width, height, camera.Status(), false);
        // Spins instead of sleeping, to keep the processor busy. It runs before frameEnd is read,
        // so 0.005 s of load adds about 5 ms to the frame's time.
        if (settings.loadSegment >= 0 && info.sample.segment == settings.loadSegment) {
            const double spinStart = clock.Now();
            while (clock.Now() - spinStart < settings.loadSeconds) {
            }
        }
        surface.Present();
        const double frameEnd = clock.Now();
        info.seconds = frameEnd - frameStart;
        ++result.frames;

        bool wanted = false;
        for (std::size_t i = 0; i < observers.size(); ++i) {
            // After a failure later observers get no OnFrame, which keeps the first error message,
            // but WantsImage is still asked of each.
            ok = ok && observers[i]->OnFrame(info, error);
            wants[i] = observers[i]->WantsImage(info);
            wanted = wanted || wants[i];
        }
        DeliverGpuTimes(surface, observers, false, gpuTimes);
        // Without a readback, the observers' work above counts towards the next frame. With one,
        // the start moves on: a frame ending at 10.016 s whose images take until 10.050 s lets the
        // next begin at 10.050 s.
        frameStart = frameEnd;
        if (ok && wanted) {
            ok = surface.ReadFrame(image, error);
            for (std::size_t i = 0; i < observers.size(); ++i)
                ok = ok && (!wants[i] || observers[i]->OnImage(info, image, error));
            frameStart = clock.Now();
        }
        if (!ok)
            break;
        const bool fixed = info.measured && settings.fixedStep > 0.0f;
        camera.Advance(fixed ? static_cast<double>(settings.fixedStep) : info.seconds, view);
    }
    result.ended = ok && camera.Finished();
    if (!result.ended)
        camera.Abandon();
    // Waits for the GPU times still outstanding, even after a failure, so observers get them
    // before the loop returns.
    DeliverGpuTimes(surface, observers, true, gpuTimes);
    if (ok)
        ok = surface.CheckErrors("at the end of the run", error);
    return ok;
}
