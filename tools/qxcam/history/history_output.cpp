/*
 * Turns a run history into terminal text and JSON. The plain list orders the commits itself
 * through OrderCommits and prints their runs beneath them. The two change reports take a finished
 * ChangesView instead and draw their rows from ChangesInView, so table, verdict and JSON agree on
 * what is shown. Changes refer to commits and series by index, so they make sense only beside the
 * HistoryChanges they came from.
 */
#include "history/history_output.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analysis/figure_text.h"
#include "analysis/metric.h"
#include "iso_time.h"
#include "message_text.h"

using nlohmann::json;

namespace {

// Runs may carry no machine name; the text spells that out, while the JSON writes null for it.
std::string MachineText(const std::string& machine)
{
    return machine.empty() ? "an unknown machine" : machine;
}

std::string SegmentText(int segment)
{
    return segment < 0 ? "overall" : std::to_string(segment);
}

std::string Summary(const HistoryChanges& h)
{
    std::size_t runs = 0;
    for (const CommitPoint& c : h.commits)
        runs += c.runs;
    return fmt::format("{}, {}, {} series", Counted(h.commits.size(), "commit"),
                       Counted(runs, "run"), h.series.size());
}

std::string RuleText(const HistoryChanges& h)
{
    // alpha is printed as a fraction and the threshold as a percentage: 0.05 and 0.02 come out as
    // p < 0.05 and +-2 %.
    return fmt::format(
        "E-divisive means, Student's t-test of the runs either side (Bonferroni "
        "over the commits a split was chosen among); a change needs p < {:g} "
        "(Holm across the segments and the whole loop) and a ratio beyond +-{:g} %; the {} of "
        "each loop on a segment and the {} of a loop flown whole",
        h.rule.alpha, h.rule.threshold * 100.0, MetricWords(h.metric, false),
        MetricWords(h.metric, true));
}

std::string ChangeLabel(const HistoryChanges& h, const HistoryChange& c)
{
    return fmt::format("{} at {} ({})",
                       c.segment < 0 ? std::string("overall") : "segment " + SegmentText(c.segment),
                       h.commits[c.commit].id, ChangeText(c.change.ratio));
}

} // namespace

std::string SeriesName(const SeriesHistory& series)
{
    // The hash stands beside the name so that two paths of the same name stay apart. The text is
    // plain, so a caller writing HTML has to escape it.
    return fmt::format("{} ({}) on {}", series.pathName, series.pathHash,
                       MachineText(series.machine));
}

std::string HistoryListText(const std::vector<StoredRun>& runs,
                            const std::map<std::string, StoredPath>& paths,
                            const std::string& shownDb)
{
    const std::vector<CommitPoint> commits = OrderCommits(runs);
    std::string out = fmt::format("history    {}: {}, {}\n", shownDb,
                                  Counted(commits.size(), "commit"), Counted(runs.size(), "run"));
    // Pointers into runs avoid copying the summaries and hold as long as the caller's vector does.
    // Within a commit the runs keep the order they have in runs.
    std::map<std::string, std::vector<const StoredRun*>> byCommit;
    for (const StoredRun& r : runs)
        byCommit[r.commit].push_back(&r);
    for (const CommitPoint& c : commits) {
        out += fmt::format("commit {}  {}{}  {}\n", c.id, IsoTimeText(c.timeMs),
                           c.branch.empty() ? "" : "  branch " + c.branch, Counted(c.runs, "run"));
        for (const StoredRun* run : byCommit[c.id]) {
            const StoredRun& r = *run;
            // A run whose path is not in the map is still listed, under its bare hash.
            const auto path = paths.find(r.pathHash);
            std::size_t complete = 0;
            for (const LoopSummary& loop : r.summary.loops)
                complete += loop.complete ? 1 : 0;
            // The word before the last time tells its source: a given or started time prints
            // timeMs, whereas added prints addedMs.
            out += fmt::format("  run {}  {}  {}  {} on {}: {} ({} whole), {} frames, {} {}\n",
                               r.id, r.file, r.contentHash,
                               path == paths.end() ? r.pathHash : path->second.name,
                               MachineText(r.machine), Counted(r.summary.loops.size(), "loop"),
                               complete, r.summary.frames,
                               r.timeSource == "given"     ? "time"
                               : r.timeSource == "started" ? "started"
                                                           : "added",
                               IsoTimeText(r.timeSource == "added" ? r.addedMs : r.timeMs));
        }
    }
    return out;
}

std::vector<const HistoryChange*> ChangesInView(const ChangesView& view)
{
    // The pointers lead into view.changes, which must be set and must outlive the result
    // unmodified. Changes are filtered, not recomputed: with from at 7 in a history of 10 commits,
    // those at 7, 8 and 9 are kept with the sizes and p they already had.
    std::vector<const HistoryChange*> shown;
    for (const HistoryChange& c : view.changes->changes)
        if (c.commit >= view.from)
            shown.push_back(&c);
    return shown;
}

std::string HistoryChangesText(const ChangesView& view, const std::string& shownDb)
{
    const HistoryChanges& h = *view.changes;
    std::string out = fmt::format("history    {}: {}\n", shownDb, Summary(h));
    out += fmt::format("rule       {}\n", RuleText(h));
    // Counts the commits in view, the first one included: from at 7 of 10 commits gives 3 of 10.
    if (!view.since.empty())
        out += fmt::format("since      {} ({} of {} commits)\n", view.since,
                           h.commits.size() - view.from, h.commits.size());
    for (const SeriesHistory& s : h.series)
        out += fmt::format("series     {}: {}, {}, {}\n", SeriesName(s),
                           Counted(s.segments, "segment"), Counted(s.commits, "commit"),
                           Counted(s.runs, "run"));
    const std::vector<const HistoryChange*> shown = ChangesInView(view);
    if (!shown.empty()) {
        // The widths repeat those of the row format below; the two must change together or the
        // columns shift.
        out += fmt::format("\n{:>9}  {:<20} {:>9} {:>19} {:>9} {:>9} {:>9} {:>9}  {}\n", "segment",
                           "commit", "change", "95 % interval", "p", "before ms", "after ms",
                           "runs", "direction");
        for (const HistoryChange* c : shown) {
            const LevelChange& l = c->change;
            // The series is appended only where there are several, since a single one is already
            // named by the series line above.
            out += fmt::format(
                "{:>9}  {:<20} {:>9} {:>19} {:>9} {:>9} {:>9} {:>9}  {}{}\n",
                SegmentText(c->segment), h.commits[c->commit].id, ChangeText(l.ratio),
                IntervalText(l.lo, l.hi), PText(l.p), MsText(l.before), MsText(l.after),
                fmt::format("{}/{}", l.runsBefore, l.runsAfter), c->slower ? "slower" : "faster",
                h.series.size() > 1 ? "  " + SeriesName(h.series[c->series]) : "");
        }
    }
    // The verdict is built from the shown changes, so with a since commit it leaves out earlier
    // ones. Two slower changes and a faster one read as slower: A, B; faster: C.
    std::string lists[2]; // slower, faster
    for (const HistoryChange* c : shown) {
        std::string& list = lists[c->slower ? 0 : 1];
        list += (list.empty() ? "" : ", ") + ChangeLabel(h, *c);
    }
    std::string verdict;
    if (!lists[0].empty())
        verdict = "slower: " + lists[0] + (lists[1].empty() ? "" : "; faster: " + lists[1]);
    else if (!lists[1].empty())
        verdict = "faster: " + lists[1];
    else
        verdict = fmt::format("no change beyond +-{:g} %", h.rule.threshold * 100.0);
    out += fmt::format("\nverdict    {}\n", verdict);
    return out;
}

std::string HistoryChangesJson(const ChangesView& view)
{
    const HistoryChanges& h = *view.changes;
    // Commits and series are written whole whatever since says; the filter acts on the changes
    // list alone. A missing branch becomes null, not an empty string.
    json commits = json::array();
    for (const CommitPoint& c : h.commits)
        commits.push_back({{"id", c.id},
                           {"branch", c.branch.empty() ? json() : json(c.branch)},
                           {"time", IsoTimeText(c.timeMs)},
                           {"runs", c.runs}});
    json series = json::array();
    for (const SeriesHistory& s : h.series)
        series.push_back({{"path", {{"name", s.pathName}, {"hash", s.pathHash}}},
                          {"machine", s.machine.empty() ? json() : json(s.machine)},
                          {"segments", s.segments},
                          {"commits", s.commits},
                          {"runs", s.runs}});
    json changes = json::array();
    for (const HistoryChange* c : ChangesInView(view)) {
        const LevelChange& l = c->change;
        const SeriesHistory& s = h.series[c->series];
        // The whole loop is null here, not the internal -1. Path hash and machine together lead
        // back to the entry in series.
        changes.push_back({{"segment", c->segment < 0 ? json() : json(c->segment)},
                           {"commit", h.commits[c->commit].id},
                           {"direction", c->slower ? "slower" : "faster"},
                           {"ratio", NumberJson(l.ratio)},
                           {"ci", {NumberJson(l.lo), NumberJson(l.hi)}},
                           {"p", NumberJson(l.p)},
                           {"metric", MetricName(h.metric)},
                           {"path", s.pathHash},
                           {"machine", s.machine.empty() ? json() : json(s.machine)},
                           {"before_ms", NumberJson(l.before)},
                           {"after_ms", NumberJson(l.after)},
                           {"runs_before", l.runsBefore},
                           {"runs_after", l.runsAfter}});
    }
    // nlohmann::json keeps object keys sorted by name, so the output is alphabetical and does not
    // follow the order written here.
    const json doc = {{"schema", 1},
                      {"metric", MetricName(h.metric)},
                      {"alpha", h.rule.alpha},
                      {"threshold", h.rule.threshold},
                      {"since", view.since.empty() ? json() : json(view.since)},
                      {"commits", commits},
                      {"series", series},
                      {"changes", changes}};
    return doc.dump(2) + "\n";
}
