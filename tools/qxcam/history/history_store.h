// A run history in a database: runs with their provenance and, per loop
// and segment, the figures the analysis needs (run_summaries.h); one
// schema for both back-ends, versioned, created on first use and migrated
// forward (docs/history.md shows it).
#ifndef QXCAM_HISTORY_HISTORY_STORE_H
#define QXCAM_HISTORY_HISTORY_STORE_H

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/path_bins.h"
#include "history/run_summaries.h"
#include "history/sql_database.h"
#include "knot.h"

// The schema this qxcam writes. Older ones are migrated to it on opening;
// a newer one is refused.
constexpr int kHistorySchemaVersion = 2;

// The statements that take a history from version v - 1 to v, for v = 1 up
// to kHistorySchemaVersion ([0] makes version 1 in an empty database).
const std::vector<std::vector<std::string>>& HistorySchemaSteps();

struct StoredPath {
    std::string hash; // fnv1a64: of the path file
    std::string name;
    KnotList knots;
    PathBins bins; // its segments, worked out from the knots when read
};

struct StoredRun {
    std::int64_t id = 0;     // given by the store: the runs in the order they were added, from 1
    std::string contentHash; // fnv1a64: of the CSV's bytes: the run's identity
    std::string file;        // the CSV as named when added
    std::string commit;
    std::string branch; // "" when not given
    std::int64_t timeMs = 0;
    std::string timeSource; // "given" (--time), "started" (the run's start) or "added"
    std::int64_t addedMs = 0;
    std::string pathHash;
    std::string machine; // "" when unknown
    std::string renderer;
    std::string frameSize;
    std::string program;
    double speed = std::numeric_limits<double>::quiet_NaN();
    std::string warmupRule;
    RunSummary summary;
};

class HistoryStore {
  public:
    // Opens the history in `db` (a file or a postgresql:// URL), making its
    // schema when `create` is set (an add) or migrating it forward. Refuses
    // (ToolError) a file that is not a SQLite database, a SQLite database
    // that holds other tables, a history of a newer schema, and, without
    // `create`, a database with no history in it.
    static HistoryStore Open(const std::string& db, bool create);
    // The same on a database already open.
    HistoryStore(std::unique_ptr<SqlDatabase> db, bool create);

    // Stores the runs and the paths they flew (those not stored yet) in one
    // transaction, giving each run its id. A run whose content hash is
    // stored already, or that comes twice, is refused with ToolError, and
    // then nothing is stored.
    void Add(std::vector<StoredRun>& runs, const std::vector<StoredPath>& paths);

    // Every run, with its loops, by id; `paths` as Paths() gives them.
    std::vector<StoredRun> Runs(const std::map<std::string, StoredPath>& paths);
    // Every path, by hash.
    std::map<std::string, StoredPath> Paths();

    // The schema's version as stored (0 for none).
    int Version();
    SqlDatabase& Database()
    {
        return *db_;
    }

  private:
    void Migrate(bool create);
    std::unique_ptr<SqlDatabase> db_;
};

#endif
