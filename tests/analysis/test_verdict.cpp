/*
 * Pins down how a p-value and a ratio's confidence interval become a verdict, and how many units a
 * clear verdict would take. The first test walks the edges of the decision rule, where strict and
 * inclusive comparisons differ. The second feeds a plan with callbacks for spread and degrees of
 * freedom, and expects 0 where no count is found.
 */
#include "analysis/verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Verdict, ByIntervalPValueAndTest)
{
    const DecisionRule rule; // 2 %, alpha 0.01
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double p;
        Interval ci;
        bool tested;
        Verdict verdict;
    };
    // Slower and Faster need a test, p below alpha and an interval wholly outside the band from
    // 0.98 to 1.02. Same needs a test and an interval within the band, whatever p is. The rest,
    // NaN included, is Unknown.
    const std::vector<Case> table = {
        {0.001, {1.05, 1.10}, true, Verdict::Slower},
        {0.001, {0.90, 0.97}, true, Verdict::Faster},
        {0.02, {1.05, 1.10}, true, Verdict::Unknown}, // p not below alpha
        {0.01, {1.05, 1.10}, true, Verdict::Unknown}, // p right at alpha is not below it
        {0.01, {0.90, 0.97}, true, Verdict::Unknown},
        {0.001, {1.01, 1.10}, true, Verdict::Unknown}, // reaches into the band
        {0.001, {1.02, 1.10}, true, Verdict::Unknown}, // starts right on its edge
        {0.001, {0.90, 0.98}, true, Verdict::Unknown},
        {0.001, {1.05, 1.10}, false, Verdict::Unknown},
        {0.001, {1.05, inf}, true, Verdict::Slower}, // a BASE of 0 ms
        {0.5, {0.99, 1.015}, true, Verdict::Same},
        {0.001, {1.005, 1.015}, true, Verdict::Same}, // a real change, but a small one
        {0.5, {0.98, 1.02}, true, Verdict::Same},     // the band's edges belong to it
        {0.5, {0.99, 1.015}, false, Verdict::Unknown},
        {0.5, {0.97, 1.015}, true, Verdict::Unknown},
        {0.5, {0.99, 1.0201}, true, Verdict::Unknown},
        {std::nan(""), {1.05, 1.10}, true, Verdict::Unknown},
        {0.001, {std::nan(""), 1.1}, true, Verdict::Unknown},
    };
    for (const Case& c : table)
        EXPECT_EQ(Decide(c.p, c.ci, c.tested, rule), c.verdict)
            << c.p << " [" << c.ci.lo << ", " << c.ci.hi << "] " << c.tested;
    EXPECT_STREQ(VerdictName(Verdict::Slower), "slower");
    EXPECT_STREQ(VerdictName(Verdict::Unknown), "unknown");
}

TEST(Verdict, UnitsNeededMatchTheReference)
{
    // reference_values.py: sd per unit 0.1 (0.2, 0.05), n - 1 degrees of freedom.
    struct Case {
        const char* name;
        double estimate, sd;
        long current;
        double alpha, level;
        long cap, needed;
    };
    // Estimates are logs of ratios. With no change, 101 units give a half-width of 1.984 * 0.1 /
    // sqrt(101) = 0.01974, just inside log(1.02) = 0.01980; 100 units give 0.01984, just outside.
    // An estimate right on the threshold has an interval reaching to both sides at any count, so
    // even a cap of 1000000 gives 0.
    const std::vector<Case> table = {
        {"5 % change", std::log(1.05), 0.1, 3, 0.01, 0.95, 1000, 53},
        {"5 % change, 16 tests", std::log(1.05), 0.1, 3, 0.01 / 16, 0.95, 1000, 82},
        {"no change", 0.0, 0.1, 3, 0.01, 0.95, 1000, 101},
        {"no change, 4 looks", 0.0, 0.1, 3, 0.01 / 4, 1.0 - 0.05 / 4, 1000, 163},
        {"faster 10 %: one more than there are", std::log(0.9), 0.05, 30, 0.01, 0.95, 1000, 31},
        {"beyond the cap", std::log(1.03), 0.2, 3, 0.01, 0.95, 100, 0},
        {"right on the threshold", std::log1p(0.02), 0.01, 3, 0.01, 0.95, 1000000, 0},
    };
    for (const Case& c : table) {
        NeededPlan plan;
        plan.estimate = c.estimate;
        const double sd = c.sd;
        // The spread shrinks with the square root of the count, so halving it takes four times the
        // units.
        plan.se = [sd](long n) { return sd / std::sqrt(static_cast<double>(n)); };
        plan.df = [](long n) { return static_cast<double>(n) - 1.0; };
        plan.current = c.current;
        plan.alpha = c.alpha;
        plan.level = c.level;
        plan.cap = c.cap;
        EXPECT_EQ(UnitsNeeded(plan), c.needed) << c.name;
    }
    // Without a spread nothing is estimated.
    NeededPlan unknown;
    // The standard error is NaN at every count, so no count can qualify and the answer is 0, as it
    // is beyond the cap.
    unknown.se = [](long) { return std::nan(""); };
    unknown.df = [](long n) { return static_cast<double>(n) - 1.0; };
    EXPECT_EQ(UnitsNeeded(unknown), 0);
}

} // namespace
