// The samples the comparisons test: one figure per loop of each run and bin
// of the path (the metric of metric.h over the loop's frames there), and
// one per complete loop for the overall. Frames within a loop follow one
// another and share whatever slowed that stretch of time, so they are not
// independent samples; loops are the smallest unit compared, and the runs
// they belong to are kept, since loops of one run share its level.
#ifndef QXCAM_ANALYSIS_LOOP_SAMPLES_H
#define QXCAM_ANALYSIS_LOOP_SAMPLES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/metric.h"
#include "analysis/run_data.h"

// A loop counts in the overall figures when the bins it has frames in cover
// at least this share of the loop's length: a run cut short, or a warm-up
// longer than that, leaves the loop out of the overall but not out of the
// bins it reached.
constexpr double kCompleteLoopShare = 0.9;

// A bin the loop has frames in.
struct LoopBin {
    std::uint32_t bin = 0;
    std::uint32_t frames = 0;
    double value = 0.0; // the metric; NaN when the frames are too few for it
};

struct LoopSample {
    std::size_t run = 0;  // index of the run among those sampled
    int loop = 0;         // the loop within its run
    double meanMs = 0.0;  // the mean frame time of the loop; NaN unless it is complete
    double overall = 0.0; // the metric over all its frames; NaN unless it is complete
    // The median frame time of all its placed frames, and their times
    // summed (seconds): what a picture of the loops over time draws. NaN
    // and 0 unless it is complete.
    double medianMs = 0.0;
    double seconds = 0.0;
    // From the run's first frame to the loop's first frame, the frame times
    // summed (seconds).
    double startSeconds = 0.0;
    // When the loop began, seconds from the start of the first run of the
    // comparison; NaN when the runs' start times are unknown. Set by the
    // loader, which knows when each run started.
    double wallSeconds = 0.0;
    int round = -1;            // the round of qxcam ab it was flown in, from 0; -1 outside ab
    std::vector<LoopBin> bins; // the bins it has frames in, in ascending order
};

// The loop's figure in a bin; NaN when it has none there.
double BinValue(const LoopSample& sample, std::size_t bin);

// One sample per loop that has a placed frame, in the order of the loops;
// wallSeconds is left NaN and round -1. Linear in the frames for frames in
// the order they were flown; the memory it keeps follows the loops' bins
// with frames, never loops times bins.
std::vector<LoopSample> SampleLoops(const AnalysedRun& run, const PathBins& bins,
                                    std::size_t runIndex, Metric metric = Metric::Median);

#endif
