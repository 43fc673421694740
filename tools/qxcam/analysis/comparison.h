// BASE against NEW, per bin of the path and overall, from loop samples.
//
// Unpaired (qxcam compare): every loop of every run is one sample. Per bin
// the samples are the loops' median frame times there, overall the loops'
// mean frame times (complete loops only, loop_samples.h). The ratio is
// median(NEW) / median(BASE) with a bootstrap 95 % interval, p the smaller
// of Kolmogorov-Smirnov and Mann-Whitney U.
//
// Paired (qxcam ab): a loop of NEW is paired with the same loop of the BASE
// run flown beside it. Per pair the log of NEW / BASE, from the same
// samples; the ratio is exp(median), its interval from a bootstrap that
// resamples whole rounds, p from the Wilcoxon signed-rank test.
//
// Both: the bins' p-values are Holm-adjusted across the bins that have
// samples on both sides; the overall p is not. Verdicts as verdict.h has
// them; a bin or the overall is unknown whatever its interval when the
// test, with its samples, cannot reach alpha at all (for a bin: its
// smallest possible p times the number of bins tested). Each interval's
// bootstrap is seeded by its bin's index, so the same input gives the same
// output.
#ifndef QXCAM_ANALYSIS_COMPARISON_H
#define QXCAM_ANALYSIS_COMPARISON_H

#include <cstddef>
#include <vector>

#include "analysis/loop_samples.h"
#include "analysis/path_bins.h"
#include "analysis/verdict.h"

struct BinComparison {
    int segment = -1; // -1 for the overall and for distance bins
    double from = 0.0, to = 0.0;
    std::size_t baseSamples = 0, newSamples = 0; // loops a side; pairs (both) when paired
    double baseMs = 0.0, newMs = 0.0;            // medians of the samples
    double ratio = 0.0;
    Interval ci{0.0, 0.0};
    double rawP = 1.0; // before Holm
    double p = 1.0;
    Verdict verdict = Verdict::Unknown;
    // For an unknown verdict: the loops a side (unpaired) or rounds (paired)
    // that the estimate says would decide it; 0 otherwise.
    long needed = 0;
};

struct Comparison {
    DecisionRule rule;
    bool paired = false;
    std::size_t baseLoops = 0, newLoops = 0;
    int rounds = 0;        // paired only
    std::size_t pairs = 0; // paired only
    // Paired only: the spread (standard deviation) of the overall log ratio
    // per pair, and what it would be without the pairing:
    // sqrt(sd(log BASE)^2 + sd(log NEW)^2) over the same loops.
    double pairedSpread = 0.0, unpairedSpread = 0.0;
    BinComparison overall;
    std::vector<BinComparison> bins;
    // slower when the overall or any bin is; otherwise the overall verdict.
    Verdict verdict = Verdict::Unknown;
};

Comparison CompareLoops(const std::vector<LoopSample>& base, const std::vector<LoopSample>& fresh,
                        const PathBins& bins, const DecisionRule& rule);

struct LoopPair {
    int round = 0; // from 0
    const LoopSample* base = nullptr;
    const LoopSample* fresh = nullptr;
};

Comparison ComparePairs(const std::vector<LoopPair>& pairs, int rounds, const PathBins& bins,
                        const DecisionRule& rule);

// qxcam ab's pairs: each side's runs are numbered in the order they were
// flown within the rounds of BASE NEW NEW BASE, so BASE run 2r goes with
// NEW run 2r (A1 B1) and 2r + 1 with 2r + 1 (B2 A2); each loop of a BASE
// run is paired with the same loop of its NEW run, in round r.
std::vector<LoopPair> PairRoundLoops(const std::vector<LoopSample>& base,
                                     const std::vector<LoopSample>& fresh);

// Whether the overall verdict or any bin's is still unknown.
bool AnyUndecided(const Comparison& comparison);

// 1 when anything is slower, else 3 when the overall verdict is unknown,
// else 0.
int ExitStatus(const Comparison& comparison);

#endif
