/*
 * Binds shared command-line options to plain structs, checks the parsed values and writes out what
 * a comparison found. The Add functions run while a command is being set up and hand CLI11
 * references to the caller's fields, so those structs must outlive parsing. Once the values are
 * in, the To functions turn them into the settings the analysis takes, failing on one out of
 * range. The compare and ab commands do this before they read or fly a run, and finish with the
 * comparison outputs and then the warnings.
 */
#include "commands/analysis_command.h"

#include <cmath>
#include <cstdio>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "analysis/comparison.h"
#include "analysis/comparison_output.h"
#include "analysis/run_sets.h"
#include "draw/compare_charts.h"
#include "draw/picture_file.h"
#include "file_io.h"
#include "flight/camera.h"
#include "message_text.h"
#include "tool_error.h"

// Only the warmup shows its default through capture_default_str; the other fields start empty or
// at 0, which stands for not given, so their help texts describe the fallback in words.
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
}

void AddPicturesOption(CLI::App* command, std::string& folder)
{
    command->add_option("-o,--output", folder,
                        "folder for the pictures (PNG and SVG), made when missing (its parent "
                        "must exist)");
}

void AddDecisionOptions(CLI::App* command, DecisionOptions& decision)
{
    command
        ->add_option("--threshold", decision.thresholdPct,
                     "changes within this many percent count as the same")
        ->capture_default_str();
    command
        ->add_option("--alpha", decision.alpha,
                     "a difference needs a p-value below this (Holm-adjusted across the bins "
                     "and the overall)")
        ->capture_default_str();
    command
        ->add_option("--metric", decision.metric,
                     "what each loop gives per segment: median, p99, low1 (the 1 % low) or mean")
        ->capture_default_str();
}

RunOptions ToRunOptions(const RunDataOptions& data)
{
    // 0 is the field's default and passes as not given. The range is written as a negated "inside"
    // test so that NaN, for which every ordering comparison is false, is refused as well.
    if (data.speed != 0.0 && !(data.speed > 0.0 && data.speed <= kMaxRunSpeed))
        Fail("--speed: give a speed above 0 and at most " + NumberText(kMaxRunSpeed));
    RunOptions options;
    options.pathFile = data.pathFile;
    options.speed = data.speed;
    options.column = data.column;
    options.binLength = data.binLength;
    if (data.binLength != 0.0 && !(data.binLength > 0.0 && data.binLength <= kMaxBinLength))
        Fail("--bin-length: give a length above 0 and at most " + NumberText(kMaxBinLength));
    return options;
}

DecisionRule ToDecisionRule(const DecisionOptions& decision)
{
    // The negated form refuses NaN here and for alpha too.
    if (!(decision.thresholdPct > 0.0 && decision.thresholdPct < 100.0))
        Fail("--threshold: give a percentage above 0 and below 100");
    if (!(decision.alpha >= kLeastAlpha && decision.alpha < 1.0))
        Fail(fmt::format("--alpha {:g}: give a level from {:g} up to, not including, 1",
                         decision.alpha, kLeastAlpha));
    // The rule holds the threshold as a fraction: the default of 2 percent becomes 0.02. Alpha is
    // passed on unchanged.
    return {decision.thresholdPct / 100.0, decision.alpha};
}

CompareSettings ToCompareSettings(const DecisionOptions& decision)
{
    // Only the rule and the metric are set here; ab fills in its looks and neededCap afterwards.
    CompareSettings settings;
    settings.rule = ToDecisionRule(decision);
    settings.metric = ParseMetric(decision.metric);
    return settings;
}

void CheckFindingsOutputs(const FindingsOutputs& outputs)
{
    // Two documents on one stream could not be told apart by whatever reads it.
    if (outputs.json == "-" && outputs.markdown == "-")
        Fail("--json - and --markdown - cannot both go to standard output");
}

void WriteComparisonOutputs(const Comparison& comparison, const FlightPath& path,
                            const SidesText& sides, const RunSet& base, const RunSet& fresh,
                            const FindingsOutputs& outputs, const std::string& pictures,
                            const std::vector<std::string>& inputs)
{
    // Pictures are written first because the table below lists their file names.
    std::vector<std::string> written;
    if (!pictures.empty()) {
        CameraScope camera;
        written = WriteComparePictures(pictures, inputs,
                                       CollectComparePictures(comparison, path, base, fresh));
        // Runs while the camera is still alive, since that is destroyed only at the closing brace.
        ReleaseDrawingCaches();
    }
    if (!outputs.json.empty())
        WriteTextOutput(outputs.json, inputs, ComparisonJson(comparison, path));
    if (!outputs.markdown.empty())
        WriteTextOutput(outputs.markdown, inputs, ComparisonMarkdown(comparison, path, sides));
    if (outputs.json != "-" && outputs.markdown != "-") {
        std::string text = ComparisonText(comparison, path, sides);
        // Only the first file gets the label; the rest get eleven spaces, the label's width, so
        // the names line up in one column.
        for (const std::string& file : written)
            text += (file == written.front() ? "pictures   " : "           ") + file + "\n";
        WriteTextOutput("-", {}, text);
    }
}

void PrintWarnings(const std::vector<std::string>& warnings)
{
    // stdout may be buffered while stderr is not, so without the flush the warnings could appear
    // ahead of the table.
    std::fflush(stdout);
    for (const std::string& line : warnings)
        std::fprintf(stderr, "qxcam: warning: %s\n", line.c_str());
}
