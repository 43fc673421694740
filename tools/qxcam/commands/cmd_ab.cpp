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
#include "analysis/looks.h"
#include "analysis/run_sets.h"
#include "commands/analysis_command.h"
#include "commands/command.h"
#include "file_io.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

// The most rounds ab takes: 4 million runs.
constexpr int kMostRounds = 1000000;
// How far an estimate of the rounds needed goes without --until-decided.
constexpr long kNeededCap = 100;

struct AbOptions {
    std::string baseCommand, newCommand;
    int rounds = 2;
    bool untilDecided = false;
    int maxRounds = 10;
    std::string segments = "all";
    RunDataOptions data;
    FindingsOutputs outputs;
    DecisionOptions decision;
    std::string runsFolder = "qxcam-ab"; // the runs, their logs, the summary and the pictures
};

// The position in the sides array, 0 for BASE and 1 for NEW, is also the index used by order,
// runFiles and loaded.sides, so all four must keep the same order.
struct Side {
    const char* name;   // BASE or NEW
    const char* option; // the option that gave its command
    const char* folder; // under DIR
    std::vector<std::string> words;
};

// The options, checked before anything runs.
struct AbPlan {
    RunOptions run;
    WarmupRule warmup;
    CompareSettings settings;
    AskedBins asked;
    std::vector<int> looks; // the rounds after which to look
    int maxRounds = 0;
    std::string dir;
};

AbPlan CheckOptions(const AbOptions& options, Side (&sides)[2])
{
    AbPlan plan;
    plan.run = ToRunOptions(options.data);
    plan.warmup = ParseWarmup(options.data.warmup);
    plan.settings = ToCompareSettings(options.decision);
    CheckFindingsOutputs(options.outputs);
    for (const auto& [value, option] : {std::pair<int, const char*>{options.rounds, "--rounds"},
                                        {options.maxRounds, "--max-rounds"}})
        if (value < 1 || value > kMostRounds)
            Fail(fmt::format("{} {}: give from 1 to {} rounds", option, value, kMostRounds));
    plan.maxRounds = options.untilDecided ? options.maxRounds : options.rounds;
    if (plan.maxRounds < options.rounds)
        Fail(fmt::format("--max-rounds {}: fewer than --rounds {}", options.maxRounds,
                         options.rounds));
    plan.asked = ParseAskedBins(options.segments);
    plan.looks = options.untilDecided ? LookRounds(options.rounds, plan.maxRounds)
                                      : std::vector<int>{options.rounds};
    plan.settings.looks = static_cast<int>(plan.looks.size());
    plan.settings.neededCap = options.untilDecided ? plan.maxRounds : kNeededCap;
    sides[0].words = SplitCommand(options.baseCommand, "--base");
    sides[1].words = SplitCommand(options.newCommand, "--new");
    for (const Side& side : sides)
        if (!HasPlaceholder(side.words, "{csv}"))
            Fail(std::string(side.option) +
                 ": the command has no {csv}; it must write the run's frames CSV there");
    plan.dir = options.runsFolder.empty() ? "qxcam-ab" : options.runsFolder;
    return plan;
}

struct Progress {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool terminal = isatty(STDERR_FILENO) == 1;
    bool shown = false; // a status line stands on the terminal
    double runSeconds = 0.0;
    int runs = 0;

    double Elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static std::string Clock(double seconds)
    {
        const long s = std::lround(seconds);
        return s >= 3600 ? fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60)
                         : fmt::format("{}:{:02}", s / 60, s % 60);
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
    // `left` runs may still come: the estimate is of the most time left.
    void After(const std::string& what, double seconds, long left, bool upTo)
    {
        runSeconds += seconds;
        ++runs;
        if (terminal)
            return;
        std::fprintf(stderr, "qxcam ab: %s done in %.1f s; %s elapsed, %s%s left\n", what.c_str(),
                     seconds, Clock(Elapsed()).c_str(), upTo ? "at most about " : "about ",
                     Clock(runSeconds / runs * static_cast<double>(left)).c_str());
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
    // By the rule of every output folder: DIR, never its parents.
    MakeOutputFolder(dir);
    for (const char* sub : {"base", "new"})
        MakeOutputFolder((fs::path(dir) / sub).string());
}

// A missing file sets ec and counts as having no bytes, the same as an empty one.
bool HasBytes(const std::string& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return !ec && size > 0;
}

// Flies run `run` of a side and returns its frames CSV. A run that fails
// stops ab with one line; a signal to ab is passed on to the host, and
// once it is done its part CSV is removed and ab ends by that signal.
std::string FlyRun(const Side& side, int run, const std::string& dir, SignalForwarding& signals,
                   double* seconds)
{
    const fs::path folder = fs::path(dir) / side.folder;
    const std::string csv = (folder / fmt::format("run-{}.csv", run)).string();
    const std::string log = (folder / fmt::format("run-{}.log", run)).string();
    const HostRun host = RunHost(FillCommand(side.words, AbsolutePath(csv), run), log);
    if (host.interrupted != 0) {
        std::error_code ec;
        fs::remove(csv, ec);
        signals.EndBy(host.interrupted);
    }
    const std::string name = fmt::format("run {} ({})", run, side.name);
    if (!host.started)
        Fail(fmt::format("{}: cannot start {}: {}; see {}", name, side.words.front(), host.error,
                         log));
    if (host.exitStatus != 0)
        Fail(
            host.signal != 0
                ? fmt::format("{} was ended by signal {}; see {}", name, host.signal, log)
                : fmt::format("{} failed with exit status {}; see {}", name, host.exitStatus, log));
    if (!HasBytes(csv))
        Fail(fmt::format("{} wrote no frames CSV to {}; see {}", name, csv, log));
    *seconds = host.seconds;
    return csv;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The comparison of the rounds so far, at a look.
Comparison Look(RunCollector& collector, int rounds, const AbPlan& plan)
{
    LoadedRuns& loaded = collector.Loaded();
    const std::vector<LoopPair> pairs =
        PairRoundLoops(loaded.sides[0].loops, loaded.sides[1].loops);
    Comparison c = ComparePairs(pairs, rounds, loaded.path.bins, plan.settings);
    if (plan.looks.size() > 1) {
        c.lookRounds = plan.looks;
        c.maxRounds = plan.maxRounds;
    }
    return c;
}

void WriteSummary(const Comparison& comparison, LoadedRuns& loaded, const AbOptions& options,
                  const std::string& dir)
{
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
}

int RunAb(const AbOptions& options)
{
    Side sides[2] = {{"BASE", "--base", "base", {}}, {"NEW", "--new", "new", {}}};
    const AbPlan plan = CheckOptions(options, sides);
    CheckFolder(plan.dir);
    SignalForwarding signals;
    RunCollector collector(plan.run, plan.warmup, plan.settings.metric, 2);

    // Each round: BASE NEW NEW BASE. Run files are numbered in the order
    // they were flown.
    const int order[4] = {0, 1, 1, 0};
    Progress progress;
    int run = 0;
    Comparison comparison;
    std::size_t look = 0;
    for (int rounds = 1;; ++rounds) {
        for (int k = 0; k < 4; ++k) {
            // A signal that came while the last run was read starts no other.
            if (SignalForwarding::Received() != 0)
                signals.EndBy(SignalForwarding::Received());
            const Side& side = sides[order[k]];
            ++run;
            const std::string what =
                fmt::format("round {}/{}, run {}/{} ({})", rounds, plan.maxRounds, run,
                            4L * plan.maxRounds, side.name);
            progress.Before(what);
            const double started = Now();
            double seconds = 0.0;
            const std::string csv = FlyRun(side, run, plan.dir, signals, &seconds);
            progress.Clear();
            progress.After(what, seconds, 4L * plan.maxRounds - run, plan.looks.size() > 1);
            collector.Add(static_cast<std::size_t>(order[k]), csv, started, rounds - 1);
            if (run == 1)
                CheckAskedBins(plan.asked, collector.Loaded().path.bins.bins.size());
        }
        if (rounds < plan.looks[look])
            continue;
        comparison = Look(collector, rounds, plan);
        if (plan.looks.size() == 1)
            break;
        if (AskedDecided(comparison, plan.asked))
            comparison.stopped = "every bin asked for is decided";
        else if (rounds >= plan.maxRounds)
            comparison.stopped = "the most rounds are flown";
        else if (AskedUndecidable(comparison, plan.asked))
            comparison.stopped = fmt::format("what is still open cannot be decided within {} "
                                             "rounds at this noise",
                                             plan.maxRounds);
        if (!comparison.stopped.empty())
            break;
        ++look;
    }
    if (SignalForwarding::Received() != 0)
        signals.EndBy(SignalForwarding::Received());
    WriteSummary(comparison, collector.Loaded(), options, plan.dir);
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
    CLI::Option* until = command->add_flag(
        "--until-decided", options->untilDecided,
        "add rounds until the bins asked for are decided, looking at 2, 4, 8... times --rounds");
    command->add_option("--max-rounds", options->maxRounds, "at most this many rounds")
        ->capture_default_str();
    command
        ->add_option("--segments", options->segments,
                     "the bins --until-decided waits for: numbers, overall, or all")
        ->capture_default_str()
        ->needs(until);
    AddRunDataOptions(command, options->data);
    AddFindingsOutputs(command, options->outputs);
    command
        ->add_option("-o,--output", options->runsFolder,
                     "folder for the runs, their logs, the summary and the pictures, made when "
                     "missing (its parent must exist)")
        ->capture_default_str();
    AddDecisionOptions(command, options->decision);
    return {command, [options] { return RunAb(*options); },
            [options] { return options->baseCommand; }, 2};
}

const CommandRegistration registration{90, AddAb};

} // namespace
