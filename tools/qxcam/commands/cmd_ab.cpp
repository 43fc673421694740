// qxcam ab: BASE and NEW flown interleaved, A B B A round after round, and
// compared pair by pair, so that a machine that drifts while it runs moves
// both sides alike.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include "analysis/comparison.h"
#include "analysis/comparison_output.h"
#include "analysis/host_command.h"
#include "analysis/run_sets.h"
#include "commands/analysis_command.h"
#include "commands/command.h"
#include "file_io.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

struct AbOptions {
    std::string baseCommand, newCommand;
    int rounds = 2;
    bool untilDecided = false;
    int maxRounds = 10;
    RunDataOptions data;
    FindingsOutputs outputs;
    DecisionOptions decision;
    std::string runsFolder = "qxcam-ab"; // the runs, their logs, the summary and the pictures
};

struct Side {
    const char* name;   // BASE or NEW
    const char* option; // the option that gave its command
    const char* folder; // under DIR
    std::vector<std::string> words;
};

struct Progress {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool terminal = isatty(STDERR_FILENO) == 1;
    bool shown = false; // a status line stands on the terminal

    double Elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static std::string Clock(double seconds)
    {
        const long s = std::lround(seconds);
        return fmt::format("{}:{:02}", s / 60, s % 60);
    }
    // On a terminal one line, rewritten before each run; elsewhere a line
    // after each run.
    void Before(const std::string& what)
    {
        if (!terminal)
            return;
        std::fprintf(stderr, "\r\033[Kqxcam ab: %s, %s elapsed", what.c_str(),
                     Clock(Elapsed()).c_str());
        std::fflush(stderr);
        shown = true;
    }
    void After(const std::string& what, double runSeconds, double left)
    {
        if (terminal)
            return;
        std::fprintf(stderr, "qxcam ab: %s done in %.1f s; %s elapsed, about %s left\n",
                     what.c_str(), runSeconds, Clock(Elapsed()).c_str(), Clock(left).c_str());
    }
    void Clear()
    {
        if (shown)
            std::fprintf(stderr, "\r\033[K");
        shown = false;
    }
};

// A folder of runs left by an earlier ab would mix with this one's.
void CheckFolder(const std::string& dir)
{
    for (const char* sub : {"base", "new"}) {
        std::error_code ec;
        const fs::path folder = fs::path(dir) / sub;
        if (!fs::exists(folder, ec))
            continue;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".csv")
                FailFile(folder.string(), "holds the runs of an earlier ab; name another -o DIR "
                                          "or remove them");
    }
    for (const char* sub : {"base", "new"}) {
        std::error_code ec;
        fs::create_directories(fs::path(dir) / sub, ec);
        if (ec)
            FailFile((fs::path(dir) / sub).string(), "cannot make the folder: " + ec.message());
    }
}

bool HasBytes(const std::string& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return !ec && size > 0;
}

int RunAb(const AbOptions& options)
{
    const RunOptions runOptions = ToRunOptions(options.data);
    const WarmupRule warmup = ParseWarmup(options.data.warmup);
    const DecisionRule rule = ToDecisionRule(options.decision);
    CheckFindingsOutputs(options.outputs);
    if (options.rounds < 1)
        Fail("--rounds " + std::to_string(options.rounds) + ": at least 1 round is needed");
    const int maxRounds = options.untilDecided ? options.maxRounds : options.rounds;
    if (maxRounds < options.rounds)
        Fail(fmt::format("--max-rounds {}: fewer than --rounds {}", options.maxRounds,
                         options.rounds));
    Side sides[2] = {{"BASE", "--base", "base", SplitCommand(options.baseCommand, "--base")},
                     {"NEW", "--new", "new", SplitCommand(options.newCommand, "--new")}};
    for (const Side& side : sides)
        if (!HasPlaceholder(side.words, "{csv}"))
            Fail(std::string(side.option) +
                 ": the command has no {csv}; it must write the run's frames CSV there");
    const std::string dir = options.runsFolder.empty() ? "qxcam-ab" : options.runsFolder;
    CheckFolder(dir);

    // Each round: BASE NEW NEW BASE. Run files are numbered in the order
    // they were flown.
    const int order[4] = {0, 1, 1, 0};
    std::vector<std::string> runFiles[2];
    Progress progress;
    int run = 0;
    int rounds = 0;
    double runTime = 0.0;
    Comparison comparison;
    LoadedRuns loaded;
    while (true) {
        for (int k = 0; k < 4; ++k) {
            const Side& side = sides[order[k]];
            ++run;
            const fs::path folder = fs::path(dir) / side.folder;
            const std::string csv = (folder / fmt::format("run-{}.csv", run)).string();
            const std::string log = (folder / fmt::format("run-{}.log", run)).string();
            // The rounds planned so far: the first N, then one at a time.
            const int planned = std::max(options.rounds, rounds + 1);
            const std::string what = fmt::format("round {}/{}, run {}/{} ({})", rounds + 1, planned,
                                                 run, 4 * planned, side.name);
            progress.Before(what);
            const HostRun host = RunHost(FillCommand(side.words, AbsolutePath(csv), run), log);
            progress.Clear();
            const std::string name = fmt::format("run {} ({})", run, side.name);
            if (!host.started)
                Fail(fmt::format("{}: cannot start {}: {}; see {}", name, side.words.front(),
                                 host.error, log));
            if (host.exitStatus != 0)
                Fail(host.signal != 0
                         ? fmt::format("{} was ended by signal {}; see {}", name, host.signal, log)
                         : fmt::format("{} failed with exit status {}; see {}", name,
                                       host.exitStatus, log));
            if (!HasBytes(csv))
                Fail(fmt::format("{} wrote no frames CSV to {}; see {}", name, csv, log));
            runFiles[order[k]].push_back(csv);
            runTime += host.seconds;
            progress.After(what, host.seconds, runTime / run * std::max(0, 4 * planned - run));
        }
        ++rounds;
        if (rounds < options.rounds)
            continue;
        loaded = LoadRunSets({runFiles[0], runFiles[1]}, runOptions, warmup, true);
        const std::vector<LoopPair> pairs =
            PairRoundLoops(loaded.sides[0].loops, loaded.sides[1].loops);
        comparison = ComparePairs(pairs, rounds, loaded.path.bins, rule);
        if (!options.untilDecided || !AnyUndecided(comparison) || rounds >= maxRounds)
            break;
    }

    const RunSet& base = loaded.sides[0];
    const RunSet& fresh = loaded.sides[1];
    const SidesText sidesText{SideText(base.runs, base.loops.size()),
                              SideText(fresh.runs, fresh.loops.size())};
    // The summary stays in DIR beside the runs, each file whole or not at all.
    WriteTextOutput((fs::path(dir) / "summary.txt").string(), loaded.inputs,
                    ComparisonText(comparison, loaded.path, sidesText));
    WriteTextOutput((fs::path(dir) / "summary.json").string(), loaded.inputs,
                    ComparisonJson(comparison, loaded.path));
    WriteTextOutput((fs::path(dir) / "summary.md").string(), loaded.inputs,
                    ComparisonMarkdown(comparison, loaded.path, sidesText));
    WriteComparisonOutputs(comparison, loaded.path, sidesText, base, fresh, options.outputs, dir,
                           loaded.inputs);
    std::vector<std::string> warnings = ProvenanceDifferences(base, fresh);
    warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    PrintWarnings(warnings);
    return ExitStatus(comparison);
}

Command AddAb(CLI::App& app)
{
    auto options = std::make_shared<AbOptions>();
    CLI::App* command = app.add_subcommand(
        "ab", "Run BASE and NEW interleaved (rounds of BASE NEW NEW BASE) and compare them pair "
              "by pair; exit 1 when slower, 3 when undecided");
    command
        ->add_option("--base", options->baseCommand,
                     "host command that flies the path once and writes {csv} ({run}: the "
                     "run's number)")
        ->required();
    command->add_option("--new", options->newCommand, "the same for NEW")->required();
    command->add_option("--rounds", options->rounds, "rounds to run")->capture_default_str();
    command->add_flag("--until-decided", options->untilDecided,
                      "add rounds while the overall or a bin is unknown");
    command->add_option("--max-rounds", options->maxRounds, "at most this many rounds")
        ->capture_default_str();
    AddRunDataOptions(command, options->data);
    AddFindingsOutputs(command, options->outputs);
    command
        ->add_option("-o,--output", options->runsFolder,
                     "folder for the runs, their logs, the summary and the pictures")
        ->capture_default_str();
    AddDecisionOptions(command, options->decision);
    return {command, [options] { return RunAb(*options); },
            [options] { return options->baseCommand; }, 2};
}

const CommandRegistration registration{90, AddAb};

} // namespace
