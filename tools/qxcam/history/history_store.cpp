/*
 * Keeps the run history in SQL tables and turns it back into the structures the analysis uses.
 * Constructing a store runs Migrate, so the other methods can count on tables of the current
 * schema. Add writes paths, runs, loops and segments in one transaction, parents before the rows
 * that refer to them. Reading takes two calls: Paths rebuilds each path and its segments, and Runs
 * needs that map to know how many segments a loop has. AppendFigures and ReadFigures share one
 * column order, which the INSERT and SELECT lists have to follow.
 */
#include "history/history_store.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "tool_error.h"

namespace {

// The order matters: a table comes after those its REFERENCES clauses name, so paths precede runs,
// runs precede run_loops and run_loops precede run_segments. The single id_sequence row is
// inserted here because Add only updates it. The schema_version row is left to Migrate. A history
// that has passed this step never runs it again, so a new column belongs in a later step, as in
// kVersion2.
const char* const kVersion1[] = {
    R"(CREATE TABLE schema_version (
    version INTEGER NOT NULL
))",
    R"(CREATE TABLE id_sequence (
    next_id BIGINT NOT NULL
))",    "INSERT INTO id_sequence (next_id) VALUES (0)",
    R"(CREATE TABLE paths (
    path_hash TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    knots INTEGER NOT NULL
))",
    R"(CREATE TABLE path_knots (
    path_hash TEXT NOT NULL REFERENCES paths (path_hash),
    knot INTEGER NOT NULL,
    x DOUBLE PRECISION NOT NULL,
    y DOUBLE PRECISION NOT NULL,
    z DOUBLE PRECISION NOT NULL,
    dx DOUBLE PRECISION NOT NULL,
    dy DOUBLE PRECISION NOT NULL,
    dz DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (path_hash, knot)
))",
    R"(CREATE TABLE runs (
    id BIGINT PRIMARY KEY,
    content_hash TEXT NOT NULL UNIQUE,
    file TEXT NOT NULL,
    commit_id TEXT NOT NULL,
    branch TEXT NOT NULL,
    run_time_ms BIGINT NOT NULL,
    time_source TEXT NOT NULL,
    added_ms BIGINT NOT NULL,
    path_hash TEXT NOT NULL REFERENCES paths (path_hash),
    machine TEXT NOT NULL,
    renderer TEXT NOT NULL,
    frame_size TEXT NOT NULL,
    program TEXT NOT NULL,
    speed DOUBLE PRECISION,
    frames BIGINT NOT NULL,
    warmup_frames BIGINT NOT NULL,
    warmup_rule TEXT NOT NULL
))",           "CREATE INDEX runs_by_commit ON runs (commit_id)",
    R"(CREATE TABLE run_loops (
    run_id BIGINT NOT NULL REFERENCES runs (id),
    loop_index INTEGER NOT NULL,
    complete INTEGER NOT NULL,
    frames BIGINT NOT NULL,
    median_ms DOUBLE PRECISION,
    mean_ms DOUBLE PRECISION,
    PRIMARY KEY (run_id, loop_index)
))",
    R"(CREATE TABLE run_segments (
    run_id BIGINT NOT NULL,
    loop_index INTEGER NOT NULL,
    segment INTEGER NOT NULL,
    frames BIGINT NOT NULL,
    median_ms DOUBLE PRECISION,
    mean_ms DOUBLE PRECISION,
    PRIMARY KEY (run_id, loop_index, segment),
    FOREIGN KEY (run_id, loop_index) REFERENCES run_loops (run_id, loop_index)
))",
};

// Version 2: the tails, for --metric p99 and low1 (NULL in the runs a
// version-1 history stored).
const char* const kVersion2[] = {
    "ALTER TABLE run_loops ADD COLUMN p99_ms DOUBLE PRECISION",
    "ALTER TABLE run_loops ADD COLUMN low1_ms DOUBLE PRECISION",
    "ALTER TABLE run_segments ADD COLUMN p99_ms DOUBLE PRECISION",
    "ALTER TABLE run_segments ADD COLUMN low1_ms DOUBLE PRECISION",
};

// Rows go in up to this many a statement: a round trip per row would be
// most of an add's time on a server.
constexpr std::size_t kRowsAStatement = 64;

// Inserts rows of `columns` values each (given one after another in
// `values`), kRowsAStatement to a statement. The statement is made of the
// fixed head and as many "(?, ...)" as rows, never of the values.
void InsertRows(SqlDatabase& db, const std::string& head, std::size_t columns,
                const std::vector<SqlValue>& values)
{
    // One group of placeholders serves every row: with 8 columns it is "(?, ?, ?, ?, ?, ?, ?, ?)".
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c)
        row += c == 0 ? "?" : ", ?";
    row += ")";
    // Whole rows only, so `values` must hold a multiple of `columns`. With no values the loop
    // below does not run and no statement is sent.
    const std::size_t rows = values.size() / columns;
    for (std::size_t first = 0; first < rows; first += kRowsAStatement) {
        // The last statement takes what is left: 150 rows go as 64, 64 and 22. Full statements
        // under one head have the same text, so a back-end that prepares by text can reuse them.
        const std::size_t count = std::min(kRowsAStatement, rows - first);
        std::string sql = head + " VALUES ";
        for (std::size_t r = 0; r < count; ++r)
            sql += (r == 0 ? "" : ", ") + row;
        // Offsets count values, not rows: with 8 columns the second statement starts at value 512.
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first * columns);
        db.Execute(sql, std::vector<SqlValue>(
                            begin, begin + static_cast<std::ptrdiff_t>(count * columns)));
    }
}

// Appends five values in the order frames, median, p99, low1, mean. With the three keys Add puts
// in front they make the 8 columns it passes to InsertRows. A figure added here needs the same
// place in ReadFigures, in both INSERT heads and in both SELECT lists.
void AppendFigures(std::vector<SqlValue>& values, const FrameFigures& f)
{
    values.emplace_back(f.frames);
    values.push_back(RealOrNull(f.medianMs));
    values.push_back(RealOrNull(f.p99Ms));
    values.push_back(RealOrNull(f.low1Ms));
    values.push_back(RealOrNull(f.meanMs));
}

// The reverse of AppendFigures: `at` is the column of the frame count, and the four figures follow
// it. Runs passes 3, as three key columns come first in both of its queries.
FrameFigures ReadFigures(const SqlRow& row, std::size_t at)
{
    FrameFigures f;
    f.frames = IntegerOf(row[at]);
    f.medianMs = RealOf(row[at + 1]);
    f.p99Ms = RealOf(row[at + 2]);
    f.low1Ms = RealOf(row[at + 3]);
    f.meanMs = RealOf(row[at + 4]);
    return f;
}

} // namespace

const std::vector<std::vector<std::string>>& HistorySchemaSteps()
{
    static const std::vector<std::vector<std::string>> steps = {
        {std::begin(kVersion1), std::end(kVersion1)},
        {std::begin(kVersion2), std::end(kVersion2)},
    };
    // Raising kHistorySchemaVersion stops the build here until this line is changed too, a
    // reminder that Migrate indexes `steps` by version and needs an entry for the new one.
    static_assert(kHistorySchemaVersion == 2, "one step per version");
    return steps;
}

HistoryStore HistoryStore::Open(const std::string& db, bool create)
{
    return HistoryStore(OpenSqlDatabase(db, create), create);
}

// The database is moved into db_ before Migrate uses it. A refusal throws out of the constructor,
// so a store that exists has a history of the current schema.
HistoryStore::HistoryStore(std::unique_ptr<SqlDatabase> db, bool create) : db_(std::move(db))
{
    Migrate(create);
}

namespace {

// The version the tables say: 0 without schema_version.
int VersionOf(SqlDatabase& db, const std::vector<std::string>& tables)
{
    // The table is looked for in the list first, as selecting from a missing one is an error, and
    // on PostgreSQL an error would also spoil the transaction Migrate may be in.
    if (std::find(tables.begin(), tables.end(), "schema_version") == tables.end())
        return 0;
    const std::vector<SqlRow> rows = db.Query("SELECT version FROM schema_version", {});
    // A schema_version table without a row counts as version 0 as well.
    return rows.empty() ? 0 : static_cast<int>(IntegerOf(rows.front().front()));
}

} // namespace

int HistoryStore::Version()
{
    return VersionOf(*db_, db_->Tables());
}

void HistoryStore::Migrate(bool create)
{
    // The tables are read once for both questions: another process may be
    // making the history meanwhile.
    const auto check = [&](const std::vector<std::string>& tables) {
        // `check` gives the version or throws. It runs once without the lock and once with it, so
        // both looks apply the same refusals.
        const int version = VersionOf(*db_, tables);
        if (version > kHistorySchemaVersion)
            FailFile(db_->Shown(), fmt::format("holds a history of schema {}, newer than this "
                                               "qxcam reads ({}); use a newer qxcam",
                                               version, kHistorySchemaVersion));
        // Only a missing history depends on `create`. One of version 1 is migrated even when the
        // caller just wants to read.
        if (version == 0 && !create)
            FailFile(db_->Shown(),
                     "holds no qxcam history; add runs to it first (qxcam history add)");
        // A file with foreign tables is refused, but a server database is not: there the history's
        // tables may be made beside others.
        if (version == 0 && db_->IsFile() && !tables.empty())
            FailFile(db_->Shown(), "a SQLite database of something else (it has tables but no "
                                   "schema_version); name another --db");
        return version;
    };
    // The usual case ends here, without taking the write lock.
    if (check(db_->Tables()) == kHistorySchemaVersion)
        return;
    // Look again holding the write lock: nobody else changes it then.
    WriteTransaction transaction(*db_);
    // Another process may have made or migrated the history between the first look and the lock,
    // so the version found earlier can't be used.
    const int version = check(db_->Tables());
    // Nothing has been written yet, so leaving without Commit loses nothing.
    if (version == kHistorySchemaVersion)
        return;
    const std::vector<std::vector<std::string>>& steps = HistorySchemaSteps();
    // Version 0 runs steps 1 and 2, version 1 only step 2. A new history thus takes the same route
    // as an old one and ends with the same columns.
    for (int v = version + 1; v <= kHistorySchemaVersion; ++v)
        for (const std::string& statement : steps[static_cast<std::size_t>(v - 1)])
            db_->Execute(statement, {});
    // The version is written in the same transaction as the tables it describes. A new history has
    // no row to update, hence the INSERT.
    if (version == 0)
        db_->Execute("INSERT INTO schema_version (version) VALUES (?)",
                     {std::int64_t{kHistorySchemaVersion}});
    else
        db_->Execute("UPDATE schema_version SET version = ?",
                     {std::int64_t{kHistorySchemaVersion}});
    transaction.Commit();
}

void HistoryStore::Add(std::vector<StoredRun>& runs, const std::vector<StoredPath>& paths)
{
    // Repeats within this add are found before the lock is taken, as that needs no database. The
    // look-up below would miss them, since none of these runs is stored yet.
    std::set<std::string> given;
    for (const StoredRun& run : runs)
        if (!given.insert(run.contentHash).second)
            FailFile(run.file, "is given twice (the same content as another run of this add)");

    WriteTransaction transaction(*db_);
    // All runs are checked before the first insert, and under the lock, so no other writer can
    // store the same content between this check and the inserts.
    for (const StoredRun& run : runs) {
        const std::vector<SqlRow> stored = db_->Query(
            "SELECT id, commit_id, file FROM runs WHERE content_hash = ?", {run.contentHash});
        if (!stored.empty())
            FailFile(run.file, fmt::format("is stored already (the same content as run {}, {}, "
                                           "of commit {}); nothing was added",
                                           IntegerOf(stored[0][0]), TextOf(stored[0][2]),
                                           TextOf(stored[0][1])));
    }
    // Paths go in before the runs, whose path_hash refers to them. A path that comes twice in
    // `paths` is stored once, because the second look-up finds the row just inserted.
    for (const StoredPath& path : paths) {
        if (!db_->Query("SELECT name FROM paths WHERE path_hash = ?", {path.hash}).empty())
            continue;
        db_->Execute("INSERT INTO paths (path_hash, name, knots) VALUES (?, ?, ?)",
                     {path.hash, path.name, static_cast<std::int64_t>(path.knots.size())});
        // The knot's index is stored with it, from 0, since Paths orders by it to rebuild the
        // curve. The float coordinates widen to double exactly, so narrowing them on reading gives
        // the same values. The segments are not stored.
        for (std::size_t k = 0; k < path.knots.size(); ++k) {
            const KnotRecord& knot = path.knots[k];
            db_->Execute(
                "INSERT INTO path_knots (path_hash, knot, x, y, z, dx, dy, dz) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?)",
                {path.hash, static_cast<std::int64_t>(k), static_cast<double>(knot.position.x),
                 static_cast<double>(knot.position.y), static_cast<double>(knot.position.z),
                 static_cast<double>(knot.direction.x), static_cast<double>(knot.direction.y),
                 static_cast<double>(knot.direction.z)});
        }
    }
    // The ids, in the order of the adds that took the lock.
    db_->Execute("UPDATE id_sequence SET next_id = next_id + ?",
                 {static_cast<std::int64_t>(runs.size())});
    // next_id holds the last id given, not the next free one. If it was 5 and three runs are
    // added, it becomes 8, `id` starts at 5 and the runs get 6, 7 and 8. From the initial 0 the
    // first run gets 1.
    const std::int64_t last = IntegerOf(db_->Query("SELECT next_id FROM id_sequence", {})[0][0]);
    std::int64_t id = last - static_cast<std::int64_t>(runs.size());
    std::vector<SqlValue> loops, segments;
    for (StoredRun& run : runs) {
        run.id = ++id;
        db_->Execute(
            "INSERT INTO runs (id, content_hash, file, commit_id, branch, run_time_ms, "
            "time_source, added_ms, path_hash, machine, renderer, frame_size, program, speed, "
            "frames, warmup_frames, warmup_rule) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?)",
            {run.id, run.contentHash, run.file, run.commit, run.branch, run.timeMs, run.timeSource,
             run.addedMs, run.pathHash, run.machine, run.renderer, run.frameSize, run.program,
             RealOrNull(run.speed), run.summary.frames, run.summary.warmupFrames, run.warmupRule});
        // Both lists hold one run's rows at a time and are emptied for the next, or its rows would
        // be inserted again.
        loops.clear();
        segments.clear();
        for (const LoopSummary& loop : run.summary.loops) {
            loops.insert(loops.end(),
                         {run.id, std::int64_t{loop.loop}, std::int64_t{loop.complete ? 1 : 0}});
            AppendFigures(loops, loop.whole);
            for (std::size_t b = 0; b < loop.bins.size(); ++b) {
                // A segment without frames gets no row. The others keep their own index: with
                // frames in segments 0 and 2 only, those two numbers are stored, and Runs leaves
                // slot 1 as resize made it.
                if (loop.bins[b].frames == 0)
                    continue;
                segments.insert(segments.end(),
                                {run.id, std::int64_t{loop.loop}, static_cast<std::int64_t>(b)});
                AppendFigures(segments, loop.bins[b]);
            }
        }
        // Loops before segments, as run_segments refers to run_loops by run and loop.
        InsertRows(*db_,
                   "INSERT INTO run_loops (run_id, loop_index, complete, frames, median_ms, "
                   "p99_ms, low1_ms, mean_ms)",
                   8, loops);
        InsertRows(*db_,
                   "INSERT INTO run_segments (run_id, loop_index, segment, frames, median_ms, "
                   "p99_ms, low1_ms, mean_ms)",
                   8, segments);
    }
    transaction.Commit();
}

std::map<std::string, StoredPath> HistoryStore::Paths()
{
    std::map<std::string, StoredPath> paths;
    for (const SqlRow& row : db_->Query("SELECT path_hash, name FROM paths", {})) {
        StoredPath& p = paths[TextOf(row[0])];
        p.hash = TextOf(row[0]);
        p.name = TextOf(row[1]);
    }
    for (const SqlRow& row :
         db_->Query("SELECT path_hash, knot, x, y, z, dx, dy, dz FROM path_knots ORDER BY "
                    "path_hash, knot",
                    {})) {
        const auto it = paths.find(TextOf(row[0]));
        // The two queries share no transaction, so a path added between them can show up here with
        // knots but no entry. It is skipped.
        if (it == paths.end())
            continue;
        KnotRecord k;
        k.position = {static_cast<float>(RealOf(row[2])), static_cast<float>(RealOf(row[3])),
                      static_cast<float>(RealOf(row[4]))};
        k.direction = {static_cast<float>(RealOf(row[5])), static_cast<float>(RealOf(row[6])),
                       static_cast<float>(RealOf(row[7]))};
        it->second.knots.push_back(k);
    }
    // Segments are worked out only now, when every path has all its knots.
    for (auto& entry : paths)
        entry.second.bins =
            SegmentBins(entry.second.knots, db_->Shown() + " (path " + entry.second.name + ")");
    return paths;
}

std::vector<StoredRun> HistoryStore::Runs(const std::map<std::string, StoredPath>& paths)
{
    std::vector<StoredRun> runs;
    // Holds positions in `runs`, not pointers: the vector still grows and may move its elements.
    std::map<std::int64_t, std::size_t> byId;
    for (const SqlRow& row :
         db_->Query("SELECT id, content_hash, file, commit_id, branch, run_time_ms, time_source, "
                    "added_ms, path_hash, machine, renderer, frame_size, program, speed, frames, "
                    "warmup_frames, warmup_rule FROM runs ORDER BY id",
                    {})) {
        // Columns are read by position, so the SELECT list and these indices have to change
        // together.
        StoredRun r;
        r.id = IntegerOf(row[0]);
        r.contentHash = TextOf(row[1]);
        r.file = TextOf(row[2]);
        r.commit = TextOf(row[3]);
        r.branch = TextOf(row[4]);
        r.timeMs = IntegerOf(row[5]);
        r.timeSource = TextOf(row[6]);
        r.addedMs = IntegerOf(row[7]);
        r.pathHash = TextOf(row[8]);
        r.machine = TextOf(row[9]);
        r.renderer = TextOf(row[10]);
        r.frameSize = TextOf(row[11]);
        r.program = TextOf(row[12]);
        r.speed = RealOf(row[13]);
        r.summary.frames = IntegerOf(row[14]);
        r.summary.warmupFrames = IntegerOf(row[15]);
        r.warmupRule = TextOf(row[16]);
        // The size before push_back is the index this run is about to get.
        byId[r.id] = runs.size();
        runs.push_back(std::move(r));
    }
    // Loops come in order of run and loop; a segment row finds its loop by
    // the same order.
    std::map<std::pair<std::int64_t, int>, LoopSummary*> loops;
    for (const SqlRow& row : db_->Query(
             "SELECT run_id, loop_index, complete, frames, median_ms, p99_ms, low1_ms, mean_ms "
             "FROM run_loops ORDER BY run_id, loop_index",
             {})) {
        const auto it = byId.find(IntegerOf(row[0]));
        // As in Paths, a loop whose run was not there at the first query is left out.
        if (it == byId.end())
            continue;
        StoredRun& run = runs[it->second];
        const auto path = paths.find(run.pathHash);
        LoopSummary loop;
        loop.loop = static_cast<int>(IntegerOf(row[1]));
        loop.complete = IntegerOf(row[2]) != 0;
        loop.whole = ReadFigures(row, 3);
        // One slot per segment of the path, so that a segment's number is its index. A run whose
        // path is not in `paths` gets no slots, and its segment rows are dropped below.
        loop.bins.resize(path == paths.end() ? 0 : path->second.bins.bins.size());
        run.summary.loops.push_back(std::move(loop));
    }
    // Pointers are taken only here, when neither the runs nor their loops grow any more. Adding to
    // either after this would leave them dangling.
    for (StoredRun& run : runs)
        for (LoopSummary& loop : run.summary.loops)
            loops[{run.id, loop.loop}] = &loop;
    for (const SqlRow& row : db_->Query(
             "SELECT run_id, loop_index, segment, frames, median_ms, p99_ms, low1_ms, mean_ms "
             "FROM run_segments ORDER BY run_id, loop_index, segment",
             {})) {
        const auto it = loops.find({IntegerOf(row[0]), static_cast<int>(IntegerOf(row[1]))});
        const std::int64_t segment = IntegerOf(row[2]);
        // Drops rows with no loop or with a number outside the path's segments. The negative test
        // comes first, as the cast would turn -1 into a huge index.
        if (it == loops.end() || segment < 0 ||
            static_cast<std::size_t>(segment) >= it->second->bins.size())
            continue;
        it->second->bins[static_cast<std::size_t>(segment)] = ReadFigures(row, 3);
    }
    return runs;
}
