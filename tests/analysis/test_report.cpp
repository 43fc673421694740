/*
 * Builds reports from made-up runs on the square path and compares them with figures worked out by
 * hand. Each test goes through the same steps in order: analyse the run under a warm-up rule,
 * sample its loops, then build the report from the filled set. One run checks the figures by bin
 * and the stability between loops, the other that warm-up frames are kept out.
 */
#include "analysis/report.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

#include "analysis_fixtures.h"

namespace {

TEST(Report, PerBinFiguresOverAllLoops)
{
    const FlightPath path = SquarePath();
    // 4 loops, 10 frames a segment; segment 2 is slow, loop k takes k % more,
    // and one frame of loop 3 on segment 1 is a 90 ms stutter.
    RunSet set;
    set.runs.push_back(SquareRun(4, 10, [](int loop, int bin, int k) {
        if (loop == 3 && bin == 1 && k == 4)
            return 90.0;
        return (bin == 2 ? 20.0 : 10.0) * (1.0 + 0.01 * loop);
    }));
    const WarmupRule rule = ParseWarmup("none");
    set.analysed.push_back(AnalyseRun(set.runs[0], path, rule));
    set.loops = SampleLoops(set.analysed[0], path.bins, 0);
    const Report r = BuildReport(set, path, rule);
    ASSERT_EQ(r.bins.size(), 4u);
    EXPECT_EQ(r.bins[2].frames, 40u);
    // The 40 frames are ten each of 20, 20.2, 20.4 and 20.6 ms, so the median lies between 20.2
    // and 20.4.
    EXPECT_NEAR(r.bins[2].medianMs, 20.0 * 1.015, 1e-9); // between loops 1 and 2
    EXPECT_NEAR(r.bins[2].worstMs, 20.0 * 1.03, 1e-9);
    EXPECT_EQ(r.bins[1].stutters, 1u);
    EXPECT_DOUBLE_EQ(r.bins[1].worstMs, 90.0);
    EXPECT_EQ(r.summary.stutters, 1u);
    // Frames are numbered from 1: three loops of 40, ten frames of segment 0, then the fifth of
    // segment 1 make 135.
    EXPECT_EQ(r.longest.frame, 3u * 40u + 10u + 5u);
    EXPECT_EQ(r.longest.loop, 3);
    EXPECT_EQ(r.longest.bin, 1);
    EXPECT_EQ(r.runs[0].loops, 4u);
    // Stability: the four loop means and Student's t interval of their mean.
    ASSERT_EQ(r.stability.loopMs.size(), 4u);
    std::vector<double> means;
    // A loop averages (10 + 10 + 20 + 10) / 4 = 12.5 before its factor. In loop 3 one frame of
    // 10.3 ms became 90 ms, spread over 40 frames.
    for (int loop = 0; loop < 4; ++loop)
        means.push_back(12.5 * (1.0 + 0.01 * loop) + (loop == 3 ? (90.0 - 10.3) / 40.0 : 0.0));
    double mean = 0.0, ss = 0.0;
    for (double m : means)
        mean += m / 4.0;
    for (double m : means)
        ss += (m - mean) * (m - mean);
    // Four means leave 3 degrees of freedom, and 0.975 gives a two-sided 95 % interval.
    const double t = boost::math::quantile(boost::math::students_t(3.0), 0.975);
    EXPECT_NEAR(r.stability.meanMs, mean, 1e-9);
    // The 2.0 is the square root of the four loops.
    EXPECT_NEAR(r.stability.halfWidthPct, t * std::sqrt(ss / 3.0) / 2.0 / mean * 100.0, 1e-9);
}

TEST(Report, WarmupFramesAreLeftOutOfEveryFigure)
{
    const FlightPath path = SquarePath();
    RunSet set;
    set.runs.push_back(SquareRun(2, 100, [](int loop, int bin, int k) {
        return loop == 0 && bin == 0 && k < 2 ? 500.0 : 10.0;
    }));
    const WarmupRule rule = ParseWarmup("auto");
    set.analysed.push_back(AnalyseRun(set.runs[0], path, rule));
    set.loops = SampleLoops(set.analysed[0], path.bins, 0);
    const Report r = BuildReport(set, path, rule);
    EXPECT_EQ(r.runs[0].warmupFrames, 2u);
    EXPECT_DOUBLE_EQ(r.runs[0].warmupSeconds, 1.0);
    // 2 loops of 4 segments with 100 frames are 800, less the two slow ones at the start.
    EXPECT_EQ(r.summary.frames, 798u);
    EXPECT_DOUBLE_EQ(r.summary.longestMs, 10.0);
    EXPECT_EQ(r.bins[0].frames, 198u);
}

} // namespace
