/*
 * Turns a p-value and a ratio's interval into a verdict, and searches for the smallest number of
 * units that would settle an undecided comparison. Decide works on ratios around 1, while
 * UnitsNeeded works on an estimate around 0 and asks the plan's callbacks how the spread shrinks
 * as units are added.
 */
#include "analysis/verdict.h"

#include <algorithm>
#include <cmath>

const char* VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower:
        return "slower";
    case Verdict::Faster:
        return "faster";
    case Verdict::Same:
        return "same";
    case Verdict::Unknown:
        break;
    }
    return "unknown";
}

Verdict Decide(double p, const Interval& ci, bool tested, const DecisionRule& rule)
{
    // The Same branch does not look at p, so without this a NaN p with a narrow interval would
    // pass as Same.
    if (!tested || std::isnan(p) || std::isnan(ci.lo) || std::isnan(ci.hi))
        return Verdict::Unknown;
    const double upper = 1.0 + rule.threshold;
    const double lower = 1.0 - rule.threshold;
    if (p < rule.alpha && ci.lo > upper)
        return Verdict::Slower;
    if (p < rule.alpha && ci.hi < lower)
        return Verdict::Faster;
    if (ci.lo >= lower && ci.hi <= upper)
        return Verdict::Same;
    return Verdict::Unknown;
}

long UnitsNeeded(const NeededPlan& plan)
{
    const double e = plan.estimate;
    // On the log scale the band is uneven: a threshold of 0.02 gives about 0.0198 above and
    // -0.0202 below.
    const double up = plan.logScale ? std::log1p(plan.threshold) : plan.threshold;
    const double down = plan.logScale ? std::log1p(-plan.threshold) : -plan.threshold;
    if (!std::isfinite(e) || !plan.se || !plan.df)
        return 0;
    const bool beyond = e > up || e < down;
    // Distance from the estimate to the nearest band edge, which the interval's half-width may not
    // exceed. With a linear threshold of 0.02, an estimate of 0.05 leaves 0.03 and one of 0.005
    // leaves 0.015.
    const double room = e > up ? e - up : e < down ? down - e : std::min(up - e, e - down);
    if (!(room > 0.0))
        return 0;
    // Whether n units decide it: the more units, the narrower the interval
    // and the smaller the quantiles, so the answer turns once, from no to
    // yes, and is found by doubling and then halving the step.
    const auto decides = [&](long n) {
        const double se = plan.se(n);
        const double df = plan.df(n);
        if (!std::isfinite(se) || !(df > 0.0))
            return false;
        if (TQuantile(df, (1.0 - plan.level) / 2.0) * se > room)
            return false;
        return !beyond ||
               (TQuantile(df, plan.alpha / 2.0) + TQuantile(df, 0.2)) * se <= std::fabs(e);
    };
    long lo = std::max(plan.current + 1, 2L); // the least n to try
    if (lo > plan.cap)
        return 0;
    long hi = lo;
    while (!decides(hi)) {
        if (hi >= plan.cap)
            return 0;
        // Everything up to hi has just failed, so the halving can start above it. From 5 current
        // units and a cap of 100 the tries are 6, 12, 24, 48, 96, 100.
        lo = hi + 1;
        hi = std::min(plan.cap, hi * 2);
    }
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (decides(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return hi;
}
