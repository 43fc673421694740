/*
 * Checks the report built from analysed runs: figures per bin, per run and overall, the longest
 * frame, and the stability of the loop means. Each test makes synthetic runs on a square path,
 * analyses them under a warm-up rule, gathers their loop samples into the run set and only then
 * builds the report. The first three tests use frame times simple enough to work the figures out
 * by hand. The last one feeds the same random runs to both builders, the copying one and the one
 * working in place, and wants identical results.
 */
#include "analysis/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstring>
#include <random>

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
        // Loop 3 takes 10.3 ms on the fast segments and 20.6 ms on the slow one.
        return (bin == 2 ? 20.0 : 10.0) * (1.0 + 0.01 * loop);
    }));
    // With no warm-up all 160 frames count, so the sums below need no correction.
    const WarmupRule rule = ParseWarmup("none");
    set.analysed.push_back(AnalyseRun(set.runs[0], path, rule));
    set.loops = SampleLoops(set.analysed[0], path.bins, 0);
    const Report r = BuildReport(set, path, rule);
    ASSERT_EQ(r.bins.size(), 4u);
    EXPECT_EQ(r.bins[2].frames, 40u);
    EXPECT_NEAR(r.bins[2].medianMs, 20.0 * 1.015, 1e-9); // between loops 1 and 2
    EXPECT_NEAR(r.bins[2].worstMs, 20.0 * 1.03, 1e-9);
    EXPECT_EQ(r.bins[1].stutters, 1u);
    EXPECT_DOUBLE_EQ(r.bins[1].worstMs, 90.0);
    EXPECT_EQ(r.summary.stutters, 1u);
    // Frames count from 1: three loops of 40 frames, the 10 of segment 0, then k = 4, which is the
    // fifth frame of segment 1. That makes frame 135.
    EXPECT_EQ(r.longest.frame, 3u * 40u + 10u + 5u);
    EXPECT_EQ(r.longest.loop, 3);
    EXPECT_EQ(r.longest.bin, 1);
    EXPECT_EQ(r.runs[0].loops, 4u);
    // Stability: the four loop means and Student's t interval of their mean.
    ASSERT_EQ(r.stability.loopMs.size(), 4u);
    std::vector<double> means;
    // A plain loop averages (10 + 10 + 20 + 10) / 4 = 12.5 ms before its scaling. In loop 3 the
    // stutter replaces a frame of 10.3 ms, which adds 79.7 / 40 = 1.9925 ms to the mean of its 40
    // frames.
    for (int loop = 0; loop < 4; ++loop)
        means.push_back(12.5 * (1.0 + 0.01 * loop) + (loop == 3 ? (90.0 - 10.3) / 40.0 : 0.0));
    double mean = 0.0, ss = 0.0;
    for (double m : means)
        mean += m / 4.0;
    for (double m : means)
        ss += (m - mean) * (m - mean);
    // Four loop means leave 3 degrees of freedom, and the 0.975 quantile gives a two-sided 95 %
    // interval.
    const double t = boost::math::quantile(boost::math::students_t(3.0), 0.975);
    EXPECT_NEAR(r.stability.meanMs, mean, 1e-9);
    // The standard error is the sample deviation, sqrt(ss / 3), over sqrt(4) = 2; the half width
    // is then given as a percentage of the mean.
    EXPECT_NEAR(r.stability.halfWidthPct, t * std::sqrt(ss / 3.0) / 2.0 / mean * 100.0, 1e-9);
}

TEST(Report, WarmupFramesAreLeftOutOfEveryFigure)
{
    const FlightPath path = SquarePath();
    RunSet set;
    // 2 loops of 4 * 100 frames make 800, and only the first two are slow.
    set.runs.push_back(SquareRun(2, 100, [](int loop, int bin, int k) {
        return loop == 0 && bin == 0 && k < 2 ? 500.0 : 10.0;
    }));
    const WarmupRule rule = ParseWarmup("auto");
    set.analysed.push_back(AnalyseRun(set.runs[0], path, rule));
    set.loops = SampleLoops(set.analysed[0], path.bins, 0);
    const Report r = BuildReport(set, path, rule);
    // The two slow frames are the warm-up, 2 * 500 ms = 1 s. That leaves 798 frames in all and 198
    // of the 200 in bin 0, and the longest drops to 10 ms.
    EXPECT_EQ(r.runs[0].warmupFrames, 2u);
    EXPECT_DOUBLE_EQ(r.runs[0].warmupSeconds, 1.0);
    EXPECT_EQ(r.summary.frames, 798u);
    EXPECT_DOUBLE_EQ(r.summary.longestMs, 10.0);
    EXPECT_EQ(r.bins[0].frames, 198u);
}

TEST(Report, EachRunsSummaryIsItsOwnAndTheOverallOfAll)
{
    // Run 0 has 2 loops and a stutter, run 1 3 loops and two, each of
    // 10 frames a segment.
    const FlightPath path = SquarePath();
    const WarmupRule rule = ParseWarmup("none");
    RunSet set;
    for (int run = 0; run < 2; ++run) {
        set.runs.push_back(SquareRun(2 + run, 10, [run](int loop, int bin, int k) {
            // The condition loop <= run puts one stutter in run 0 and two in run 1, in loops 0 and
            // 1.
            return k == 4 && bin == 1 && loop <= run ? 90.0 : 10.0;
        }));
    }
    for (std::size_t r = 0; r < 2; ++r) {
        set.analysed.push_back(AnalyseRun(set.runs[r], path, rule));
        const std::vector<LoopSample> loops = SampleLoops(set.analysed.back(), path.bins, r);
        // The samples of both runs go into one list, run 0's first, and r tells SampleLoops which
        // run they come from.
        set.loops.insert(set.loops.end(), loops.begin(), loops.end());
    }
    const Report r = BuildReport(set, path, rule);
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_EQ(r.runs[0].summary.frames, 80u);
    EXPECT_EQ(r.runs[0].summary.stutters, 1u);
    EXPECT_EQ(r.runs[1].summary.frames, 120u);
    EXPECT_EQ(r.runs[1].summary.stutters, 2u);
    EXPECT_EQ(r.summary.frames, 200u);
    EXPECT_EQ(r.summary.stutters, 3u);
}

// Bit for bit, NaN and the sign of 0 included.
void ExpectSame(double a, double b, const char* what)
{
    // Comparing with == would fail for two NaNs and pass for 0.0 against -0.0.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": " << a << " against " << b;
}

// Adding the same times in another order can round differently, so a sum that is off in its last
// bit fails here too.
void ExpectSameSummary(const FrameSummary& a, const FrameSummary& b)
{
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.stutters, b.stutters);
    ExpectSame(a.seconds, b.seconds, "seconds");
    ExpectSame(a.averageFps, b.averageFps, "average");
    ExpectSame(a.medianMs, b.medianMs, "median");
    ExpectSame(a.p99Ms, b.p99Ms, "p99");
    ExpectSame(a.p999Ms, b.p999Ms, "p99.9");
    ExpectSame(a.low1Fps, b.low1Fps, "1 % low");
    ExpectSame(a.low01Fps, b.low01Fps, "0.1 % low");
    ExpectSame(a.longestMs, b.longestMs, "longest");
}

TEST(Report, InPlaceTheFiguresAreThoseOfTheCopy)
{
    // Runs with spikes, zeros of both signs, ties, frames out of order,
    // frames without a place and a warm-up: one run and three at once.
    const FlightPath path = SquarePath();
    // A fixed seed makes the data the same on every execution, while the shared generator gives
    // each run its own frames.
    std::mt19937_64 random(77);
    const auto run = [&](int loops) {
        RunData r = SquareRun(loops, 40, [&](int, int bin, int) {
            // About one frame in 20 each is 0.0, -0.0 or a 60 ms spike. The rest are whole numbers
            // from 10 to 16, so ties are plentiful.
            const int kind = static_cast<int>(random() % 20);
            return kind == 0   ? 0.0
                   : kind == 1 ? -0.0
                   : kind == 2 ? 60.0
                               : 10.0 + bin + static_cast<double>(random() % 4);
        });
        // A frame whose distance is NaN gets no place. This starts with frame 0 and takes every
        // 37th.
        for (std::size_t i = 0; i < r.columns.distance.size(); i += 37)
            r.columns.distance[i] = std::nan("");
        // Frames 300 to 399 move ahead of frames 100 to 299. This needs at least 400 frames, so at
        // least 3 loops of 160.
        std::rotate(r.columns.frameMs.begin() + 100, r.columns.frameMs.begin() + 300,
                    r.columns.frameMs.begin() + 400);
        // The same rotation as for the times, so each frame keeps its own distance and only the
        // order changes.
        std::rotate(r.columns.distance.begin() + 100, r.columns.distance.begin() + 300,
                    r.columns.distance.begin() + 400);
        return r;
    };
    for (std::size_t runs : {1, 3}) {
        for (const char* warmup : {"none", "auto", "1loop", "0.2s"}) {
            SCOPED_TRACE(std::to_string(runs) + " runs, warm-up " + warmup);
            const WarmupRule rule = ParseWarmup(warmup);
            RunSet copied, reordered;
            for (std::size_t r = 0; r < runs; ++r) {
                // Runs of 3, 4 and 5 loops, so their frame counts differ as well.
                RunData data = run(3 + static_cast<int>(r));
                data.columns.frameMs[5] = 500.0; // a stutter the auto warm-up takes
                copied.runs.push_back(data);
                reordered.runs.push_back(data);
            }
            // Both sets go through the same analysis, so a difference below can come only from the
            // builders.
            for (RunSet* set : {&copied, &reordered})
                for (std::size_t r = 0; r < runs; ++r) {
                    set->analysed.push_back(AnalyseRun(set->runs[r], path, rule));
                    const std::vector<LoopSample> loops =
                        SampleLoops(set->analysed.back(), path.bins, r);
                    set->loops.insert(set->loops.end(), loops.begin(), loops.end());
                }
            const std::vector<double> before = copied.runs[0].columns.frameMs;
            const Report a = BuildReport(copied, path, rule);
            EXPECT_EQ(copied.runs[0].columns.frameMs, before) << "the copy leaves them be";
            // This works on the second set, so reordering frame times here cannot disturb the
            // figures already in a.
            const Report b = BuildReportInPlace(reordered, path, rule);
            ExpectSameSummary(a.summary, b.summary);
            ASSERT_EQ(a.runs.size(), b.runs.size());
            for (std::size_t r = 0; r < a.runs.size(); ++r) {
                ExpectSameSummary(a.runs[r].summary, b.runs[r].summary);
                EXPECT_EQ(a.runs[r].loops, b.runs[r].loops);
                EXPECT_EQ(a.runs[r].warmupFrames, b.runs[r].warmupFrames);
                ExpectSame(a.runs[r].warmupSeconds, b.runs[r].warmupSeconds, "warm-up");
            }
            EXPECT_EQ(a.longest.run, b.longest.run);
            EXPECT_EQ(a.longest.frame, b.longest.frame);
            ASSERT_EQ(a.bins.size(), b.bins.size());
            for (std::size_t k = 0; k < a.bins.size(); ++k) {
                EXPECT_EQ(a.bins[k].frames, b.bins[k].frames);
                EXPECT_EQ(a.bins[k].stutters, b.bins[k].stutters);
                ExpectSame(a.bins[k].medianMs, b.bins[k].medianMs, "bin median");
                ExpectSame(a.bins[k].p99Ms, b.bins[k].p99Ms, "bin p99");
                ExpectSame(a.bins[k].worstMs, b.bins[k].worstMs, "bin worst");
            }
            ExpectSame(a.stability.meanMs, b.stability.meanMs, "stability");
            // Guards against a match between two reports that are both empty.
            EXPECT_GT(a.summary.frames, 0u);
        }
    }
}

} // namespace
