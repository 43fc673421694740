// What a run history keeps of a run: per loop, its figures on each segment
// and over the whole loop for every metric, as compare and ab take them
// (the loop samples of loop_samples.h, by the definitions of metric.h), from
// which every metric of a run's level is taken.
//
// - A loop's figures are of its placed frames after the warm-up (the
//   frames AnalyseRun left placed); a segment's, of those of its frames on
//   the segment. A loop is complete when the segments it has frames on
//   cover at least kCompleteLoopShare of the loop; only a complete loop has
//   figures over the whole loop.
// - p99 and low1 need kTailFrames frames there; a figure with fewer frames
//   behind it does not count (FigureOf), also where a store holds one.
// - Over the whole loop the figure of the median is the loop's mean frame
//   time (OverallMetric), so the whole loop keeps no median of its own.
// - A run's level for a metric is the median over its loops of the loops'
//   figures: over its complete loops for the whole loop, over the loops
//   that have frames on a segment for that segment.
#ifndef QXCAM_HISTORY_RUN_SUMMARIES_H
#define QXCAM_HISTORY_RUN_SUMMARIES_H

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/metric.h"
#include "analysis/run_data.h"

struct FrameFigures {
    std::int64_t frames = 0; // 0: no frame, and every figure NaN
    double medianMs = std::numeric_limits<double>::quiet_NaN();
    double p99Ms = std::numeric_limits<double>::quiet_NaN();
    double low1Ms = std::numeric_limits<double>::quiet_NaN();
    double meanMs = std::numeric_limits<double>::quiet_NaN();
};

// The figure of a metric; NaN when it was not kept or stands on fewer
// frames than MetricMinFrames.
double FigureOf(const FrameFigures& figures, Metric metric);

struct LoopSummary {
    int loop = 0;
    bool complete = false;
    FrameFigures whole;             // every placed frame of the loop; figures if complete
    std::vector<FrameFigures> bins; // one per bin of the path
};

struct RunSummary {
    std::int64_t frames = 0;        // every frame of the run
    std::int64_t warmupFrames = 0;  // left out at the start
    std::vector<LoopSummary> loops; // the loops with a placed frame, in order
};

// The summary of a run analysed on a path (AnalyseRun), from its loop
// samples: linear in the frames for frames in the order they were flown.
RunSummary SummariseRun(const AnalysedRun& run, const PathBins& bins);

// The run's level (see above); `bin` -1 for the whole loop. NaN when no
// loop counts.
double RunLevel(const std::vector<LoopSummary>& loops, Metric metric, int bin);

#endif
