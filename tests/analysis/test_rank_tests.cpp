/*
 * Compares the two-sample tests, Mann-Whitney U and Kolmogorov-Smirnov, with reference values from
 * SciPy. The reference cases are shared: one test checks statistics and p-values, another swaps
 * the samples, and a third checks that no p-value falls below the smallest one possible for the
 * sample sizes. The limiting Kolmogorov distribution and empty samples are checked on their own.
 */
#include "analysis/rank_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "reference_samples.h"

namespace {

// One pair of samples with its expected results: u, pU and uExact for Mann-Whitney, d and pKs for
// Kolmogorov-Smirnov. uExact tells whether the exact distribution or the normal approximation must
// have been used.
struct TwoSampleCase {
    std::string name;
    std::vector<double> x, y;
    double u, pU;
    bool uExact;
    double d, pKs;
};

// scipy.stats.mannwhitneyu(x, y, method='exact' or 'asymptotic') and
// scipy.stats.ks_2samp(x, y, method='exact'), two-sided, SciPy 1.10.
std::vector<TwoSampleCase> ReferenceCases()
{
    return {
        {"small",
         {1.1, 2.3, 3.5, 4.2, 5.9},
         {2.0, 3.1, 6.3, 7.7, 8.4, 9.0},
         7.0,
         0.17748917748917747,
         true,
         0.6666666666666666,
         0.10822510822510821},
        // Ties within and across the samples: the normal approximation with
        // the tie correction.
        {"ties",
         {1, 2, 2, 3, 4, 4, 4, 5},
         {2, 3, 3, 5, 6, 6, 7},
         15.5,
         0.15959894244264883,
         false,
         0.44642857142857145,
         0.3728049728049728},
        {"apart",
         {0, 1, 2, 3, 4, 5, 6},
         {7, 8, 9, 10, 11, 12, 13},
         0.0,
         0.0005827505827505828,
         true,
         1.0,
         0.0005827505827505828},
        // 60 x 50 pairs: past the exact U, still the exact KS.
        {"large", Rotation(60, 0.6180339887498949), Rotation(50, 0.4142135623730951, 0.1), 1203.0,
         0.07509393712287174, false, 0.14, 0.6075120763335352},
        {"unequal", Rotation(13, 0.7548776662466927), Rotation(8, 0.5698402909980532, 0.25), 17.0,
         0.009936606221435943, true, 0.5480769230769231, 0.06556587547299622},
        {"all equal", {3, 3, 3}, {3, 3}, 3.0, 1.0, false, 0.0, 1.0},
    };
}

TEST(RankTests, MatchTheReferenceTable)
{
    for (const TwoSampleCase& c : ReferenceCases()) {
        SCOPED_TRACE(c.name);
        const TestResult u = MannWhitneyU(c.x, c.y);
        // U counts the pairs in which x is above y, a tie counting one half. In "small" the five x
        // values beat 0, 1, 2, 2 and 2 of the y values, 7 in all.
        EXPECT_DOUBLE_EQ(u.statistic, c.u);
        // The tolerance scales with the expected p, so that a p of 0.0006 is held to as many
        // digits as one of 0.6.
        EXPECT_NEAR(u.p, c.pU, c.pU * kReferenceTolerance);
        EXPECT_EQ(u.exact, c.uExact);
        const TestResult ks = KolmogorovSmirnov(c.x, c.y);
        EXPECT_NEAR(ks.statistic, c.d, 1e-12);
        EXPECT_NEAR(ks.p, c.pKs, c.pKs * kReferenceTolerance);
        // The combined p is the smaller of the two tests' values, without any correction for
        // having taken both.
        const double smaller = std::min(c.pU, c.pKs);
        EXPECT_NEAR(RankTestP(c.x, c.y), smaller, smaller * kReferenceTolerance);
    }
}

TEST(RankTests, SwappingTheSamplesKeepsP)
{
    for (const TwoSampleCase& c : ReferenceCases()) {
        SCOPED_TRACE(c.name);
        const TestResult forward = MannWhitneyU(c.x, c.y);
        const TestResult back = MannWhitneyU(c.y, c.x);
        // Each pair counts for one side or half for both, so the two U values add up to n * m: 30
        // - 7 = 23 for "small".
        EXPECT_DOUBLE_EQ(back.statistic,
                         static_cast<double>(c.x.size() * c.y.size()) - forward.statistic);
        EXPECT_NEAR(back.p, forward.p, 1e-12);
        EXPECT_NEAR(KolmogorovSmirnov(c.y, c.x).p, KolmogorovSmirnov(c.x, c.y).p, 1e-12);
    }
}

TEST(RankTests, KolmogorovLimitMatchesTheReference)
{
    // scipy.special.kolmogorov(lambda)
    const std::vector<std::pair<double, double>> table = {
        {0.3, 0.9999906941986655},  {0.5, 0.9639452436648751},   {0.8, 0.5441424115741981},
        {1.0, 0.26999967167735456}, {1.5, 0.022217962616525127}, {2.5, 7.453306344157342e-06},
    };
    for (const auto& [lambda, q] : table)
        EXPECT_NEAR(KolmogorovQ(lambda), q, q * 1e-9) << lambda;
    // At or below 0 the answer is 1 by definition.
    EXPECT_EQ(KolmogorovQ(0.0), 1.0);
    EXPECT_EQ(KolmogorovQ(-1.0), 1.0);
}

TEST(RankTests, SmallestPIsThatOfSamplesApart)
{
    // Both exact tests give 2 / C(n + m, n) for samples that do not overlap.
    EXPECT_DOUBLE_EQ(SmallestRankTestP(1, 1), 1.0);
    // C(6, 3) = 20 ways to split the ranks, two of which keep the samples fully apart.
    EXPECT_NEAR(SmallestRankTestP(3, 3), 2.0 / 20.0, 1e-12);
    EXPECT_NEAR(SmallestRankTestP(5, 4), 2.0 / 126.0, 1e-12);
    EXPECT_NEAR(SmallestRankTestP(7, 7), 0.0005827505827505828, 1e-15);
    // With an empty sample the formula would give 2 / 1, so the result is held at 1.
    EXPECT_EQ(SmallestRankTestP(0, 5), 1.0);
    // Larger samples can always go lower, and no sample goes below it.
    EXPECT_LT(SmallestRankTestP(60, 60), SmallestRankTestP(20, 20));
    // No tolerance is allowed here. "apart" sits right on the bound, so rounding in either
    // function that puts its p a hair below would fail.
    for (const TwoSampleCase& c : ReferenceCases())
        EXPECT_GE(RankTestP(c.x, c.y), SmallestRankTestP(c.x.size(), c.y.size())) << c.name;
}

TEST(RankTests, EmptySamplesTellNothing)
{
    EXPECT_EQ(MannWhitneyU({}, {1.0, 2.0}).p, 1.0);
    EXPECT_EQ(KolmogorovSmirnov({1.0}, {}).p, 1.0);
}

} // namespace
