/*
 * Checks the metrics that turn a list of frame times into one figure, against values worked out by
 * hand. One table covers the figure of a bin, with NaN where there are too few frames; the later
 * tests cover the figure of a whole loop, which can come from the loop's time or from its frames,
 * and the metric names. The generated lists hold the numbers 1 to n, so the value at a rank is the
 * rank itself.
 */
#include "analysis/metric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tool_error.h"

namespace {

// 1, 2, ..., n ms in a shuffled order.
std::vector<double> Frames(int n)
{
    std::vector<double> v;
    // The values are distinct only while n is no multiple of 37: n = 100 gives 1, 38, 75, 12, ...,
    // but n = 37 would give 1 every time.
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<double>((i * 37) % n + 1));
    return v;
}

TEST(Metric, EachFigureOfTheFramesAndTheLeastFramesItNeeds)
{
    struct Case {
        Metric metric;
        std::vector<double> frames;
        double value; // NaN: too few frames
    };
    const double none = std::nan("");
    // 99 frames of 10 ms and one of 1000: the tail metrics see it, the
    // median does not.
    std::vector<double> outlier(99, 10.0);
    // In sorted order the slow frame has rank 100, so P99, at rank 99, still reads 10. Low1
    // averages the one slowest frame and reads 1000, and the mean is (990 + 1000) / 100 = 19.9.
    outlier.insert(outlier.begin() + 37, 1000.0);
    const std::vector<Case> table = {
        {Metric::Median, Frames(1), 1.0},
        {Metric::Median, Frames(4), 2.5},
        {Metric::Median, Frames(99), 50.0},
        {Metric::Median, Frames(200), 100.5},
        {Metric::Mean, Frames(4), 2.5},
        {Metric::Mean, Frames(101), 51.0},
        // Nearest rank: the 99th of 100, the 100th of 101 (rank ceil(99.99)).
        {Metric::P99, Frames(100), 99.0},
        {Metric::P99, Frames(101), 100.0},
        {Metric::P99, Frames(200), 198.0},
        {Metric::P99, Frames(99), none},
        // The slowest floor(n / 100) frames' mean: 1 of 100, 2 of 200 and
        // of 250.
        {Metric::Low1, Frames(100), 100.0},
        {Metric::Low1, Frames(200), 199.5},
        {Metric::Low1, Frames(250), 249.5},
        {Metric::Low1, Frames(99), none},
        {Metric::Median, outlier, 10.0},
        {Metric::P99, outlier, 10.0},
        {Metric::Low1, outlier, 1000.0},
        {Metric::Mean, outlier, 19.9},
    };
    for (const Case& c : table) {
        // A copy for each case, so nothing done to the vector can reach the table.
        std::vector<double> frames = c.frames;
        const double got = BinMetric(c.metric, frames);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << MetricName(c.metric) << " " << c.frames.size();
        } else {
            EXPECT_DOUBLE_EQ(got, c.value) << MetricName(c.metric) << " " << c.frames.size();
        }
    }
    std::vector<double> empty;
    EXPECT_TRUE(std::isnan(BinMetric(Metric::Median, empty)));
    EXPECT_EQ(MetricMinFrames(Metric::P99), kTailFrames);
    EXPECT_EQ(MetricMinFrames(Metric::Mean), 1u);
}

TEST(Metric, TheOverallOfALoop)
{
    // The median's overall is the mean (the loop's time over its frames).
    std::vector<double> frames = {1.0, 2.0, 9.0};
    // 12 ms over 3 frames is 4, where the frames' own median would be 2.
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::Median, frames, 12.0), 4.0);
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::Mean, frames, 12.0), 4.0);
    std::vector<double> many = Frames(300);
    // Rank ceil(0.99 * 300) = 297; the time of 0 plays no part in a tail metric.
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::P99, many, 0.0), 297.0);
    EXPECT_TRUE(std::isnan(LoopMetric(Metric::Low1, frames, 12.0)));
    const Metric overall[][2] = {{Metric::Median, Metric::Mean},
                                 {Metric::Mean, Metric::Mean},
                                 {Metric::P99, Metric::P99},
                                 {Metric::Low1, Metric::Low1}};
    for (const auto& m : overall)
        EXPECT_EQ(OverallMetric(m[0]), m[1]) << MetricName(m[0]);
}

TEST(Metric, ByName)
{
    for (Metric m : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean})
        EXPECT_EQ(ParseMetric(MetricName(m)), m);
    EXPECT_THROW(ParseMetric("p95"), ToolError);
    EXPECT_THROW(ParseMetric(""), ToolError);
}

} // namespace
