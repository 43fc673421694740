// qxcam compare: BASE against NEW, loop by loop and run by run, per bin of
// the path and overall, with a verdict and an exit status a CI job can act
// on.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "analysis/comparison.h"
#include "analysis/comparison_output.h"
#include "analysis/run_sets.h"
#include "commands/analysis_command.h"
#include "commands/command.h"
#include "file_io.h"
#include "tool_error.h"

namespace {

// Filled by CLI11 through references and read by RunCompare once parsing is done.
struct CompareOptions {
    std::string base, fresh;
    RunDataOptions data;
    FindingsOutputs outputs;
    std::string pictures; // folder, "" for none
    DecisionOptions decision;
};

// The same runs on both sides can only be "the same": a typo, not a test.
void RefuseSameSides(const std::string& base, const std::string& fresh)
{
    // With the error_code overload a path that does not exist gives false instead of an exception,
    // so it passes here and is left to the loading. The test is on file identity, not spelling:
    // "runs" and "./runs" count as the same.
    std::error_code ec;
    if (std::filesystem::equivalent(base, fresh, ec))
        FailFile(fresh, "is BASE as well; compare the runs of one side against another's");
}

// Checks the options first, then loads both sides, compares them and writes the findings; the exit
// status comes from the comparison.
int RunCompare(const CompareOptions& options)
{
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    const CompareSettings settings = ToCompareSettings(options.decision);
    CheckFindingsOutputs(options.outputs);
    RefuseSameSides(options.base, options.fresh);
    // Made before the runs are loaded, so an unusable folder fails before that work is done.
    if (!options.pictures.empty())
        MakeOutputFolder(options.pictures);
    LoadedRuns loaded = LoadRunSets({{options.base}, {options.fresh}}, runOptions, warmup, true,
                                    {settings.metric, false});
    // The sides keep the order of the list given to LoadRunSets: BASE is 0, NEW is 1.
    const RunSet& base = loaded.sides[0];
    const RunSet& fresh = loaded.sides[1];
    // RefuseSameSides compares just the two paths given; this looks at the loaded runs, as when
    // BASE is a folder and NEW a file inside it.
    const std::string shared = SharedRun(base, fresh);
    if (!shared.empty())
        FailFile(shared, "is on both sides, BASE and NEW; compare the runs of one side against "
                         "another's");
    Comparison comparison = CompareLoops(base.loops, fresh.loops, loaded.path.bins, settings);
    // Must be set before the outputs below, which are all made from this comparison.
    comparison.sidesApart = SidesApartInTime(base.started, fresh.started);
    const SidesText sides{SideText(base.runs, base.loops.size()),
                          SideText(fresh.runs, fresh.loops.size())};
    WriteComparisonOutputs(comparison, loaded.path, sides, base, fresh, options.outputs,
                           options.pictures, loaded.inputs);
    // Differences between the sides come first, then the warnings from loading, all printed after
    // the findings.
    std::vector<std::string> warnings = ProvenanceDifferences(base, fresh);
    warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    PrintWarnings(warnings);
    return ExitStatus(comparison);
}

Command AddCompare(CLI::App& app)
{
    // Shared ownership keeps the options alive after this function returns: CLI11 writes into them
    // during parsing, and both lambdas hold a copy of the pointer.
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = app.add_subcommand(
        "compare", "BASE against NEW per segment (or bin) and overall: ratio, 95 % interval, "
                   "p-value, verdict; exit 1 when slower, 3 when undecided");
    command->add_option("BASE", options->base, "frames CSV, or a folder of them")->required();
    command->add_option("NEW", options->fresh, "frames CSV, or a folder of them")->required();
    AddRunDataOptions(command, options->data);
    AddFindingsOutputs(command, options->outputs);
    AddPicturesOption(command, options->pictures);
    AddDecisionOptions(command, options->decision);
    return {command, [options] { return RunCompare(*options); },
            [options] { return options->base; }, 2};
}

// Being at namespace scope, this is constructed during static initialization, so AddCompare is
// registered without an explicit call.
const CommandRegistration registration{80, AddCompare};

} // namespace
