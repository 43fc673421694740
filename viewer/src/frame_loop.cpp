/*
 * Draws and times frames while a camera source moves the view, and passes the results to
 * observers. RunFrameLoop begins the camera, warms up on its first view, then for each frame takes
 * input, samples the camera, draws, presents, informs the observers and advances the camera with
 * the time just measured. That order ties a sample to the view it was taken for, since the view
 * changes again only in Advance or TakeInput. Steps report failure through a shared `ok` flag and
 * `error`, and after the loop an unfinished run is abandoned and the outstanding GPU times are
 * collected.
 */
#include "frame_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

double SteadyClock::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

void DeliverGpuTimes(Surface& surface, const std::vector<FrameObserver*>& observers, bool wait,
                     std::vector<GpuTime>& scratch)
{
    // TakeGpuTimes appends, so without the clear the observers would get earlier times again. The
    // caller keeps the vector between frames to reuse its memory.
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

// Frames of the first view, timed as the run's are, until their time is
// steady or the time is up. False with a message when a step failed;
// `closed` when the window closed meanwhile.
bool WarmUpFrames(Surface& surface, FrameDrawer& drawer, FrameClock& clock, CameraSource& camera,
                  const qxMatrix4& view, const FrameLoopSettings& settings, WarmupInfo& warmup,
                  bool& closed, std::string& error)
{
    std::vector<double> window;
    const double start = clock.Now();
    double frameStart = start, now = start;
    // The limits are tested before a frame starts, so the last one may end after warmupSeconds.
    while (now - start < settings.warmupSeconds && warmup.frames < kMostWarmupFrames) {
        if (!surface.PollEvents()) {
            closed = true;
            break;
        }
        int width = 0, height = 0;
        if (!surface.BeginFrame(-1, width, height, error))
            return false;
        drawer.Draw(view, width, height, camera.Status(), false);
        surface.Present();
        now = clock.Now();
        window.push_back(now - frameStart);
        frameStart = now;
        ++warmup.frames;
        if (window.size() < static_cast<std::size_t>(kWarmupWindow))
            continue;
        // Only the middle element has to be in place, so a full sort is not needed. For 30 frames
        // this is index 15, the upper of the two middle times. The reordering does no harm, as the
        // window is cleared next.
        std::nth_element(window.begin(), window.begin() + kWarmupWindow / 2, window.end());
        const double median = window[kWarmupWindow / 2] * 1000.0;
        window.clear();
        // With warmupPct at 2 and a previous median of 10 ms, a median from 9.8 to 10.2 ms is
        // steady. The first window has nothing to compare with, so at least two are needed.
        const bool steady =
            !warmup.windowsMs.empty() && std::fabs(median - warmup.windowsMs.back()) <=
                                             settings.warmupPct / 100.0 * warmup.windowsMs.back();
        warmup.windowsMs.push_back(median);
        if (steady) {
            warmup.steady = true;
            break;
        }
    }
    warmup.framesSeconds = now - start;
    return true;
}

} // namespace

bool RunFrameLoop(Surface& surface, FrameDrawer& drawer, FrameClock& clock, CameraSource& camera,
                  const std::vector<FrameObserver*>& observers, const FrameLoopSettings& settings,
                  FrameLoopResult& result, std::string& error)
{
    result = FrameLoopResult{};
    qxMatrix4 view{};
    if (!camera.Begin(view, error))
        return false;
    bool ok = WarmUp(surface, drawer, clock, camera, view, result.warmup, error);
    if (ok && settings.warmupSeconds > 0.0)
        ok = WarmUpFrames(surface, drawer, clock, camera, view, settings, result.warmup,
                          result.cancelled, error);

    std::vector<GpuTime> gpuTimes;
    std::vector<bool> wants(observers.size());
    Image image;
    // Taken after the warm-up, so that its time does not count towards frame 0.
    double frameStart = clock.Now();
    while (ok && !result.cancelled && !camera.Finished()) {
        // The loop condition asks Finished first, so a run that ends exactly at the frame limit
        // counts as ended, not cut short.
        if (settings.maxFrames > 0 && result.frames >= settings.maxFrames) {
            result.cutShort = true;
            break;
        }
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
        // The spin sits between drawing and Present so that it falls within the frame's time, and
        // it polls the clock to keep the processor busy.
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
            // After one observer fails, the later ones are not given this frame, which keeps the
            // first message in `error`.
            ok = ok && observers[i]->OnFrame(info, error);
            wants[i] = observers[i]->WantsImage(info);
            wanted = wanted || wants[i];
        }
        DeliverGpuTimes(surface, observers, false, gpuTimes);
        // The next frame's time starts here, so the observers' work above and the Advance below
        // count towards it. When an image is read, the later restart leaves out that observer work
        // as well.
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
    // GPU times can arrive after their frames, so this waits for the last ones, also after a
    // failed or cancelled run.
    DeliverGpuTimes(surface, observers, true, gpuTimes);
    // Skipped after a failure, so that the earlier message is not overwritten.
    if (ok)
        ok = surface.CheckErrors("at the end of the run", error);
    return ok;
}
