#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

namespace omx::db::test
{
namespace
{

// What only the native SQLite back end does.
class SqliteOnly : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createDatabaseFile(m_dir.file("s.db"));
        m_conn = std::make_unique<Connection>(m_dir.file("s.db"));
    }
    TempDir m_dir;
    std::unique_ptr<Connection> m_conn;
};

TEST_F(SqliteOnly, RunsEveryStatementOfAText)
{
    Connection& c = *m_conn;
    c.executeCommand(
        "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1); -- one\n INSERT INTO t VALUES (2);");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM t").asInteger(), 2);
    auto r = c.execute("UPDATE t SET n = n + 1; SELECT sum(n) FROM t; /* done */");
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->value(0).asInteger(), 5);
    r.reset();
    EXPECT_THROW(c.execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (?)",
                     { Value::integer(1), Value::integer(2) }),
        DatabaseError);
    EXPECT_THROW(c.execute("  -- nothing here\n"), DatabaseError);
    // A failing statement stops the text; the ones before it stay done.
    EXPECT_THROW(
        c.executeCommand(
            "INSERT INTO t VALUES (9); INSERT INTO nowhere VALUES (1); INSERT INTO t VALUES (10)"),
        DatabaseError);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM t WHERE n >= 9").asInteger(), 1);
}

TEST_F(SqliteOnly, QuotesNamesInBrackets)
{
    EXPECT_EQ(m_conn->quoteIdentifier("Order Details"), "[Order Details]");
    EXPECT_EQ(m_conn->quoteIdentifier("a]b\"c"), "\"a]b\"\"c\"");
    EXPECT_EQ(m_conn->kind(), DatabaseKind::Sqlite);
    EXPECT_EQ(m_conn->backend(), Backend::Sqlite);
}

TEST_F(SqliteOnly, ReportsTheDatabaseWordsBehindItsSource)
{
    try {
        m_conn->execute("SELECT * FROM x");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "SQLite: no such table: x");
        EXPECT_EQ(e.sqlState(), "HY000");
    }
    m_conn->executeCommand("CREATE TABLE k (id INTEGER PRIMARY KEY)");
    m_conn->executeCommand("INSERT INTO k VALUES (1)");
    try {
        m_conn->executeCommand("INSERT INTO k VALUES (1)");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23000");
        EXPECT_EQ(e.nativeCode(), 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
    }
}

} // namespace
} // namespace omx::db::test
