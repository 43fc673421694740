#include "analysis/verdict.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/rank_tests.h"

namespace {

TEST(Verdict, ByIntervalPValueAndReach)
{
    const DecisionRule rule; // 2 %, alpha 0.01
    struct Case {
        double p;
        Interval ci;
        bool reachable;
        Verdict verdict;
    };
    const std::vector<Case> table = {
        {0.001, {1.05, 1.10}, true, Verdict::Slower},
        {0.001, {0.90, 0.97}, true, Verdict::Faster},
        {0.02, {1.05, 1.10}, true, Verdict::Unknown},  // p not below alpha
        {0.001, {1.01, 1.10}, true, Verdict::Unknown}, // reaches into the band
        {0.001, {1.05, 1.10}, false, Verdict::Unknown},
        {0.5, {0.99, 1.015}, true, Verdict::Same},
        {0.001, {1.005, 1.015}, true, Verdict::Same}, // a real change, but a small one
        {0.5, {0.98, 1.02}, true, Verdict::Same},     // the band's edges belong to it
        {0.5, {0.99, 1.015}, false, Verdict::Unknown},
        {0.5, {0.97, 1.015}, true, Verdict::Unknown},
        {std::nan(""), {1.05, 1.10}, true, Verdict::Unknown},
        {0.001, {std::nan(""), 1.1}, true, Verdict::Unknown},
    };
    for (const Case& c : table)
        EXPECT_EQ(Decide(c.p, c.ci, c.reachable, rule), c.verdict)
            << c.p << " [" << c.ci.lo << ", " << c.ci.hi << "] " << c.reachable;
    EXPECT_STREQ(VerdictName(Verdict::Slower), "slower");
    EXPECT_STREQ(VerdictName(Verdict::Unknown), "unknown");
}

TEST(Verdict, SamplesNeeded)
{
    const DecisionRule rule;
    const auto smallest = [](long n) {
        return SmallestRankTestP(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    };
    // Spread unknown: the least loops with which the tests reach alpha,
    // alone (5: 2 / 252) and across 15 bins (7: 15 * 2 / 3432).
    EXPECT_EQ(SamplesNeeded(0.1, std::nan(""), 1, smallest, 1.0, rule), 5);
    EXPECT_EQ(SamplesNeeded(0.1, std::nan(""), 1, smallest, 15.0, rule), 7);
    // Never fewer than one more than there are.
    EXPECT_EQ(SamplesNeeded(0.1, std::nan(""), 20, smallest, 1.0, rule), 21);
    // A 5 % change with 10 % spread per loop: the interval must fit between
    // log 1.05 and log 1.02, (1.96 * 0.1 / 0.0290)^2 = 45.7, and a test at
    // 0.01 find it with 80 % power, ((2.576 + 0.842) * 0.1 / 0.0488)^2 = 49.1.
    const double lr = std::log(1.05);
    EXPECT_EQ(SamplesNeeded(lr, 0.1, 3, smallest, 1.0, rule), 50);
    // Across 15 bins the test runs at 0.01 / 15: ((3.40 + 0.842) * 0.1 / 0.0488)^2 = 75.7.
    EXPECT_EQ(SamplesNeeded(lr, 0.1, 3, smallest, 15.0, rule), 76);
    // No change at all: the interval must shrink into the band.
    EXPECT_EQ(
        SamplesNeeded(0.0, 0.1, 3, smallest, 1.0, rule),
        static_cast<long>(std::ceil(std::pow(1.959963984540054 * 0.1 / std::log(1.02), 2.0))));
    // Right on the band's edge nothing decides it: the cap.
    EXPECT_EQ(SamplesNeeded(std::log1p(0.02), 0.1, 3, smallest, 1.0, rule), kMaxSamplesNeeded);
}

} // namespace
