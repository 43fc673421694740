#include "history/sql_database.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tool_error.h"

namespace {

TEST(SqlDatabase, UrlsShowNoPassword)
{
    const struct {
        const char* db;
        bool postgres;
        const char* shown;
    } cases[] = {
        {"qxcam-history.sqlite", false, "qxcam-history.sqlite"},
        {"postgres:lab", false, "postgres:lab"},
        {"postgresql://lab/history", true, "postgresql://lab/history"},
        {"postgresql://ci:s3cret@lab:5433/history", true, "postgresql://ci:***@lab:5433/history"},
        {"postgres://ci@lab/history?sslmode=require", true,
         "postgres://ci@lab/history?sslmode=require"},
        {"postgresql:///history?host=/run/pg&password=s3cret&user=ci", true,
         "postgresql:///history?host=/run/pg&password=***&user=ci"},
        {"postgresql://a:b@h/db?password=c", true, "postgresql://a:***@h/db?password=***"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPostgresUrl(c.db), c.postgres) << c.db;
        EXPECT_EQ(ShownDatabase(c.db), c.shown) << c.db;
    }
}

TEST(SqlDatabase, MessagesOnOneLine)
{
    EXPECT_EQ(OneLine("connection failed: refused\n\tIs the server running?\n"),
              "connection failed: refused; Is the server running?");
    EXPECT_EQ(OneLine("plain"), "plain");
    EXPECT_EQ(OneLine("\n \n"), "");
}

TEST(SqlDatabase, ValuesReadAsWhatTheyAre)
{
    EXPECT_EQ(IntegerOf(SqlValue(std::int64_t{-7})), -7);
    EXPECT_EQ(IntegerOf(SqlValue(std::string("42"))), 42);
    EXPECT_EQ(IntegerOf(SqlValue()), 0);
    EXPECT_EQ(RealOf(SqlValue(std::int64_t{3})), 3.0);
    EXPECT_EQ(RealOf(SqlValue(std::string("0.1"))), 0.1);
    EXPECT_TRUE(std::isnan(RealOf(SqlValue())));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(RealOrNull(std::nan(""))));
    EXPECT_EQ(std::get<double>(RealOrNull(2.5)), 2.5);
    EXPECT_EQ(TextOf(SqlValue(std::string("a"))), "a");
    EXPECT_EQ(TextOf(SqlValue()), "");
}

#ifdef QXCAM_HISTORY_POSTGRESQL
TEST(SqlDatabase, AServerThatIsNotThereIsOneLine)
{
    try {
        OpenSqlDatabase("postgresql://ci:s3cret@/history?host=/nonexistent/socket/dir", false);
        FAIL() << "connected";
    } catch (const ToolError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("postgresql://ci:***@/history?host=/nonexistent/socket/dir: "
                                "cannot connect: ",
                                0),
                  0u)
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}
#endif

} // namespace
