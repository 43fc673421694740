/*
 * Computes t tests for two samples or one, a confidence interval for a ratio of means, and a
 * one-way analysis of variance. Each t test boils its samples down to an estimate, a standard
 * error and degrees of freedom, and Finish turns these into p and the interval with Boost's t
 * distribution. Two-sample estimates are the mean of b less that of a. Input too small to test
 * comes back as NaN rather than as an error, so callers have to look for it.
 */
#include "analysis/student_t.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "analysis/descriptive.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The test of an estimate with its standard error.
TTest Finish(double estimate, double se, double df, double level)
{
    TTest t;
    t.estimate = estimate;
    t.se = se;
    t.df = df;
    // The negated comparisons are also true for NaN, so a NaN standard error or df ends here and
    // never reaches Boost.
    if (!std::isfinite(estimate) || !(se >= 0.0) || !(df > 0.0)) {
        t.p = kNan;
        t.ci = {kNan, kNan};
        return t;
    }
    // No spread at all, where estimate / se would divide by 0. {1, 1} against {2, 2} gives p = 0
    // and the interval {1, 1}.
    if (se == 0.0) {
        t.p = estimate == 0.0 ? 1.0 : 0.0;
        t.ci = {estimate, estimate};
        return t;
    }
    t.p = TTwoSidedP(estimate / se, df);
    // Half of what the level leaves out goes in each tail: 0.95 gives 0.025, and q is about 2.23
    // at df = 10.
    const double q = TQuantile(df, (1.0 - level) / 2.0);
    t.ci = {estimate - q * se, estimate + q * se};
    return t;
}

} // namespace

double TQuantile(double df, double upper)
{
    if (!(upper > 0.0))
        return kInf;
    if (upper >= 1.0)
        return -kInf;
    const boost::math::students_t dist(df);
    // The complement takes the upper tail directly, which keeps digits that 1 - upper would lose
    // for a small tail.
    return boost::math::quantile(boost::math::complement(dist, upper));
}

double TTwoSidedP(double t, double df)
{
    if (std::isnan(t))
        return kNan;
    if (std::isinf(t))
        return 0.0;
    const boost::math::students_t dist(df);
    // Twice the tail beyond |t|; at t = 0 that is 2 * 0.5, and the cap keeps rounding from passing
    // 1.
    return std::min(1.0, 2.0 * boost::math::cdf(boost::math::complement(dist, std::fabs(t))));
}

TTest WelchTest(const std::vector<double>& a, const std::vector<double>& b, double level)
{
    if (a.size() < 2 || b.size() < 2)
        return Finish(kNan, kNan, kNan, level);
    const double va = Variance(a) / static_cast<double>(a.size());
    const double vb = Variance(b) / static_cast<double>(b.size());
    const double se = std::sqrt(va + vb);
    double df = 0.0;
    if (va + vb > 0.0) {
        const double na = static_cast<double>(a.size()) - 1.0;
        const double nb = static_cast<double>(b.size()) - 1.0;
        // Welch's df: two samples of 5 with va = vb = 1 give 4 / (1/4 + 1/4) = 8, and with vb = 0
        // only 4, that of the sample that varies.
        df = (va + vb) * (va + vb) / (va * va / na + vb * vb / nb);
    } else {
        // The formula above would be 0 / 0 here; a positive df lets Finish take its branch for a
        // zero standard error.
        df = static_cast<double>(a.size() + b.size() - 2);
    }
    return Finish(Mean(b) - Mean(a), se, df, level);
}

TTest PooledTest(const std::vector<double>& a, const std::vector<double>& b, double level)
{
    if (a.size() < 2 || b.size() < 2)
        return Finish(kNan, kNan, kNan, level);
    const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
    // Two samples of 4 with a pooled variance of 2 give se = sqrt(2 * 0.5) = 1 and df = 6.
    return Finish(Mean(b) - Mean(a), std::sqrt(PooledVariance(a, b) * (1.0 / na + 1.0 / nb)),
                  na + nb - 2.0, level);
}

TTest OneSampleTest(const std::vector<double>& d, double level)
{
    if (d.size() < 2)
        return Finish(kNan, kNan, kNan, level);
    const double n = static_cast<double>(d.size());
    return Finish(Mean(d), StandardDeviation(d) / std::sqrt(n), n - 1.0, level);
}

Interval FiellerInterval(double mNew, double mBase, double vNew, double vBase, double cov, double t)
{
    if (!std::isfinite(mNew) || !std::isfinite(mBase) || !std::isfinite(t))
        return {kNan, kNan};
    const double t2 = t * t;
    // a rho^2 - 2 b rho + c <= 0
    const double a = mBase * mBase - t2 * vBase;
    const double b = mNew * mBase - t2 * cov;
    const double c = mNew * mNew - t2 * vNew;
    const double disc = b * b - a * c;
    Interval r{kNan, kNan};
    if (a > 0.0) {
        // The base mean is clearly away from 0: a bounded interval (disc is
        // then not negative, as the estimate itself lies inside).
        const double root = std::sqrt(std::max(disc, 0.0));
        // Means 11 and 10, both variances 0.25, cov = 0 and t = 2 give a = 99, b = 110, c = 120
        // and about [0.961, 1.261] around the ratio 1.1.
        r = {(b - root) / a, (b + root) / a};
    } else if (a == 0.0 && b == 0.0) {
        // No rho enters the condition: every ratio, or none but +inf.
        r = c <= 0.0 ? Interval{0.0, kInf} : Interval{kInf, kInf};
    } else if (a == 0.0) {
        // Linear: -2 b rho + c <= 0.
        r = b > 0.0 ? Interval{c / (2.0 * b), kInf} : Interval{0.0, c / (2.0 * b)};
    } else if (disc < 0.0) {
        r = {0.0, kInf}; // every ratio
    } else {
        // Outside the roots r1 <= r2, cut to [0, inf): [r2, inf) when r1 lies
        // below 0, else [0, r1] and [r2, inf), of which the whole span is
        // given.
        const double root = std::sqrt(disc);
        // a is negative here, so dividing by it swaps the order of the roots and they must be
        // sorted.
        const double r1 = std::min((b - root) / a, (b + root) / a);
        const double r2 = std::max((b - root) / a, (b + root) / a);
        r = r1 >= 0.0 ? Interval{0.0, kInf} : Interval{std::max(r2, 0.0), kInf};
    }
    // Ratios below 0 are cut off: [-0.2, 0.4] becomes [0, 0.4], and an interval wholly below 0
    // shrinks to [0, 0].
    r.lo = std::max(r.lo, 0.0);
    r.hi = std::max(r.hi, r.lo);
    return r;
}

OneWay OneWayAnova(const std::vector<std::vector<double>>& groups)
{
    OneWay w;
    double total = 0.0, count = 0.0, k = 0.0;
    for (const std::vector<double>& g : groups) {
        for (double v : g)
            total += v;
        count += static_cast<double>(g.size());
        // Empty groups do not count towards the degrees of freedom.
        k += g.empty() ? 0.0 : 1.0;
    }
    const double grand = total / count;
    double ssBetween = 0.0, ssWithin = 0.0;
    for (const std::vector<double>& g : groups) {
        if (g.empty())
            continue;
        const double m = Mean(g);
        ssBetween += static_cast<double>(g.size()) * (m - grand) * (m - grand);
        for (double v : g)
            ssWithin += (v - m) * (v - m);
    }
    w.dfBetween = k - 1.0;
    w.dfWithin = count - k;
    // Fewer than two filled groups, or one value in each. This also catches input without values,
    // whose grand mean is 0 / 0.
    if (!(w.dfBetween > 0.0) || !(w.dfWithin > 0.0)) {
        w.between = w.within = w.f = w.p = kNan;
        return w;
    }
    w.between = ssBetween / w.dfBetween;
    w.within = ssWithin / w.dfWithin;
    if (w.within == 0.0) {
        w.f = w.between == 0.0 ? kNan : kInf;
        w.p = w.between == 0.0 ? 1.0 : 0.0;
        return w;
    }
    // Groups {1, 3} and {5, 7} give 16 / 1 between and 4 / 2 within, so F = 8 and p is about
    // 0.106.
    w.f = w.between / w.within;
    const boost::math::fisher_f dist(w.dfBetween, w.dfWithin);
    w.p = boost::math::cdf(boost::math::complement(dist, w.f));
    return w;
}
