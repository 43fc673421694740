// qxcam report: the figures of one or more runs, per bin of the path and
// overall, as a table, JSON, markdown and pictures.
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/report.h"
#include "analysis/report_output.h"
#include "analysis/run_sets.h"
#include "commands/analysis_command.h"
#include "commands/command.h"
#include "draw/picture_file.h"
#include "draw/report_charts.h"
#include "file_io.h"
#include "flight/camera.h"
#include "tool_error.h"

namespace {

// All the runs named here are pooled into one set; nothing is compared between them.
struct ReportOptions {
    std::vector<std::string> runs;
    RunDataOptions data;
    FindingsOutputs outputs;
    std::string pictures; // folder, "" for none
};

// Loads the runs, builds one Report and feeds it to each output asked for. It gives no verdict, so
// it returns 0 whenever nothing throws.
int RunReport(const ReportOptions& options)
{
    // The options are converted and checked, and the picture folder made, before any run is
    // loaded.
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    CheckFindingsOutputs(options.outputs);
    if (!options.pictures.empty())
        MakeOutputFolder(options.pictures);
    SampleOptions sampling;
    // Places along the path are requested only when pictures will use them.
    sampling.framePlaces = !options.pictures.empty();
    // The inner braces make a list with a single side, which is why front() below is the whole
    // data. The reference to it is not const because BuildReportInPlace may reorder its frame
    // times.
    LoadedRuns loaded = LoadRunSets({options.runs}, runOptions, warmup, false, sampling);
    RunSet& set = loaded.sides.front();
    // The pictures draw the frames in their order; without them the report
    // may reorder the frame times instead of copying them.
    const Report report = options.pictures.empty() ? BuildReportInPlace(set, loaded.path, warmup)
                                                   : BuildReport(set, loaded.path, warmup);

    // Stays empty when no pictures are wanted, and the text below then gains no list of them.
    std::vector<std::string> pictures;
    if (!options.pictures.empty()) {
        CameraScope camera;
        const ReportPictures data = CollectReportPictures(set, report, loaded.path);
        pictures = WriteReportPictures(options.pictures, loaded.inputs, data);
        ReleaseDrawingCaches();
    }
    if (!options.outputs.json.empty())
        WriteTextOutput(options.outputs.json, loaded.inputs, ReportJson(report, loaded.path));
    if (!options.outputs.markdown.empty())
        WriteTextOutput(options.outputs.markdown, loaded.inputs,
                        ReportMarkdown(report, loaded.path));
    // The table gives way when JSON or markdown goes to standard output, so the two never mix
    // there. With named files it is still printed.
    if (options.outputs.json != "-" && options.outputs.markdown != "-") {
        std::string text = ReportText(report, loaded.path);
        // The first picture follows the label "pictures"; the others are indented by the label's
        // width to line up under it.
        for (const std::string& file : pictures)
            text += (file == pictures.front() ? "\npictures   " : "           ") + file + "\n";
        WriteTextOutput("-", {}, text);
    }
    PrintWarnings(loaded.warnings);
    return 0;
}

Command AddReport(CLI::App& app)
{
    auto options = std::make_shared<ReportOptions>();
    CLI::App* command = app.add_subcommand(
        "report", "The figures of runs: summary, stability, per segment (or bin), pictures");
    command->add_option("RUN", options->runs, "frames CSV files, or folders holding them")
        ->required();
    AddRunDataOptions(command, options->data);
    AddFindingsOutputs(command, options->outputs);
    AddPicturesOption(command, options->pictures);
    // Several runs may be named, so a failure without a file of its own is told against the word
    // "report". The 2 is the failure status.
    return {command, [options] { return RunReport(*options); }, [] { return "report"; }, 2};
}

const CommandRegistration registration{70, AddReport};

} // namespace
