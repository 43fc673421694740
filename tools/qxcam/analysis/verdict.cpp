/*
 * Turns a p-value and a ratio's interval into a verdict, and estimates the sample count that could
 * settle an undecided one. The estimate takes the largest of several separate demands, so a new
 * condition can only raise it, up to the cap.
 */
#include "analysis/verdict.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/normal.hpp>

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

Verdict Decide(double p, const Interval& ci, bool reachable, const DecisionRule& rule)
{
    // A p that is NaN must be caught here, since the test for Same below looks at the interval
    // alone.
    if (!reachable || !std::isfinite(p) || !std::isfinite(ci.lo) || !std::isfinite(ci.hi))
        return Verdict::Unknown;
    const double upper = 1.0 + rule.threshold;
    const double lower = 1.0 - rule.threshold;
    if (p < rule.alpha && ci.lo > upper)
        return Verdict::Slower;
    if (p < rule.alpha && ci.hi < lower)
        return Verdict::Faster;
    // At a threshold of 0.02, 0.99 to 1.015 is Same even when p is tiny, while 1.01 to 1.05
    // crosses the edge and stays Unknown.
    if (ci.lo >= lower && ci.hi <= upper)
        return Verdict::Same;
    return Verdict::Unknown;
}

long SamplesNeeded(double logRatio, double unitSe, long current,
                   const std::function<double(long)>& smallestP, double pFactor,
                   const DecisionRule& rule)
{
    long reach = 1;
    // Doubling past 64 limits the calls to smallestP, but the result there can be nearly twice the
    // true smallest count.
    while (reach < kMaxSamplesNeeded && pFactor * smallestP(reach) >= rule.alpha)
        reach = reach < 64 ? reach + 1 : reach * 2;
    double needed = static_cast<double>(std::max(reach, current + 1));
    if (std::isfinite(unitSe) && std::isfinite(logRatio)) {
        const boost::math::normal normal;
        const double up = std::log1p(rule.threshold);
        const double down = std::log1p(-rule.threshold);
        const double lr = logRatio;
        // For a log ratio of 0.05 and a threshold of 0.02, room is 0.05 - 0.0198 = 0.0302; with
        // unitSe 0.2 that asks for (1.96 * 0.2 / 0.0302)^2, rounded up to 169.
        const double room = lr > up     ? lr - up
                            : lr < down ? down - lr
                                        : std::min(up - lr, lr - down);
        const double z = boost::math::quantile(normal, 0.975);
        needed = std::max(needed, std::ceil(std::pow(z * unitSe / room, 2.0)));
        if (lr > up || lr < down) {
            // This demand measures from 0, not from the band's edge. With alpha 0.01 and pFactor
            // 1, zTest is 2.576 + 0.842, and the same example needs 187 samples.
            const double zTest = boost::math::quantile(normal, 1.0 - rule.alpha / (2.0 * pFactor)) +
                                 boost::math::quantile(normal, 0.8);
            needed = std::max(needed, std::ceil(std::pow(zTest * unitSe / lr, 2.0)));
        }
    }
    // The cap is applied while the value is still a double, because a ratio on the band's edge can
    // make it infinite, which has no conversion to long.
    return static_cast<long>(std::min(needed, static_cast<double>(kMaxSamplesNeeded)));
}
