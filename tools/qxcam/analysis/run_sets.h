// Runs loaded for a command: one or more sides (a report has one; BASE and
// NEW are two), all on one path, each run analysed (stutters, warm-up,
// placement) and cut into loop samples.
#ifndef QXCAM_ANALYSIS_RUN_SETS_H
#define QXCAM_ANALYSIS_RUN_SETS_H

#include <string>
#include <vector>

#include "analysis/loop_samples.h"
#include "analysis/run_data.h"
#include "analysis/warmup.h"

struct RunSet {
    std::vector<RunData> runs;
    std::vector<AnalysedRun> analysed; // one per run, pointing into runs
    std::vector<LoopSample> loops;     // of every run, run by run
    RunSet() = default;
    RunSet(const RunSet&) = delete; // analysed points into runs
    RunSet& operator=(const RunSet&) = delete;
    RunSet(RunSet&&) = default;
    RunSet& operator=(RunSet&&) = default;
};

struct LoadedRuns {
    std::vector<RunSet> sides;
    FlightPath path;
    std::vector<std::string> warnings; // one line each, for stderr
    std::vector<std::string> inputs;   // every file read: no output may replace one
};

// Reads the runs each side names, finds their one path and the frames'
// distances, and analyses them. With `mustPlace`, a run that cannot be
// placed on a path (no path known, or neither a distance column nor a
// speed) is refused with a line that says what to give; without it, such
// runs are kept and only their frame times count. Throws ToolError.
LoadedRuns LoadRunSets(const std::vector<std::vector<std::string>>& sides,
                       const RunOptions& options, const WarmupRule& warmup, bool mustPlace);

// Warning lines for what differs between the runs of two sides: the
// renderer, the machine, the frame size (runs whose provenance is unknown
// are passed over).
std::vector<std::string> ProvenanceDifferences(const RunSet& base, const RunSet& fresh);

#endif
