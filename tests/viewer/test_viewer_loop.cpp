// The frame loop's timing rules, with a clock the test drives: what a frame
// marks, what the camera flies, and what the warm-up and the captures cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_loop.h"

namespace {

// Costs on the test's clock, in powers of two so that every sum is exact.
const double kBegin = 1.0 / 1024;   // binding the frame
const double kDraw = 2.0 / 1024;    // drawing it
const double kPresent = 8.0 / 1024; // presenting it
const double kFrame = kBegin + kDraw + kPresent;
const double kRead = 16.0 / 1024;    // reading a frame back
const double kWrite = 64.0 / 1024;   // an observer's work on the image
const double kWarmup = 512.0 / 1024; // the warm-up draw

class TestClock : public FrameClock {
  public:
    double Now() override
    {
        const double t = now;
        now += tick;
        return t;
    }
    double now = 100.0;
    double tick = 0.0; // added at every reading, for loops that spin on the clock
};

class TestSurface : public Surface {
  public:
    explicit TestSurface(TestClock& clock) : clock_(clock) {}
    bool BeginFrame(long frame, int& width, int& height, std::string&) override
    {
        begun.push_back(frame);
        clock_.now += kBegin;
        width = 64;
        height = 36;
        return true;
    }
    void Present() override
    {
        ++presents;
        clock_.now += kPresent;
    }
    void WaitIdle() override
    {
        idleAtPresent.push_back(presents);
    }
    bool ReadFrame(Image& image, std::string&) override
    {
        clock_.now += kRead;
        image = MakeImage(2, 2, 1, 2, 3);
        return true;
    }
    bool PollEvents() override
    {
        return presents != closeAtPresent;
    }
    void TakeGpuTimes(std::vector<GpuTime>&, bool) override {}
    bool CheckErrors(const char* when, std::string&) override
    {
        checks.push_back(when);
        return true;
    }

    std::vector<long> begun;
    int presents = 0;
    int closeAtPresent = -1; // PollEvents says the window closed after this many presents
    std::vector<int> idleAtPresent;
    std::vector<std::string> checks;

  private:
    TestClock& clock_;
};

class TestDrawer : public FrameDrawer {
  public:
    explicit TestDrawer(TestClock& clock) : clock_(clock) {}
    FrameCounts Draw(const qxMatrix4&, int, int, const std::string&, bool everything) override
    {
        everythingCalls.push_back(everything);
        clock_.now += everything ? kWarmup : drawCost;
        if (!everything)
            drawCost *= costFactor;
        FrameCounts counts;
        counts.drawCalls = everything ? 100 : 10;
        return counts;
    }
    std::vector<bool> everythingCalls;
    double drawCost = kDraw;
    double costFactor = 1.0; // each frame's drawing takes this times the one before

  private:
    TestClock& clock_;
};

// A camera that flies a run of `runLength` seconds, one segment per second.
class TestCamera : public CameraSource {
  public:
    explicit TestCamera(double runLength) : runLength_(runLength) {}
    bool Begin(qxMatrix4&, std::string&) override
    {
        return true;
    }
    bool TakeInput(qxMatrix4&) override
    {
        return true;
    }
    bool Measuring() const override
    {
        return true;
    }
    bool Finished() const override
    {
        return flown >= runLength_;
    }
    CameraSample Sample() const override
    {
        CameraSample s;
        s.distance = flown;
        s.segment = static_cast<int>(flown);
        return s;
    }
    void Advance(double seconds, qxMatrix4&) override
    {
        steps.push_back(seconds);
        flown += seconds;
    }
    std::string Status() const override
    {
        return {};
    }
    void Abandon() override
    {
        abandoned = true;
    }

    std::vector<double> steps;
    double flown = 0.0;
    bool abandoned = false;

  private:
    double runLength_;
};

// Records what the loop marks, and takes every `every`-th frame's image,
// spending kWrite on it.
class TestObserver : public NullObserver {
  public:
    TestObserver(TestClock& clock, long every) : clock_(clock), every_(every) {}
    bool OnFrame(const FrameInfo& frame, std::string&) override
    {
        marked.push_back(frame.seconds);
        return true;
    }
    bool WantsImage(const FrameInfo& frame) override
    {
        return every_ > 0 && frame.frame % every_ == 0;
    }
    bool OnImage(const FrameInfo& frame, const Image&, std::string&) override
    {
        imaged.push_back(frame.frame);
        clock_.now += kWrite;
        return true;
    }
    std::vector<double> marked;
    std::vector<long> imaged;

  private:
    TestClock& clock_;
    long every_;
};

struct Loop {
    TestClock clock;
    TestSurface surface{clock};
    TestDrawer drawer{clock};
    TestCamera camera;
    TestObserver observer;
    FrameLoopResult result;
    std::string error;

    Loop(double runLength, long imageEvery) : camera(runLength), observer(clock, imageEvery) {}

    bool Run(const FrameLoopSettings& settings)
    {
        std::vector<FrameObserver*> observers{&observer};
        return RunFrameLoop(surface, drawer, clock, camera, observers, settings, result, error);
    }
};

} // namespace

TEST(FrameLoop, TheCameraFliesExactlyTheMarkedTimeAndNoCaptureTime)
{
    // Every third frame is read back and written; those costs are in no
    // frame's time and in no step.
    Loop loop(40 * kFrame, 3);
    ASSERT_TRUE(loop.Run(FrameLoopSettings{})) << loop.error;
    EXPECT_TRUE(loop.result.ended);
    ASSERT_EQ(loop.observer.marked.size(), 40u);
    ASSERT_EQ(loop.camera.steps.size(), 40u);
    for (std::size_t i = 0; i < loop.observer.marked.size(); ++i) {
        EXPECT_EQ(loop.observer.marked[i], kFrame) << "frame " << i;
        EXPECT_EQ(loop.camera.steps[i], loop.observer.marked[i]) << "frame " << i;
    }
    EXPECT_EQ(loop.observer.imaged.size(), 14u); // frames 0, 3, ..., 39
    EXPECT_EQ(loop.result.frames, 40);
}

TEST(FrameLoop, TheWarmUpDrawsEverythingPresentsAndIsNeitherMarkedNorFlown)
{
    Loop loop(3 * kFrame, 0);
    ASSERT_TRUE(loop.Run(FrameLoopSettings{})) << loop.error;
    // One pass over everything, presented and waited for before frame 0.
    ASSERT_EQ(loop.drawer.everythingCalls.size(), 4u);
    EXPECT_TRUE(loop.drawer.everythingCalls[0]);
    EXPECT_FALSE(loop.drawer.everythingCalls[1]);
    EXPECT_EQ(loop.surface.begun.front(), -1);
    ASSERT_EQ(loop.surface.idleAtPresent.size(), 1u);
    EXPECT_EQ(loop.surface.idleAtPresent[0], 1);
    EXPECT_EQ(loop.result.warmup.counts.drawCalls, 100u);
    EXPECT_EQ(loop.result.warmup.seconds, kBegin + kWarmup + kPresent);
    // Frame 0 takes only its own time, and the camera never flew the warm-up.
    ASSERT_EQ(loop.observer.marked.size(), 3u);
    EXPECT_EQ(loop.observer.marked[0], kFrame);
    EXPECT_EQ(loop.camera.flown, 3 * kFrame);
    // GL is checked after the warm-up and at the end.
    EXPECT_EQ(loop.surface.checks,
              (std::vector<std::string>{"after the warm-up", "at the end of the run"}));
}

TEST(FrameLoop, AFixedStepFliesTheStepAndStillMarksTheMeasuredTime)
{
    Loop loop(1.0, 2);
    FrameLoopSettings settings;
    settings.fixedStep = 0.25f;
    ASSERT_TRUE(loop.Run(settings)) << loop.error;
    EXPECT_EQ(loop.camera.steps, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(loop.observer.marked, (std::vector<double>{kFrame, kFrame, kFrame, kFrame}));
}

TEST(FrameLoop, LoadWorkLandsInTheFramesOfItsSegmentOnly)
{
    // One segment per second of flight: frames 0-2 fly segment 0, and the
    // frames on segment 1 spin a further half second each.
    Loop loop(2.0, 0);
    loop.clock.tick = 1.0 / 65536; // the spin reads the clock until the time is up
    FrameLoopSettings settings;
    settings.fixedStep = 0.4f;
    settings.loadSegment = 1;
    settings.loadSeconds = 0.5;
    ASSERT_TRUE(loop.Run(settings)) << loop.error;
    ASSERT_EQ(loop.observer.marked.size(), 5u); // at 0, 0.4, 0.8, 1.2, 1.6
    for (std::size_t i = 0; i < loop.observer.marked.size(); ++i) {
        const double extra = loop.observer.marked[i] - kFrame;
        if (i == 3 || i == 4) {
            EXPECT_GE(extra, 0.5) << "frame " << i;
            EXPECT_LT(extra, 0.5 + 0.01) << "frame " << i;
        } else {
            EXPECT_LT(extra, 0.01) << "frame " << i;
        }
    }
}

TEST(FrameLoop, ALoopLeftEarlyAbandonsTheRun)
{
    struct Case {
        const char* what;
        long maxFrames;
        int closeAtPresent;
        bool cutShort, cancelled;
    } cases[] = {
        {"frame limit", 5, -1, true, false},
        {"window closed", 0, 4, false, true}, // after the warm-up and three frames
    };
    for (const Case& c : cases) {
        Loop loop(100.0, 0);
        loop.surface.closeAtPresent = c.closeAtPresent;
        FrameLoopSettings settings;
        settings.maxFrames = c.maxFrames;
        ASSERT_TRUE(loop.Run(settings)) << c.what << ": " << loop.error;
        EXPECT_FALSE(loop.result.ended) << c.what;
        EXPECT_EQ(loop.result.cutShort, c.cutShort) << c.what;
        EXPECT_EQ(loop.result.cancelled, c.cancelled) << c.what;
        EXPECT_TRUE(loop.camera.abandoned) << c.what;
        EXPECT_EQ(loop.result.frames, c.maxFrames > 0 ? c.maxFrames : c.closeAtPresent - 1)
            << c.what;
    }
}

TEST(FrameLoop, WarmUpFramesRunUntilTheirTimeIsSteadyAndAreNeitherMarkedNorFlown)
{
    Loop loop(3 * kFrame, 0);
    FrameLoopSettings settings;
    settings.warmupSeconds = 10.0;
    settings.warmupPct = 2.0;
    ASSERT_TRUE(loop.Run(settings)) << loop.error;
    const WarmupInfo& w = loop.result.warmup;
    // Frames of one time: steady after two windows.
    EXPECT_TRUE(w.steady);
    EXPECT_EQ(w.frames, 2 * kWarmupWindow);
    EXPECT_EQ(w.windowsMs, (std::vector<double>{kFrame * 1000.0, kFrame * 1000.0}));
    EXPECT_EQ(w.framesSeconds, 2 * kWarmupWindow * kFrame);
    EXPECT_EQ(w.seconds, kBegin + kWarmup + kPresent) << "the pass, as before";
    // The pass, then the warm-up frames drawn as frames are (culled) and
    // not timed on the GPU, then the run's three frames.
    ASSERT_EQ(loop.drawer.everythingCalls.size(), 1u + 2 * kWarmupWindow + 3);
    EXPECT_TRUE(loop.drawer.everythingCalls[0]);
    EXPECT_FALSE(loop.drawer.everythingCalls[1]);
    ASSERT_EQ(loop.surface.begun.size(), loop.drawer.everythingCalls.size());
    for (std::size_t i = 0; i <= 2 * kWarmupWindow; ++i)
        EXPECT_EQ(loop.surface.begun[i], -1) << i;
    EXPECT_EQ(loop.surface.begun[1 + 2 * kWarmupWindow], 0);
    // Neither marked nor flown: the run's frames alone, each its own time.
    EXPECT_EQ(loop.observer.marked, (std::vector<double>{kFrame, kFrame, kFrame}));
    EXPECT_EQ(loop.camera.flown, 3 * kFrame);
    EXPECT_EQ(loop.result.frames, 3);
}

TEST(FrameLoop, WarmUpFramesEndWhenTheTimeIsUpThoughNeverSteady)
{
    // Each frame draws 0.15 % faster than the one before: a window's median
    // is some 4 % below the one before, never within 2 %.
    Loop loop(3 * kFrame, 0);
    loop.drawer.drawCost = 100.0 / 1024;
    loop.drawer.costFactor = 0.9985;
    FrameLoopSettings settings;
    settings.warmupSeconds = 20.0;
    settings.warmupPct = 2.0;
    ASSERT_TRUE(loop.Run(settings)) << loop.error;
    const WarmupInfo& w = loop.result.warmup;
    EXPECT_FALSE(w.steady);
    EXPECT_GE(w.framesSeconds, 20.0);
    EXPECT_LT(w.framesSeconds, 20.0 + 0.11) << "it stops at the first frame past the time";
    ASSERT_GE(w.windowsMs.size(), 3u);
    for (std::size_t i = 1; i < w.windowsMs.size(); ++i)
        EXPECT_LT(w.windowsMs[i], w.windowsMs[i - 1] * 0.98) << "window " << i;
    EXPECT_FALSE(loop.observer.marked.empty()) << "then the run";
    EXPECT_TRUE(loop.result.ended);
}

TEST(FrameLoop, AWindowClosedInTheWarmUpCancelsTheRun)
{
    Loop loop(3 * kFrame, 0);
    loop.surface.closeAtPresent = 10; // the pass and nine warm-up frames
    FrameLoopSettings settings;
    settings.warmupSeconds = 10.0;
    ASSERT_TRUE(loop.Run(settings)) << loop.error;
    EXPECT_EQ(loop.result.warmup.frames, 9);
    EXPECT_TRUE(loop.result.cancelled);
    EXPECT_FALSE(loop.result.ended);
    EXPECT_TRUE(loop.camera.abandoned);
    EXPECT_EQ(loop.result.frames, 0);
    EXPECT_TRUE(loop.observer.marked.empty());
}
