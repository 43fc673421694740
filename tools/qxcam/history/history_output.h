// A run history as the history command prints it: the list of commits and
// runs, and the changes as a table and as JSON.
#ifndef QXCAM_HISTORY_HISTORY_OUTPUT_H
#define QXCAM_HISTORY_HISTORY_OUTPUT_H

#include <map>
#include <string>
#include <vector>

#include "history/history_changes.h"
#include "history/history_store.h"

// One line per commit (in commit order), then one per run of it.
std::string HistoryListText(const std::vector<StoredRun>& runs,
                            const std::map<std::string, StoredPath>& paths,
                            const std::string& shownDb);

// The changes to show: those at or after the commit of index `from` in the
// commit order (--since), all of them from 0.
struct ChangesView {
    const HistoryChanges* changes = nullptr;
    std::size_t from = 0;
    std::string since; // the --since ID, "" when not given
};

// The changes that count in the view: at or after its first commit.
std::vector<const HistoryChange*> ChangesInView(const ChangesView& view);

std::string HistoryChangesText(const ChangesView& view, const std::string& shownDb);

// {"schema": 1, "metric", "alpha", "threshold", "since", "commits": [...],
//  "series": [...], "changes": [{"segment", "commit", "direction", "ratio",
//  "ci", "p", "metric", ...}]}
std::string HistoryChangesJson(const ChangesView& view);

// A series as one line: "sample (fnv1a64:...) on MACHINE".
std::string SeriesName(const SeriesHistory& series);

#endif
