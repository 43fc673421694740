// Runs as the analysis commands take them: frames CSV files (or folders
// holding them) with their provenance, the path they flew, and each
// frame's place on it.
//
// - A folder stands for every .csv file in it, in natural order
//   (run_data_format.h: run-2.csv before run-12.csv).
// - The path is --path when given, else the path file the runs' stats JSON
//   names. Runs whose paths differ (by the path file's hash) are refused, as
//   is a --path other than the one a run's stats JSON names, or a path file
//   that changed since the run; a run whose provenance is unknown is taken
//   to have flown that path.
// - A frame's distance is the CSV's distance column. Without one it is
//   derived from the frame times: the camera stands at knot 0 when the run
//   starts and advances by each frame's time at the run's speed (--speed,
//   else the stats JSON's), so frame i is placed at
//   speed * (frame_ms[0] + ... + frame_ms[i - 1]) / 1000.
// - A frame's loop is the CSV's loop column when it has one and the column
//   agrees with the distance (the distance lies within that loop, give or
//   take kLoopSlack of a loop), else floor(distance / loop length); its
//   distance along the loop is its distance less that many loop lengths
//   (kept within the loop), its bin the one that distance falls in
//   (path_bins.h). Frames whose loop column disagrees are counted, and
//   warned of.
//
// What a run keeps of each frame: its time (a double), and its place as
// spans (place_spans.h), which cost next to nothing for a run flown in
// order; 1 byte more for its stutter flag once analysed. Asked for, the
// places are also kept one per frame (loop, bin, and the distance along the
// loop as a float, which only the pictures use): 12 bytes more.
#ifndef QXCAM_ANALYSIS_RUN_DATA_H
#define QXCAM_ANALYSIS_RUN_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/frames_csv.h"
#include "analysis/path_bins.h"
#include "analysis/place_spans.h"
#include "analysis/provenance.h"
#include "analysis/warmup.h"

struct RunOptions {
    std::string pathFile;   // --path, "" when not given
    double speed = 0.0;     // --speed, 0 when not given
    std::string column;     // --column, "" for frame_ms
    double binLength = 0.0; // --bin-length, 0 for the segments
};

// Where each frame lies: its loop and its bin, -1 for both when it has no
// distance (or none is known).
struct Placement {
    std::vector<std::int32_t> loop;
    std::vector<std::int32_t> bin;
    std::vector<float> along; // distance along the loop, NaN when not placed
};

// How a run's places are kept: as spans alone, or one per frame as well.
enum class PlaceDetail { Spans, EveryFrame };

struct RunData {
    std::string shown; // the CSV as named (a folder's files as folder/name)
    // The frame times, and, for a run built in memory rather than read,
    // the distance and loop columns to place its frames by.
    FrameColumns columns;
    bool distanceColumn = false;  // the CSV has a distance column
    bool derivedDistance = false; // the distances come from the frame times
    double derivedSpeed = 0.0;    // at this speed
    // The frames' places, made as the CSV is read when the path is known:
    // the spans, and one per frame in `place` with PlaceDetail::EveryFrame
    // (a run built in memory is placed that way too). AnalyseRun takes them
    // over.
    PlaceSpans spans;
    Placement place;
    PlaceDetail detail = PlaceDetail::EveryFrame;
    std::size_t rows = 0;           // the frames read, counted on once their times are let go
    std::size_t loopMismatches = 0; // frames whose loop column disagrees
    Provenance provenance;
};

// The path the runs flew, read from its file.
struct FlightPath {
    bool known = false;
    std::string shown; // as named by --path or the stats JSON
    std::string file;
    std::string name; // the name in the stats JSON, else the file's stem
    std::string hash;
    KnotList knots;
    PathBins bins;
};

// The runs the arguments name, each with its provenance; their frames are
// not read yet. Throws ToolError for a folder without .csv files or one
// that cannot be listed.
std::vector<RunData> ListRuns(const std::vector<std::string>& arguments, ProvenanceFinder& finder);

// The path of all these runs (see above); `known` is false when neither
// --path nor any stats JSON names one. The bins are the segments, or of
// options.binLength. Throws ToolError on the refusals listed above.
FlightPath ResolvePath(const std::vector<const RunData*>& runs, const RunOptions& options);

// Reads each run's frames CSV in pieces: its frame times, and, where the
// path is known and the distances are (a distance column, or a speed to
// derive them by), each frame's place, kept as `detail` says. Returns the
// runs that stay without distances. Throws ToolError for a missing or
// unreadable file, anything the frames CSV reader refuses, and a distance
// past kMaxRunLoops loops.
std::vector<const RunData*> ReadFrames(const std::vector<RunData*>& runs, const FlightPath& path,
                                       const RunOptions& options,
                                       PlaceDetail detail = PlaceDetail::EveryFrame);

// How far a distance may lie outside the loop its loop column names, as a
// share of the loop, before the column counts as disagreeing.
constexpr double kLoopSlack = 0.01;

// The places of a run built in memory, from its distance and loop columns.
// Throws ToolError for a distance past kMaxRunLoops loops.
Placement PlaceFrames(const RunData& run, const PathBins& bins);

// A run made ready for the figures: its stutters, its warm-up, and its
// frames placed on the path with the warm-up's frames left unplaced (every
// frame unplaced when the path is unknown).
struct AnalysedRun {
    const RunData* data = nullptr;
    std::vector<char> stutters; // one flag per frame, or per frame the warm-up looks at
    std::size_t warmup = 0;     // frames left out at the start
    PlaceSpans spans;           // every frame's place
    Placement place;            // the same one per frame, when the run keeps them so
};

// The run's places as spans covering all its frames: its own, else made
// into `made` from its places per frame (or as unplaced frames), for a run
// put together without spans.
const PlaceSpans& SpansOfRun(const AnalysedRun& run, PlaceSpans& made);

// Which frames the stutters are found for: all of them (the report counts
// them), or those the warm-up rule looks at (all a comparison needs).
enum class StutterScope { AllFrames, WarmupOnly };

// Takes over the places a read run holds, which leaves the run without
// them; a run built in memory is placed from its columns.
AnalysedRun AnalyseRun(RunData& run, const FlightPath& path, const WarmupRule& rule,
                       StutterScope scope = StutterScope::AllFrames);
// The same for a run that stays as it is: its places are copied.
AnalysedRun AnalyseRun(const RunData& run, const FlightPath& path, const WarmupRule& rule,
                       StutterScope scope = StutterScope::AllFrames);

// One warning line for each run whose provenance is unknown, unless --path
// was given (which then stands for it), and for each run whose loop column
// disagrees with its distances.
std::vector<std::string> ProvenanceWarnings(const std::vector<const RunData*>& runs,
                                            const RunOptions& options);

#endif
