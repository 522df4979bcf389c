/*
 * Tests behaviour peculiar to the native SQLite back end: running every statement in a
 * multi-statement text, quoting names, reporting engine errors with SQLSTATE and native codes,
 * refusing edits through a reused rowid, and mapping TEXT and INTEGER PRIMARY KEY columns. Each
 * test starts from a fresh database file that the fixture's SetUp creates in a temporary
 * directory, with m_conn opened on it. Where one program must change rows under another, a test
 * opens a second Connection on the same file.
 */
#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"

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
        // The file is created first and m_conn is then opened on the same path, which later tests
        // reuse for their second connection.
        createDatabaseFile(m_dir.file("s.db"));
        m_conn = std::make_unique<Connection>(m_dir.file("s.db"));
    }
    // Declared before m_conn, so by reverse destruction order the connection is destroyed before
    // m_dir.
    TempDir m_dir;
    std::unique_ptr<Connection> m_conn;
};

TEST_F(SqliteOnly, RunsEveryStatementOfAText)
{
    Connection& c = *m_conn;
    // The text holds three statements and a line comment; all of them run, which leaves two rows
    // (1 and 2).
    c.executeCommand(
        "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1); -- one\n INSERT INTO t VALUES (2);");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM t").asInteger(), 2);
    // The update turns the rows into 2 and 3, so the SELECT that follows yields 5 as the one row
    // of the result.
    auto r = c.execute("UPDATE t SET n = n + 1; SELECT sum(n) FROM t; /* done */");
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->value(0).asInteger(), 5);
    // Releases the open result set before the connection runs anything else.
    r.reset();
    // Bound parameters are rejected when the text holds more than one statement.
    EXPECT_THROW(c.execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (?)",
                     { Value::integer(1), Value::integer(2) }),
        DatabaseError);
    // Text holding nothing but a comment has no statement to run, so execute throws.
    EXPECT_THROW(c.execute("  -- nothing here\n"), DatabaseError);
    // A failing statement stops the text; the ones before it stay done.
    EXPECT_THROW(
        c.executeCommand(
            "INSERT INTO t VALUES (9); INSERT INTO nowhere VALUES (1); INSERT INTO t VALUES (10)"),
        DatabaseError);
    // Only the 9 was inserted; the 10 after the failing statement never ran, so the rows are 2, 3
    // and 9.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM t WHERE n >= 9").asInteger(), 1);
}

TEST_F(SqliteOnly, QuotesNamesInBrackets)
{
    EXPECT_EQ(m_conn->quoteIdentifier("Order Details"), "[Order Details]");
    // A name containing a closing bracket cannot be bracketed, so it is put in double quotes and
    // its own quote is doubled.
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
        // The message is the engine's text prefixed with "SQLite: "; a generic engine error maps
        // to SQLSTATE HY000.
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
        // A duplicate primary key maps to the integrity SQLSTATE 23000 and keeps SQLite's extended
        // result code.
        EXPECT_EQ(e.nativeCode(), 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
    }
}

// A bare rowid that a deleted row handed on never leads an edit to the row
// that now holds it; two connections stand for two programs.
TEST_F(SqliteOnly, AReusedRowidNeverRedirectsAnEdit)
{
    Connection& c = *m_conn;
    c.executeScript("CREATE TABLE r (name TEXT, qty INTEGER);"
                    "INSERT INTO r VALUES ('a', 1), ('b', 2), ('c', 3);");
    // A second connection on the same file changes rows behind the dataset's back.
    Connection other(m_dir.file("s.db"));
    // The same scenario runs once with the dataset opened on the table and once on a query.
    for (const bool query : { false, true }) {
        SCOPED_TRACE(query ? "query" : "table");
        Dataset ds(c);
        if (query)
            ASSERT_TRUE(ds.openQuery("SELECT qty, name FROM r"));
        else
            ds.openTable("r");
        // The cursor now sits on 'c', which holds rowid 3.
        ds.last();
        ASSERT_EQ(ds.fieldByName("name").asString(), "c");
        // The last row goes and a new one takes its rowid, with the same qty.
        other.executeScript("DELETE FROM r WHERE name = 'c'; INSERT INTO r VALUES ('new', 3);");
        // The largest rowid was deleted, so the insert takes max(rowid) + 1 = 3 again.
        ASSERT_EQ(other.scalar("SELECT rowid FROM r WHERE name = 'new'").asInteger(), 3);
        ds.edit();
        ds.fieldByName("qty").setValue(Value::integer(99));
        // The row at rowid 3 is now 'new', not the 'c' that the dataset read, even though its qty
        // is the same 3, so post must throw.
        EXPECT_THROW(ds.post(), DatabaseError);
        ds.cancel();
        EXPECT_THROW(ds.deleteRecord(), DatabaseError);
        // Neither the failed post nor the failed delete touched the new row.
        EXPECT_EQ(c.scalar("SELECT qty FROM r WHERE name = 'new'").asInteger(), 3);
        // Renaming 'new' back to 'c' lets the next pass find 'c' as the last row.
        other.executeScript("UPDATE r SET name = 'c' WHERE name = 'new';");
    }
}

// TEXT columns are strings: they sort and are found like any string; an
// INTEGER PRIMARY KEY without AUTOINCREMENT keeps the values it is given.
TEST_F(SqliteOnly, TextColumnsAreStringsAndRowidKeysTakeGivenValues)
{
    Connection& c = *m_conn;
    // Table w has a rowid key without AUTOINCREMENT, while table a has one with it.
    c.executeScript("CREATE TABLE w (id INTEGER PRIMARY KEY, word TEXT, note CLOB);"
                    "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT);"
                    "INSERT INTO w (id, word) VALUES (5, 'pear'), (9, 'Apple'), (7, 'fig');");
    Dataset ds(c);
    ds.openTable("w");
    EXPECT_EQ(ds.fieldByName("word").type(), FieldType::String);
    // A CLOB column maps to Memo, while TEXT maps to String.
    EXPECT_EQ(ds.fieldByName("note").type(), FieldType::Memo);
    EXPECT_EQ(ds.fieldByName("id").type(), FieldType::Integer);
    EXPECT_FALSE(ds.fieldByName("id").isAutoIncrement());
    ds.sort("word");
    std::string words;
    for (ds.first(); !ds.eof(); ds.next())
        words += ds.fieldByName("word").asString() + " ";
    EXPECT_EQ(words, "Apple fig pear ");
    // "FI" matches 'fig' case-insensitively as a prefix, which moves the cursor to id 7.
    EXPECT_TRUE(
        ds.locate({ "word" }, { Value::text("FI") }, LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 7);
    ds.append();
    // The given 100 is stored as-is, because nothing forces the key to be assigned.
    ds.fieldByName("id").setValue(Value::integer(100));
    ds.fieldByName("word").setValue(Value::text("given"));
    ds.post();
    EXPECT_EQ(c.scalar("SELECT id FROM w WHERE word = 'given'").asInteger(), 100);
    ds.append();
    ds.fieldByName("word").setValue(Value::text("numbered"));
    ds.post();
    // The key left empty is numbered by SQLite as max(rowid) + 1, that is 100 + 1.
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 101) << "an empty key is numbered";
    Dataset auto_(c);
    auto_.openTable("a");
    // Only the AUTOINCREMENT keyword makes the key report as auto-increment.
    EXPECT_TRUE(auto_.fieldByName("id").isAutoIncrement());
}

} // namespace
} // namespace omx::db::test
