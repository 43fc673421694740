#include "analysis/bootstrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The exact bootstrap distributions of these samples were worked out once
// with SciPy (the median of a resample of an odd sample is its k-th value
// with a binomial probability; three groups give 27 equally likely draws).
// Each interval bound must lie between the exact quantiles 0.015 and 0.035
// (or 0.965 and 0.985), which 10000 resamples miss with a chance far below
// one in a million.
const std::vector<double> kBase = {10.2, 9.8, 10.5, 11.0, 9.6, 10.1, 10.9};
const std::vector<double> kFresh = {10.8, 11.5, 10.4, 11.9, 11.1};

TEST(Bootstrap, RatioOfMediansMatchesTheExactDistribution)
{
    const Interval ci = BootstrapRatioOfMedians(kBase, kFresh, kBootstrapResamples, 1, 0.95);
    EXPECT_GE(ci.lo, 0.9904761904761905 - 1e-12);
    EXPECT_LE(ci.lo, 0.9908256880733946 + 1e-12);
    EXPECT_GE(ci.hi, 1.173469387755102 - 1e-12);
    EXPECT_LE(ci.hi, 1.1782178217821784 + 1e-12);
}

TEST(Bootstrap, GroupsAreResampledWhole)
{
    const std::vector<std::vector<double>> rounds = {
        {0.05, 0.07, 0.02, 0.06}, {0.01, -0.01, 0.03, 0.00}, {0.09, 0.04, 0.08, 0.10}};
    const Interval ci = BootstrapGroupedMedianRatio(rounds, kBootstrapResamples, 1, 0.95);
    // Drawing the second round three times is the lowest draw (1 in 27).
    EXPECT_NEAR(ci.lo, 1.005012520859401, 1e-12);
    EXPECT_NEAR(ci.hi, 1.0887170666983987, 1e-12);
    // One round alone: every resample is that round.
    const Interval one = BootstrapGroupedMedianRatio({{0.01, -0.01, 0.03, 0.00}}, 500, 1, 0.95);
    EXPECT_NEAR(one.lo, std::exp(0.005), 1e-12);
    EXPECT_NEAR(one.hi, std::exp(0.005), 1e-12);
}

TEST(Bootstrap, SameSeedSameInterval)
{
    const Interval a = BootstrapRatioOfMedians(kBase, kFresh, 2000, 7, 0.95);
    const Interval b = BootstrapRatioOfMedians(kBase, kFresh, 2000, 7, 0.95);
    EXPECT_EQ(a.lo, b.lo);
    EXPECT_EQ(a.hi, b.hi);
    // A narrower level gives an interval inside the wider one.
    const Interval narrow = BootstrapRatioOfMedians(kBase, kFresh, 2000, 7, 0.5);
    EXPECT_GE(narrow.lo, a.lo);
    EXPECT_LE(narrow.hi, a.hi);
    EXPECT_LT(narrow.lo, narrow.hi);
}

TEST(Bootstrap, OneValueASideOrNone)
{
    const Interval single = BootstrapRatioOfMedians({10.0}, {12.0}, 100, 1, 0.95);
    EXPECT_DOUBLE_EQ(single.lo, 1.2);
    EXPECT_DOUBLE_EQ(single.hi, 1.2);
    EXPECT_TRUE(std::isnan(BootstrapRatioOfMedians({}, {1.0}, 100, 1, 0.95).lo));
    EXPECT_TRUE(std::isnan(BootstrapGroupedMedianRatio({{}, {}}, 100, 1, 0.95).hi));
}

} // namespace
