#include "analysis/loop_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "analysis_fixtures.h"

namespace {

std::vector<LoopSample> Sample(const RunData& run, const FlightPath& path, const char* warmup,
                               Metric metric = Metric::Median)
{
    const AnalysedRun analysed = AnalyseRun(run, path, ParseWarmup(warmup));
    return SampleLoops(analysed, path.bins, 4, metric);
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
            EXPECT_DOUBLE_EQ(BinValue(s, static_cast<std::size_t>(bin)), 10.0 * (loop + 1) + bin);
        // The mean of all 12 frames: 4 of them 100 ms longer.
        EXPECT_NEAR(s.meanMs, 10.0 * (loop + 1) + 1.5 + 100.0 / 3.0, 1e-9);
        EXPECT_DOUBLE_EQ(s.overall, s.meanMs); // the median's overall is the loop's mean
        // The loop begins after the frames of the loops before it.
        const double before =
            loop == 0 ? 0.0
                      : loop * 12 * 10.0 + 12 * 5.0 * loop * (loop - 1) + loop * (18.0 + 400.0);
        EXPECT_NEAR(s.startSeconds, before / 1000.0, 1e-12);
        EXPECT_TRUE(std::isnan(s.wallSeconds));
        EXPECT_EQ(s.round, -1);
    }
    // Each loop names only the bins it has frames in.
    EXPECT_EQ(loops[0].bins.size(), 4u);
    EXPECT_EQ(loops[0].bins[1].frames, 3u);
}

TEST(LoopSamples, TheMetricOfEachLoopAndBin)
{
    // Two loops, 200 frames a segment: frame k takes k + 1 ms and the loop
    // a tenth more in loop 1; segment 3 of loop 1 has only 99 frames.
    const FlightPath path = SquarePath();
    RunData run =
        SquareRun(2, 200, [](int loop, int, int k) { return (k + 1) * (1.0 + loop / 10.0); });
    run.columns.frameMs.resize(run.columns.frameMs.size() - 101);
    run.columns.distance.resize(run.columns.distance.size() - 101);
    struct Case {
        Metric metric;
        double bin, overall; // of loop 0, segment 0 and overall
    };
    // Frames 1..200 ms: median 100.5; p99 rank 198; the slowest 2 average
    // 199.5; the mean 100.5. The loop's 800 frames: p99 rank 792 of four
    // copies of 1..200 is 198, the slowest 8 are 200, 200, 200, 200 and four
    // of 199.
    const std::vector<Case> table = {
        {Metric::Median, 100.5, 100.5},
        {Metric::P99, 198.0, 198.0},
        {Metric::Low1, 199.5, 199.5},
        {Metric::Mean, 100.5, 100.5},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(MetricName(c.metric));
        const std::vector<LoopSample> loops = Sample(run, path, "none", c.metric);
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_DOUBLE_EQ(BinValue(loops[0], 0), c.bin);
        EXPECT_DOUBLE_EQ(loops[0].overall, c.overall);
        EXPECT_NEAR(BinValue(loops[1], 0), c.bin * 1.1, c.bin * 1e-12);
        // 99 frames are too few for a tail, never for a median or a mean.
        EXPECT_EQ(loops[1].bins[3].frames, 99u);
        EXPECT_EQ(std::isnan(BinValue(loops[1], 3)), MetricMinFrames(c.metric) > 1);
    }
}

TEST(LoopSamples, MemoryFollowsTheFramesNotLoopsTimesBins)
{
    // A thousand loops of one frame each over 25,000 bins: one bin a loop.
    FlightPath path = SquarePath();
    path.bins = DistanceBins(path.knots, 0.016, "square");
    RunData run;
    for (int loop = 0; loop < 1000; ++loop) {
        run.columns.frameMs.push_back(10.0);
        run.columns.distance.push_back(loop * 400.0 + 123.4);
    }
    const std::vector<LoopSample> loops = Sample(run, path, "none");
    ASSERT_EQ(loops.size(), 1000u);
    for (const LoopSample& s : loops)
        ASSERT_EQ(s.bins.size(), 1u);
    EXPECT_EQ(loops[7].bins[0].bin, static_cast<std::uint32_t>(BinAt(path.bins, 123.4)));
    EXPECT_TRUE(std::isnan(BinValue(loops[7], 0)));
}

TEST(LoopSamples, FramesOutOfOrderGiveTheSameSamples)
{
    // The same frames with the second loop's written before the first's:
    // the same loops, bins and figures, each loop starting where its
    // first frame in time does.
    const FlightPath path = SquarePath();
    const RunData ordered =
        SquareRun(2, 3, [](int loop, int bin, int k) { return 10.0 + loop + bin * 0.5 + k * 0.1; });
    RunData shuffled = ordered;
    std::rotate(shuffled.columns.frameMs.begin(), shuffled.columns.frameMs.begin() + 12,
                shuffled.columns.frameMs.end());
    std::rotate(shuffled.columns.distance.begin(), shuffled.columns.distance.begin() + 12,
                shuffled.columns.distance.end());
    const std::vector<LoopSample> a = Sample(ordered, path, "none");
    const std::vector<LoopSample> b = Sample(shuffled, path, "none");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].loop, b[i].loop);
        EXPECT_DOUBLE_EQ(a[i].meanMs, b[i].meanMs);
        for (std::size_t bin = 0; bin < 4; ++bin)
            EXPECT_DOUBLE_EQ(BinValue(a[i], bin), BinValue(b[i], bin));
    }
    EXPECT_DOUBLE_EQ(b[1].startSeconds, 0.0); // loop 1 flew first
    EXPECT_NEAR(b[0].startSeconds, (12 * 11.0 + 4 * 0.3 + 3 * 3.0) / 1000.0, 1e-12);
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
    EXPECT_DOUBLE_EQ(BinValue(loops[2], 1), 12.0);
    EXPECT_TRUE(std::isnan(BinValue(loops[2], 2)));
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
    EXPECT_DOUBLE_EQ(BinValue(loops[0], 0), 10.0);
    EXPECT_FALSE(std::isnan(loops[0].meanMs));
    // A loop starts after every frame before it, placed or not.
    EXPECT_NEAR(loops[0].startSeconds, 0.010, 1e-12);
    EXPECT_NEAR(loops[1].startSeconds, 0.092, 1e-12);
    const AnalysedRun unknown = AnalyseRun(run, FlightPath{}, ParseWarmup("none"));
    EXPECT_EQ(std::count(unknown.place.bin.begin(), unknown.place.bin.end(), -1),
              static_cast<long>(run.columns.frameMs.size()));
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameSamples(const std::vector<LoopSample>& a, const std::vector<LoopSample>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].loop, b[i].loop);
        EXPECT_TRUE(SameBits(a[i].meanMs, b[i].meanMs));
        EXPECT_TRUE(SameBits(a[i].overall, b[i].overall));
        EXPECT_TRUE(SameBits(a[i].startSeconds, b[i].startSeconds));
        ASSERT_EQ(a[i].bins.size(), b[i].bins.size());
        for (std::size_t k = 0; k < a[i].bins.size(); ++k) {
            EXPECT_EQ(a[i].bins[k].bin, b[i].bins[k].bin);
            EXPECT_EQ(a[i].bins[k].frames, b[i].bins[k].frames);
            EXPECT_TRUE(SameBits(a[i].bins[k].value, b[i].bins[k].value));
        }
    }
}

TEST(LoopSamples, SpansReadFromAFileAndPlacesFrameByFrameGiveTheSameSamples)
{
    // Frames out of order, some without a place, and a warm-up of a loop:
    // sampled from the places one per frame of a run built in memory, from
    // those alone (no spans), and from the spans of the same run read from
    // its file, for every metric.
    const FlightPath path = SquarePath();
    RunData run = SquareRun(5, 150, [](int loop, int bin, int k) {
        return 5.0 + loop + bin * 0.25 + (k * 7919 % 13) * 0.125 + (k % 50 == 0 ? 40.0 : 0.0);
    });
    std::rotate(run.columns.frameMs.begin() + 900, run.columns.frameMs.begin() + 1500,
                run.columns.frameMs.begin() + 1700);
    std::rotate(run.columns.distance.begin() + 900, run.columns.distance.begin() + 1500,
                run.columns.distance.begin() + 1700);
    for (std::size_t i = 3; i < run.columns.distance.size(); i += 101)
        run.columns.distance[i] = std::nan("");
    std::string csv = "frame_ms,distance\n";
    for (std::size_t i = 0; i < run.columns.frameMs.size(); ++i)
        csv += std::isnan(run.columns.distance[i])
                   ? fmt::format("{},\n", run.columns.frameMs[i])
                   : fmt::format("{},{}\n", run.columns.frameMs[i], run.columns.distance[i]);
    TempFolder folder;
    ProvenanceFinder finder;
    std::vector<RunData> read = ListRuns({folder.Write("run.csv", csv)}, finder);
    ReadFrames({&read[0]}, path, RunOptions{}, PlaceDetail::Spans);
    EXPECT_TRUE(read[0].place.bin.empty());
    const WarmupRule rule = ParseWarmup("1loop");
    const AnalysedRun fromFile = AnalyseRun(read[0], path, rule);
    // One span a loop and bin, two more for each frame without a place.
    EXPECT_LT(fromFile.spans.size(), 100u);
    for (Metric metric : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean}) {
        SCOPED_TRACE(MetricName(metric));
        const AnalysedRun built = AnalyseRun(run, path, rule);
        AnalysedRun perFrame = built;
        perFrame.spans.clear();
        const std::vector<LoopSample> expected = SampleLoops(built, path.bins, 0, metric);
        ASSERT_EQ(expected.size(), 4u);
        ExpectSameSamples(SampleLoops(perFrame, path.bins, 0, metric), expected);
        ExpectSameSamples(SampleLoops(fromFile, path.bins, 0, metric), expected);
    }
}

} // namespace
