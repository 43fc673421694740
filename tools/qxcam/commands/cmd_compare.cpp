// qxcam compare: BASE against NEW, loop by loop, per bin of the path and
// overall, with a verdict and an exit status a CI job can act on.
#include <cmath>

#include <CLI/CLI.hpp>

#include "analysis/comparison.h"
#include "analysis/comparison_output.h"
#include "analysis/run_sets.h"
#include "commands/commands.h"
#include "draw/compare_charts.h"
#include "draw/picture_file.h"
#include "file_io.h"
#include "flight/camera.h"
#include "tool_error.h"

// Shared by compare and ab, so an option added here appears in both commands.
void AddComparisonOptions(CLI::App* command, CompareOptions& options)
{
    AddRunDataOptions(command, options.data);
    AddFindingsOutputs(command, options.outputs);
    command
        ->add_option("--threshold", options.thresholdPct,
                     "changes within this many percent count as the same")
        ->capture_default_str();
    command
        ->add_option("--alpha", options.alpha,
                     "a difference needs a p-value below this (Holm-adjusted across bins)")
        ->capture_default_str();
}

// Turns the percentage into a fraction, so --threshold 2 becomes 0.02; alpha is passed on as
// given. Both tests are negated comparisons, which makes them refuse NaN as well as values out of
// range.
DecisionRule ToDecisionRule(const CompareOptions& options)
{
    if (!(options.thresholdPct > 0.0 && options.thresholdPct < 100.0))
        Fail("--threshold: give a percentage above 0 and below 100");
    if (!(options.alpha > 0.0 && options.alpha < 1.0))
        Fail("--alpha: give a level above 0 and below 1");
    return {options.thresholdPct / 100.0, options.alpha};
}

// Shared by RunCompare and RunAb. Pictures are written first, because the text report lists their
// file names.
void WriteComparisonOutputs(const Comparison& comparison, const FlightPath& path,
                            const SidesText& sides, const std::vector<LoopSample>& base,
                            const std::vector<LoopSample>& fresh, const FindingsOutputs& outputs,
                            const std::vector<std::string>& inputs)
{
    std::vector<std::string> pictures;
    if (!outputs.pictures.empty()) {
        // The camera is started only when pictures are asked for, and stays up until the end of
        // this block.
        CameraScope camera;
        pictures = WriteComparePictures(outputs.pictures, inputs,
                                        CollectComparePictures(comparison, path, base, fresh));
        // Called after the last picture is written, when nothing needs the drawing caches any
        // more.
        ReleaseDrawingCaches();
    }
    if (!outputs.json.empty())
        WriteTextOutput(outputs.json, inputs, ComparisonJson(comparison, path));
    if (!outputs.markdown.empty())
        WriteTextOutput(outputs.markdown, inputs, ComparisonMarkdown(comparison, path, sides));
    // A "-" stands for standard output. When JSON or Markdown goes there, the text report is
    // dropped, so that a program reading the output gets that one format alone.
    if (outputs.json != "-" && outputs.markdown != "-") {
        std::string text = ComparisonText(comparison, path, sides);
        // Only the first file gets the label; the others are indented by the same 11 characters to
        // line up under it.
        for (const std::string& file : pictures)
            text += (file == pictures.front() ? "pictures   " : "           ") + file + "\n";
        WriteTextOutput("-", {}, text);
    }
}

CLI::App* AddCompareCommand(CLI::App& app, CompareOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "compare", "BASE against NEW per segment (or bin) and overall: ratio, 95 % interval, "
                   "p-value, verdict; exit 1 when slower, 3 when undecided");
    command->add_option("BASE", options.base, "frames CSV, or a folder of them")->required();
    command->add_option("NEW", options.fresh, "frames CSV, or a folder of them")->required();
    AddComparisonOptions(command, options);
    return command;
}

// Options are turned into rules and checked before any CSV is read, so a bad value fails at once.
// The verdict reaches the caller only through the returned exit status; warnings do not change it.
int RunCompare(const CompareOptions& options)
{
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    const DecisionRule rule = ToDecisionRule(options);
    CheckFindingsOutputs(options.outputs);
    // Each side is a list with a single entry, a file or a folder. The order BASE, NEW fixes the
    // indexes used for loaded.sides below.
    LoadedRuns loaded = LoadRunSets({{options.base}, {options.fresh}}, runOptions, warmup, true);
    const RunSet& base = loaded.sides[0];
    const RunSet& fresh = loaded.sides[1];
    // All loops of one side are set against all loops of the other, so the two may differ in
    // number; ab instead hands ComparePairs matched loops. Both sides are cut into the same bins,
    // those of the loaded path.
    const Comparison comparison = CompareLoops(base.loops, fresh.loops, loaded.path.bins, rule);
    const SidesText sides{SideText(base.runs, base.loops.size()),
                          SideText(fresh.runs, fresh.loops.size())};
    WriteComparisonOutputs(comparison, loaded.path, sides, base.loops, fresh.loops, options.outputs,
                           loaded.inputs);
    // Differences between the two sides are listed ahead of the warnings from loading, and both
    // come after the report.
    std::vector<std::string> warnings = ProvenanceDifferences(base, fresh);
    warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    PrintWarnings(warnings);
    return ExitStatus(comparison);
}
