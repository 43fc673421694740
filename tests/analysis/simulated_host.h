// The simulated host of the tests and benchmarks of compare, ab and the run
// history: it "flies" a path as qxcam-viewer --headless does and writes
// the frames CSV and the stats JSON a real run leaves, from a model of a
// machine whose frame times have a level of their own at each level of a
// benchmark:
//
//   frame ms = segment's base time x run level x the run's level on that
//              segment x loop level x the loop's level on that segment x
//              the frame's own x a stutter now and then x the machine's
//              drift x a hog x the planted effects
//
// with every level a log-normal factor drawn from the seed and the run's
// number (and the loop, the segment, the frame) by a counter-based
// generator, so that BASE and NEW that differ only in their effects fly
// the same machine: run N is slowed the same whichever side flies it, and
// on every platform. Time runs on a simulated clock: run N starts at
// (N - 1) times a run's nominal length, so a drift and a hog (a window of
// that clock, placed by the seed) meet runs as they would in time. Nothing
// is timed for real.
#ifndef QXCAM_TESTS_ANALYSIS_SIMULATED_HOST_H
#define QXCAM_TESTS_ANALYSIS_SIMULATED_HOST_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/frames_csv.h"
#include "analysis/path_bins.h"

struct HostModel {
    std::uint64_t seed = 1;
    int loops = 6;
    double speed = 600.0;
    // Each segment's base frame time in ms; empty: 8 + 4 sin^2(1.3 s).
    std::vector<double> segmentMs;
    // The standard deviation of the logarithm of each level's factor.
    double runSd = 0.02;       // a run, one process start
    double runSegmentSd = 0.0; // a run on a segment, the same in each of its loops
    double loopSd = 0.03;      // a loop
    double segmentSd = 0.04;   // a loop on a segment
    double frameSd = 0.10;     // a frame
    double stutters = 0.003;   // the share of frames 2 to 4 times as long
    double drift = 0.0;        // slower by this share per simulated minute
    double hogShare = 0.0;     // the share of the experiment's span a hog takes
    double hogFactor = 1.3;
    int spanRuns = 12; // the runs the experiment spans, to place the hog in
    // A segment's frames take the factor times as long; segment -1: every
    // segment's.
    std::map<int, double> effects;
};

// Each segment's base frame time.
std::vector<double> SegmentBaseMs(const HostModel& model, std::size_t segments);

// When run `run` (from 1) starts on the simulated clock, in seconds from
// the experiment's start.
double RunStartSeconds(const HostModel& model, const PathBins& bins, int run);

// Flies run `run` (from 1), frame by frame: its time in ms, the distance
// flown in the run, the loop (from 0) and the segment.
using SimulatedFrame = std::function<void(double ms, double distance, int loop, int segment)>;
void FlyRun(const HostModel& model, const PathBins& bins, int run, const SimulatedFrame& frame);

// The same as run data's columns: frame_ms, distance and loop.
FrameColumns FlyRunColumns(const HostModel& model, const PathBins& bins, int run);

// What the stats JSON of a run says beyond the model.
struct RunRecord {
    std::string program;  // the writer's name
    std::string pathFile; // the path flown
    std::string commit;   // the build's commit; "" for none
    std::string started;  // ISO 8601
};

// Flies run `run` and writes it as the viewer would: `csv` with the
// kernel's columns and the camera's place (frame, time, frame_ms,
// vertices, faces, draw_calls, distance, loop, segment) and `json`, the
// stats JSON that names it and its path. Throws std::runtime_error.
void WriteRun(const HostModel& model, const PathBins& bins, int run, const std::string& csv,
              const std::string& json, const RunRecord& record);

#endif
