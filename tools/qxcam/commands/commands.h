// The qxcam commands. Each takes its parsed options, writes its result and
// throws ToolError on bad input.
#ifndef QXCAM_TOOL_COMMANDS_H
#define QXCAM_TOOL_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct InfoOptions {
    std::string file;
    float bank = 5.0f;
    bool json = false;
};

struct ImportOptions {
    std::string input;
    std::string output;
    bool open = false;
    std::string node;            // glTF: the node to read (empty: the first animated camera)
    std::optional<double> every; // glTF: a knot every so far along the path
    std::optional<int> knots;    // glTF: this many knots spread along the path
};

struct ExportOptions {
    std::string file;
    std::string format; // empty: from the output's extension, csv on standard output
    std::string output; // empty: standard output
};

struct FlyOptions {
    std::string file;
    float speed = 75.0f;
    float bank = 5.0f;
    int loops = 1;
    std::string dt = "1/60";
    std::string csv; // empty: a table on standard output
};

struct PlotOptions {
    std::string file;
    std::string output;
    float bank = 5.0f;
};

struct GltfOptions {
    std::string file;
    std::string output;
    float fps = 60.0f;
    float speed = 75.0f;
    float bank = 5.0f;
};

// What report, compare and ab take to read runs and to write what they
// found.
struct RunDataOptions {
    std::string pathFile;
    double speed = 0.0;
    std::string column;
    double binLength = 0.0;
    std::string warmup = "auto";
};

struct FindingsOutputs {
    std::string json;     // "" none, "-" standard output
    std::string markdown; // likewise
    std::string pictures; // folder for the pictures, "" for none
};

struct ReportOptions {
    std::vector<std::string> runs;
    RunDataOptions data;
    FindingsOutputs outputs;
};

struct CompareOptions {
    std::string base, fresh;
    RunDataOptions data;
    FindingsOutputs outputs;
    double thresholdPct = 2.0;
    double alpha = 0.01;
};

struct AbOptions {
    std::string baseCommand, newCommand;
    int rounds = 2;
    bool untilDecided = false;
    int maxRounds = 10;
    CompareOptions compare; // its base and fresh stay empty; -o is the runs' folder
};

void RunInfo(const InfoOptions& options);
void RunImport(const ImportOptions& options);
void RunExport(const ExportOptions& options);
void RunFly(const FlyOptions& options);
void RunPlot(const PlotOptions& options);
void RunGltf(const GltfOptions& options);

// The analysis commands register their own options, and answer their exit
// status (compare and ab: 0 nothing slower, 1 something slower, 3 the
// overall verdict unknown). A ToolError from them means bad use or input.
CLI::App* AddReportCommand(CLI::App& app, ReportOptions& options);
CLI::App* AddCompareCommand(CLI::App& app, CompareOptions& options);
CLI::App* AddAbCommand(CLI::App& app, AbOptions& options);
int RunReport(const ReportOptions& options);
int RunCompare(const CompareOptions& options);
int RunAb(const AbOptions& options);

// Shared by the analysis commands: their options, and checking and writing
// what they give.
struct RunOptions;
struct DecisionRule;
struct Comparison;
struct FlightPath;
struct SidesText;
struct LoopSample;
void AddRunDataOptions(CLI::App* command, RunDataOptions& data);
void AddFindingsOutputs(CLI::App* command, FindingsOutputs& outputs);
void AddComparisonOptions(CLI::App* command, CompareOptions& options);
// Throw ToolError naming the option that is out of range.
RunOptions ToRunOptions(const RunDataOptions& data);
DecisionRule ToDecisionRule(const CompareOptions& options);
void CheckFindingsOutputs(const FindingsOutputs& outputs);
// The pictures, JSON, markdown and (unless JSON or markdown go to standard
// output) the table on standard output.
void WriteComparisonOutputs(const Comparison& comparison, const FlightPath& path,
                            const SidesText& sides, const std::vector<LoopSample>& base,
                            const std::vector<LoopSample>& fresh, const FindingsOutputs& outputs,
                            const std::vector<std::string>& inputs);
// "qxcam: warning: LINE" on stderr for each line.
void PrintWarnings(const std::vector<std::string>& warnings);

#endif
