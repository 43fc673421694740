/*
 * Compares the Mann-Whitney U test with SciPy's results, then checks two properties that need no
 * reference. The same cases serve both table tests: once for the statistic, p and the choice
 * between exact and approximate, and once with the samples swapped. Empty samples are tested
 * apart.
 */
#include "analysis/rank_tests.h"

#include <gtest/gtest.h>

#include <string>

#include "reference_samples.h"

namespace {

struct TwoSampleCase {
    std::string name;
    std::vector<double> x, y;
    // The statistic belongs to x: swapping the samples changes u but not pU.
    double u, pU;
    bool uExact;
};

// scipy.stats.mannwhitneyu(x, y, method='exact' or 'asymptotic'),
// two-sided, SciPy 1.10.
std::vector<TwoSampleCase> ReferenceCases()
{
    // U counts the pairs in which x is the larger, a tie as half. In "small", 2.3 beats one y and
    // 3.5, 4.2 and 5.9 two each, so U = 7; in "all equal", 6 tied pairs give 3.
    return {
        {"small",
         {1.1, 2.3, 3.5, 4.2, 5.9},
         {2.0, 3.1, 6.3, 7.7, 8.4, 9.0},
         7.0,
         0.17748917748917747,
         true},
        // Ties within and across the samples: the normal approximation with
        // the tie correction.
        {"ties", {1, 2, 2, 3, 4, 4, 4, 5}, {2, 3, 3, 5, 6, 6, 7}, 15.5, 0.15959894244264883, false},
        {"apart",
         {0, 1, 2, 3, 4, 5, 6},
         {7, 8, 9, 10, 11, 12, 13},
         0.0,
         0.0005827505827505828,
         true},
        // 60 x 50 pairs: past the exact U.
        {"large", Rotation(60, 0.6180339887498949), Rotation(50, 0.4142135623730951, 0.1), 1203.0,
         0.07509393712287174, false},
        {"unequal", Rotation(13, 0.7548776662466927), Rotation(8, 0.5698402909980532, 0.25), 17.0,
         0.009936606221435943, true},
        {"all equal", {3, 3, 3}, {3, 3}, 3.0, 1.0, false},
    };
}

TEST(RankTests, MatchTheReferenceTable)
{
    for (const TwoSampleCase& c : ReferenceCases()) {
        SCOPED_TRACE(c.name);
        const TestResult u = MannWhitneyU(c.x, c.y);
        EXPECT_DOUBLE_EQ(u.statistic, c.u);
        // The tolerance is relative, so a p of 0.0006 is held as tightly as one near 1.
        EXPECT_NEAR(u.p, c.pU, c.pU * kReferenceTolerance);
        EXPECT_EQ(u.exact, c.uExact);
    }
}

TEST(RankTests, SwappingTheSamplesKeepsP)
{
    for (const TwoSampleCase& c : ReferenceCases()) {
        SCOPED_TRACE(c.name);
        const TestResult forward = MannWhitneyU(c.x, c.y);
        const TestResult back = MannWhitneyU(c.y, c.x);
        // The two statistics share out all the pairs: "small" has 5 * 6 = 30, so 7 one way means
        // 23 the other.
        EXPECT_DOUBLE_EQ(back.statistic,
                         static_cast<double>(c.x.size() * c.y.size()) - forward.statistic);
        EXPECT_NEAR(back.p, forward.p, 1e-12);
    }
}

TEST(RankTests, EmptySamplesTellNothing)
{
    EXPECT_EQ(MannWhitneyU({}, {1.0, 2.0}).p, 1.0);
    EXPECT_EQ(MannWhitneyU({1.0}, {}).p, 1.0);
}

} // namespace
