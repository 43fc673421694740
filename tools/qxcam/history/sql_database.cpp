/*
 * Converts values between C++ and database rows, tidies text for messages, and picks the back-end
 * that a history is opened with. OpenSqlDatabase tells a server URL from a file name with
 * IsPostgresUrl and hands the name to the matching back-end, or fails when that one was not built
 * in. ShownDatabase uses the same test and returns a file name unchanged. No state is kept between
 * calls.
 */
#include "history/sql_database.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tool_error.h"

// A default SqlValue holds NULL, which RealOf reads back as NaN, so a missing figure survives
// being stored.
SqlValue RealOrNull(double v)
{
    return std::isnan(v) ? SqlValue() : SqlValue(v);
}

std::int64_t IntegerOf(const SqlValue& v)
{
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    // from_chars reads leading digits and leaves i at 0 when there are none: "12ms" gives 12, "ms"
    // gives 0.
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::int64_t i = 0;
        std::from_chars(s->data(), s->data() + s->size(), i);
        return i;
    }
    return 0;
}

double RealOf(const SqlValue& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    // Text without a number gives 0 here, whereas NULL gives NaN below.
    if (const auto* s = std::get_if<std::string>(&v))
        return std::strtod(s->c_str(), nullptr);
    return std::nan("");
}

std::string TextOf(const SqlValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    return "";
}

bool IsPostgresUrl(const std::string& db)
{
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string ShownDatabase(const std::string& db)
{
    if (!IsPostgresUrl(db))
        return db;
    std::string shown = db;
    // user:password@host: the authority ends at the path or the parameters.
    const std::size_t start = shown.find("://") + 3;
    // The min with size() turns npos into the end of the text, so the positions can be compared.
    const std::size_t query = std::min(shown.find('?', start), shown.size());
    const std::size_t authority = std::min(shown.find('/', start), query);
    const std::size_t at = shown.find('@', start);
    const std::size_t colon = shown.find(':', start);
    // For u:p@h/d after the scheme, the colon comes before the @ and p becomes ***. A colon after
    // the @ belongs to the port and is left alone.
    if (at < authority && colon < at)
        shown.replace(colon + 1, at - colon - 1, "***");
    // password=... among the parameters.
    const std::string key = "password=";
    // Without a '?' the search starts at npos and finds nothing. Each later search starts behind
    // the key just handled, so the loop moves on.
    for (std::size_t p = shown.find(key, shown.find('?')); p != std::string::npos;
         p = shown.find(key, p + key.size())) {
        const std::size_t value = p + key.size();
        const std::size_t stop = std::min(shown.find('&', value), shown.size());
        shown.replace(value, stop - value, "***");
    }
    return shown;
}

std::string OneLine(const std::string& message)
{
    std::string line, piece;
    // Adds the collected piece to the line, dropping one of blanks only: "a \n\n b" becomes "a;
    // b".
    auto flush = [&]() {
        const std::size_t b = piece.find_first_not_of(" \t\r");
        const std::size_t e = piece.find_last_not_of(" \t\r");
        if (b != std::string::npos)
            line += (line.empty() ? "" : "; ") + piece.substr(b, e - b + 1);
        piece.clear();
    };
    for (char c : message) {
        if (c == '\n')
            flush();
        else
            piece += c;
    }
    // The last line may have no newline to flush it.
    flush();
    return line;
}

std::unique_ptr<SqlDatabase> OpenSqlDatabase(const std::string& db, bool create)
{
    if (db.empty())
        Fail("--db: give a file name or a postgresql:// URL");
    // Either branch in here leaves the function, so only file names reach the SQLite part.
    if (IsPostgresUrl(db)) {
#ifdef QXCAM_HISTORY_POSTGRESQL
        return OpenPostgresDatabase(db);
#else
        FailFile(ShownDatabase(db), "this qxcam was built without PostgreSQL (libpq-dev); "
                                    "use a SQLite file or rebuild with -DQXCAM_WITH_POSTGRESQL=ON");
#endif
    }
#ifdef QXCAM_HISTORY_SQLITE
    return OpenSqliteDatabase(db, create);
#else
    (void)create;
    FailFile(db, "this qxcam was built without SQLite (libsqlite3-dev); use a postgresql:// URL "
                 "or rebuild with -DQXCAM_WITH_SQLITE=ON");
#endif
}
