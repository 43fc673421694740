// Runs as the analysis commands take them: frames CSV files (or folders
// holding them) with their provenance, the path they flew, and each
// frame's distance along it.
//
// - A folder stands for every .csv file in it, in name order.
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
// - A frame's loop is the CSV's loop column when it has one, else
//   floor(distance / loop length); its distance along the loop is its
//   distance less that many loop lengths (kept within the loop).
#ifndef QXCAM_ANALYSIS_RUN_DATA_H
#define QXCAM_ANALYSIS_RUN_DATA_H

#include <string>
#include <vector>

#include "analysis/frames_csv.h"
#include "analysis/path_bins.h"
#include "analysis/provenance.h"
#include "analysis/warmup.h"

struct RunOptions {
    std::string pathFile;   // --path, "" when not given
    double speed = 0.0;     // --speed, 0 when not given
    std::string column;     // --column, "" for frame_ms
    double binLength = 0.0; // --bin-length, 0 for the segments
};

struct RunData {
    std::string shown; // the CSV as named (a folder's files as folder/name)
    FrameColumns columns;
    bool derivedDistance = false; // columns.distance came from the frame times
    double derivedSpeed = 0.0;    // at this speed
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

// Reads every run an argument names. Throws ToolError for a missing or
// unreadable file, a folder without .csv files, and anything the frames
// CSV reader refuses.
std::vector<RunData> ReadRuns(const std::vector<std::string>& arguments, const RunOptions& options,
                              ProvenanceFinder& finder);

// The path of all these runs (see above); `known` is false when neither
// --path nor any stats JSON names one. The bins are the segments, or of
// options.binLength. Throws ToolError on the refusals listed above.
FlightPath ResolvePath(const std::vector<const RunData*>& runs, const RunOptions& options);

// Gives every run without a distance column the distances derived from its
// frame times. Returns the runs that stay without distances (no speed
// known).
std::vector<const RunData*> DeriveDistances(std::vector<RunData*> runs, const RunOptions& options);

// Where each frame lies: its loop and its bin, -1 for both when it has no
// distance. Throws ToolError for a distance past kMaxLoops loops.
struct Placement {
    std::vector<int> loop;
    std::vector<int> bin;
    std::vector<double> along; // distance along the loop, NaN when not placed
};
constexpr double kMaxLoops = 1e9;
Placement PlaceFrames(const RunData& run, const PathBins& bins);

// A run made ready for the figures: its stutters over all its frames, its
// warm-up, and its frames placed on the path with the warm-up's frames
// left unplaced (every frame unplaced when the path is unknown).
struct AnalysedRun {
    const RunData* data = nullptr;
    std::vector<char> stutters;
    std::size_t warmup = 0; // frames left out at the start
    Placement place;
};
AnalysedRun AnalyseRun(const RunData& run, const FlightPath& path, const WarmupRule& rule);

// One warning line for each run whose provenance is unknown, unless --path
// was given (which then stands for it).
std::vector<std::string> ProvenanceWarnings(const std::vector<const RunData*>& runs,
                                            const RunOptions& options);

#endif
