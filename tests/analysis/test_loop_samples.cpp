#include "analysis/loop_samples.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis_fixtures.h"

namespace {

std::vector<LoopSample> Sample(const RunData& run, const FlightPath& path, const char* warmup)
{
    const AnalysedRun analysed = AnalyseRun(run, path, ParseWarmup(warmup));
    return SampleLoops(analysed, path.bins, 4);
}

TEST(LoopSamples, OneMedianPerLoopAndBinAndTheLoopsMean)
{
    // Frame time 10 * (loop + 1) + segment, and 3 frames a segment of which
    // the middle one is 100 ms longer: the median is the outer ones' time.
    const FlightPath path = SquarePath();
    const RunData run = SquareRun(3, 3, [](int loop, int bin, int k) {
        return 10.0 * (loop + 1) + bin + (k == 1 ? 100.0 : 0.0);
    });
    const std::vector<LoopSample> loops = Sample(run, path, "none");
    ASSERT_EQ(loops.size(), 3u);
    for (int loop = 0; loop < 3; ++loop) {
        const LoopSample& s = loops[static_cast<std::size_t>(loop)];
        EXPECT_EQ(s.run, 4u);
        EXPECT_EQ(s.loop, loop);
        for (int bin = 0; bin < 4; ++bin)
            EXPECT_DOUBLE_EQ(s.binMedianMs[static_cast<std::size_t>(bin)], 10.0 * (loop + 1) + bin);
        // The mean of all 12 frames: 4 of them 100 ms longer.
        EXPECT_NEAR(s.meanMs, 10.0 * (loop + 1) + 1.5 + 100.0 / 3.0, 1e-9);
    }
}

TEST(LoopSamples, PartLoopsCountInTheirBinsOnly)
{
    // The run ends halfway through its third loop.
    const FlightPath path = SquarePath();
    RunData run = SquareRun(3, 2, [](int loop, int, int) { return 10.0 + loop; });
    run.columns.frameMs.resize(20);
    run.columns.distance.resize(20);
    const std::vector<LoopSample> loops = Sample(run, path, "none");
    ASSERT_EQ(loops.size(), 3u);
    EXPECT_TRUE(std::isnan(loops[2].meanMs));
    EXPECT_DOUBLE_EQ(loops[2].binMedianMs[1], 12.0);
    EXPECT_TRUE(std::isnan(loops[2].binMedianMs[2]));
    EXPECT_DOUBLE_EQ(loops[1].meanMs, 11.0);
    // A warm-up of one loop leaves the first loop out altogether.
    const std::vector<LoopSample> warm = Sample(run, path, "1loop");
    ASSERT_EQ(warm.size(), 2u);
    EXPECT_EQ(warm[0].loop, 1);
}

TEST(LoopSamples, UnplacedFramesAndUnknownPaths)
{
    const FlightPath path = SquarePath();
    RunData run = SquareRun(2, 2, [](int, int bin, int) { return 10.0 + bin; });
    run.columns.distance[0] = std::nan(""); // the writer could not place it
    const std::vector<LoopSample> loops = Sample(run, path, "none");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_DOUBLE_EQ(loops[0].binMedianMs[0], 10.0);
    EXPECT_FALSE(std::isnan(loops[0].meanMs));
    const AnalysedRun unknown = AnalyseRun(run, FlightPath{}, ParseWarmup("none"));
    EXPECT_EQ(std::count(unknown.place.bin.begin(), unknown.place.bin.end(), -1),
              static_cast<long>(run.columns.frameMs.size()));
}

} // namespace
