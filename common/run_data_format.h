// The run-data format: what a benchmark run leaves behind for qxcam's
// report, compare, ab and run history to read. Every writer (the kernel's
// frames CSV and summary, qxcam-viewer, `qxcam fly`) and every reader takes
// its names from here; the kernel keeps its own copy, held equal to this one
// by a test.
//
// Schema 1: columns and keys may be added, never renamed or dropped.
// Readers find columns and keys by name and pass over those they do not
// know.
//
// Where a distance lies on the path, by one rule for every writer and
// reader: the distances along the path are those of the knots from knot 0
// along the chords between them (ChordDistances in knot.h: the sum the
// library's quorFlyCam_GetLength makes), segment i runs from knot i to knot
// i + 1, and a distance right on a knot counts in the segment that starts
// there.
#ifndef QXCAM_COMMON_RUN_DATA_FORMAT_H
#define QXCAM_COMMON_RUN_DATA_FORMAT_H

#include <cstddef>
#include <string>
#include <vector>

constexpr int kRunDataSchema = 1;

// The frames CSV's columns.
constexpr const char* kColumnFrame = "frame";       // from 1
constexpr const char* kColumnTime = "time";         // seconds to the frame's end
constexpr const char* kColumnFrameMs = "frame_ms";  // the frame's time, ms
constexpr const char* kColumnVertices = "vertices"; // the host's counts
constexpr const char* kColumnFaces = "faces";
constexpr const char* kColumnDrawCalls = "draw_calls";
constexpr const char* kColumnGpuMs = "gpu_ms";      // empty when unknown
constexpr const char* kColumnDistance = "distance"; // flown in the run, all loops
constexpr const char* kColumnLoop = "loop";         // loops completed, from 0
constexpr const char* kColumnSegment = "segment";   // by the rule above

// The columns the kernel's zekKernel_WriteFramesCsv writes, in order.
extern const std::vector<std::string> kKernelFramesColumns;
// qxcam-viewer's: the kernel's, then gpu_ms, distance, loop, segment.
extern const std::vector<std::string> kViewerFramesColumns;
// The columns of the camera's place that `qxcam fly` writes after frame,
// time and frame_ms: distance, loop, segment.
extern const std::vector<std::string> kPlaceFramesColumns;

// The header line of a frames CSV: the names joined by ',', then '\n'.
std::string FramesCsvHeader(const std::vector<std::string>& columns);

// The stats JSON: {"schema": 1, "program", "version", "runs": [{"run",
// "frames_csv", "summary", "provenance"}]}.
constexpr const char* kKeySchema = "schema";
constexpr const char* kKeyProgram = "program";
constexpr const char* kKeyVersion = "version";
constexpr const char* kKeyRuns = "runs";
constexpr const char* kKeyRun = "run";
constexpr const char* kKeyFramesCsv = "frames_csv"; // the CSV's file name, no folder
constexpr const char* kKeySummary = "summary";
constexpr const char* kKeyProvenance = "provenance";

// The provenance keys the readers take.
constexpr const char* kKeyPath = "path"; // {"name", "file", "hash"}
constexpr const char* kKeyPathName = "name";
constexpr const char* kKeyPathFile = "file"; // relative to the JSON's folder unless absolute
constexpr const char* kKeyPathHash = "hash"; // "fnv1a64:" and 16 hex digits
constexpr const char* kKeySpeed = "speed";
constexpr const char* kKeyRenderer = "renderer"; // {"renderer", "version", "vendor", "platform"}
constexpr const char* kKeyMachine = "machine"; // {"cpu", "os", "lp_num_threads", "gallium_driver"}
constexpr const char* kKeyFrameSize = "frame"; // {"width", "height", "samples"}
constexpr const char* kKeyStarted = "started"; // UTC, 2026-12-24T16:00:00Z
constexpr const char* kKeyBuild = "build";     // {"type", "commit"}
constexpr const char* kKeyBuildType = "type";
constexpr const char* kKeyBuildCommit = "commit";

// The members of "renderer" and "machine" that a reader joins into one line
// each, in this order.
extern const std::vector<std::string> kRendererKeys;
extern const std::vector<std::string> kMachineKeys;

// The kernel's run summary (zekKernel_WriteRunSummaryJson writes "schema"
// and then these; the stats JSON's "summary" holds them without "schema").
extern const std::vector<std::string> kSummaryKeys;

// A folder of runs stands for its frames CSV files in natural order: names
// compared byte by byte, except that runs of ASCII digits compare as the
// numbers they spell (run-2.csv before run-12.csv; with equal numbers, the
// one with fewer leading zeros first), so that every table, JSON and
// picture lists runs in the order they were made.
bool NaturalLess(const std::string& a, const std::string& b);

// The camera's distance flown in the run, as a writer takes it from the
// library: quorFlyCam_GetProgress (percent of one loop, over all loops)
// times quorFlyCam_GetLength, in double precision.
double CameraRunDistance(float progressPercent, float pathLength);

// The segment a distance along the loop lies on (see above): the last knot
// i below the last knot whose distance is at or below it. Distances below 0
// give segment 0, at or past the loop's end the last segment. -1 for fewer
// than two knots or a NaN distance.
int SegmentAtLoopDistance(const std::vector<double>& knotDistance, double distanceInLoop);

// The same for a distance flown in the run: taken around the loop first (a
// distance below 0 counts back from the loop's end). -1 also for a loop of
// no length or a distance that is not finite.
int SegmentAtRunDistance(const std::vector<double>& knotDistance, double runDistance);

#endif
