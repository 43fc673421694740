/*
 * Checks the t-distribution functions, the t-tests built on them, the ratio interval and the
 * one-way analysis of variance against fixed reference numbers. Quantiles and two-sided p-values
 * are tested first, as inverses of each other. The tests that follow compare whole results through
 * one shared helper, then the cases where a spread is missing or exactly zero. Most tolerances are
 * scaled by the expected value, so tiny tails are held as tightly as large statistics.
 */
#include "analysis/student_t.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "reference_samples.h"

namespace {

// The reference values come from reference_values.py (SciPy 1.10).

TEST(StudentT, QuantilesAndPMatchTheReference)
{
    struct Case {
        double df, upper, t;
    };
    // Upper tails up to 0.99, whose t is below 0.
    const std::vector<Case> table = {
        {1, 0.025, 12.706204736432102},      {3, 0.025, 3.1824463052842638},
        {4.7, 0.0003125, 8.085213178794476}, {11, 1e-6, 9.043275921274041},
        {2.5, 1e-12, 55306.17407558281},     {1e6, 0.025, 1.959966356814107},
        {2.5, 0.025, 3.574654842011878},     {10, 0.025, 2.2281388519649385},
        {1000, 0.025, 1.9623390808264078},   {1, 0.99, -31.82051595375758},
        {2.5, 0.99, -5.353111174482592},     {10, 0.99, -2.763769457447889},
        {1000, 0.99, -2.3300826747555097},
    };
    for (const Case& c : table) {
        // The tolerance needs the absolute value because t is negative once the upper tail exceeds
        // 0.5; a negative tolerance would fail every such row.
        EXPECT_NEAR(TQuantile(c.df, c.upper), c.t, std::fabs(c.t) * kReferenceTolerance)
            << c.df << " " << c.upper;
        // The two-sided p doubles the smaller tail. For an upper tail of 0.99 and 1 degree of
        // freedom, t is -31.82 and p must be 2 * 0.01 = 0.02, not 1.98.
        const double tail = std::min(c.upper, 1.0 - c.upper);
        EXPECT_NEAR(TTwoSidedP(c.t, c.df), 2.0 * tail, 2.0 * tail * 1e-7);
    }
    EXPECT_NEAR(TTwoSidedP(2.0, 3), 0.1393259685588431, 1e-12);
    EXPECT_NEAR(TTwoSidedP(-4.5, 7.3), 0.0025193737332427964, 1e-13);
    EXPECT_NEAR(TTwoSidedP(30.0, 2), 0.0011092626819596588, 1e-14);
    // The two ends of the range are compared exactly: an infinite t leaves no tail at all, and t =
    // 0 leaves the whole distribution.
    EXPECT_EQ(TTwoSidedP(std::numeric_limits<double>::infinity(), 3), 0.0);
    EXPECT_EQ(TTwoSidedP(0.0, 3), 1.0);
}

// `ref` must hold six values in the order estimate, standard error, degrees of freedom, p, lower
// bound, upper bound; its size is not checked. A reference of 0 would make its tolerance 0 and
// demand an exact match.
void ExpectTest(const TTest& t, const std::vector<double>& ref)
{
    EXPECT_NEAR(t.estimate, ref[0], std::fabs(ref[0]) * kReferenceTolerance);
    EXPECT_NEAR(t.se, ref[1], ref[1] * kReferenceTolerance);
    EXPECT_NEAR(t.df, ref[2], ref[2] * kReferenceTolerance);
    EXPECT_NEAR(t.p, ref[3], ref[3] * 1e-8);
    EXPECT_NEAR(t.ci.lo, ref[4], std::fabs(ref[4]) * 1e-8);
    EXPECT_NEAR(t.ci.hi, ref[5], std::fabs(ref[5]) * 1e-8);
}

TEST(StudentT, WelchPooledAndOneSampleMatchTheReference)
{
    {
        SCOPED_TRACE("welch small");
        // The estimate is the second mean minus the first: 36.5 / 6 - 17 / 5 = 6.0833 - 3.4 =
        // 2.6833. Swapping the samples would flip its sign and mirror the interval.
        ExpectTest(WelchTest({1.1, 2.3, 3.5, 4.2, 5.9}, {2.0, 3.1, 6.3, 7.7, 8.4, 9.0}, 0.95),
                   {2.683333333333333, 1.4400038580195231, 8.493559470481761, 0.09725606396959603,
                    -0.6040316900351637, 5.9706983567018295});
    }
    {
        SCOPED_TRACE("welch rotation, 99 %");
        ExpectTest(WelchTest(Rotation(40, 0.6180339887498949),
                             Rotation(25, 0.4142135623730951, 0.2), 0.99),
                   {0.21007954147739066, 0.0734847117599506, 51.16678944445014,
                    0.006137670563506444, 0.013479648599291821, 0.4066794343554895});
    }
    const struct {
        const char* what;
        std::vector<double> a, b;
        std::vector<double> ref;
    } pooled[] = {
        {"pooled 5 and 9",
         Rotation(5, 0.41),
         Rotation(9, 0.73, 0.3),
         {0.408888888888889, 0.16132807868190036, 12.0, 0.02620098109499145, 0.057385201271815234,
          0.7603925765059628}},
        {"pooled 2 and 3",
         Rotation(2, 0.29),
         Rotation(3, 0.37, 1.0),
         {0.971666666666667, 0.2595491104603149, 3.0, 0.03326051686174252, 0.14566555904242073,
          1.7976677742909133}},
        {"pooled 40 and 25",
         Rotation(40, 0.6180339887498949),
         Rotation(25, 0.7548776662466927, 0.05),
         {0.008712891834159964, 0.07366254415245355, 63.0, 0.9062212027712125, -0.13848995655577234,
          0.15591574022409227}},
    };
    for (const auto& c : pooled) {
        SCOPED_TRACE(c.what);
        // Pooling gives whole degrees of freedom, both sizes less 2: 5 + 9 - 2 = 12, 2 + 3 - 2 = 3
        // and 40 + 25 - 2 = 63.
        ExpectTest(PooledTest(c.a, c.b, 0.95), c.ref);
    }
    {
        SCOPED_TRACE("one sample");
        ExpectTest(OneSampleTest({0.5, -1.2, 2.3, 3.1, 0.8, 1.9, -0.4, 2.7}, 0.95),
                   {1.2125, 0.5432828453025182, 7.0, 0.060808924602517814, -0.07215979116021165,
                    2.4971597911602115});
    }
}

TEST(StudentT, TooFewValuesAndNoSpread)
{
    // Below two values a side there is no spread to test with.
    EXPECT_TRUE(std::isnan(WelchTest({1.0}, {2.0, 3.0}, 0.95).p));
    EXPECT_TRUE(std::isnan(OneSampleTest({1.0}, 0.95).ci.lo));
    // One short side is enough for NaN, even though 2 + 1 - 2 would still leave one degree of
    // freedom.
    EXPECT_TRUE(std::isnan(PooledTest({1.0, 2.0}, {3.0}, 0.95).p));
    // A spread of exactly 0: the difference is known exactly.
    const TTest apart = WelchTest({2.0, 2.0}, {3.0, 3.0, 3.0}, 0.95);
    // The means differ by 3 - 2 = 1 with no spread, so p is 0 and the interval shrinks to the
    // point 1. Where the difference is 0 as well, as in `same`, p is 1 instead.
    EXPECT_EQ(apart.p, 0.0);
    EXPECT_EQ(apart.ci.lo, 1.0);
    EXPECT_EQ(apart.ci.hi, 1.0);
    const TTest same = OneSampleTest({0.0, 0.0, 0.0}, 0.95);
    EXPECT_EQ(same.p, 1.0);
    EXPECT_EQ(same.ci.hi, 0.0);
    EXPECT_EQ(PooledTest({1.0, 1.0}, {1.5, 1.5, 1.5}, 0.95).p, 0.0);
    EXPECT_EQ(PooledTest({1.0, 1.0}, {1.0, 1.0}, 0.95).p, 1.0);
}

TEST(StudentT, FiellerBoundsMeetTheirCondition)
{
    // About 2.776; every interval below uses this same t, so the spreads decide which case
    // applies.
    const double t = TQuantile(4, 0.025);
    // Bounded: both bounds solve the quadratic (reference_values.py).
    const Interval r = FiellerInterval(10.5, 9.8, 0.09, 0.16, 0.05, t);
    EXPECT_NEAR(r.lo, 0.9645202057435297, 1e-12);
    EXPECT_NEAR(r.hi, 1.1980834501639097, 1e-12);
    // Without spread it is the ratio itself.
    const Interval point = FiellerInterval(12.0, 8.0, 0.0, 0.0, 0.0, t);
    EXPECT_DOUBLE_EQ(point.lo, 1.5);
    EXPECT_DOUBLE_EQ(point.hi, 1.5);
    const double inf = std::numeric_limits<double>::infinity();
    // BASE exactly 0 and NEW clearly above: no finite ratio will do.
    const Interval zero = FiellerInterval(10.0, 0.0, 0.04, 0.0, 0.0, t);
    // With t^2 near 7.71, 10^2 far exceeds 7.71 * 0.04 = 0.31, and a BASE of 0 without spread
    // keeps that so for every ratio.
    EXPECT_EQ(zero.lo, inf);
    EXPECT_EQ(zero.hi, inf);
    // Neither clearly above 0: every ratio.
    const Interval none = FiellerInterval(0.1, 0.1, 0.04, 0.04, 0.0, t);
    // Here 0.1^2 = 0.01 lies below 0.31 on both sides. The range of ratios starts at 0, so the
    // lower bound is 0 and not minus infinity.
    EXPECT_EQ(none.lo, 0.0);
    EXPECT_EQ(none.hi, inf);
    // BASE near 0, NEW clearly above: from the root where
    // (mNew - r mBase)^2 = t^2 (vNew + r^2 vBase) up.
    const Interval above = FiellerInterval(10.0, 0.1, 0.04, 0.04, 0.0, t);
    EXPECT_GT(above.lo, 10.0);
    EXPECT_EQ(above.hi, inf);
    // Puts the bound, about 15.2, back into the condition, where both sides must agree; this needs
    // no reference value.
    const double gap = 10.0 - above.lo * 0.1;
    EXPECT_NEAR(gap * gap, t * t * (0.04 + above.lo * above.lo * 0.04), 1e-9);
}

TEST(StudentT, OneWayAnovaMatchesTheReference)
{
    // Three groups hold values, which gives 3 - 1 = 2 degrees of freedom between them and 4 + 3 +
    // 5 - 3 = 9 within.
    const OneWay w =
        OneWayAnova({{1.0, 1.2, 0.9, 1.1}, {1.4, 1.5, 1.3}, {}, {0.8, 1.0, 0.95, 0.85, 0.9}});
    EXPECT_NEAR(w.f, 22.38157894736843, 22.38 * kReferenceTolerance);
    EXPECT_NEAR(w.p, 0.0003212993355345782, 0.00032 * 1e-8);
    EXPECT_EQ(w.dfBetween, 2.0); // the empty group is passed over
    EXPECT_EQ(w.dfWithin, 9.0);
    // A single group has nothing to compare with, and two groups of one value each leave 2 - 2 = 0
    // degrees of freedom within; both give NaN.
    EXPECT_TRUE(std::isnan(OneWayAnova({{1.0, 2.0}}).p));
    EXPECT_TRUE(std::isnan(OneWayAnova({{1.0}, {2.0}}).p));
}

} // namespace
