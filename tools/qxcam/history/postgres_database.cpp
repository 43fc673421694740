// The PostgreSQL back-end, through libpq: one connection, statements
// prepared once each, parameters and results as text.
#include <charconv>
#include <cstdlib>
#include <map>

#include <libpq-fe.h>

#include "history/sql_database.h"
#include "path_identity.h"
#include "tool_error.h"

namespace {

// Seconds a connection may take, unless the URL says otherwise.
constexpr const char* kConnectTimeout = "10";

// The server's type numbers (pg_type) of the results read as numbers.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// `?` to $1, $2, ... (the statements hold no quoted text).
std::string Numbered(const std::string& sql)
{
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2", so the placeholders take the parameters in
    // order, from left to right.
    std::string out;
    int n = 0;
    for (char c : sql)
        out += c == '?' ? "$" + std::to_string(++n) : std::string(1, c);
    return out;
}

// The shortest text that reads back as the same double, whatever the locale: 0.1 gives "0.1".
// to_chars writes no terminating zero, so the string is cut at `end`.
std::string NumberText(double v)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

// Owns the connection, and cannot be used from several threads at once, as libpq allows one
// command at a time on it.
class PostgresDatabase final : public SqlDatabase {
  public:
    explicit PostgresDatabase(const std::string& url) : SqlDatabase(ShownDatabase(url))
    {
        const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
        const char* values[] = {kConnectTimeout, "qxcam", url.c_str(), nullptr};
        // The 1 makes libpq expand the URL given as dbname. Where a keyword comes twice the later
        // one wins, so connect_timeout stands before dbname to let the URL override it.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            const std::string reason = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            FailFile(Shown(), "cannot connect: " + OneLine(reason));
        }
        // The server's notices (a table that exists, say) are not the
        // tool's to print.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // A constructor that throws gets no destructor call, so the connection is closed here by
        // hand.
        try {
            // Doubles as text that reads back as the same double.
            Execute("SET extra_float_digits = 3", {});
        } catch (...) {
            PQfinish(conn_);
            conn_ = nullptr;
            throw;
        }
    }
    ~PostgresDatabase() override
    {
        PQfinish(conn_);
    }

    std::int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        PGresult* result = Run(sql, params);
        const char* changed = PQcmdTuples(result);
        // The count comes as text and is empty for statements that have none, such as BEGIN or
        // CREATE TABLE, which then return 0.
        const std::int64_t count = changed && *changed ? std::strtoll(changed, nullptr, 10) : 0;
        PQclear(result);
        return count;
    }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        PGresult* result = Run(sql, params);
        const int rows = PQntuples(result), columns = PQnfields(result);
        std::vector<SqlRow> out;
        out.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // PQgetvalue gives an empty string for NULL too, so NULL has to be told apart
                // first. It becomes a default SqlValue.
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back();
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                // The column's type picks the kind of SqlValue: integers and booleans become
                // int64, floating and numeric types double, the rest text. A numeric with more
                // digits than a double holds is rounded.
                switch (PQftype(result, c)) {
                case kInt2:
                case kInt4:
                case kInt8:
                    row.emplace_back(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
                    break;
                case kBool:
                    row.emplace_back(static_cast<std::int64_t>(text[0] == 't' ? 1 : 0));
                    break;
                case kFloat4:
                case kFloat8:
                case kNumeric:
                    row.emplace_back(std::strtod(text, nullptr));
                    break;
                default:
                    row.emplace_back(
                        std::string(text, static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
            }
            out.push_back(std::move(row));
        }
        PQclear(result);
        return out;
    }

    void BeginWrite() override
    {
        // BEGIN has to come first: the lock lasts as long as its transaction, and without one it
        // would be released as soon as the SELECT ended.
        Execute("BEGIN", {});
        // One writer at a time on this database, whatever it writes (the
        // schema included), until the transaction ends.
        Query("SELECT pg_advisory_xact_lock(?)", {LockKey()});
    }
    void Commit() override
    {
        Execute("COMMIT", {});
    }
    void Rollback() noexcept override
    {
        // A failed statement leaves the transaction open in an error state, which is not idle, so
        // ROLLBACK is sent then too. With no transaction open nothing is sent. The result is
        // dropped unchecked, as this may not throw.
        if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
    }

    std::vector<std::string> Tables() override
    {
        // Only the current schema is listed, which is where unqualified CREATE TABLE statements
        // put their tables.
        std::vector<std::string> names;
        for (const SqlRow& row : Query("SELECT table_name FROM information_schema.tables WHERE "
                                       "table_schema = current_schema() ORDER BY table_name",
                                       {}))
            names.push_back(TextOf(row.front()));
        return names;
    }
    bool IsFile() const override
    {
        return false;
    }

  private:
    static std::int64_t LockKey()
    {
        static const char name[] = "qxcam history";
        // The key has to be the same in every process, so it is hashed from a fixed text, without
        // its terminating zero. The cast is there because the lock takes a signed 64-bit number.
        return static_cast<std::int64_t>(Fnv1a64(name, sizeof name - 1));
    }

    PGresult* Run(const std::string& sql, const std::vector<SqlValue>& params)
    {
        // Sized once and never grown, so the c_str() pointers kept in `values` stay valid until
        // the call. A parameter that is none of the three types keeps its null pointer, which
        // libpq sends as NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* v = std::get_if<std::int64_t>(&params[i]))
                texts[i] = std::to_string(*v);
            else if (const auto* d = std::get_if<double>(&params[i]))
                texts[i] = NumberText(*d);
            else if (const auto* s = std::get_if<std::string>(&params[i]))
                texts[i] = *s;
            else
                continue;
            values[i] = texts[i].c_str();
        }
        PGresult* result = nullptr;
        // Statements without parameters, the schema's among them, are sent directly and not
        // prepared.
        if (params.empty()) {
            result = PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        } else {
            result = PQexecPrepared(conn_, Prepared(sql).c_str(), static_cast<int>(params.size()),
                                    values.data(), nullptr, nullptr, 0);
        }
        // Throws on failure, after freeing the result. Otherwise the caller owns the result and
        // has to PQclear it.
        Check(result);
        return result;
    }

    const std::string& Prepared(const std::string& sql)
    {
        auto it = statements_.find(sql);
        if (it != statements_.end())
            return it->second;
        // Names count up with the map: "qxcam_1", "qxcam_2". An entry is made only after the
        // server accepted the statement, so a failed one is prepared afresh next time.
        const std::string name = "qxcam_" + std::to_string(statements_.size() + 1);
        PGresult* result = PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), 0, nullptr);
        Check(result);
        PQclear(result);
        return statements_.emplace(sql, name).first->second;
    }

    void Check(PGresult* result)
    {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        // Copied before PQclear, which frees the text. With no result at all the reason is on the
        // connection.
        const std::string reason = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
        PQclear(result);
        FailFile(Shown(), OneLine(reason));
    }

    PGconn* conn_ = nullptr;
    std::map<std::string, std::string> statements_; // SQL to the prepared statement's name
};

} // namespace

std::unique_ptr<SqlDatabase> OpenPostgresDatabase(const std::string& url)
{
    return std::make_unique<PostgresDatabase>(url);
}
