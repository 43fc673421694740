// A simulated host that flies a path at commit after commit, for the
// history's tests and benchmarks: frame times with levels of their own per
// run (each process start), per run and segment, per loop and per frame,
// around each segment's base time, with steps planted at chosen commits.
// Frames are placed as the viewer places them: the camera moves by each
// frame's time at the run's speed, and the CSV holds its distance, loop
// and segment.
#ifndef QXCAM_TESTS_HISTORY_SIMULATED_HISTORY_H
#define QXCAM_TESTS_HISTORY_SIMULATED_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/frames_csv.h"
#include "analysis/path_bins.h"
#include "history/history_store.h"
#include "knot.h"

struct HistoryModel {
    std::size_t commits = 30;
    std::size_t runsPerCommit = 2;
    int loops = 3;
    // About this many frames on a segment of average length and time.
    double framesPerSegment = 8.0;
    // Each segment's frame time in ms; empty: 8 + 4 sin^2(1.3 s).
    std::vector<double> segmentMs;
    // The standard deviation of the logarithm of each level's factor.
    double runSpread = 0.02;
    double runSegmentSpread = 0.01;
    double loopSpread = 0.01;
    double frameSpread = 0.05;
    // From `commit` on, the frames of `segment` (-1: of every segment) take
    // `factor` times as long.
    struct Step {
        std::size_t commit;
        int segment;
        double factor;
    };
    std::vector<Step> steps;
    std::uint64_t seed = 1;
};

// A closed regular polygon of `sides` segments of 100 units each.
KnotList PolygonKnots(int sides);

// The camera's speed the model flies at on these bins.
double SimulatedSpeed(const HistoryModel& model, const PathBins& bins);

// Run `run` of commit `commit`: frame_ms, distance and loop, as the viewer
// writes them. The same arguments give the same frames everywhere.
FrameColumns SimulateRun(const HistoryModel& model, const PathBins& bins, std::size_t commit,
                         std::size_t run);

// What the viewer would write for that run: FOLDER/NAME.csv (with the
// segment column) and FOLDER/NAME.json, the stats JSON naming the path file,
// the commit as the build's and the start time.
void WriteSimulatedRun(const std::string& folder, const std::string& name,
                       const FrameColumns& frames, const PathBins& bins,
                       const std::string& pathFile, double speed, const std::string& commit,
                       const std::string& started);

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
