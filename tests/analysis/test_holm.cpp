/*
 * Checks Holm's step-down adjustment of p-values: results come back in the order of the input,
 * never fall along the sorted order and stop at 1.
 */
#include "analysis/holm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Holm, StepsDownInTheInputsOrder)
{
    // Sorted 0.005, 0.01, 0.03, 0.04 times 4, 3, 2, 1: 0.02, 0.03, 0.06, then
    // 0.04 lifted to the 0.06 before it.
    const std::vector<double> adjusted = HolmAdjust({0.01, 0.04, 0.03, 0.005});
    const std::vector<double> expected = {0.03, 0.06, 0.06, 0.02};
    ASSERT_EQ(adjusted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(adjusted[i], expected[i], 1e-15) << i;
}

TEST(Holm, CapsAtOneAndSkipsUntested)
{
    const double nan = std::nan("");
    // The NaN does not count as a test, so the factors are 3, 2 and 1: 0.02 becomes 0.06, 0.5
    // becomes 1.0, and 0.9 is lifted to the 1.0 before it.
    const std::vector<double> adjusted = HolmAdjust({0.5, nan, 0.02, 0.9});
    EXPECT_NEAR(adjusted[2], 0.06, 1e-15);
    EXPECT_DOUBLE_EQ(adjusted[0], 1.0); // 2 x 0.5
    EXPECT_DOUBLE_EQ(adjusted[3], 1.0);
    EXPECT_TRUE(std::isnan(adjusted[1]));
    EXPECT_TRUE(HolmAdjust({}).empty());
    EXPECT_DOUBLE_EQ(HolmAdjust({0.003})[0], 0.003);
}

} // namespace
