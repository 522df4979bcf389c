/*
 * Each test opens its own connection to the file that copyChinook places in a fresh TempDir, so
 * edits in one test never reach another. The tests check what Connection and Dataset report for
 * the sample data: table and column facts, query rows, edits, attached tables, sorting and
 * searching, dates and foreign keys. Three helpers check each query: statementRows reads a
 * statement through Connection::execute alone, and expectStatementRows compares a Dataset with
 * those rows, both record by record and by walking. sameValue lets a date that was stored as text
 * match the date-time the dataset gives.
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

class Chinook : public ::testing::Test
{
protected:
    TempDir m_dir;
    // m_dir is declared before m_conn, so it is built first and the connection can open a file
    // inside it; members are destroyed in reverse order, so the connection goes before m_dir does.
    Connection m_conn { copyChinook(m_dir) };
};

TEST_F(Chinook, ListsItsElevenTablesAndTheirRows)
{
    const auto tables = m_conn.tableNames();
    // The counts here and below are fixed by the sample data, so any change to that file changes
    // them.
    EXPECT_EQ(tables.size(), 11u);
    EXPECT_EQ(tables.front(), "Album");
    std::int64_t rows = 0;
    for (const std::string& t : tables) {
        Dataset ds(m_conn);
        ds.openTable(t);
        EXPECT_GT(ds.recordCount(), 0) << t;
        rows += ds.recordCount();
    }
    // The sum of recordCount over all eleven tables, each opened in its own Dataset.
    EXPECT_EQ(rows, 15607);
    const auto cols = m_conn.columns("Invoice");
    ASSERT_GE(cols.size(), 3u);
    EXPECT_EQ(cols[2].name, "InvoiceDate");
    EXPECT_EQ(cols[2].type, FieldType::DateTime);
    EXPECT_EQ(
        m_conn.primaryKey("PlaylistTrack"), (std::vector<std::string> { "PlaylistId", "TrackId" }));
    EXPECT_EQ(m_conn.dbmsName(), "SQLite");
}

// Whether a dataset's value is the one the statement gave (dates come back
// as date-times from their stored text).
bool sameValue(const Value& shown, const Value& given)
{
    // Equal values match at once; otherwise both sides must convert to a date-time and the two
    // must be equal, e.g. the text "2021-01-02" against the date-time for that day.
    if (Value::compare(shown, given) == 0)
        return true;
    const auto a = shown.toDateTime(), b = given.toDateTime();
    return a && b && *a == *b;
}

// The rows of a statement as the library gives them when it runs alone.
std::vector<std::vector<Value>> statementRows(Connection& c, const std::string& sql)
{
    std::vector<std::vector<Value>> rows;
    // next() moves to each row until it returns false, and each row() is kept in order.
    auto r = c.execute(sql);
    while (r->next())
        rows.push_back(r->row());
    return rows;
}

// The records of a dataset read both ways: in place and by walking.
void expectStatementRows(Connection& c, Dataset& ds, const std::string& sql)
{
    const auto rows = statementRows(c, sql);
    // An ASSERT, so a count mismatch stops the check before rows is indexed by record number.
    ASSERT_EQ(ds.recordCount(), int(rows.size())) << sql;
    // recordAt counts from 1, hence the r - 1 index into rows.
    for (int r = 1; r <= ds.recordCount(); ++r) {
        const RecordView view = ds.recordAt(r);
        ASSERT_EQ(view.size, rows[std::size_t(r - 1)].size()) << sql;
        for (std::size_t f = 0; f < view.size; ++f)
            ASSERT_TRUE(sameValue(view[f], rows[std::size_t(r - 1)][f]))
                << sql << " record " << r << " field " << f << ": " << view[f].asText()
                << " != " << rows[std::size_t(r - 1)][f].asText();
    }
    // The second pass uses first/next/eof, and r counts the records walked from 0; the check after
    // the loop catches a walk that stops early.
    int r = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++r)
        for (int f = 0; f < ds.fieldCount(); ++f)
            ASSERT_TRUE(sameValue(ds.field(f).value(), rows[std::size_t(r)][std::size_t(f)]))
                << sql << " walked to record " << r + 1;
    EXPECT_EQ(r, int(rows.size())) << sql;
}

// A statement's rows, their order and their values are the statement's own;
// it can be edited only when every column is a plain column of the one
// table it reads.
TEST_F(Chinook, QueriesShowExactlyWhatTheirStatementGives)
{
    // The view lets the cases read through something that is not a plain table, which must make
    // them read-only.
    m_conn.executeCommand("CREATE VIEW TrackNames AS SELECT TrackId, Name FROM Track");
    struct Case {
        const char* sql;
        bool editable;
    };
    const Case cases[] = {
        { "SELECT * FROM Invoice", true }, // a scan of the keys alone takes an index
        { "SELECT * FROM Track LIMIT 3", true },
        { "SELECT Name, TrackId FROM Track ORDER BY 1", true },
        { "SELECT BillingCountry, Total FROM Invoice ORDER BY 1 DESC, 2 LIMIT 40 OFFSET 9", true },
        { "SELECT t.Name AS n, t.Composer FROM Track AS t WHERE t.Composer IS NOT NULL", true },
        { "SELECT TrackId, (SELECT Name FROM Genre WHERE GenreId = Track.GenreId) AS Genre "
          "FROM Track WHERE TrackId < 60",
            false },
        { "SELECT TrackId, (SELECT Name FROM Track t2 WHERE t2.TrackId = Track.TrackId + 1) "
          "AS NextName FROM Track",
            false },
        { "SELECT * FROM TrackNames ORDER BY Name DESC", false },
        { "SELECT TrackNames.* FROM TrackNames JOIN Track USING (TrackId) WHERE Milliseconds "
          "> 300000",
            false },
        { "SELECT Name FROM Track WHERE AlbumId = 1 UNION SELECT Title FROM Album", false },
    };
    for (const Case& c : cases) {
        Dataset ds(m_conn);
        ASSERT_TRUE(ds.openQuery(c.sql)) << c.sql;
        expectStatementRows(m_conn, ds, c.sql);
        EXPECT_EQ(ds.canModify(), c.editable) << c.sql;
        // Only the read-only cases move to a record and expect edit() to throw DatabaseError.
        if (!c.editable) {
            ds.first();
            EXPECT_THROW(ds.edit(), DatabaseError) << c.sql;
        }
    }
    Dataset invoices(m_conn);
    invoices.openQuery("SELECT * FROM Invoice");
    EXPECT_EQ(invoices.fieldByName("InvoiceId").asInteger(), 1);
    // Edits of a query result go to its table, by key.
    Dataset names(m_conn);
    names.openQuery("SELECT Name, TrackId FROM Track ORDER BY 1 LIMIT 5");
    // setRecNo(2) picks the second track in name order; its TrackId is read before the edit so the
    // table can be queried by that key afterwards.
    names.setRecNo(2);
    const std::int64_t id = names.fieldByName("TrackId").asInteger();
    names.edit();
    names.fieldByName("Name").setValue(Value::text("renamed"));
    names.post();
    EXPECT_EQ(
        m_conn.scalar("SELECT Name FROM Track WHERE TrackId = ?", { Value::integer(id) }).asText(),
        "renamed");
    // After post the dataset's own record 2 shows the new value, with no reopen.
    EXPECT_EQ(names.recordAt(2)[0].asText(), "renamed");
}

// A table of an attached database is read and written there, not in the
// main database's table of the same name.
TEST_F(Chinook, AttachedTablesAreReadAndWrittenInTheirOwnDatabase)
{
    const std::string other = m_dir.file("other.db");
    // The other database gets its own Genre table, named like the main one, and the inner scope
    // closes that connection before the ATTACH.
    createDatabaseFile(other);
    {
        Connection o(other);
        o.executeScript("CREATE TABLE Genre (GenreId INTEGER PRIMARY KEY, Name TEXT);"
                        "INSERT INTO Genre VALUES (1, 'attached one'), (2, 'attached two');");
    }
    m_conn.executeCommand("ATTACH DATABASE ? AS bk", { Value::text(other) });
    const std::string sql = "SELECT * FROM bk.Genre ORDER BY GenreId DESC";
    Dataset ds(m_conn);
    ASSERT_TRUE(ds.openQuery(sql));
    expectStatementRows(m_conn, ds, sql);
    ASSERT_TRUE(ds.canModify());
    ds.first();
    EXPECT_EQ(ds.fieldByName("Name").asString(), "attached two");
    ds.edit();
    ds.fieldByName("Name").setValue(Value::text("edited"));
    ds.post();
    EXPECT_EQ(m_conn.scalar("SELECT Name FROM bk.Genre WHERE GenreId = 2").asText(), "edited");
    // The main table's row with the same key keeps its sample value.
    EXPECT_EQ(m_conn.scalar("SELECT Name FROM main.Genre WHERE GenreId = 2").asText(), "Jazz");
    // Under GenreId DESC the last record is GenreId 1, so deleting it leaves one row in bk.Genre
    // and main's GenreId 1 in place.
    ds.last();
    ds.deleteRecord();
    EXPECT_EQ(m_conn.scalar("SELECT count(*) FROM bk.Genre").asInteger(), 1);
    EXPECT_EQ(m_conn.scalar("SELECT count(*) FROM main.Genre WHERE GenreId = 1").asInteger(), 1);
}

TEST_F(Chinook, WalksSortsAndSearchesTracks)
{
    Dataset ds(m_conn);
    ds.openTable("Track");
    EXPECT_EQ(ds.recordCount(), 3503);
    // An INTEGER PRIMARY KEY without AUTOINCREMENT takes the values it is given.
    EXPECT_EQ(ds.fieldByName("TrackId").type(), FieldType::Integer);
    EXPECT_EQ(ds.fieldByName("Name").type(), FieldType::String);
    EXPECT_EQ(ds.fieldByName("Name").size(), 200);
    EXPECT_EQ(ds.fieldByName("UnitPrice").type(), FieldType::BCD);
    EXPECT_EQ(ds.fieldByName("Name").asString(), "For Those About To Rock (We Salute You)");
    int seen = 0;
    double total = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        ++seen;
        total += ds.fieldByName("Milliseconds").asFloat();
    }
    EXPECT_EQ(seen, 3503);
    // The two sums are compared exactly.
    EXPECT_EQ(m_conn.scalar("SELECT sum(Milliseconds) FROM Track").asFloat(), total);

    ds.sort("Milliseconds DESC");
    ds.first();
    EXPECT_EQ(ds.fieldByName("Name").asString(), "Occupation / Precipice");
    // Ascending order puts the NULL composers first in SQLite.
    ds.sort("Composer, Name");
    ds.first();
    EXPECT_TRUE(ds.fieldByName("Composer").isNull());
    // The partial, case-insensitive search finds a name that starts with the given text in any
    // letter case; the next search needs the full name in its exact case.
    EXPECT_TRUE(ds.locate(
        { "Name" }, { Value::text("smells like teen") }, LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(ds.fieldByName("Name").asString().rfind("Smells Like Teen Spirit", 0), 0u);
    EXPECT_TRUE(ds.locate({ "Name" }, { Value::text("Smells Like Teen Spirit") }));
    EXPECT_EQ(ds.fieldByName("Composer").asString(), "Kurt Cobain");
}

TEST_F(Chinook, EditsAnInvoiceDate)
{
    Dataset ds(m_conn);
    ASSERT_TRUE(ds.openQuery("SELECT * FROM Invoice WHERE BillingCountry = ? ORDER BY InvoiceId",
        { Value::text("Norway") }));
    EXPECT_EQ(ds.recordCount(), 7);
    Field& date = ds.fieldByName("InvoiceDate");
    // The stored text holds only a date; after post the same Field shows the date and time in
    // full.
    EXPECT_EQ(date.asString(), "2021-01-02");
    const std::int64_t id = ds.fieldByName("InvoiceId").asInteger();
    ds.edit();
    // encodeDateTime gives an optional-like result that is dereferenced here.
    date.setValue(Value::dateTime(*encodeDateTime(2010, 6, 15, 9, 30)));
    ds.post();
    EXPECT_EQ(
        m_conn.scalar("SELECT InvoiceDate FROM Invoice WHERE InvoiceId = ?", { Value::integer(id) })
            .asText(),
        "2010-06-15 09:30:00");
    EXPECT_EQ(date.asString(), "2010-06-15 09:30:00");
}

TEST_F(Chinook, ForeignKeysAreEnforced)
{
    Dataset ds(m_conn);
    ds.openTable("Artist");
    ASSERT_TRUE(ds.locate({ "ArtistId" }, { Value::integer(1) }));
    // The database refuses the delete, and the dataset keeps the record, so both counts stay 275.
    EXPECT_THROW(ds.deleteRecord(), DatabaseError); // albums refer to it
    EXPECT_EQ(m_conn.scalar("SELECT count(*) FROM Artist").asInteger(), 275);
    EXPECT_EQ(ds.recordCount(), 275);
}

} // namespace
} // namespace omx::db::test
