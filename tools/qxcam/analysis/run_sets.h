// Runs loaded for a command: one or more sides (a report has one; BASE and
// NEW are two), all on one path, each run analysed (stutters, warm-up,
// placement) and cut into loop samples.
#ifndef QXCAM_ANALYSIS_RUN_SETS_H
#define QXCAM_ANALYSIS_RUN_SETS_H

#include <string>
#include <vector>

#include "analysis/loop_samples.h"
#include "analysis/metric.h"
#include "analysis/run_data.h"
#include "analysis/warmup.h"

struct RunSet {
    std::vector<RunData> runs;
    std::vector<AnalysedRun>
        analysed;                  // one per run, pointing into runs; empty unless frames are kept
    std::vector<LoopSample> loops; // of every run, run by run
    // When each run started, seconds since 1970 (UTC); NaN where unknown.
    std::vector<double> started;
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

// How the loop samples are made and what is kept of the runs.
struct SampleOptions {
    Metric metric = Metric::Median;
    // Keep every run's frames and analysis (report draws from them); without,
    // only the loop samples, the provenance and the names are kept.
    bool keepFrames = true;
    // With the frames, keep each frame's place one by one, not only as
    // spans (the report's pictures draw every frame where it lies).
    bool framePlaces = false;
    // The most runs read at once; 0 for one a processor, up to 8. The
    // results are the same whatever it is.
    std::size_t threads = 0;
};

// Refuses (ToolError, naming the run and what to give) runs that cannot be
// placed on `path`: all of them when the path is unknown (the first of
// `all` named), else the first of `unplaced`, which have neither a distance
// column nor a speed. Returns when there is nothing to refuse.
void RefuseUnplaced(const FlightPath& path, const std::vector<const RunData*>& all,
                    const std::vector<const RunData*>& unplaced);

// Reads the runs each side names, finds their one path and the frames'
// distances, and analyses them (run by run, several at a time; the result
// does not depend on how many). With `mustPlace`, a run that cannot be
// placed on a path (no path known, or neither a distance column nor a
// speed) is refused with a line that says what to give; without it, such
// runs are kept and only their frame times count. The loops' wallSeconds
// count from the earliest start among the runs (provenance "started").
// Throws ToolError.
LoadedRuns LoadRunSets(const std::vector<std::vector<std::string>>& sides,
                       const RunOptions& options, const WarmupRule& warmup, bool mustPlace,
                       const SampleOptions& sampling = {});

// Runs added one at a time, as qxcam ab writes them: each is read, placed
// and sampled at once (so a run that cannot be read or placed stops ab as
// soon as it is written) and only its loop samples, provenance and name are
// kept. Every run must fly the path of the first. Its provenance is looked
// up afresh for each run, the stats JSON files of its folder read again.
class RunCollector {
  public:
    RunCollector(const RunOptions& options, const WarmupRule& warmup, Metric metric, int sides);

    // Adds the run `csv` to `side`; `started` is when it began (seconds
    // since 1970) and `round` its round (set on its loops). Throws ToolError.
    void Add(std::size_t side, const std::string& csv, double started, int round);

    // The runs so far, their warnings made.
    LoadedRuns& Loaded();

  private:
    RunOptions options_;
    WarmupRule warmup_;
    Metric metric_;
    LoadedRuns loaded_;
    RunData first_; // the first run, without its frames: the path every run must fly
    double origin_ = 0.0;
};

// When a run started by its provenance (its "started", an ISO 8601 time
// as ParseIsoTime reads it: "2024-05-01T10:00:00Z"), seconds since 1970;
// NaN when it does not say or is no such time.
double StartedSeconds(const Provenance& provenance);

// A run that both sides hold (the same file, by any name): its name as the
// first side shows it, "" when there is none.
std::string SharedRun(const RunSet& base, const RunSet& fresh);

// Warning lines for what differs between the runs of two sides: the
// renderer, the machine, the frame size (runs whose provenance is unknown
// are passed over).
std::vector<std::string> ProvenanceDifferences(const RunSet& base, const RunSet& fresh);

#endif
