// A history of commits flown on the simulated host (simulated_host.h), for
// the history's tests and benchmarks: each commit flies its runs on a
// regular polygon, the host's levels per run, per run and segment, per loop
// and per frame around each segment's base time, with steps planted at
// chosen commits.
#ifndef QXCAM_TESTS_HISTORY_SIMULATED_HISTORY_H
#define QXCAM_TESTS_HISTORY_SIMULATED_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/path_bins.h"
#include "history/history_store.h"
#include "knot.h"
#include "simulated_host.h"

// The host a history flies on: 3 loops a run; a run's level spreads by
// 2 %, its level on a segment by 1 %, a loop's by 1 % and a frame's by 5 %;
// no loop's level on a segment, no stutters, no drift, no hog.
HostModel HistoryHost();

struct HistoryModel {
    std::size_t commits = 30;
    std::size_t runsPerCommit = 2;
    // About this many frames on a segment of average length and time: the
    // host's speed.
    double framesPerSegment = 8.0;
    // From `commit` on, the frames of `segment` (-1: of every segment) take
    // `factor` times as long.
    struct Step {
        std::size_t commit;
        int segment;
        double factor;
    };
    std::vector<Step> steps;
    HostModel host = HistoryHost(); // its levels, loops and seed
};

// A closed regular polygon of `sides` segments of 100 units each.
KnotList PolygonKnots(int sides);

// The host of commit `commit` on these bins: the model's, at the speed of
// its frames a segment and with the steps up to the commit as its effects.
HostModel CommitHost(const HistoryModel& model, const PathBins& bins, std::size_t commit);

// The host's number of run `run` (from 0) of commit `commit`: the runs of
// the history counted from 1, commit by commit.
int HistoryRun(const HistoryModel& model, std::size_t commit, std::size_t run);

// A whole history as a store would give it back: every run of every
// commit summarised on a regular polygon of `segments` (commit c named
// c%04d, at c hours; runs in the order flown), on `machine`.
struct SimulatedHistory {
    std::vector<StoredRun> runs;
    std::map<std::string, StoredPath> paths;
};
SimulatedHistory SimulateHistory(const HistoryModel& model, int segments,
                                 const std::string& machine = "simulated host");

// Adds the runs of `more` to `history` after its own, as a later add would.
void AppendHistory(SimulatedHistory& history, const SimulatedHistory& more);

#endif
