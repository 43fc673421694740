// What report, compare and ab share: how they read runs, how they decide,
// where they write what they found, and the checks of those options.
#ifndef QXCAM_TOOL_ANALYSIS_COMMAND_H
#define QXCAM_TOOL_ANALYSIS_COMMAND_H

#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/run_data.h"
#include "analysis/verdict.h"

namespace CLI {
class App;
}
struct FlightPath;
struct SidesText;
struct RunSet;

// The most --speed and --bin-length take.
constexpr double kMaxRunSpeed = 1e9;
constexpr double kMaxBinLength = 1e9;

// How the runs are read and placed on the path.
struct RunDataOptions {
    std::string pathFile;
    double speed = 0.0;
    std::string column;
    double binLength = 0.0;
    std::string warmup = "auto";
};

// The findings as files: "" for none, "-" for standard output.
struct FindingsOutputs {
    std::string json;
    std::string markdown;
};

// What is compared and when a change counts (compare and ab).
struct DecisionOptions {
    double thresholdPct = 2.0;
    double alpha = 0.01;
    std::string metric = "median";
};

// The least --alpha: the quantiles a verdict needs stay exact down to it,
// after Holm's factor and the looks.
constexpr double kLeastAlpha = 1e-12;

void AddRunDataOptions(CLI::App* command, RunDataOptions& data);
void AddFindingsOutputs(CLI::App* command, FindingsOutputs& outputs);
// -o: the folder for the pictures.
void AddPicturesOption(CLI::App* command, std::string& folder);
void AddDecisionOptions(CLI::App* command, DecisionOptions& decision);

// The checks, each throwing ToolError naming the option that is out of range.
RunOptions ToRunOptions(const RunDataOptions& data);
DecisionRule ToDecisionRule(const DecisionOptions& decision);
CompareSettings ToCompareSettings(const DecisionOptions& decision);
void CheckFindingsOutputs(const FindingsOutputs& outputs);

// A comparison's pictures (into `pictures` unless it is empty), JSON,
// markdown and, unless JSON or markdown go to standard output, its table on
// standard output.
void WriteComparisonOutputs(const Comparison& comparison, const FlightPath& path,
                            const SidesText& sides, const RunSet& base, const RunSet& fresh,
                            const FindingsOutputs& outputs, const std::string& pictures,
                            const std::vector<std::string>& inputs);

// "qxcam: warning: LINE" on stderr for each line.
void PrintWarnings(const std::vector<std::string>& warnings);

#endif
