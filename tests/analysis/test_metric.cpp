#include "analysis/metric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tool_error.h"

namespace {

// 1, 2, ..., n ms in a shuffled order.
std::vector<double> Frames(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<double>((i * 37) % n + 1));
    return v;
}

TEST(Metric, EachFigureOfTheFramesAndTheLeastFramesItNeeds)
{
    struct Case {
        Metric metric;
        int frames;
        double value; // NaN: too few frames
    };
    const double none = std::nan("");
    const std::vector<Case> table = {
        {Metric::Median, 1, 1.0},
        {Metric::Median, 4, 2.5},
        {Metric::Mean, 4, 2.5},
        {Metric::Mean, 101, 51.0},
        // Nearest rank: the 99th of 100, the 100th of 101 (rank ceil(99.99)).
        {Metric::P99, 100, 99.0},
        {Metric::P99, 101, 100.0},
        {Metric::P99, 200, 198.0},
        {Metric::P99, 99, none},
        // The slowest floor(n / 100) frames' mean: 1 of 100, 2 of 250.
        {Metric::Low1, 100, 100.0},
        {Metric::Low1, 250, 249.5},
        {Metric::Low1, 99, none},
    };
    for (const Case& c : table) {
        std::vector<double> frames = Frames(c.frames);
        const double got = BinMetric(c.metric, frames);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << MetricName(c.metric) << " " << c.frames;
        } else {
            EXPECT_DOUBLE_EQ(got, c.value) << MetricName(c.metric) << " " << c.frames;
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
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::Median, frames, 12.0), 4.0);
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::Mean, frames, 12.0), 4.0);
    std::vector<double> many = Frames(300);
    EXPECT_DOUBLE_EQ(LoopMetric(Metric::P99, many, 0.0), 297.0);
    EXPECT_TRUE(std::isnan(LoopMetric(Metric::Low1, frames, 12.0)));
}

TEST(Metric, ByName)
{
    for (Metric m : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean})
        EXPECT_EQ(ParseMetric(MetricName(m)), m);
    EXPECT_THROW(ParseMetric("p95"), ToolError);
    EXPECT_THROW(ParseMetric(""), ToolError);
}

} // namespace
