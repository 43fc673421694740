/*
 * Finds the commits at which stored runs became slower or faster. FindHistoryChanges orders the
 * commits, groups the runs into series by path and machine, and has CollectPart gather the levels
 * of the whole loop and of each segment. AnalyseSeries then tests those parts together under
 * Holm's correction and splits the ones that moved. Last, changes beyond the rule's threshold are
 * gathered from all series into one list. Commit numbers throughout are positions in the ordered
 * commit list.
 */
#include "history/history_changes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "analysis/holm.h"

std::vector<CommitPoint> OrderCommits(const std::vector<StoredRun>& runs)
{
    std::vector<CommitPoint> commits;
    std::map<std::string, std::size_t> at;
    for (const StoredRun& run : runs) {
        const auto it = at.find(run.commit);
        if (it == at.end()) {
            at[run.commit] = commits.size();
            commits.push_back({run.commit, run.branch, run.timeMs, run.id, 1});
            continue;
        }
        CommitPoint& c = commits[it->second];
        // Time and branch may come from different runs: with run 5 at time 200 and run 7 at time
        // 100, the commit takes time 100 but the branch of run 5.
        c.timeMs = std::min(c.timeMs, run.timeMs);
        if (run.id < c.firstRun) {
            c.firstRun = run.id;
            c.branch = run.branch;
        }
        ++c.runs;
    }
    std::sort(commits.begin(), commits.end(), [](const CommitPoint& a, const CommitPoint& b) {
        // The lowest run id settles equal times, so the order does not depend on how the runs were
        // passed in.
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.firstRun < b.firstRun;
    });
    return commits;
}

namespace {

// The points of one part of a series: per commit (in order) the levels of
// its runs there.
SegmentHistory CollectPart(const std::vector<const StoredRun*>& runs,
                           const std::map<std::string, std::size_t>& commitIndex, Metric metric,
                           int segment, std::size_t commitCount)
{
    std::vector<std::vector<double>> byCommit(commitCount);
    for (const StoredRun* run : runs) {
        const double level = RunLevel(run->summary.loops, metric, segment);
        // Logs takes the logarithm of each level, so zero, negative and non-finite levels are
        // dropped here.
        if (std::isfinite(level) && level > 0.0)
            byCommit[commitIndex.at(run->commit)].push_back(level);
    }
    SegmentHistory part;
    part.segment = segment;
    // Commits without a usable level are left out, so commits and levels stay parallel and no
    // point is empty. A change's point therefore indexes part.commits, not the full commit list.
    for (std::size_t c = 0; c < commitCount; ++c)
        if (!byCommit[c].empty()) {
            part.commits.push_back(c);
            part.levels.push_back(std::move(byCommit[c]));
        }
    return part;
}

SeriesPoints Logs(const SegmentHistory& part)
{
    SeriesPoints points;
    for (const std::vector<double>& levels : part.levels) {
        std::vector<double> logs;
        for (double v : levels)
            logs.push_back(std::log(v));
        points.push_back(std::move(logs));
    }
    return points;
}

// Splits the part at `level`; each change's p times `factor`, at least `floor`.
void SplitPart(SegmentHistory& part, double level, double factor, double floor)
{
    part.changes = FindLevelChanges(Logs(part), level);
    // The floor keeps a later split from looking more certain than the part's own first test: with
    // factor 3 and floor 0.04, a p of 0.01 gives 0.03 and is raised to 0.04.
    for (LevelChange& c : part.changes)
        c.p = std::max(floor, std::min(1.0, factor * c.p));
}

// Holm across the parts (the whole loop and every segment): each part's
// first test takes its adjusted p, and a part that moved is split further
// at alpha over its Holm factor.
void AnalyseSeries(SeriesHistory& series, const DecisionRule& rule)
{
    std::vector<double> raw;
    for (SegmentHistory& part : series.parts) {
        // NaN when the part has too few values to split; such a part is not tested and does not
        // count towards Holm's factor.
        part.firstP = BestSplit(Logs(part), 0, part.levels.size()).p;
        raw.push_back(part.firstP);
    }
    const std::vector<double> adjusted = HolmAdjust(raw);
    const auto tested = static_cast<std::size_t>(
        std::count_if(raw.begin(), raw.end(), [](double p) { return !std::isnan(p); }));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (std::isnan(raw[i]))
            continue;
        // Holm's factor: the tested parts less those whose p comes before.
        std::size_t before = 0;
        // Ties go by index, so each tested part has its own place. Comparisons with NaN are false,
        // which leaves untested parts out: p values 0.01, NaN, 0.04, 0.02 give factors 3, 1 and 2
        // to the tested ones.
        for (std::size_t j = 0; j < raw.size(); ++j)
            before += raw[j] < raw[i] || (raw[j] == raw[i] && j < i) ? 1 : 0;
        SegmentHistory& part = series.parts[i];
        part.adjustedP = adjusted[i];
        const double factor = static_cast<double>(tested - before);
        // Testing p against alpha / factor is the same as testing factor * p against alpha. With
        // alpha 0.05 and factor 2, the splits are made at 0.025 and their p values doubled for the
        // report.
        if (part.adjustedP < rule.alpha)
            SplitPart(part, rule.alpha / factor, factor, part.adjustedP);
    }
}

} // namespace

HistoryChanges FindHistoryChanges(const std::vector<StoredRun>& runs,
                                  const std::map<std::string, StoredPath>& paths, Metric metric,
                                  const DecisionRule& rule)
{
    HistoryChanges out;
    out.metric = metric;
    out.rule = rule;
    out.commits = OrderCommits(runs);
    std::map<std::string, std::size_t> commitIndex;
    for (std::size_t c = 0; c < out.commits.size(); ++c)
        commitIndex[out.commits[c].id] = c;

    // Series by path (name, then hash) and machine.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<const StoredRun*>>
        keyed;
    for (const StoredRun& run : runs) {
        const auto path = paths.find(run.pathHash);
        // Runs whose path is not known join no series, though their commits are already in
        // out.commits.
        if (path == paths.end())
            continue;
        // The hash in the key keeps apart different paths that share a name.
        keyed[{path->second.name, run.pathHash, run.machine}].push_back(&run);
    }
    for (const auto& entry : keyed) {
        const StoredPath& path = paths.at(std::get<1>(entry.first));
        SeriesHistory series;
        series.pathHash = path.hash;
        series.pathName = path.name;
        series.machine = std::get<2>(entry.first);
        series.segments = path.bins.bins.size();
        series.runs = entry.second.size();
        // -1 stands for the whole loop, so there is one part more than there are segments. Without
        // the cast, -1 would be compared as a huge unsigned number and the loop would never run.
        for (int s = -1; s < static_cast<int>(series.segments); ++s)
            series.parts.push_back(
                CollectPart(entry.second, commitIndex, metric, s, out.commits.size()));
        // Counts commits with a run in this series, even if none of its levels could be used.
        std::vector<bool> seen(out.commits.size(), false);
        for (const StoredRun* run : entry.second)
            seen[commitIndex[run->commit]] = true;
        series.commits = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true));
        AnalyseSeries(series, rule);
        out.series.push_back(std::move(series));
    }

    for (std::size_t i = 0; i < out.series.size(); ++i)
        for (const SegmentHistory& part : out.series[i].parts)
            for (const LevelChange& c : part.changes) {
                // With a threshold of 0.05, a ratio of 1.06 is slower, 0.94 is faster and 1.04 is
                // left out of this list, though it stays in its part's changes.
                const bool slower = c.ratio > 1.0 + rule.threshold;
                if (!slower && !(c.ratio < 1.0 - rule.threshold))
                    continue;
                // c.point counts the part's own commits: if those are 0, 2 and 5, point 1 is
                // commit 2.
                out.changes.push_back({i, part.segment, part.commits[c.point], slower, c});
            }
    // Within a commit and series the whole loop comes before its segments, as its segment number
    // is -1.
    std::stable_sort(out.changes.begin(), out.changes.end(),
                     [](const HistoryChange& a, const HistoryChange& b) {
                         if (a.commit != b.commit)
                             return a.commit < b.commit;
                         if (a.series != b.series)
                             return a.series < b.series;
                         return a.segment < b.segment;
                     });
    return out;
}
