#include "history/run_summaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "analysis/analysis_fixtures.h"
#include "tool_error.h"

namespace {

std::vector<double> Ramp(int from, int to)
{
    std::vector<double> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), static_cast<double>(from));
    std::shuffle(v.begin(), v.end(), std::mt19937(7));
    return v;
}

TEST(RunSummaries, FiguresOfFrameTimes)
{
    std::vector<double> outlier(99, 10.0);
    outlier.push_back(1000.0);
    const struct {
        const char* what;
        std::vector<double> ms;
        double median, p99, low1, mean;
    } cases[] = {
        {"one frame", {5.0}, 5.0, 5.0, 5.0, 5.0},
        // p99 by nearest rank: rank ceil(0.99 * 200) = 198; the 1 % low the
        // mean of the slowest 2.
        {"1..200", Ramp(1, 200), 100.5, 198.0, 199.5, 100.5},
        // floor(99 / 100) = 0 slowest frames: at least one.
        {"1..99", Ramp(1, 99), 50.0, 99.0, 99.0, 50.0},
        {"one long frame in 100", outlier, 10.0, 10.0, 1000.0, 19.9},
    };
    for (const auto& c : cases) {
        std::vector<double> ms = c.ms;
        const FrameFigures f = FiguresOf(ms);
        EXPECT_EQ(f.frames, static_cast<std::int64_t>(c.ms.size())) << c.what;
        EXPECT_DOUBLE_EQ(f.medianMs, c.median) << c.what;
        EXPECT_DOUBLE_EQ(f.p99Ms, c.p99) << c.what;
        EXPECT_DOUBLE_EQ(f.low1Ms, c.low1) << c.what;
        EXPECT_NEAR(f.meanMs, c.mean, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(FigureOf(f, Metric::Median), c.median) << c.what;
        EXPECT_DOUBLE_EQ(FigureOf(f, Metric::P99), c.p99) << c.what;
        EXPECT_DOUBLE_EQ(FigureOf(f, Metric::Low1), c.low1) << c.what;
    }
    std::vector<double> none;
    const FrameFigures empty = FiguresOf(none);
    EXPECT_EQ(empty.frames, 0);
    EXPECT_TRUE(std::isnan(empty.medianMs) && std::isnan(empty.low1Ms) && std::isnan(empty.meanMs));
}

// Frame k of segment b in loop l takes 10 + l + b + k / 10 ms.
double Ms(int loop, int bin, int k)
{
    return 10.0 + loop + bin + 0.1 * k;
}

TEST(RunSummaries, LoopsAndSegmentsOfARun)
{
    const FlightPath path = SquarePath();
    RunData run = SquareRun(3, 10, Ms);
    // The third loop stops halfway: segments 0 and 1 only.
    run.columns.frameMs.resize(100);
    run.columns.distance.resize(100);
    WarmupRule none;
    none.kind = WarmupRule::Kind::None;
    const AnalysedRun analysed = AnalyseRun(run, path, none);
    const RunSummary s = SummariseRun(analysed, path.bins);
    EXPECT_EQ(s.frames, 100);
    EXPECT_EQ(s.warmupFrames, 0);
    ASSERT_EQ(s.loops.size(), 3u);
    for (int l = 0; l < 3; ++l) {
        const LoopSummary& loop = s.loops[static_cast<std::size_t>(l)];
        EXPECT_EQ(loop.loop, l);
        EXPECT_EQ(loop.complete, l < 2) << l;
        ASSERT_EQ(loop.bins.size(), 4u);
        for (int b = 0; b < 4; ++b) {
            const FrameFigures& f = loop.bins[static_cast<std::size_t>(b)];
            if (l == 2 && b >= 2) {
                EXPECT_EQ(f.frames, 0) << l << " " << b;
                continue;
            }
            EXPECT_EQ(f.frames, 10) << l << " " << b;
            EXPECT_NEAR(f.medianMs, Ms(l, b, 0) + 0.45, 1e-12) << l << " " << b;
            EXPECT_NEAR(f.p99Ms, Ms(l, b, 9), 1e-12) << l << " " << b;
            EXPECT_NEAR(f.low1Ms, Ms(l, b, 9), 1e-12) << l << " " << b;
        }
    }
    // The whole of loop 1: 40 frames from 11 to 14.9 ms.
    EXPECT_EQ(s.loops[1].whole.frames, 40);
    EXPECT_NEAR(s.loops[1].whole.meanMs, 11.0 + 1.5 + 0.45, 1e-12);

    // A run's level: the median over its loops; whole loops only for the
    // whole loop.
    EXPECT_NEAR(RunLevel(s.loops, Metric::Mean, -1), (11.95 + 12.95) / 2.0, 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::Median, 1), Ms(1, 1, 0) + 0.45, 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::Median, 3), (Ms(0, 3, 0) + Ms(1, 3, 0)) / 2 + 0.45,
                1e-12);
    EXPECT_TRUE(std::isnan(RunLevel({}, Metric::Median, 0)));
}

TEST(RunSummaries, TheWarmupIsLeftOut)
{
    const FlightPath path = SquarePath();
    const RunData run = SquareRun(3, 10, Ms);
    const AnalysedRun analysed = AnalyseRun(run, path, ParseWarmup("1loops"));
    const RunSummary s = SummariseRun(analysed, path.bins);
    EXPECT_EQ(s.frames, 120);
    EXPECT_EQ(s.warmupFrames, 40);
    ASSERT_EQ(s.loops.size(), 2u);
    EXPECT_EQ(s.loops.front().loop, 1);
}

TEST(RunSummaries, MetricNames)
{
    for (Metric m : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean})
        EXPECT_EQ(ParseMetric(MetricName(m)), m);
    EXPECT_THROW(ParseMetric("p95"), ToolError);
    EXPECT_THROW(ParseMetric(""), ToolError);
}

} // namespace
