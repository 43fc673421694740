// qxcam compare: BASE against NEW, loop by loop, per bin of the path and
// overall, with a verdict and an exit status a CI job can act on.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "analysis/comparison.h"
#include "analysis/comparison_output.h"
#include "analysis/run_sets.h"
#include "commands/analysis_command.h"
#include "commands/command.h"
#include "tool_error.h"

namespace {

struct CompareOptions {
    std::string base, fresh;
    RunDataOptions data;
    FindingsOutputs outputs;
    std::string pictures; // folder, "" for none
    DecisionOptions decision;
};

int RunCompare(const CompareOptions& options)
{
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    const DecisionRule rule = ToDecisionRule(options.decision);
    CheckFindingsOutputs(options.outputs);
    LoadedRuns loaded = LoadRunSets({{options.base}, {options.fresh}}, runOptions, warmup, true);
    const RunSet& base = loaded.sides[0];
    const RunSet& fresh = loaded.sides[1];
    const Comparison comparison = CompareLoops(base.loops, fresh.loops, loaded.path.bins, rule);
    const SidesText sides{SideText(base.runs, base.loops.size()),
                          SideText(fresh.runs, fresh.loops.size())};
    WriteComparisonOutputs(comparison, loaded.path, sides, base, fresh, options.outputs,
                           options.pictures, loaded.inputs);
    std::vector<std::string> warnings = ProvenanceDifferences(base, fresh);
    warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    PrintWarnings(warnings);
    return ExitStatus(comparison);
}

Command AddCompare(CLI::App& app)
{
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

const CommandRegistration registration{80, AddCompare};

} // namespace
