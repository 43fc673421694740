// The history as one self-contained HTML page: per series the table of its
// changes, the path's top view coloured by each segment's latest change,
// and a chart per segment (and of the whole loop) of its level over the
// commits with the runs' spread and the changes marked and named. Inline
// SVG and CSS only: no script, nothing fetched.
#ifndef QXCAM_HISTORY_HISTORY_PAGE_H
#define QXCAM_HISTORY_HISTORY_PAGE_H

#include <map>
#include <string>

#include "history/history_changes.h"
#include "history/history_store.h"

// The page's text. The camera must exist (CameraScope): the top view is
// the curve it flies. Throws ToolError when the camera refuses a path.
std::string HistoryPage(const HistoryChanges& changes,
                        const std::map<std::string, StoredPath>& paths, const std::string& shownDb);

// Text for HTML and SVG: & < > " ' as entities.
std::string Escaped(const std::string& text);

#endif
