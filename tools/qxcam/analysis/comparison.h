// BASE against NEW, per bin of the path and overall, from loop samples,
// with the levels of the experiment kept apart: frames make a loop's
// figure (metric.h), loops belong to runs, and runs (processes) have
// levels of their own, so the unit a test counts is the level that varies.
//
// Unpaired (qxcam compare):
// - With two runs or more a side reaching the bin, the run is the unit:
//   each run's summary is the mean of its loops' log figures, and Welch's
//   t test of the summaries gives p and the interval, so the runs' own
//   spread is in both. The side's figure is exp(mean of its runs'
//   summaries), a geometric mean, and the change is NEW's figure over
//   BASE's.
// - With one run on a side, the loops are the units (the same test on the
//   loops' log figures); run-to-run variation is then not in the interval.
//
// Paired (qxcam ab): a loop of NEW is paired with the same loop of the BASE
// run flown beside it, and the run pair is the unit: loop pairs of the same
// two runs share those runs' levels. Each run pair's summary is the mean
// of its loop pairs' log ratios; the one-sample t test of the summaries
// gives p and the interval. The side figures are the geometric means over
// the same loops, so that again the change is their ratio.
//
// Figures of 0 ms have no log: a bin (or the overall) with one is compared
// in milliseconds instead, with means in place of geometric means, the same
// tests on the differences and Fieller's interval for the ratio, which is
// unbounded above when BASE is not clearly above 0 ms.
//
// Both: the p of the bins and of the overall are Holm-adjusted as one
// family, so that the chance of any false "slower" or "faster" is alpha;
// with several looks (qxcam ab --until-decided) each look tests at
// alpha / looks (p is given times the looks) and its intervals are at
// 1 - 0.05 / looks, so that all the looks together keep alpha and 95 %.
// Verdicts as verdict.h has them. The figures are exact functions of the
// input: no resampling, no seed.
#ifndef QXCAM_ANALYSIS_COMPARISON_H
#define QXCAM_ANALYSIS_COMPARISON_H

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "analysis/loop_samples.h"
#include "analysis/metric.h"
#include "analysis/path_bins.h"
#include "analysis/verdict.h"

// What a test counts as one independent sample.
enum class Unit { Loops, Runs, RunPairs };

// The spread at each level, on the scale compared (for logs, close to a
// share of the figure): `between` is that of the units beyond what their
// loops explain (runs, or run pairs), `within` that of the loops within a
// unit. NaN where there is nothing to tell it from.
struct Spread {
    double between = std::numeric_limits<double>::quiet_NaN();
    double within = std::numeric_limits<double>::quiet_NaN();
};

struct BinComparison {
    int segment = -1; // -1 for the overall and for distance bins
    double from = 0.0, to = 0.0;
    // Loops with a figure a side; loop pairs (both) when paired.
    std::size_t baseSamples = 0, newSamples = 0;
    // Loops with frames in the bin but too few for the metric (p99, low1), both sides.
    std::size_t shortLoops = 0;
    // What the test counts a side: runs or loops; run pairs (both) when paired.
    std::size_t baseUnits = 0, newUnits = 0;
    Unit unit = Unit::Loops;
    bool logScale = true;             // false: compared in milliseconds (a figure of 0 ms)
    double baseMs = 0.0, newMs = 0.0; // each side's figure
    double ratio = 0.0;               // newMs / baseMs
    Interval ci{0.0, 0.0};
    double df = 0.0;   // of the test
    double rawP = 1.0; // the test's own
    double p = 1.0;    // Holm-adjusted, times the looks
    // The probability that a NEW loop is slower than a BASE loop (when
    // paired: than the BASE loop flown beside it), ties counting half.
    double slowerShare = 0.0;
    Spread spread;
    Verdict verdict = Verdict::Unknown;
    // For an unknown verdict: the units that the estimate says would decide
    // it (rounds when paired, else runs a side, or loops a side when the
    // loops are the unit), 0 when none up to Comparison::neededCap would.
    long needed = 0;
    bool spreadKnown = true; // false: too few units to tell the spread
};

struct CompareSettings {
    DecisionRule rule;
    Metric metric = Metric::Median;
    int looks = 1;        // of qxcam ab --until-decided: alpha and the interval split over them
    long neededCap = 100; // the most units an estimate of what is needed goes to
};

struct Comparison {
    DecisionRule rule;
    Metric metric = Metric::Median;
    bool paired = false;
    std::size_t baseLoops = 0, newLoops = 0; // loop samples a side
    std::size_t baseRuns = 0, newRuns = 0;   // runs a side with a loop sample
    int rounds = 0;                          // paired only
    std::size_t pairs = 0;                   // paired only: loop pairs
    std::size_t runPairs = 0;                // paired only
    // Paired only: the spread (standard deviation) of the overall log ratio
    // per loop pair, and what it would be without the pairing:
    // sqrt(sd(log BASE)^2 + sd(log NEW)^2) over the same loops.
    double pairedSpread = 0.0, unpairedSpread = 0.0;
    int looks = 1;
    double level = 0.95; // of the intervals
    long neededCap = 100;
    // Unpaired only: whether the runs of a side differ among themselves
    // beyond their loops, the p of the one-way analysis of variance of the
    // overall figures (NaN below two runs).
    double baseRunsP = std::numeric_limits<double>::quiet_NaN();
    double newRunsP = std::numeric_limits<double>::quiet_NaN();
    // Unpaired only, set by whoever knows when the runs started: every run
    // of one side started before every run of the other.
    bool sidesApart = false;
    // qxcam ab --until-decided: the rounds after which it looks, the most
    // it allows, and why it stopped (empty, 0 and "" otherwise).
    std::vector<int> lookRounds;
    int maxRounds = 0;
    std::string stopped;
    BinComparison overall;
    std::vector<BinComparison> bins;
    // slower when the overall or any bin is; otherwise the overall verdict.
    Verdict verdict = Verdict::Unknown;
};

Comparison CompareLoops(const std::vector<LoopSample>& base, const std::vector<LoopSample>& fresh,
                        const PathBins& bins, const CompareSettings& settings);

struct LoopPair {
    int round = 0; // from 0
    const LoopSample* base = nullptr;
    const LoopSample* fresh = nullptr;
};

Comparison ComparePairs(const std::vector<LoopPair>& pairs, int rounds, const PathBins& bins,
                        const CompareSettings& settings);

// qxcam ab's pairs: each side's runs are numbered in the order they were
// flown within the rounds of BASE NEW NEW BASE, so BASE run 2r goes with
// NEW run 2r (A1 B1) and 2r + 1 with 2r + 1 (B2 A2); each loop of a BASE
// run is paired with the same loop of its NEW run, in round r.
std::vector<LoopPair> PairRoundLoops(const std::vector<LoopSample>& base,
                                     const std::vector<LoopSample>& fresh);

// Whether every start time of one side lies before every one of the other
// (seconds, NaN where unknown; false when any is unknown or a side has
// none).
bool SidesApartInTime(const std::vector<double>& baseStarts, const std::vector<double>& newStarts);

// 1 when anything is slower, else 3 when the overall verdict is unknown,
// else 0.
int ExitStatus(const Comparison& comparison);

#endif
