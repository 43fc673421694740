// The stats JSON of qxcam-viewer (--stats-json), schema 1 of the run-data
// format (run_data_format.h, whose names it writes): one entry per run, each with the kernel's run
// summary and the run's provenance (what ran, on what, how it was timed, every option).
#ifndef QXCAM_VIEWER_STATS_JSON_H
#define QXCAM_VIEWER_STATS_JSON_H

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "qxKernel.h"
#include "run_data_format.h"

// The kernel's run summary under the names its own summary file uses; a
// rate that is not finite is null.
nlohmann::ordered_json SummaryJson(const zekRunSummary& summary);

// The machine: "cpu" (the processor's model name), "os" (system, release
// and architecture), "lp_num_threads" and "gallium_driver" (the variables
// Mesa reads; null when not set).
nlohmann::ordered_json MachineJson();

// How the viewer was built: "type" (the build type) and "commit" (the
// source's commit, with "-dirty" when it had changes; null when unknown).
nlohmann::ordered_json BuildJson();

// The current time as 2026-12-24T16:00:00Z.
std::string UtcNow();

// Every option as given, name to text.
nlohmann::ordered_json OptionsJson(const std::vector<std::pair<std::string, std::string>>& given);

// The whole file: {"schema": 1, "program": "qxcam-viewer", "version": ...,
// "runs": [...]}, indented, with a line break at the end. Strings that are
// not UTF-8 (a driver's name may be anything) have their bad bytes
// replaced, so the text is always valid JSON.
std::string StatsJsonText(const nlohmann::ordered_json& runs);

#endif
