// A comparison as text (the table on stdout), JSON and markdown.
//
// JSON, schema 1 (fields are added, never renamed or dropped):
// {
//   "schema": 1,
//   "verdict": "slower"|"faster"|"same"|"unknown", // slower if the overall or any bin is,
//                                                   // else the overall verdict
//   "paired": false|true,
//   "metric": "median"|"p99"|"low1"|"mean",
//   "loops": {"base": n, "new": m},                 // loop samples a side
//   "runs": {"base": n, "new": m},
//   "threshold": 0.02, "alpha": 0.01,
//   "bootstrap_resamples": null,                    // no resampling: intervals are Student's t
//   "level": 0.95,                                  // of the intervals
//   "path": {"name", "file", "hash", "length", "bins"},
//   "overall": {...a bin's fields without "segment", "from" and "to"...},
//   "bins": [{"segment", "from", "to", "base_ms", "new_ms", "ratio", "ci", "p", "p_raw",
//             "verdict", "loops": {"base", "new"}, "loops_needed",
//             "unit": "runs"|"loops"|"run pairs", "units": {"base", "new"}, "df",
//             "scale": "log"|"ms", "slower_share", "spread": {"between", "within"},
//             "needed": {"count", "unit", "within", "decidable"}, "short_loops"}],
//   unpaired only:
//   "caution": {"sides_apart": bool, "runs_differ": {"base": p, "new": p}, "text"},
//   paired only:
//   "rounds": R, "pairs": P, "run_pairs": Q,
//   "spread": {"paired", "unpaired", "removed"}, // sd of the per-pair log ratio, without
//                                                // the pairing, and 1 - paired / unpaired
//   "looks": {"rounds": [...], "max_rounds", "stopped"},
//   and in "overall" and each bin "pairs" and "rounds_needed" in place of
//   "loops" and "loops_needed".
// }
// "ratio" is NEW / BASE, exactly new_ms / base_ms (geometric means of the
// units, or means when "scale" is "ms"); "ci" its interval at "level";
// "p" Holm-adjusted across the bins and the overall and multiplied by the
// looks; "slower_share" the probability that a NEW loop is slower than a
// BASE loop (than its paired one, when paired), ties half; "spread" the
// standard deviations between the units beyond their loops and of the
// loops within a unit, on the scale compared; "needed" for an unknown
// verdict (null otherwise): the units that would decide it, or "decidable"
// false when none up to "within" would; "loops_needed" and
// "rounds_needed" repeat its count (null when not decidable), in loops a
// side (runs needed times the loops a run) or rounds. "segment" is null
// for distance bins. Numbers that do not exist (a bin without samples on
// one side) are null.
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

// Each folder the runs come from once, with its count of runs, then the
// loops: "ab/base: 6 runs, 18 loops"; "a.csv: 1 run, 3 loops";
// "x (2 runs), y (1 run): 3 runs, 9 loops".
std::string SideText(const std::vector<RunData>& runs, std::size_t loops);

// The caution line of an unpaired comparison, "" when there is nothing to
// say: the sides flown apart in time, or runs of a side that differ among
// themselves beyond their loops.
std::string CautionText(const Comparison& c);

#endif
