/*
 * Checks the summary of a run's frame times in three ways. A run of known make-up is compared with
 * figures worked out by hand, then the same frames are fed to the kernel's own monitor and both
 * summaries must agree. A run without frames must give zeros.
 */
#include "analysis/frame_summary.h"

#include <gtest/gtest.h>

#include "qxKernel.h"

namespace {

// 990 frames of 10 ms, 9 of 20 ms and one of 50 ms, in a shuffled order.
std::vector<double> Frames()
{
    std::vector<double> ms;
    // The remainder is 7 at 7, 118, 229 and so on up to 895, which makes nine frames. Index 500
    // leaves remainder 56, so the 50 ms frame set below replaces a 10 ms one.
    for (int i = 0; i < 1000; ++i)
        ms.push_back(i % 111 == 7 ? 20.0 : 10.0);
    ms[500] = 50.0;
    return ms;
}

TEST(FrameSummary, FiguresOfAKnownRun)
{
    std::vector<double> ms = Frames();
    ASSERT_EQ(std::count(ms.begin(), ms.end(), 20.0), 9);
    const FrameSummary s = SummarizeFrames(ms, 3);
    EXPECT_EQ(s.frames, 1000u);
    EXPECT_NEAR(s.seconds, 9.9 + 0.18 + 0.05, 1e-9);
    EXPECT_NEAR(s.averageFps, 1000.0 / 10.13, 1e-9);
    EXPECT_DOUBLE_EQ(s.medianMs, 10.0);
    // Sorted, ranks 1 to 990 hold 10 ms, 991 to 999 hold 20 ms and 1000 holds 50 ms, so p99 is the
    // last of the short frames.
    EXPECT_DOUBLE_EQ(s.p99Ms, 10.0);  // rank 990
    EXPECT_DOUBLE_EQ(s.p999Ms, 20.0); // rank 999
    EXPECT_DOUBLE_EQ(s.p1Fps, 100.0);
    EXPECT_DOUBLE_EQ(s.p01Fps, 50.0);
    // The slowest ten are 50 ms and nine times 20 ms, 230 ms in all.
    EXPECT_NEAR(s.low1Fps, 10.0 * 1000.0 / 230.0, 1e-9); // the slowest 10
    EXPECT_DOUBLE_EQ(s.low01Fps, 20.0);                  // the slowest one
    EXPECT_DOUBLE_EQ(s.longestMs, 50.0);
    // The count is the second argument handed back, not something found in the frame times.
    EXPECT_EQ(s.stutters, 3u);
}

TEST(FrameSummary, LowsAndMedianAsTheKernelGivesThem)
{
    // The same frames marked on the default kernel's monitor, timed.
    const std::vector<double> ms = Frames();
    zekKernel_StartFPSMonitor();
    // The kernel takes seconds, while the summary works in milliseconds.
    for (double v : ms)
        zekKernel_FrameDoneTimed(v / 1000.0, 1, 1, 1);
    zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    zekRunSummary kernel{};
    ASSERT_EQ(zekKernel_GetRunSummary(&kernel), 1);
    std::vector<double> copy = ms;
    const FrameSummary s = SummarizeFrames(copy, 0);
    EXPECT_NEAR(s.low1Fps, kernel.low1PercentFps, 1e-9);
    EXPECT_NEAR(s.low01Fps, kernel.low01PercentFps, 1e-9);
    EXPECT_NEAR(1000.0 / s.medianMs, kernel.medianFps, 1e-9);
    EXPECT_NEAR(s.p99Ms, kernel.p99FrameMs, 1e-9);
    EXPECT_NEAR(s.averageFps, kernel.averageFps, 1e-6);
}

TEST(FrameSummary, NoFrames)
{
    std::vector<double> none;
    const FrameSummary s = SummarizeFrames(none, 0);
    EXPECT_EQ(s.frames, 0u);
    EXPECT_EQ(s.averageFps, 0.0);
    EXPECT_EQ(FpsOf(0.0), 0.0);
}

} // namespace
