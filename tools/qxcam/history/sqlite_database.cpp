// The SQLite back-end: a file in WAL mode with a busy timeout, so that
// several processes read and add at once, writers taking turns.
#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "history/sql_database.h"
#include "tool_error.h"

namespace {

// How long a writer waits for another one before it gives up.
constexpr int kBusyTimeoutMs = 60000;

// One connection with its cache of prepared statements. Execute and Query both go through Run,
// which binds the parameters, and then Step until the statement is done. Query copies its rows
// out, so no statement is still running when it returns and the same SQL can be run again at once.
class SqliteDatabase final : public SqlDatabase {
  public:
    SqliteDatabase(const std::string& file, bool create) : SqlDatabase(file)
    {
        // With an error code exists() does not throw; a path that cannot be examined counts as
        // missing.
        std::error_code ec;
        const bool exists = std::filesystem::exists(file, ec);
        if (!exists && !create)
            FailFile(file, "no such history; add runs to it first (qxcam history add)");
        if (exists && !std::filesystem::is_regular_file(file, ec))
            FailFile(file, "not a file");
        // Without the create flag SQLite refuses a missing file itself, even if the file vanishes
        // after the check above.
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still hand back a connection, which has to be closed. The reason
            // is copied first because its text belongs to that connection.
            sqlite3_close_v2(db_);
            db_ = nullptr;
            FailFile(file, "cannot open: " + reason);
        }
        // Extended codes keep the basic code in the low byte, which is why Refuse and SwitchToWal
        // mask with 0xff: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        try {
            // Reads the header: a file that is not a database stops here,
            // untouched.
            Query("PRAGMA schema_version", {});
            // SQLite keeps this setting per connection and ignores a change inside a transaction,
            // so it is made here, before any can begin.
            Execute("PRAGMA foreign_keys = ON", {});
        } catch (...) {
            // The destructor does not run when a constructor throws, so the connection and any
            // prepared statements are released here.
            Close();
            throw;
        }
    }
    ~SqliteDatabase() override
    {
        Close();
    }

    std::int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        sqlite3_stmt* st = Run(sql, params);
        // Rows the statement gives are dropped; stepping to the end is what completes it.
        while (Step(st))
            ;
        return sqlite3_changes64(db_);
    }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        sqlite3_stmt* st = Run(sql, params);
        std::vector<SqlRow> rows;
        while (Step(st)) {
            const int columns = sqlite3_column_count(st);
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                // Text, and also a blob, is taken as bytes. sqlite3_column_text comes before
                // sqlite3_column_bytes, so that the length is that of the converted text; passing
                // it keeps zero bytes inside the value.
                default: {
                    const auto* text = sqlite3_column_text(st, c);
                    row.emplace_back(
                        std::string(reinterpret_cast<const char*>(text),
                                    static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                }
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void BeginWrite() override
    {
        // WAL before the first write (it stays with the file), so that
        // readers and a writer go on at once; not on opening, since a
        // database that turns out not to be a history is left as it was.
        if (!wal_)
            SwitchToWal();
        // The journal mode cannot be changed to WAL inside a transaction, so the switch has to
        // come before this.
        Execute("BEGIN IMMEDIATE", {});
    }
    void Commit() override
    {
        // When this throws, WriteTransaction has not marked itself done and its destructor rolls
        // back.
        Execute("COMMIT", {});
    }
    void Rollback() noexcept override
    {
        // SQLite ends the transaction itself on some errors, and autocommit is then on again, so
        // there is nothing to roll back. sqlite3_exec is used because Execute could throw out of
        // this noexcept method.
        if (db_ && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::vector<std::string> Tables() override
    {
        std::vector<std::string> names;
        for (const SqlRow& row :
             Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {}))
            names.push_back(TextOf(row.front()));
        return names;
    }
    bool IsFile() const override
    {
        return true;
    }

  private:
    [[noreturn]] void FailWith() const
    {
        // Reads the connection's latest error, so it must follow the failed call with no other
        // SQLite call in between.
        Refuse(sqlite3_errcode(db_), sqlite3_errmsg(db_));
    }

    // Takes the code and a copied reason, for callers that must reset the statement before they
    // report.
    [[noreturn]] void Refuse(int rc, const std::string& reason) const
    {
        if ((rc & 0xff) == SQLITE_NOTADB)
            FailFile(Shown(), "not a SQLite database; name another --db");
        FailFile(Shown(), OneLine(reason));
    }

    // Finds the statement by its exact SQL text or compiles it on first use. Only the first
    // statement in the text is compiled, so each string must hold just one. The cache owns the
    // result; callers must not finalize it.
    sqlite3_stmt* Prepared(const std::string& sql)
    {
        auto it = statements_.find(sql);
        if (it != statements_.end())
            return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK)
            FailWith();
        return statements_.emplace(sql, st).first->second;
    }

    sqlite3_stmt* Run(const std::string& sql, const std::vector<SqlValue>& params)
    {
        sqlite3_stmt* st = Prepared(sql);
        // Binding to a statement that is still running is refused, so the reset comes first. A
        // reset keeps the old values; clearing them makes any parameter not given now NULL.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] goes to parameter 1. More values than
            // the SQL has parameters fail in the bind call.
            const int at = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            if (const auto* v = std::get_if<std::int64_t>(&params[i]))
                rc = sqlite3_bind_int64(st, at, *v);
            else if (const auto* d = std::get_if<double>(&params[i]))
                rc = sqlite3_bind_double(st, at, *d);
            else if (const auto* s = std::get_if<std::string>(&params[i]))
                rc = sqlite3_bind_text(st, at, s->data(), static_cast<int>(s->size()),
                                       SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(st, at);
            if (rc != SQLITE_OK)
                FailWith();
        }
        return st;
    }

    // The switch takes the file alone for a moment, and SQLite gives up at
    // once rather than wait when two connections want that: another
    // process making the same new history, say. It is tried again until
    // the busy timeout.
    void SwitchToWal()
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        // Stepped by hand rather than through Query, because Step would throw on the busy result
        // that is to be tried again.
        sqlite3_stmt* st = Prepared("PRAGMA journal_mode = WAL");
        for (int attempt = 0;; ++attempt) {
            sqlite3_reset(st);
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const std::string mode = text ? text : "";
                sqlite3_reset(st);
                if (mode != "wal")
                    FailFile(Shown(), "cannot switch to WAL mode (journal mode " + mode + ")");
                wal_ = true;
                return;
            }
            const std::string reason = sqlite3_errmsg(db_);
            sqlite3_reset(st);
            const int kind = rc & 0xff;
            // Only a lock held elsewhere is worth another try. The deadline is checked after the
            // attempt, so at least one is made.
            if ((kind != SQLITE_BUSY && kind != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() >= deadline)
                Refuse(rc, reason);
            // The pauses run 2, 5, 8 and so on to 20 ms at attempt 6, then start again at 2, so
            // that waiting processes are less likely to stay in step.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 + attempt % 7 * 3));
        }
    }

    // One step; true while it gives a row.
    bool Step(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            // Both ways out that end the run reset the statement, so a cached one does not stay
            // active and hold locks.
            sqlite3_reset(st);
            return false;
        }
        // Copied before the reset, as later SQLite calls may overwrite the message.
        const std::string reason = sqlite3_errmsg(db_);
        sqlite3_reset(st);
        Refuse(rc, reason);
    }

    void Close() noexcept
    {
        // Statements are finalized before the connection is closed; otherwise sqlite3_close_v2
        // would keep it alive. Clearing the map and the pointer makes a second call harmless.
        for (auto& entry : statements_)
            sqlite3_finalize(entry.second);
        statements_.clear();
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    // Set once this connection has seen WAL in force, so that later writes skip the switch.
    bool wal_ = false;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace

std::unique_ptr<SqlDatabase> OpenSqliteDatabase(const std::string& file, bool create)
{
    return std::make_unique<SqliteDatabase>(file, create);
}
