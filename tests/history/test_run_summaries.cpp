#include "history/run_summaries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_fixtures.h"
#include "analysis/loop_samples.h"

namespace {

// Frame k of segment b in loop l takes 10 + l + b + k / 10 ms.
double Ms(int loop, int bin, double k)
{
    return 10.0 + loop + bin + 0.1 * k;
}

WarmupRule NoWarmup()
{
    WarmupRule none;
    none.kind = WarmupRule::Kind::None;
    return none;
}

TEST(RunSummaries, LoopsAndSegmentsOfARun)
{
    // 100 frames a segment, enough for the tails.
    const FlightPath path = SquarePath();
    RunData run = SquareRun(3, 100, [](int l, int b, int k) { return Ms(l, b, k); });
    // The third loop stops halfway: segments 0 and 1 only.
    run.columns.frameMs.resize(1000);
    run.columns.distance.resize(1000);
    const AnalysedRun analysed = AnalyseRun(run, path, NoWarmup());
    const RunSummary s = SummariseRun(analysed, path.bins);
    EXPECT_EQ(s.frames, 1000);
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
            // p99 by nearest rank is frame 99 of 100; the 1 % low the slowest
            // one.
            EXPECT_EQ(f.frames, 100) << l << " " << b;
            EXPECT_NEAR(f.medianMs, Ms(l, b, 49.5), 1e-12) << l << " " << b;
            EXPECT_NEAR(f.p99Ms, Ms(l, b, 98), 1e-12) << l << " " << b;
            EXPECT_NEAR(f.low1Ms, Ms(l, b, 99), 1e-12) << l << " " << b;
            EXPECT_NEAR(f.meanMs, Ms(l, b, 49.5), 1e-12) << l << " " << b;
        }
    }
    // The whole of loop 1: 400 frames from 11 to 23.9 ms. Its tails are
    // segment 3's slowest: rank 396 of 400, and the slowest 4.
    const FrameFigures& whole = s.loops[1].whole;
    EXPECT_EQ(whole.frames, 400);
    EXPECT_NEAR(whole.meanMs, 11.0 + 1.5 + 4.95, 1e-12);
    EXPECT_NEAR(whole.p99Ms, Ms(1, 3, 95), 1e-12);
    EXPECT_NEAR(whole.low1Ms, Ms(1, 3, 97.5), 1e-12);
    EXPECT_TRUE(std::isnan(whole.medianMs)); // the whole loop's median figure is its mean
    // A loop not flown whole has no figures over the whole loop.
    EXPECT_EQ(s.loops[2].whole.frames, 200);
    EXPECT_TRUE(std::isnan(s.loops[2].whole.meanMs));
    EXPECT_TRUE(std::isnan(s.loops[2].whole.p99Ms));

    // A run's level: the median over its loops; whole loops only for the
    // whole loop, where the median's figure is the mean frame time.
    const double means = (16.45 + 17.45) / 2.0;
    EXPECT_NEAR(RunLevel(s.loops, Metric::Mean, -1), means, 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::Median, -1), means, 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::P99, -1), (Ms(0, 3, 95) + Ms(1, 3, 95)) / 2, 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::Median, 1), Ms(1, 1, 49.5), 1e-12);
    EXPECT_NEAR(RunLevel(s.loops, Metric::Median, 3), (Ms(0, 3, 49.5) + Ms(1, 3, 49.5)) / 2, 1e-12);
    EXPECT_TRUE(std::isnan(RunLevel({}, Metric::Median, 0)));
}

TEST(RunSummaries, TheSummaryIsWhatCompareSamples)
{
    // Uneven frame times, a segment with fewer frames than the tails need
    // (the end of segment 3 of loop 2 lost) and a last loop not flown
    // whole: every figure, of every metric, is the one compare's loop
    // samples give.
    const FlightPath path = SquarePath();
    RunData run = SquareRun(4, 130, [](int l, int b, int k) {
        return 8.0 + b + std::fmod(k * 0.618034 + l * 0.414214, 1.0) * (k % 17 == 0 ? 20.0 : 2.0);
    });
    for (std::vector<double>* column : {&run.columns.frameMs, &run.columns.distance}) {
        column->erase(column->begin() + 3 * 520 - 70, column->begin() + 3 * 520);
        column->resize(3 * 520 - 70 + 200);
    }
    const AnalysedRun analysed = AnalyseRun(run, path, NoWarmup());
    const RunSummary s = SummariseRun(analysed, path.bins);
    const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (Metric m : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean}) {
        SCOPED_TRACE(MetricName(m));
        const std::vector<LoopSample> samples = SampleLoops(analysed, path.bins, 0, m);
        ASSERT_EQ(samples.size(), s.loops.size());
        for (std::size_t l = 0; l < samples.size(); ++l) {
            EXPECT_EQ(s.loops[l].complete, !std::isnan(samples[l].overall)) << l;
            EXPECT_TRUE(same(RunLevel({s.loops[l]}, m, -1), samples[l].overall)) << l;
            for (std::size_t b = 0; b < 4; ++b)
                EXPECT_TRUE(same(FigureOf(s.loops[l].bins[b], m), BinValue(samples[l], b)))
                    << l << " " << b;
        }
        EXPECT_EQ(s.loops[2].bins[3].frames, 60);
        EXPECT_EQ(std::isnan(FigureOf(s.loops[2].bins[3], m)), MetricMinFrames(m) > 1);
    }
    ASSERT_EQ(s.loops.size(), 4u);
    EXPECT_TRUE(s.loops[2].complete);
    EXPECT_FALSE(s.loops[3].complete);
}

TEST(RunSummaries, AFigureOnTooFewFramesDoesNotCount)
{
    // As a store may hold it: a segment's tails over 10 frames.
    FrameFigures f;
    f.frames = 10;
    f.medianMs = f.p99Ms = f.low1Ms = f.meanMs = 12.0;
    EXPECT_EQ(FigureOf(f, Metric::Median), 12.0);
    EXPECT_EQ(FigureOf(f, Metric::Mean), 12.0);
    EXPECT_TRUE(std::isnan(FigureOf(f, Metric::P99)));
    EXPECT_TRUE(std::isnan(FigureOf(f, Metric::Low1)));
    f.frames = static_cast<std::int64_t>(kTailFrames);
    EXPECT_EQ(FigureOf(f, Metric::P99), 12.0);
    EXPECT_TRUE(std::isnan(FigureOf(FrameFigures{}, Metric::Median)));
}

TEST(RunSummaries, TheWarmupIsLeftOut)
{
    const FlightPath path = SquarePath();
    const RunData run = SquareRun(3, 10, [](int l, int b, int k) { return Ms(l, b, k); });
    const AnalysedRun analysed = AnalyseRun(run, path, ParseWarmup("1loops"));
    const RunSummary s = SummariseRun(analysed, path.bins);
    EXPECT_EQ(s.frames, 120);
    EXPECT_EQ(s.warmupFrames, 40);
    ASSERT_EQ(s.loops.size(), 2u);
    EXPECT_EQ(s.loops.front().loop, 1);
}

} // namespace
