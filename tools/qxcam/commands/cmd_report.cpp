// qxcam report: the figures of one or more runs, per bin of the path and
// overall, as a table, JSON, markdown and pictures.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "analysis/report.h"
#include "analysis/report_output.h"
#include "analysis/run_sets.h"
#include "commands/commands.h"
#include "draw/picture_file.h"
#include "draw/report_charts.h"
#include "file_io.h"
#include "flight/camera.h"
#include "tool_error.h"

// CLI11 keeps references to these fields and fills them during parsing, so data must live until
// the app has parsed. Fields whose options are not given keep the values they had.
void AddRunDataOptions(CLI::App* command, RunDataOptions& data)
{
    command->add_option("--path", data.pathFile,
                        "path file the runs flew (default: the one their stats JSON names)");
    command->add_option("--speed", data.speed,
                        "camera speed of the runs, to place frames by their frame times when the "
                        "CSV has no distance column (default: the stats JSON's)");
    command->add_option("--column", data.column,
                        "the frame-time column in milliseconds (default: frame_ms)");
    command->add_option("--bin-length", data.binLength,
                        "cut the loop into bins of this length instead of the segments");
    // The help text takes its default from the field's value at this moment, so data.warmup must
    // hold it before the option is registered.
    command
        ->add_option("--warmup", data.warmup,
                     "frames left out at the start: auto, none, Nloops or Ss")
        ->capture_default_str();
}

void AddFindingsOutputs(CLI::App* command, FindingsOutputs& outputs)
{
    command->add_option("--json", outputs.json, "write JSON to this file (- for standard output)");
    command->add_option("--markdown", outputs.markdown,
                        "write a markdown summary to this file (- for standard output)");
    command->add_option("-o,--output", outputs.pictures,
                        "folder for the pictures (PNG and SVG), made when missing");
}

// Copies the checked values across. The warmup text is not among them; RunReport parses it
// separately with ParseWarmup.
RunOptions ToRunOptions(const RunDataOptions& data)
{
    // 0 is the field's default and stands for a speed not given, so it passes; negative values,
    // NaN and infinity are refused.
    if (data.speed < 0.0 || !std::isfinite(data.speed))
        Fail("--speed: the speed must be above 0");
    RunOptions options;
    options.pathFile = data.pathFile;
    options.speed = data.speed;
    options.column = data.column;
    options.binLength = data.binLength;
    // 0 again stands for not given and leaves the bins to the segments. The negated test also
    // stops NaN, which a plain <= 0 would let through.
    if (data.binLength != 0.0 && !(data.binLength > 0.0))
        Fail("--bin-length: the bin length must be a number above 0");
    return options;
}

void CheckFindingsOutputs(const FindingsOutputs& outputs)
{
    if (outputs.json == "-" && outputs.markdown == "-")
        Fail("--json - and --markdown - cannot both go to standard output");
}

void PrintWarnings(const std::vector<std::string>& warnings)
{
    // Standard output may be buffered while stderr is not; flushing first keeps the warnings
    // behind the report when both reach the same terminal.
    std::fflush(stdout);
    for (const std::string& line : warnings)
        std::fprintf(stderr, "qxcam: warning: %s\n", line.c_str());
}

CLI::App* AddReportCommand(CLI::App& app, ReportOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "report", "The figures of runs: summary, stability, per segment (or bin), pictures");
    command->add_option("RUN", options.runs, "frames CSV files, or folders holding them")
        ->required();
    AddRunDataOptions(command, options.data);
    AddFindingsOutputs(command, options.outputs);
    return command;
}

// Checks the options before loading runs, so a bad one costs no work. Bad input leaves by an
// exception, hence the constant 0.
int RunReport(const ReportOptions& options)
{
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    CheckFindingsOutputs(options.outputs);
    // The runs go in as a single set, so its result is at the front of sides. set refers into
    // loaded, which must stay alive as long as it is used.
    const LoadedRuns loaded = LoadRunSets({options.runs}, runOptions, warmup, false);
    const RunSet& set = loaded.sides.front();
    const Report report = BuildReport(set, loaded.path, warmup);

    std::vector<std::string> pictures;
    if (!options.outputs.pictures.empty()) {
        CameraScope camera;
        const ReportPictures data = CollectReportPictures(set, report, loaded.path);
        pictures = WriteReportPictures(options.outputs.pictures, loaded.inputs, data);
        ReleaseDrawingCaches();
    }
    if (!options.outputs.json.empty())
        WriteTextOutput(options.outputs.json, loaded.inputs, ReportJson(report, loaded.path));
    if (!options.outputs.markdown.empty())
        WriteTextOutput(options.outputs.markdown, loaded.inputs,
                        ReportMarkdown(report, loaded.path));
    // The table gives way when JSON or markdown takes standard output, which would otherwise hold
    // two documents. An empty name does not block it. The first picture carries the label, and the
    // rest are indented to line up below it.
    if (options.outputs.json != "-" && options.outputs.markdown != "-") {
        std::string text = ReportText(report, loaded.path);
        for (const std::string& file : pictures)
            text += (file == pictures.front() ? "\npictures   " : "           ") + file + "\n";
        WriteTextOutput("-", {}, text);
    }
    PrintWarnings(loaded.warnings);
    return 0;
}
