// The changes of a run history: its commits in order, and per series (one
// path on one machine) the change points of the level of every segment
// and of the whole loop over those commits.
//
// - Commit order: by the commit's time, the earliest time of its runs (the
//   --time an add gave, else the run's start time, else when it was
//   added), ties by the commit's first run added.
// - A series' points are its commits in that order, each with the levels
//   (RunLevel) of its runs on the segment (or the whole loop): runs, not
//   loops, are the replicates, since every process start has a level of
//   its own. Runs without a level there, and commits without such runs,
//   are left out of that segment's series.
// - The change points come from FindLevelChanges on the logarithms of the
//   levels. The parts of a series (the whole loop and every segment) are
//   held together by Holm's procedure, so that a series with no change in
//   it shows one with a chance of at most alpha: each part's first test
//   (its whole history) takes the Holm-adjusted p across the parts; a part
//   whose adjusted p is below alpha is split further at alpha divided by
//   the factor Holm gave it, and each of its changes reports its p times
//   that factor (at least the part's adjusted p).
// - A change counts (is reported) when its ratio lies beyond
//   1 +- threshold: slower above, faster below. Smaller ones still part the
//   stretches the sizes of the others are measured over.
#ifndef QXCAM_HISTORY_HISTORY_CHANGES_H
#define QXCAM_HISTORY_HISTORY_CHANGES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/verdict.h"
#include "history/change_points.h"
#include "history/history_store.h"
#include "history/run_summaries.h"

struct CommitPoint {
    std::string id;
    std::string branch;      // of its first run
    std::int64_t timeMs = 0; // the earliest of its runs
    std::int64_t firstRun = 0;
    std::size_t runs = 0;
};

std::vector<CommitPoint> OrderCommits(const std::vector<StoredRun>& runs);

struct SegmentHistory {
    int segment = -1;                        // -1: the whole loop
    std::vector<std::size_t> commits;        // per point, its index in the commit order
    std::vector<std::vector<double>> levels; // per point, its runs' levels in ms
    double firstP = std::numeric_limits<double>::quiet_NaN();    // the whole history's test
    double adjustedP = std::numeric_limits<double>::quiet_NaN(); // after Holm
    std::vector<LevelChange> changes; // every change found, p as reported, points as above
};

struct HistoryChange {
    std::size_t series = 0; // index in HistoryChanges::series
    int segment = -1;       // -1: overall
    std::size_t commit = 0; // index in the commit order
    bool slower = false;
    LevelChange change;
};

struct SeriesHistory {
    std::string pathHash;
    std::string pathName;
    std::string machine;
    std::size_t segments = 0;
    std::size_t runs = 0;
    std::size_t commits = 0;
    std::vector<SegmentHistory> parts; // [0] the whole loop, then segment by segment
};

struct HistoryChanges {
    Metric metric = Metric::Median;
    DecisionRule rule;
    std::vector<CommitPoint> commits;
    std::vector<SeriesHistory> series;  // by path name and hash, then machine
    std::vector<HistoryChange> changes; // the reported ones, by commit, then series and segment
};

HistoryChanges FindHistoryChanges(const std::vector<StoredRun>& runs,
                                  const std::map<std::string, StoredPath>& paths, Metric metric,
                                  const DecisionRule& rule);

#endif
