// qxcam history: the benchmark over commits. `add` stores runs with their
// provenance and per-loop, per-segment figures; `list` shows them;
// `changes` finds the commits where a segment's level moved; `html` draws
// it all on one page.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "commands/analysis_command.h"
#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "history/history_add.h"
#include "history/history_changes.h"
#include "history/history_output.h"
#include "history/history_page.h"
#include "history/history_store.h"
#include "iso_time.h"
#include "tool_error.h"

namespace {

// A relative name, so without --db each subcommand looks for the history in the working directory.
constexpr const char* kDefaultDb = "qxcam-history.sqlite";

// One object serves all four subcommands: each binds --db to the same string, and changes and html
// share the decision options. They cannot clash, because a command line names exactly one of the
// four. The pointers tell afterwards which one was parsed.
struct HistoryOptions {
    CLI::App* add = nullptr;
    CLI::App* list = nullptr;
    CLI::App* changes = nullptr;
    CLI::App* html = nullptr;
    std::string db = kDefaultDb;
    // add
    std::vector<std::string> runs;
    // Empty when the option is not given. RunAdd passes them on as they are, so the defaults that
    // the help texts name are settled in ReadRunsToStore.
    std::string commit, branch, time, machine;
    RunDataOptions data;
    // changes and html
    DecisionOptions decision;
    // Empty writes no JSON; "-" sends it to standard output in place of the text report.
    std::string json;
    std::string since;
    std::string page;
};

int RunAdd(const HistoryOptions& o)
{
    HistoryAddOptions add;
    add.run = ToRunOptions(o.data);
    add.warmup = ParseWarmup(o.data.warmup);
    add.commit = o.commit;
    add.branch = o.branch;
    add.time = o.time;
    add.machine = o.machine;
    // Every run is read before the history is opened: a run that fails
    // leaves the history as it was.
    RunsToStore toStore = ReadRunsToStore(o.runs, add, NowMs());
    HistoryStore store = HistoryStore::Open(o.db, true);
    // Runs refer to their paths by hash, so both lists go in together. The report is built after
    // this call, so no run is called stored before it has returned.
    store.Add(toStore.runs, toStore.paths);
    std::string text;
    for (const StoredRun& run : toStore.runs) {
        // The hash stands in for the name when none of the paths read with the runs has it.
        std::string pathName = run.pathHash;
        for (const StoredPath& path : toStore.paths)
            if (path.hash == run.pathHash)
                pathName = path.name;
        text +=
            fmt::format("stored     {}: run {} of commit {} ({}), {}, {} loops\n", run.file, run.id,
                        run.commit, IsoTimeText(run.timeMs), pathName, run.summary.loops.size());
    }
    PrintOut(text);
    PrintWarnings(toStore.warnings);
    return 0;
}

int RunList(const HistoryOptions& o)
{
    HistoryStore store = HistoryStore::Open(o.db, false);
    // Read first, because both the reading of the runs and the listing take the paths.
    const std::map<std::string, StoredPath> paths = store.Paths();
    PrintOut(HistoryListText(store.Runs(paths), paths, store.Database().Shown()));
    return 0;
}

// What changes and html need once the store, which is local to FindChanges, has been closed.
struct Found {
    std::string shownDb;
    std::map<std::string, StoredPath> paths;
    HistoryChanges changes;
};

// The metric and the decision rule are parsed before the history is opened, so an option value
// they refuse stops the command before the database is touched.
Found FindChanges(const HistoryOptions& o)
{
    const Metric metric = ParseMetric(o.decision.metric);
    const DecisionRule rule = ToDecisionRule(o.decision);
    HistoryStore store = HistoryStore::Open(o.db, false);
    Found found;
    found.shownDb = store.Database().Shown();
    found.paths = store.Paths();
    found.changes = FindHistoryChanges(store.Runs(found.paths), found.paths, metric, rule);
    return found;
}

int RunChanges(const HistoryOptions& o)
{
    const Found found = FindChanges(o);
    // The view points into found, which must outlive it. Index 0 starts at the first commit.
    ChangesView view{&found.changes, 0, o.since};
    if (!o.since.empty()) {
        const std::vector<CommitPoint>& commits = found.changes.commits;
        // The whole id is compared, so a shortened commit id is refused as unknown.
        const auto it = std::find_if(commits.begin(), commits.end(),
                                     [&](const CommitPoint& c) { return c.id == o.since; });
        if (it == commits.end())
            Fail("--since " + o.since + ": no such commit in " + found.shownDb);
        // With commits a, b, c and --since b, from becomes 1, so b itself is still in view.
        view.from = static_cast<std::size_t>(it - commits.begin());
    }
    if (!o.json.empty())
        WriteTextOutput(o.json, {o.db}, HistoryChangesJson(view));
    // JSON on standard output must stay parseable, so the text is left out then. With a file name
    // both are given.
    if (o.json != "-")
        PrintOut(HistoryChangesText(view, found.shownDb));
    // A slower change gives exit code 1, which lets a script act on it. Faster changes alone leave
    // it at 0, and so does an empty view.
    for (const HistoryChange* c : ChangesInView(view))
        if (c->slower)
            return 1;
    return 0;
}

int RunHtml(const HistoryOptions& o)
{
    PendingOutput page(o.page, {o.db}); // a name refused before the work
    const Found found = FindChanges(o);
    CameraScope camera;
    page.WriteAll(HistoryPage(found.changes, found.paths, found.shownDb));
    // A failure while finding the changes or building the page leaves the function before this
    // point, so no unfinished page is committed.
    page.Commit();
    PrintOut(fmt::format("page       {}\n", o.page));
    return 0;
}

// The parser keeps the reference and writes through it later, so db must live until parsing is
// over. The default shown in the help is the value db holds at this call.
void AddDbOption(CLI::App* command, std::string& db)
{
    command
        ->add_option("--db", db,
                     "the history: a SQLite file, or a postgresql:// (or postgres://) URL")
        ->capture_default_str();
}

Command AddHistory(CLI::App& app)
{
    // The parser's options refer to fields of this object, and the returned lambdas share its
    // ownership, which keeps it alive after this function returns.
    auto o = std::make_shared<HistoryOptions>();
    CLI::App* history = app.add_subcommand(
        "history", "The benchmark over commits: store runs (add), list them, find the commits "
                   "where a segment's level moved (changes; exit 1 when slower), draw it (html)");
    // Exactly one subcommand must be given; the choice of action below relies on it.
    history->require_subcommand(1);

    o->add = history->add_subcommand("add", "Store runs with their provenance");
    o->add->add_option("RUN", o->runs, "frames CSV files, or folders holding them")->required();
    AddDbOption(o->add, o->db);
    o->add->add_option("--commit", o->commit,
                       "the commit the runs measured (default: the stats JSON's build commit)");
    o->add->add_option("--branch", o->branch, "the commit's branch");
    o->add->add_option("--time", o->time,
                       "the commit's time, ISO 8601 (default: the run's start time)");
    o->add->add_option("--machine", o->machine,
                       "the machine's name; runs of each machine make a series of their own "
                       "(default: the stats JSON's machine)");
    o->add->add_option("--path", o->data.pathFile,
                       "path file the runs flew (default: the one their stats JSON names)");
    o->add->add_option("--speed", o->data.speed,
                       "camera speed, to place frames by their frame times when the CSV has no "
                       "distance column (default: the stats JSON's)");
    o->add->add_option("--column", o->data.column,
                       "the frame-time column in milliseconds (default: frame_ms)");
    o->add
        ->add_option("--warmup", o->data.warmup,
                     "frames left out at the start: auto, none, Nloops or Ss")
        ->capture_default_str();

    o->list = history->add_subcommand("list", "The commits and runs of the history");
    AddDbOption(o->list, o->db);

    o->changes = history->add_subcommand(
        "changes", "The commits where the level of a segment (or the whole loop) moved; exit 1 "
                   "when one is slower");
    AddDbOption(o->changes, o->db);
    AddDecisionOptions(o->changes, o->decision);
    o->changes->add_option("--json", o->json, "write JSON to this file (- for standard output)");
    o->changes->add_option("--since", o->since,
                           "report the changes at this commit and after it only");

    o->html = history->add_subcommand("html", "The history as one self-contained HTML page");
    o->html->add_option("-o,--output", o->page, "the page to write")->required();
    AddDbOption(o->html, o->db);
    AddDecisionOptions(o->html, o->decision);

    return {history,
            [o] {
                // Tested in turn; with add, list and changes ruled out, only html can be left.
                if (o->add->parsed())
                    return RunAdd(*o);
                if (o->list->parsed())
                    return RunList(*o);
                if (o->changes->parsed())
                    return RunChanges(*o);
                return RunHtml(*o);
            },
            [o] { return ShownDatabase(o->db); }, 2};
}

// Nothing here calls AddHistory by name: constructing this object at program start hands the
// function over.
const CommandRegistration registration{100, AddHistory};

} // namespace
