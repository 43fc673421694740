// The repeated looks of qxcam ab --until-decided, and when they stop.
//
// It looks after the first N rounds, then each time the rounds have
// doubled, and at the most rounds M: N, 2N, 4N, ... below M, then M. With
// K looks in all, each look tests at alpha / K and gives its intervals at
// 1 - 0.05 / K (comparison.h), so that the chance of a false "slower" or
// "faster" over every look together stays below alpha, whatever the looks
// have in common (the union bound), and the intervals of all the looks
// hold the true ratio together at least 95 % of the time.
#ifndef QXCAM_ANALYSIS_LOOKS_H
#define QXCAM_ANALYSIS_LOOKS_H

#include <string>
#include <vector>

#include "analysis/comparison.h"

// The rounds after which to look; {first} when first == most.
std::vector<int> LookRounds(int first, int most);

// The bins --until-decided waits for: bin indices (segment numbers for
// segment bins) and kOverall.
constexpr int kOverall = -1;
struct AskedBins {
    bool all = true; // every bin and the overall
    std::vector<int> bins;
};

// "all", or a comma-separated list of bin numbers and "overall" ("3,5",
// "overall", "all,overall"). Throws ToolError("--segments TEXT: ...").
AskedBins ParseAskedBins(const std::string& text);

// Throws ToolError when a bin asked for is not one of `count` bins.
void CheckAskedBins(const AskedBins& asked, std::size_t count);

// Whether every bin asked for is decided. "all" passes over the bins that
// have no figure on a side: more rounds of the same runs give them none.
bool AskedDecided(const Comparison& c, const AskedBins& asked);

// Whether every bin asked for that is still unknown cannot be decided
// within the most rounds: its estimate finds no number of rounds up to
// there (needed 0 with its spread known), or it has no figure on a side.
bool AskedUndecidable(const Comparison& c, const AskedBins& asked);

#endif
