// The runs an add stores, from run data: each run read and placed on the
// path it flew (as compare reads runs, but each run on its own path),
// summarised (run_summaries.h), with its provenance and its commit.
//
// - commit: --commit, else the build commit of the run's stats JSON
//   (provenance.build.commit); a run with neither is refused.
// - time: --time, else the run's start time from its stats JSON, else the
//   time of the add.
// - machine: --machine, else the stats JSON's machine line ("" unknown).
// - The run's identity is the fnv1a64 hash of its CSV's bytes.
#ifndef QXCAM_HISTORY_HISTORY_ADD_H
#define QXCAM_HISTORY_HISTORY_ADD_H

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/run_data.h"
#include "analysis/warmup.h"
#include "history/history_store.h"

struct HistoryAddOptions {
    RunOptions run; // --path, --speed, --column
    WarmupRule warmup;
    std::string commit, branch, time, machine; // "" when not given
};

struct RunsToStore {
    std::vector<StoredRun> runs;
    std::vector<StoredPath> paths;     // every path they flew
    std::vector<std::string> warnings; // one line each
};

// Reads every run the arguments name (files or folders). Throws ToolError
// for a run that cannot be read or placed, a commit or time that cannot be
// had, before anything is stored.
RunsToStore ReadRunsToStore(const std::vector<std::string>& arguments,
                            const HistoryAddOptions& options, std::int64_t nowMs);

#endif
