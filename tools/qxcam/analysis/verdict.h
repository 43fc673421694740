// From a ratio, its interval and a p-value to a verdict a user can act on,
// and how many more samples an undecided one would need.
#ifndef QXCAM_ANALYSIS_VERDICT_H
#define QXCAM_ANALYSIS_VERDICT_H

#include <functional>

#include "analysis/bootstrap.h"

enum class Verdict { Slower, Faster, Same, Unknown };

// "slower", "faster", "same", "unknown".
const char* VerdictName(Verdict verdict);

struct DecisionRule {
    double threshold = 0.02; // a ratio within 1 +- threshold counts as the same
    double alpha = 0.01;     // a difference needs p below this
};

// - slower: p < alpha and the interval lies wholly above 1 + threshold;
// - faster: p < alpha and the interval lies wholly below 1 - threshold;
// - same: the interval lies within 1 - threshold .. 1 + threshold;
// - unknown otherwise, and whenever `reachable` is false (too few samples
//   for the test to reach alpha at all) or a value is not finite.
Verdict Decide(double p, const Interval& ci, bool reachable, const DecisionRule& rule);

// The samples that would decide an unknown verdict, estimated from what was
// seen: the smallest n at which
// - the smallest p the test can give, times `pFactor` (the bins' Holm
//   factor, 1 overall), is below alpha;
// - the 95 % interval, of half width 1.96 * unitSe / sqrt(n) in log ratio,
//   fits between the observed log ratio and the nearer edge of the
//   threshold band that would decide it;
// - for a ratio outside the band, a test at alpha / pFactor would find the
//   observed difference with 80 % power;
// and at least current + 1. unitSe is the standard error of the log ratio
// with one sample (NaN when the spread is unknown: then only the first
// condition counts). At most kMaxSamplesNeeded.
constexpr long kMaxSamplesNeeded = 1000000;
long SamplesNeeded(double logRatio, double unitSe, long current,
                   const std::function<double(long)>& smallestP, double pFactor,
                   const DecisionRule& rule);

#endif
