// The one frame loop every mode runs through. A mode gives it a surface (a
// window or offscreen), something that draws frames, a clock, a camera
// source (the library's flight, or free flight in record mode) and
// observers (the monitor's marks, PNG files, the contact sheet); a second
// run is the loop run again.
//
// The timing rules, in one place:
// - Before the first frame, a warm-up pass draws everything the world has
//   and presents it, and the loop waits until the GPU is idle. Then, when
//   asked, it draws the first view as a frame again and again until the
//   frame time is steady: the median of a window of frames is within a
//   share of the window's before, or a time is up. Neither is marked nor
//   flown.
// - A frame's time runs from the end of the previous frame to the end of
//   its Present: the host's work (input, camera, drawing, any --load-ms
//   busy work) and the driver's.
// - A frame that an observer wants to see is read back after its time is
//   taken, and the clock starts again after the observers are done with the
//   image: reading and writing images is neither marked nor flown.
// - The camera then steps by the frame's time (or the fixed step), so that a
//   run flies exactly the time it marks.
#ifndef QXCAM_VIEWER_FRAME_LOOP_H
#define QXCAM_VIEWER_FRAME_LOOP_H

#include <string>
#include <vector>

#include "frames_csv.h"
#include "image.h"
#include "qxCam.h"
#include "world.h"

// Seconds on some clock. The loop reads it; the tests drive their own.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    virtual double Now() = 0;
};

// The machine's steady clock.
class SteadyClock : public FrameClock {
  public:
    double Now() override;
};

// The GPU time of one frame.
struct GpuTime {
    long frame = 0;
    double ms = 0.0;
};

// Where frames are drawn and shown.
class Surface {
  public:
    virtual ~Surface() = default;
    // Starts frame `frame` (from 0; -1 for the warm-up, which is not timed on
    // the GPU): binds the framebuffer to draw into and gives its size.
    virtual bool BeginFrame(long frame, int& width, int& height, std::string& error) = 0;
    // Ends the frame's drawing and shows it, or waits until it is rendered.
    virtual void Present() = 0;
    // Waits until the GPU has done everything asked of it.
    virtual void WaitIdle() = 0;
    // The frame last presented, rows from the top.
    virtual bool ReadFrame(Image& image, std::string& error) = 0;
    // Takes the window's events; false once the window is to close.
    virtual bool PollEvents() = 0;
    // Appends the GPU times that are ready, oldest first; with `wait`, all of
    // them, waiting for the GPU.
    virtual void TakeGpuTimes(std::vector<GpuTime>& out, bool wait) = 0;
    // False with a message when GL reported an error since the last check.
    virtual bool CheckErrors(const char* when, std::string& error) = 0;
};

// Draws one whole frame of the world for a view into the bound framebuffer.
class FrameDrawer {
  public:
    virtual ~FrameDrawer() = default;
    // `everything` draws every item of the world, culling nothing (the
    // warm-up); `status` is the status line, for the modes that show one.
    virtual FrameCounts Draw(const qxMatrix4& view, int width, int height,
                             const std::string& status, bool everything) = 0;
};

// What moves the camera, and whether its frames are measured.
class CameraSource {
  public:
    virtual ~CameraSource() = default;
    // Places the camera before the warm-up and writes its first view. False
    // with a message when the camera cannot start.
    virtual bool Begin(qxMatrix4& view, std::string& error) = 0;
    // Takes this frame's input, after the surface's events, and may change
    // the view. False when the user ends the loop.
    virtual bool TakeInput(qxMatrix4& view) = 0;
    // Whether the frame about to be drawn belongs to a measured run: it is
    // marked, and the fixed step applies to it.
    virtual bool Measuring() const = 0;
    // Whether the loop is over by the camera's own doing (a run that ended).
    virtual bool Finished() const = 0;
    // Where the camera stands in its run now.
    virtual CameraSample Sample() const = 0;
    // Moves the camera on by `seconds` and writes its view.
    virtual void Advance(double seconds, qxMatrix4& view) = 0;
    // The status line of the frame about to be drawn; empty for none.
    virtual std::string Status() const = 0;
    // Closes a run that the loop left before it ended.
    virtual void Abandon() = 0;
};

// One frame as the loop measured it.
struct FrameInfo {
    long frame = 0;       // from 0 in this run
    double seconds = 0.0; // its time (see above)
    FrameCounts counts;
    CameraSample sample; // where the camera stood for this frame
    bool measured = false;
};

class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // The frame's time has been taken. False with a message stops the loop.
    virtual bool OnFrame(const FrameInfo& frame, std::string& error) = 0;
    // Whether the observer wants the frame's pixels (asked once a frame).
    virtual bool WantsImage(const FrameInfo& frame) = 0;
    // The frame's pixels. False with a message stops the loop.
    virtual bool OnImage(const FrameInfo& frame, const Image& image, std::string& error) = 0;
    // The GPU time of an earlier frame of this run.
    virtual void OnGpuTime(const GpuTime& time) = 0;
};

// An observer that does nothing; the real ones override what they need.
class NullObserver : public FrameObserver {
  public:
    bool OnFrame(const FrameInfo&, std::string&) override
    {
        return true;
    }
    bool WantsImage(const FrameInfo&) override
    {
        return false;
    }
    bool OnImage(const FrameInfo&, const Image&, std::string&) override
    {
        return true;
    }
    void OnGpuTime(const GpuTime&) override {}
};

// The frames of a window, and the most a warm-up draws whatever its times.
constexpr int kWarmupWindow = 30;
constexpr long kMostWarmupFrames = 1000000;

struct FrameLoopSettings {
    float fixedStep = 0.0f; // > 0: a measured frame steps the camera by this, not its time
    long maxFrames = 0;     // > 0: the loop stops after this many frames
    int loadSegment = -1;   // >= 0: frames on this segment spin for loadSeconds
    double loadSeconds = 0.0;
    // > 0: after the warm-up pass, warm-up frames until two windows' median
    // frame times in a row are within warmupPct % of the first of them, or
    // until this many seconds have passed (or kMostWarmupFrames were drawn).
    double warmupSeconds = 0.0;
    double warmupPct = 2.0;
};

struct WarmupInfo {
    FrameCounts counts;   // what the pass drew
    double seconds = 0.0; // from its start until the GPU was idle
    long frames = 0;      // warm-up frames drawn after the pass
    double framesSeconds = 0.0;
    bool steady = false;           // the frames' time became steady before the time was up
    std::vector<double> windowsMs; // the median frame time of each whole window
};

struct FrameLoopResult {
    long frames = 0;
    bool ended = false;     // the camera source finished (a run ended)
    bool cutShort = false;  // settings.maxFrames was reached first
    bool cancelled = false; // the window closed or the user quit
    WarmupInfo warmup;
};

// Runs the loop until the camera source finishes, the frame limit, or the
// window or the user ends it; then closes a run left unfinished
// (CameraSource::Abandon). GL errors are checked after the warm-up and at
// the end. False with a message when a step failed; `result` tells how far
// the loop went.
bool RunFrameLoop(Surface& surface, FrameDrawer& drawer, FrameClock& clock, CameraSource& camera,
                  const std::vector<FrameObserver*>& observers, const FrameLoopSettings& settings,
                  FrameLoopResult& result, std::string& error);

#endif
