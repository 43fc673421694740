// A comparison as text (the table on stdout), JSON and markdown.
//
// JSON, schema 1 (fields are added, never renamed or dropped):
// {
//   "schema": 1,
//   "verdict": "slower"|"faster"|"same"|"unknown", // slower if the overall or any bin is,
//                                                   // else the overall verdict
//   "paired": false|true,
//   "loops": {"base": n, "new": m},                 // loop samples a side
//   "threshold": 0.02, "alpha": 0.01, "bootstrap_resamples": 10000,
//   "path": {"name", "file", "hash", "length", "bins"},
//   "overall": {"base_ms", "new_ms", "ratio", "ci": [lo, hi], "p", "verdict",
//               "loops_needed"},
//   "bins": [{"segment", "from", "to", "base_ms", "new_ms", "ratio", "ci", "p", "p_raw",
//             "verdict", "loops": {"base", "new"}, "loops_needed"}],
//   paired only:
//   "rounds": R, "pairs": P,
//   "spread": {"paired", "unpaired", "removed"}, // sd of the per-pair log ratio, without
//                                                // the pairing, and 1 - paired / unpaired
//   and in "overall" and each bin "pairs" and "rounds_needed" in place of
//   "loops" and "loops_needed".
// }
// "ratio" is NEW / BASE; "ci" its bootstrap 95 % interval; "p" Holm-adjusted
// across the bins (the overall's is not); "loops_needed" (or
// "rounds_needed") the estimate for an unknown verdict, null otherwise.
// "segment" is null for distance bins. Numbers that do not exist (a bin
// without samples on one side) are null.
#ifndef QXCAM_ANALYSIS_COMPARISON_OUTPUT_H
#define QXCAM_ANALYSIS_COMPARISON_OUTPUT_H

#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/run_data.h"

// What the table says about the runs on each side, in a line each.
struct SidesText {
    std::string base;
    std::string fresh;
};

std::string ComparisonText(const Comparison& c, const FlightPath& path, const SidesText& sides);
std::string ComparisonJson(const Comparison& c, const FlightPath& path);
std::string ComparisonMarkdown(const Comparison& c, const FlightPath& path, const SidesText& sides);

// "2 runs, 8 loops: a.csv, b.csv".
std::string SideText(const std::vector<RunData>& runs, std::size_t loops);

#endif
