#include "history/change_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/reference_samples.h"
#include "analysis/student_t.h"

namespace {

// The reference values were computed with NumPy 1.24:
//
//   import math
//   import numpy as np
//
//   def rotation(n, a, offset=0.0):
//       return [math.fmod(i * a, 1.0) + offset for i in range(1, n + 1)]
//
//   def q(values, k):
//       x = np.array(values[:k]); y = np.array(values[k:])
//       m, n = len(x), len(y)
//       across = np.abs(x[:, None] - y[None, :]).sum()
//       within_x = np.abs(x[:, None] - x[None, :]).sum() / 2
//       within_y = np.abs(y[:, None] - y[None, :]).sum() / 2
//       e = 2 * across / (m * n) - within_x / (m * (m - 1) / 2) - within_y / (n * (n - 1) / 2)
//       return m * n / (m + n) * e
//
//   v = rotation(12, 0.6180339887498949)
//   v = [x + (0.5 if i >= 7 else 0.0) for i, x in enumerate(v)]
//   for k in range(2, 11):
//       print(k, repr(q(v, k)))

void ExpectReference(double got, double want, const std::string& what)
{
    EXPECT_NEAR(got, want, kReferenceTolerance * std::max(1.0, std::fabs(want))) << what;
}

TEST(ChangePoints, DivergenceMatchesNumPy)
{
    std::vector<double> v = Rotation(12, 0.6180339887498949);
    for (std::size_t i = 7; i < v.size(); ++i)
        v[i] += 0.5;
    const double want[] = {0.08356177675786577, -0.17382677916771772, 0.09520625533553506,
                           0.6554526291289985,  0.6711798310805098,   1.5210352132948946,
                           0.5752294227158268,  0.08389675775893209,  0.37208930481316405};
    std::vector<std::size_t> splits;
    for (std::size_t k = 2; k <= 10; ++k)
        splits.push_back(k);
    const std::vector<double> q = Divergence(v, splits);
    ASSERT_EQ(q.size(), splits.size());
    for (std::size_t i = 0; i < q.size(); ++i)
        ExpectReference(q[i], want[i], "split " + std::to_string(splits[i]));
    // Ties and a constant sample: no divergence at all.
    const std::vector<double> flat(8, 2.5);
    for (double d : Divergence(flat, {2, 4, 6}))
        EXPECT_DOUBLE_EQ(d, 0.0);
}

// A series of `points` commits of `runs` runs each, normal around 0 with
// sd `spread`, plus `step` from `at` on.
SeriesPoints Series(std::size_t points, std::size_t runs, double spread, std::size_t at,
                    double step, unsigned seed)
{
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(0.0, spread);
    SeriesPoints series(points);
    for (std::size_t k = 0; k < points; ++k)
        for (std::size_t r = 0; r < runs; ++r)
            series[k].push_back(normal(engine) + (k >= at ? step : 0.0));
    return series;
}

TEST(ChangePoints, ASplitLeavesTwoRunsASideAndPaysForItsCandidates)
{
    // One run a commit: boundaries 2 .. n - 2.
    const struct {
        SeriesPoints points;
        std::size_t candidates;
    } cases[] = {
        {{{0.0}, {0.1}, {1.0}}, 0},
        {{{0.0}, {0.1}, {1.0}, {1.1}}, 1},
        {{{0.0}, {0.1}, {0.2}, {1.0}, {1.1}}, 2},
        {{{0.0, 0.1}, {1.0, 1.1}}, 1},
        {{{0.0, 0.1, 0.2}, {1.0}}, 0},
        {{{0.0, 0.1}, {}, {1.0, 1.1}}, 1}, // a commit without runs adds no split
    };
    for (const auto& c : cases) {
        const Split s = BestSplit(c.points, 0, c.points.size());
        EXPECT_EQ(s.candidates, c.candidates) << c.points.size();
        EXPECT_EQ(std::isnan(s.p), c.candidates == 0) << c.points.size();
    }
    // The p is the pooled t-test's at the split chosen, times the candidates.
    const SeriesPoints points = Series(20, 1, 0.02, 9, 0.1, 3);
    const Split s = BestSplit(points, 0, points.size());
    EXPECT_EQ(s.point, 9u);
    EXPECT_EQ(s.candidates, 17u);
    std::vector<double> before, after;
    for (std::size_t k = 0; k < points.size(); ++k)
        (k < 9 ? before : after).push_back(points[k][0]);
    EXPECT_DOUBLE_EQ(s.p, std::min(1.0, 17.0 * PooledTest(before, after, 0.95).p));
}

TEST(ChangePoints, FindsEachStepWhereItIs)
{
    // A step of +8 % at commit 12, and back down at 30.
    SeriesPoints points = Series(40, 2, 0.02, 12, std::log(1.08), 5);
    for (std::size_t k = 30; k < points.size(); ++k)
        for (double& v : points[k])
            v -= std::log(1.08);
    const std::vector<LevelChange> changes = FindLevelChanges(points, 0.01);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].point, 12u);
    EXPECT_EQ(changes[1].point, 30u);
    // Each measured between its neighbours: 12 commits before the first,
    // 18 between, 10 after.
    EXPECT_EQ(changes[0].runsBefore, 24u);
    EXPECT_EQ(changes[0].runsAfter, 36u);
    EXPECT_EQ(changes[1].runsBefore, 36u);
    EXPECT_EQ(changes[1].runsAfter, 20u);
    EXPECT_LT(changes[0].lo, 1.08);
    EXPECT_GT(changes[0].hi, 1.08);
    EXPECT_GT(changes[0].lo, 1.05);
    EXPECT_LT(changes[1].hi, 0.96);
    EXPECT_NEAR(changes[0].ratio * changes[1].ratio, 1.0, 0.02);
    EXPECT_LT(changes[0].p, 0.01);
    // Nothing at a level no split reaches.
    EXPECT_TRUE(FindLevelChanges(points, 1e-300).empty());
}

TEST(ChangePoints, AFlatSeriesIsNotSplit)
{
    std::size_t split = 0;
    for (unsigned seed = 0; seed < 200; ++seed)
        split += FindLevelChanges(Series(60, 1, 0.03, 60, 0.0, seed), 0.05).empty() ? 0 : 1;
    // At most 5 % of them, give or take the binomial's spread (Bonferroni
    // keeps it well below).
    EXPECT_LE(split, 18u);
}

} // namespace
