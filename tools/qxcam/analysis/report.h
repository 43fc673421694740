// The figures of `qxcam report`: a summary of all the runs' frames after
// their warm-up, the stability of the per-loop mean across loops, and per
// bin of the path the frames, median, p99, worst frame and stutters over
// every loop.
#ifndef QXCAM_ANALYSIS_REPORT_H
#define QXCAM_ANALYSIS_REPORT_H

#include <cstddef>
#include <vector>

#include "analysis/frame_summary.h"
#include "analysis/run_sets.h"

struct RunFigures {
    const RunData* run = nullptr;
    std::size_t warmupFrames = 0;
    double warmupSeconds = 0.0;
    std::size_t loops = 0; // loops it has frames in
    FrameSummary summary;  // its frames after the warm-up
};

struct BinReport {
    PathBin bin{};
    std::size_t frames = 0;
    double medianMs = 0.0, p99Ms = 0.0, worstMs = 0.0; // NaN without frames
    std::size_t stutters = 0;
};

// The per-loop mean frame time of every complete loop and its spread. The
// interval is Student's t 95 % interval of the mean of the loop means, as a
// share of it (NaN below two loops).
struct Stability {
    std::vector<double> loopMs;
    double meanMs = 0.0;
    double halfWidthPct = 0.0;
    double minMs = 0.0, maxMs = 0.0;
};

// Where the longest frame lies.
struct FramePlace {
    std::size_t run = 0;   // index among the runs
    std::size_t frame = 0; // from 1
    int loop = -1;         // -1 when not placed
    int bin = -1;
};

struct Report {
    WarmupRule warmup;
    std::vector<RunFigures> runs;
    FrameSummary summary;
    FramePlace longest;
    Stability stability;
    std::vector<BinReport> bins; // empty when the path is unknown
};

// The figures of the runs' frames, which stay as they are.
Report BuildReport(const RunSet& set, const FlightPath& path, const WarmupRule& warmup);

// The same figures, bit for bit, for a caller done with the frames: their
// times are left reordered rather than copied (nothing but the warm-up's
// frames keeps its place), so the report costs no memory beyond them.
Report BuildReportInPlace(RunSet& set, const FlightPath& path, const WarmupRule& warmup);

#endif
