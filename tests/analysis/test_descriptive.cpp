/*
 * Checks the order statistics, means and variances on small samples whose answers can be worked
 * out by hand. Where a sample is too small to have a figure, the expected result is NaN, not zero
 * or an exception.
 */
#include "analysis/descriptive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Descriptive, MedianOfOddEvenAndEmpty)
{
    EXPECT_DOUBLE_EQ(Median({5, 1, 3}), 3.0);
    // Input need not be sorted. With four values the median is the mean of the middle two, (2 + 3)
    // / 2.
    EXPECT_DOUBLE_EQ(Median({4, 1, 3, 2}), 2.5);
    EXPECT_DOUBLE_EQ(Median({7}), 7.0);
    EXPECT_TRUE(std::isnan(Median({})));
}

TEST(Descriptive, NearestRankAsTheKernelTakesP99)
{
    // 100 frames: p99 is the 99th; 101 frames: the 100th (rank ceil(99.99)).
    std::vector<double> hundred, hundredOne;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    for (int i = 1; i <= 101; ++i)
        hundredOne.push_back(i);
    EXPECT_DOUBLE_EQ(NearestRank(hundred, 0.99), 99.0);
    EXPECT_DOUBLE_EQ(NearestRank(hundredOne, 0.99), 100.0);
    EXPECT_DOUBLE_EQ(NearestRank(hundred, 0.999), 100.0);
    // A share of 0 would give rank 0, before the first value; the smallest value is expected
    // instead.
    EXPECT_DOUBLE_EQ(NearestRank(hundred, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(NearestRank(hundred, 1.0), 100.0);
    EXPECT_DOUBLE_EQ(NearestRank(hundred, 0.5), 50.0);
}

TEST(Descriptive, MeanAndStandardDeviation)
{
    EXPECT_DOUBLE_EQ(Mean({1, 2, 3, 6}), 3.0);
    // The squares about the mean 3 are 4 + 1 + 0 + 9 = 14, divided by n - 1 = 3.
    EXPECT_NEAR(StandardDeviation({1, 2, 3, 6}), std::sqrt(14.0 / 3.0), 1e-15);
    EXPECT_DOUBLE_EQ(Variance({1, 2, 3, 6}), 14.0 / 3.0);
    EXPECT_TRUE(std::isnan(StandardDeviation({4})));
    EXPECT_TRUE(std::isnan(Variance({4})));
}

TEST(Descriptive, PooledVariance)
{
    // Squares 14 and 2 about each sample's own mean, over 4 + 3 - 2.
    EXPECT_DOUBLE_EQ(PooledVariance({1, 2, 3, 6}, {7, 8, 9}), 16.0 / 5.0);
    // One value adds no square, but counts in the degrees.
    EXPECT_DOUBLE_EQ(PooledVariance({1, 2, 3, 6}, {100}), 14.0 / 3.0);
    // 1 + 1 - 2 leaves no degrees of freedom.
    EXPECT_TRUE(std::isnan(PooledVariance({1}, {2})));
}

} // namespace
