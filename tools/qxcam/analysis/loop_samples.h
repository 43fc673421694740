// The samples the comparisons test: one per loop of each run. Frames within
// a loop follow one another and share whatever slowed that stretch of
// time, so they are not independent samples; loops, a whole flight apart,
// are taken to be.
#ifndef QXCAM_ANALYSIS_LOOP_SAMPLES_H
#define QXCAM_ANALYSIS_LOOP_SAMPLES_H

#include <cstddef>
#include <vector>

#include "analysis/run_data.h"

// A loop counts in the overall figures when the bins it has frames in cover
// at least this share of the loop's length: a run cut short, or a warm-up
// longer than that, leaves the loop out of the overall but not out of the
// bins it reached.
constexpr double kCompleteLoopShare = 0.9;

struct LoopSample {
    std::size_t run = 0;             // index of the run among those sampled
    int loop = 0;                    // the loop within its run
    double meanMs = 0.0;             // the mean frame time of the loop; NaN unless it is complete
    std::vector<double> binMedianMs; // per bin, NaN where the loop has no frame
};

// One sample per loop that has a placed frame, in the order of the loops.
// Linear in the frames for frames in the order they were flown.
std::vector<LoopSample> SampleLoops(const AnalysedRun& run, const PathBins& bins,
                                    std::size_t runIndex);

#endif
