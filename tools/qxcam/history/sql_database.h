// The one interface a run history is stored through: a database that runs
// SQL with bound parameters, on SQLite (a file) or PostgreSQL (a URL).
//
// - Statements are written once in portable SQL with `?` for each
//   parameter, bound in order; every statement is prepared once per
//   connection and run again with new parameters. No SQL is ever built from
//   input text.
// - Failures throw ToolError naming the database as shown (a URL without
//   its password) and the back-end's reason on one line.
#ifndef QXCAM_HISTORY_SQL_DATABASE_H
#define QXCAM_HISTORY_SQL_DATABASE_H

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// NULL, an integer, a double or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// A double, or NULL for NaN (SQLite stores NaN as NULL anyway).
SqlValue RealOrNull(double v);
// Readers of a row's values: NULL is 0, NaN or "", an integer read as a
// double is converted; text holding a number is read as one.
std::int64_t IntegerOf(const SqlValue& v);
double RealOf(const SqlValue& v);
std::string TextOf(const SqlValue& v);

class SqlDatabase {
  public:
    virtual ~SqlDatabase() = default;

    // Runs one statement; answers the number of rows it changed.
    virtual std::int64_t Execute(const std::string& sql,
                                 const std::vector<SqlValue>& params = {}) = 0;
    // Runs one query; answers its rows.
    virtual std::vector<SqlRow> Query(const std::string& sql,
                                      const std::vector<SqlValue>& params = {}) = 0;

    // A transaction that writes: it holds the database's write lock from
    // its start, so that writers take turns (SQLite: BEGIN IMMEDIATE, which
    // waits out the busy timeout; PostgreSQL: a transaction-wide advisory
    // lock), and nothing of it stays unless Commit() is reached.
    virtual void BeginWrite() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // The tables of the database (of the current schema for PostgreSQL).
    virtual std::vector<std::string> Tables() = 0;
    // True for a database that is a file of its own (SQLite).
    virtual bool IsFile() const = 0;

    // The database as messages name it.
    const std::string& Shown() const
    {
        return shown_;
    }

  protected:
    explicit SqlDatabase(std::string shown) : shown_(std::move(shown)) {}

  private:
    std::string shown_;
};

// Rolls a write transaction back unless it was committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(SqlDatabase& db) : db_(db)
    {
        db_.BeginWrite();
    }
    ~WriteTransaction()
    {
        if (!done_)
            db_.Rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit()
    {
        db_.Commit();
        done_ = true;
    }

  private:
    SqlDatabase& db_;
    bool done_ = false;
};

// postgresql:// and postgres:// name a PostgreSQL database; anything else
// is a file.
bool IsPostgresUrl(const std::string& db);

// The URL with any password in it replaced by ***.
std::string ShownDatabase(const std::string& db);

// Opens the database. A file that does not exist is made when `create`
// is set, and refused otherwise. Throws ToolError, also when this qxcam was
// built without the back-end.
std::unique_ptr<SqlDatabase> OpenSqlDatabase(const std::string& db, bool create);

// The back-ends, for OpenSqlDatabase.
std::unique_ptr<SqlDatabase> OpenSqliteDatabase(const std::string& file, bool create);
std::unique_ptr<SqlDatabase> OpenPostgresDatabase(const std::string& url);

// One line of a back-end's message: lines joined with "; ", blanks trimmed.
std::string OneLine(const std::string& message);

#endif
