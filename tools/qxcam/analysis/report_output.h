// The report as text (the table on stdout), JSON and markdown.
//
// JSON, schema 1 (fields are added, never renamed or dropped):
// {
//   "schema": 1,
//   "path": {"name", "file", "hash", "length", "bins": "segments"|"distance"} or null,
//   "warmup": {"rule", "frames", "seconds"},          // summed over the runs
//   "stutter_rule": {"factor": 2, "window": 31},
//   "runs": [{"file", "frames", "warmup_frames", "warmup_seconds", "loops",
//             "distance": "column"|"derived"|"none", "average_fps", "median_ms",
//             "provenance": {"stats_json", "program", "path", "renderer",
//                            "machine", "frame", "started"} or null}],
//   "summary": {"frames", "seconds", "average_fps", "median_ms", "median_fps",
//               "p1_fps", "p0_1_fps", "low_1_percent_fps", "low_0_1_percent_fps",
//               "p99_ms", "p99_9_ms", "longest_ms", "stutters"},
//   "longest": {"run", "frame", "loop", "bin"},       // run, frame and loop from 1 (as the
//                                                     // text counts them); loop, bin null
//                                                     // when not placed
//   "stability": {"loops", "per_loop_ms": [...], "mean_ms", "ci_percent", "min_ms",
//                 "max_ms"} or null,
//   "bins": [{"segment", "from", "to", "frames", "median_ms", "p99_ms", "worst_ms",
//             "stutters"}]
// }
// Times in milliseconds, rates in frames per second, distances in world
// units along the loop; a value that does not exist (a bin without frames)
// is null.
#ifndef QXCAM_ANALYSIS_REPORT_OUTPUT_H
#define QXCAM_ANALYSIS_REPORT_OUTPUT_H

#include <string>

#include "analysis/report.h"

std::string ReportText(const Report& report, const FlightPath& path);
std::string ReportJson(const Report& report, const FlightPath& path);
std::string ReportMarkdown(const Report& report, const FlightPath& path);

#endif
