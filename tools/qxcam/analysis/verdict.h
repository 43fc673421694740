// From a ratio, its interval and a p-value to a verdict a user can act on,
// and how many more units (rounds, runs or loops) an undecided one would
// need.
#ifndef QXCAM_ANALYSIS_VERDICT_H
#define QXCAM_ANALYSIS_VERDICT_H

#include <functional>

#include "analysis/student_t.h"

enum class Verdict { Slower, Faster, Same, Unknown };

// "slower", "faster", "same", "unknown".
const char* VerdictName(Verdict verdict);

struct DecisionRule {
    double threshold = 0.02; // a ratio within 1 +- threshold counts as the same
    double alpha = 0.01;     // a difference needs p below this
};

// - slower: p < alpha and the interval lies wholly above 1 + threshold;
// - faster: p < alpha and the interval lies wholly below 1 - threshold;
// - same: the interval lies within 1 - threshold .. 1 + threshold, its
//   ends included;
// - unknown otherwise, and whenever `tested` is false (too few units for a
//   test) or a value is NaN. An interval that reaches +inf (a BASE of 0 ms)
//   is beyond the threshold.
Verdict Decide(double p, const Interval& ci, bool tested, const DecisionRule& rule);

// What the units needed are estimated from: the estimate (the log ratio,
// or the relative change for figures compared in milliseconds) and how its
// standard error and degrees of freedom fall with n units.
struct NeededPlan {
    double estimate = 0.0;
    bool logScale = true;
    std::function<double(long)> se; // standard error with n units
    std::function<double(long)> df; // degrees of freedom with n units
    long current = 0;               // the units there are
    double alpha = 0.01;            // the level the p must reach (after Holm's factor and looks)
    double level = 0.95;            // of the interval
    double threshold = 0.02;
    long cap = 100; // the most units that count
};

// The least n above `current` (and at most `cap`) with which, were the
// estimate and the spread to stay as they are,
// - for an estimate beyond the threshold: the interval clears the
//   threshold and a test at `alpha` finds the difference with 80 % power;
// - for one within: the interval fits inside the threshold band;
// 0 when no n up to the cap does (an estimate right on the threshold never
// does) or the spread is not known.
long UnitsNeeded(const NeededPlan& plan);

#endif
