/*
 * Compares the Wilcoxon signed-rank test for paired differences with reference values from SciPy,
 * in both its exact and its approximate form. It also checks the smallest p a given number of
 * pairs can reach, and what happens when no difference is left to rank.
 */
#include "analysis/signed_rank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reference_samples.h"

namespace {

TEST(SignedRank, MatchesTheReferenceTable)
{
    struct Case {
        std::string name;
        std::vector<double> d;
        double tPlus, p;
        bool exact;
    };
    std::vector<double> large;
    // The shift by 0.4 gives the sample both negative and positive differences.
    for (double v : Rotation(60, 0.6180339887498949))
        large.push_back(v - 0.4);
    // scipy.stats.wilcoxon(d, zero_method='wilcox', correction=False,
    // method='exact' or 'approx'), two-sided, SciPy 1.10; T+ from the ranks.
    const std::vector<Case> table = {
        {"exact", {0.5, -1.2, 2.3, 3.1, 0.8, 1.9, -0.4, 2.7}, 31.0, 0.078125, true},
        // Zeros are dropped; tied |d| take the normal approximation.
        {"zeros and ties", {1, -1, 2, 2, 0, 3, -2, 4, 1.5, 0}, 29.5, 0.1051719513086604, false},
        {"one sign", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 78.0, 0.00048828125, true},
        {"sixty", large, 1242.0, 0.015474267743996427, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const TestResult r = WilcoxonSignedRank(c.d);
        // T+ adds the ranks of the positive differences. In "exact" the negative ones hold ranks 1
        // and 4 by size, which leaves 36 - 5 = 31.
        EXPECT_DOUBLE_EQ(r.statistic, c.tPlus);
        EXPECT_NEAR(r.p, c.p, c.p * kReferenceTolerance);
        EXPECT_EQ(r.exact, c.exact);
        // The sign of every difference turned: the same p.
        std::vector<double> turned;
        for (double v : c.d)
            turned.push_back(-v);
        EXPECT_NEAR(WilcoxonSignedRank(turned).p, r.p, 1e-12);
    }
}

TEST(SignedRank, SmallestPAndNothingLeft)
{
    EXPECT_DOUBLE_EQ(SmallestSignedRankP(1), 1.0);
    // All n differences of one sign is the most extreme outcome, 2 of the 2^n sign patterns. With
    // n = 0 that would exceed 1, so it is capped.
    EXPECT_DOUBLE_EQ(SmallestSignedRankP(6), 2.0 / 64.0);
    EXPECT_DOUBLE_EQ(SmallestSignedRankP(12), 0.00048828125);
    EXPECT_EQ(SmallestSignedRankP(0), 1.0);
    // Zeros are dropped before ranking, so this is the same as no data and gives no evidence.
    EXPECT_EQ(WilcoxonSignedRank({0.0, 0.0}).p, 1.0);
    EXPECT_EQ(WilcoxonSignedRank({}).p, 1.0);
}

} // namespace
