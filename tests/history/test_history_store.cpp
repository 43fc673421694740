/*
 * Tests the stored history end to end: simulated runs are written through one HistoryStore and
 * read back through another, so what is compared has been through the database. The same cases run
 * on SQLite and on PostgreSQL, each on a database of its own that SetUp prepares and TearDown
 * discards. A schema written by hand checks the migration, tests on plain files check what the
 * SQLite backend must leave alone, and the last test holds the docs to the schema statements.
 */
#include "history/history_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "simulated_history.h"
#include "temp_files.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

// The PostgreSQL server of the tests: a URL of a database on it whose user
// may make databases (scripts/test.sh starts one and sets it).
const char* TestServer()
{
    const char* url = std::getenv("QXCAM_TEST_POSTGRES");
    // A variable set to nothing counts as unset, so the PostgreSQL cases are skipped rather than
    // failed.
    return url && *url ? url : nullptr;
}

// The server's URL with another database in its path.
std::string WithDatabase(const std::string& url, const std::string& name)
{
    // Needs a URL with "://" in it; the search for the path starts behind those slashes. Both min
    // calls turn "not found" into the end of the text, and a slash inside the query is not taken
    // for the path. So host/old?x=1 becomes host/new?x=1, and a bare host gets /new appended.
    const std::size_t start = url.find("://") + 3;
    const std::size_t query = std::min(url.find('?', start), url.size());
    const std::size_t slash = std::min(url.find('/', start), query);
    return url.substr(0, slash) + "/" + name + url.substr(query);
}

// Compares the frame count and the four times exactly, with no tolerance: a store has to give back
// the very doubles it was given.
void ExpectSameFigures(const FrameFigures& a, const FrameFigures& b, const std::string& what)
{
    EXPECT_EQ(a.frames, b.frames) << what;
    for (auto [x, y] : {std::pair{a.medianMs, b.medianMs}, std::pair{a.p99Ms, b.p99Ms},
                        std::pair{a.low1Ms, b.low1Ms}, std::pair{a.meanMs, b.meanMs}}) {
        // NaN is unequal to itself, so EXPECT_EQ would fail on a figure that came back correctly
        // as NaN.
        if (std::isnan(x))
            EXPECT_TRUE(std::isnan(y)) << what;
        else
            EXPECT_EQ(x, y) << what; // bit for bit
    }
}

// A small simulated history as an add would store it.
SimulatedHistory Small(std::size_t commits = 3)
{
    // The model's default of 2 runs a commit stays, so Small(3) has 6 runs, Small(2) has 4 and
    // Small(1) has 2. At least one commit is needed, as the end of the function changes the first
    // run.
    HistoryModel model;
    model.commits = commits;
    model.host.loops = 2;
    model.framesPerSegment = 120; // enough for the tails
    SimulatedHistory h = SimulateHistory(model, 5);
    for (StoredRun& run : h.runs) {
        // Built from the id, so no two runs share a hash; a test that wants a duplicate passes the
        // same run again.
        run.contentHash = "fnv1a64:" + std::to_string(1000 + run.id);
        run.file = "runs/" + run.commit + "-" + std::to_string(run.id) + ".csv";
        // Runs with even ids get an empty branch, so empty text makes the round trip as well.
        run.branch = run.id % 2 ? "main" : "";
        run.timeSource = "given";
        run.addedMs = 1767348000000 + run.id;
        run.renderer = "llvmpipe";
        run.frameSize = "320x180";
        run.program = "qxcam-viewer 1.0.0";
        // Run 1 has no speed, which covers the missing value in a column of the run itself, beside
        // the missing figure of a segment below.
        run.speed = run.id == 1 ? std::nan("") : 600.0;
        run.warmupRule = "auto";
    }
    // A NaN figure is stored as NULL and read back as NaN.
    h.runs.front().summary.loops.front().bins[1].p99Ms = std::nan("");
    return h;
}

// Add takes the paths as a list, while a simulated history keeps them in a map by hash.
std::vector<StoredPath> PathsOf(const SimulatedHistory& h)
{
    std::vector<StoredPath> paths;
    for (const auto& entry : h.paths)
        paths.push_back(entry.second);
    return paths;
}

// Gives each test a database no other test uses. The parameter names the backend; db is what
// HistoryStore::Open gets, and of folder and database only the one the backend needs is filled,
// which tells TearDown what to remove.
class HistoryStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override
    {
        // The process id separates test programs running at the same time, the counter the tests
        // within one process.
        static std::atomic<int> made{0};
        const std::string unique = std::to_string(getpid()) + "_" + std::to_string(++made);
        if (GetParam() == "sqlite") {
#ifndef QXCAM_HISTORY_SQLITE
            // A skip returns from SetUp at once and the test body does not run, but TearDown still
            // does; folder and database are then empty and it removes nothing.
            GTEST_SKIP() << "built without SQLite";
#endif
            folder = fs::temp_directory_path() / UniqueName("qxcam_history_", unique);
            fs::create_directories(folder);
            // Only the folder exists at this point; the file is left for the test to create.
            db = (folder / "history.sqlite").string();
            return;
        }
#ifndef QXCAM_HISTORY_POSTGRESQL
        GTEST_SKIP() << "built without PostgreSQL";
#endif
        if (!TestServer())
            GTEST_SKIP() << "QXCAM_TEST_POSTGRES is not set: no PostgreSQL server to test on";
        // A database name cannot be passed as a parameter, so it is joined into the statement; it
        // holds only letters, digits and underscores and needs no quoting. It is kept before the
        // CREATE, so TearDown also covers a CREATE that failed.
        database = "qxcam_store_" + unique;
        OpenSqlDatabase(TestServer(), false)->Execute("CREATE DATABASE " + database, {});
        db = WithDatabase(TestServer(), database);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
        // Runs on the server's own database, since PostgreSQL will not drop the one a session is
        // connected to. FORCE ends sessions still open on it, such as those of a test that stopped
        // early.
        if (!database.empty())
            OpenSqlDatabase(TestServer(), false)
                ->Execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", {});
    }

    // Opens the history anew and without create, so it sees only what earlier stores really left
    // in the database.
    std::vector<StoredRun> StoredRuns()
    {
        HistoryStore store = HistoryStore::Open(db, false);
        return store.Runs(store.Paths());
    }

    fs::path folder;
    std::string database;
    std::string db;
};

TEST_P(HistoryStoreTest, RunsComeBackAsTheyWereStored)
{
    SimulatedHistory h = Small();
    {
        // The block closes the writing store before the reading one opens.
        HistoryStore store = HistoryStore::Open(db, true);
        EXPECT_EQ(store.Version(), kHistorySchemaVersion);
        store.Add(h.runs, PathsOf(h));
    }
    HistoryStore store = HistoryStore::Open(db, false);
    const std::map<std::string, StoredPath> paths = store.Paths();
    ASSERT_EQ(paths.size(), 1u);
    const StoredPath& path = paths.begin()->second;
    const StoredPath& want = h.paths.begin()->second;
    EXPECT_EQ(path.name, want.name);
    ASSERT_EQ(path.knots.size(), want.knots.size());
    for (std::size_t k = 0; k < path.knots.size(); ++k) {
        // Exact equality is right for these floats: widening one to a double and narrowing it
        // again changes nothing.
        EXPECT_EQ(path.knots[k].position.x, want.knots[k].position.x);
        EXPECT_EQ(path.knots[k].direction.z, want.knots[k].direction.z);
    }
    // Small flies a polygon of 5 sides: 6 knots, the last on the first, and 5 segments.
    EXPECT_EQ(path.bins.bins.size(), 5u);

    const std::vector<StoredRun> runs = store.Runs(paths);
    ASSERT_EQ(runs.size(), h.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StoredRun& a = runs[i];
        const StoredRun& b = h.runs[i];
        const std::string what = "run " + std::to_string(b.id);
        // The database was empty, so the ids start at 1 and the runs come back in the order they
        // were added.
        EXPECT_EQ(a.id, static_cast<std::int64_t>(i) + 1) << what;
        EXPECT_EQ(a.contentHash, b.contentHash) << what;
        EXPECT_EQ(a.file, b.file) << what;
        EXPECT_EQ(a.commit, b.commit) << what;
        EXPECT_EQ(a.branch, b.branch) << what;
        EXPECT_EQ(a.timeMs, b.timeMs) << what;
        EXPECT_EQ(a.timeSource, b.timeSource) << what;
        EXPECT_EQ(a.addedMs, b.addedMs) << what;
        EXPECT_EQ(a.pathHash, b.pathHash) << what;
        EXPECT_EQ(a.machine, b.machine) << what;
        EXPECT_EQ(a.renderer, b.renderer) << what;
        EXPECT_EQ(a.frameSize, b.frameSize) << what;
        EXPECT_EQ(a.program, b.program) << what;
        // Run 1 holds a NaN speed, which a comparison of the values would report as different.
        EXPECT_EQ(std::isnan(a.speed), std::isnan(b.speed)) << what;
        EXPECT_EQ(a.warmupRule, b.warmupRule) << what;
        EXPECT_EQ(a.summary.frames, b.summary.frames) << what;
        // Has to be an ASSERT, as the loop below indexes both sides by the same number; the same
        // goes for the bins.
        ASSERT_EQ(a.summary.loops.size(), b.summary.loops.size()) << what;
        for (std::size_t l = 0; l < a.summary.loops.size(); ++l) {
            const LoopSummary& x = a.summary.loops[l];
            const LoopSummary& y = b.summary.loops[l];
            EXPECT_EQ(x.loop, y.loop) << what;
            EXPECT_EQ(x.complete, y.complete) << what;
            ExpectSameFigures(x.whole, y.whole, what + " whole loop");
            ASSERT_EQ(x.bins.size(), y.bins.size()) << what;
            for (std::size_t s = 0; s < x.bins.size(); ++s)
                ExpectSameFigures(x.bins[s], y.bins[s], what + " segment " + std::to_string(s));
        }
    }
}

TEST_P(HistoryStoreTest, ARunStoredAlreadyIsRefusedAndTheAddStoresNothing)
{
    SimulatedHistory h = Small(2);
    std::vector<StoredRun> first = {h.runs[0]};
    HistoryStore::Open(db, true).Add(first, PathsOf(h));
    // The known run stands last, behind two new ones. If those were kept when the add is refused,
    // the count at the end would be 3 and not 1.
    std::vector<StoredRun> again = {h.runs[1], h.runs[2], h.runs[0]};
    try {
        HistoryStore::Open(db, true).Add(again, PathsOf(h));
        FAIL() << "the add went through";
    } catch (const ToolError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(h.runs[0].file + ": is stored already"), std::string::npos)
            << message;
        // The message also names the stored run, which has id 1 as the first in a fresh database.
        EXPECT_NE(message.find("run 1"), std::string::npos) << message;
    }
    // Neither copy is in the database yet: the clash is within the one add.
    std::vector<StoredRun> twice = {h.runs[1], h.runs[1]};
    EXPECT_THROW(HistoryStore::Open(db, true).Add(twice, PathsOf(h)), ToolError);
    EXPECT_EQ(StoredRuns().size(), 1u);
}

TEST_P(HistoryStoreTest, AnAddThatFailsHalfwayLeavesNothing)
{
    SimulatedHistory h = Small(2);
    // The second run names a path the add does not bring: the database
    // refuses it after the first run and the path went in.
    std::vector<StoredRun> runs = {h.runs[0], h.runs[1]};
    // The runs table refers to paths by hash, so a hash without a path breaks the foreign key.
    runs[1].pathHash = "fnv1a64:0000000000000000";
    EXPECT_THROW(HistoryStore::Open(db, true).Add(runs, PathsOf(h)), ToolError);
    HistoryStore store = HistoryStore::Open(db, false);
    EXPECT_TRUE(store.Paths().empty());
    EXPECT_TRUE(store.Runs({}).empty());
    // The ids it took are given back too.
    std::vector<StoredRun> retry = {h.runs[0]};
    // Uses the store opened after the failure, which shows that the history can still be written
    // to.
    store.Add(retry, PathsOf(h));
    EXPECT_EQ(retry[0].id, 1);
}

// Version 1 as it stood, written by hand: no tails per loop and segment.
const char* const kVersion1Schema[] = {
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "INSERT INTO schema_version (version) VALUES (1)",
    "CREATE TABLE id_sequence (next_id BIGINT NOT NULL)",
    "INSERT INTO id_sequence (next_id) VALUES (1)",
    "CREATE TABLE paths (path_hash TEXT PRIMARY KEY, name TEXT NOT NULL, knots INTEGER NOT NULL)",
    "CREATE TABLE path_knots (path_hash TEXT NOT NULL REFERENCES paths (path_hash), knot INTEGER "
    "NOT NULL, x DOUBLE PRECISION NOT NULL, y DOUBLE PRECISION NOT NULL, z DOUBLE PRECISION NOT "
    "NULL, dx DOUBLE PRECISION NOT NULL, dy DOUBLE PRECISION NOT NULL, dz DOUBLE PRECISION NOT "
    "NULL, PRIMARY KEY (path_hash, knot))",
    "CREATE TABLE runs (id BIGINT PRIMARY KEY, content_hash TEXT NOT NULL UNIQUE, file TEXT NOT "
    "NULL, commit_id TEXT NOT NULL, branch TEXT NOT NULL, run_time_ms BIGINT NOT NULL, "
    "time_source TEXT NOT NULL, added_ms BIGINT NOT NULL, path_hash TEXT NOT NULL REFERENCES "
    "paths (path_hash), machine TEXT NOT NULL, renderer TEXT NOT NULL, frame_size TEXT NOT NULL, "
    "program TEXT NOT NULL, speed DOUBLE PRECISION, frames BIGINT NOT NULL, warmup_frames BIGINT "
    "NOT NULL, warmup_rule TEXT NOT NULL)",
    "CREATE INDEX runs_by_commit ON runs (commit_id)",
    "CREATE TABLE run_loops (run_id BIGINT NOT NULL REFERENCES runs (id), loop_index INTEGER NOT "
    "NULL, complete INTEGER NOT NULL, frames BIGINT NOT NULL, median_ms DOUBLE PRECISION, "
    "mean_ms DOUBLE PRECISION, PRIMARY KEY (run_id, loop_index))",
    "CREATE TABLE run_segments (run_id BIGINT NOT NULL, loop_index INTEGER NOT NULL, segment "
    "INTEGER NOT NULL, frames BIGINT NOT NULL, median_ms DOUBLE PRECISION, mean_ms DOUBLE "
    "PRECISION, PRIMARY KEY (run_id, loop_index, segment), FOREIGN KEY (run_id, loop_index) "
    "REFERENCES run_loops (run_id, loop_index))",
};

// Builds a version 1 history with plain SQL, bypassing HistoryStore, then opens it as a user
// would. What was stored must still read the same, and figures that version did not keep must read
// as NaN.
TEST_P(HistoryStoreTest, AVersion1HistoryIsMigratedForward)
{
    const SimulatedHistory h = Small(1);
    const StoredPath& path = h.paths.begin()->second;
    {
        // The raw connection closes at the end of the block, before the store opens the same
        // database.
        std::unique_ptr<SqlDatabase> raw = OpenSqlDatabase(db, true);
        for (const char* statement : kVersion1Schema)
            raw->Execute(statement, {});
        // Rows go in parents first, path, knots, run, loop, segment, because each refers to the
        // one before through a foreign key.
        raw->Execute("INSERT INTO paths (path_hash, name, knots) VALUES (?, ?, ?)",
                     {path.hash, path.name, static_cast<std::int64_t>(path.knots.size())});
        for (std::size_t k = 0; k < path.knots.size(); ++k) {
            const KnotRecord& n = path.knots[k];
            // No columns are named here or in the inserts below, so the values must follow the
            // order of the CREATE TABLE statements.
            raw->Execute("INSERT INTO path_knots VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {path.hash, static_cast<std::int64_t>(k), double{n.position.x},
                          double{n.position.y}, double{n.position.z}, double{n.direction.x},
                          double{n.direction.y}, double{n.direction.z}});
        }
        raw->Execute("INSERT INTO runs VALUES (1, 'fnv1a64:00000000000000aa', 'old.csv', 'v1', '', "
                     "1000, 'given', 1000, ?, 'old machine', '', '', '', 600.0, 50, 0, 'auto')",
                     {path.hash});
        raw->Execute("INSERT INTO run_loops VALUES (1, 0, 1, 50, 12.5, 12.75)", {});
        // Only segment 3 of the loop gets a row. Its median and mean differ, so a mix-up of the
        // two columns would show.
        raw->Execute("INSERT INTO run_segments VALUES (1, 0, 3, 10, 11.5, 11.25)", {});
    }
    // Opened without create: bringing an existing history up to the current version must not
    // depend on that flag.
    HistoryStore store = HistoryStore::Open(db, false);
    EXPECT_EQ(store.Version(), kHistorySchemaVersion);
    std::vector<StoredRun> runs = store.Runs(store.Paths());
    ASSERT_EQ(runs.size(), 1u);
    // at() throws on a missing loop or segment, where an index would read past the end.
    const LoopSummary& loop = runs[0].summary.loops.at(0);
    EXPECT_TRUE(loop.complete);
    EXPECT_EQ(loop.whole.medianMs, 12.5);
    EXPECT_EQ(loop.bins.at(3).meanMs, 11.25);
    EXPECT_TRUE(std::isnan(loop.bins.at(3).p99Ms));
    EXPECT_TRUE(std::isnan(loop.whole.low1Ms));
    // The migrated history takes new runs, with their tails, after the old.
    std::vector<StoredRun> more = {h.runs[0]};
    store.Add(more, PathsOf(h));
    // The simulation had given this run id 1. Add writes the id it assigned into the caller's
    // vector, and it must be 2 because the old run holds 1, even though the id_sequence row
    // written above still said 1.
    EXPECT_EQ(more[0].id, 2);
    runs = store.Runs(store.Paths());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].summary.loops[0].whole.p99Ms, h.runs[0].summary.loops[0].whole.p99Ms);
}

TEST_P(HistoryStoreTest, ANewerSchemaAndAnEmptyDatabaseAreRefused)
{
    // Only PostgreSQL has an empty database here, made by SetUp. For SQLite there is no file yet,
    // a case SqliteFileTest covers.
    if (GetParam() == "postgresql") {
        // An empty database holds no history to read.
        EXPECT_THROW(HistoryStore::Open(db, false), ToolError);
    }
    // Creates a current history, then moves its version one ahead, as a later program would leave
    // it.
    HistoryStore::Open(db, true).Database().Execute("UPDATE schema_version SET version = ?",
                                                    {std::int64_t{kHistorySchemaVersion + 1}});
    try {
        // Even with create set, a newer schema must be refused rather than replaced.
        HistoryStore::Open(db, true);
        FAIL() << "a newer schema was opened";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this qxcam reads"), std::string::npos)
            << e.what();
    }
}

// The last argument uses the backend's name as the test's suffix, which GoogleTest allows only
// with letters, digits and underscores. SetUp compares the same strings, so a new backend needs a
// branch there.
INSTANTIATE_TEST_SUITE_P(Backends, HistoryStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

#ifdef QXCAM_HISTORY_SQLITE

// A folder for tests that look at the files themselves, byte for byte and by their number, which
// only the SQLite backend has.
class SqliteFileTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / UniqueName("qxcam_history_", "file");
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed before its path is
        // returned. Binary mode keeps the bytes as given, for the comparison later.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    std::size_t Files() const
    {
        // Counts the entries directly in the folder, so a journal left beside a database would
        // raise the number.
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST_F(SqliteFileTest, WhatIsNotAHistoryIsRefusedAndLeftAsItWas)
{
    const std::string text = "frame,frame_ms\n1,16.6\n";
    const std::string csv = Put("runs.csv", text);
    for (bool create : {true, false}) {
        try {
            HistoryStore::Open(csv, create);
            // ADD_FAILURE lets the loop go on to the second value of create, where FAIL would end
            // the test.
            ADD_FAILURE() << "a CSV was opened as a history";
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()), csv + ": not a SQLite database; name another --db");
        }
    }
    // Another program's SQLite database.
    const std::string other = (folder / "other.sqlite").string();
    // The connection is a temporary and closes with this statement, so the bytes read next are
    // those of a finished file.
    OpenSqlDatabase(other, true)->Execute("CREATE TABLE notes (text TEXT)", {});
    const std::string otherBytes = ReadWholeFile(other);
    EXPECT_THROW(HistoryStore::Open(other, true), ToolError);
    EXPECT_EQ(ReadWholeFile(other), otherBytes);
    EXPECT_EQ(ReadWholeFile(csv), text);
    // The two are runs.csv and other.sqlite.
    EXPECT_EQ(Files(), 2u); // no journal or WAL beside them
    // Reading a history that does not exist makes none.
    EXPECT_THROW(HistoryStore::Open((folder / "none.sqlite").string(), false), ToolError);
    // SQLite can create a missing file on opening it, so the refusal alone would not show that
    // none was left behind.
    EXPECT_FALSE(fs::exists(folder / "none.sqlite"));
}

#endif

// Looks for each statement of every schema step in the docs, letter for letter: a change in a
// statement, even in its spacing, fails until the docs are changed with it.
TEST(HistorySchema, TheDocsShowTheSchema)
{
    std::ifstream in(QXCAM_HISTORY_DOCS);
    std::stringstream text;
    text << in.rdbuf();
    const std::string docs = text.str();
    // A file that cannot be read gives empty text; stopping here reports its path once instead of
    // a failure for each statement.
    ASSERT_FALSE(docs.empty()) << QXCAM_HISTORY_DOCS;
    for (const std::vector<std::string>& step : HistorySchemaSteps())
        for (const std::string& statement : step)
            EXPECT_NE(docs.find(statement), std::string::npos) << statement;
}

} // namespace
