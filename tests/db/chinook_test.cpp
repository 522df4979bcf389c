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
    Connection m_conn { copyChinook(m_dir) };
};

TEST_F(Chinook, ListsItsElevenTablesAndTheirRows)
{
    const auto tables = m_conn.tableNames();
    EXPECT_EQ(tables.size(), 11u);
    EXPECT_EQ(tables.front(), "Album");
    std::int64_t rows = 0;
    for (const std::string& t : tables) {
        Dataset ds(m_conn);
        ds.openTable(t);
        EXPECT_GT(ds.recordCount(), 0) << t;
        rows += ds.recordCount();
    }
    EXPECT_EQ(rows, 15607);
    const auto cols = m_conn.columns("Invoice");
    ASSERT_GE(cols.size(), 3u);
    EXPECT_EQ(cols[2].name, "InvoiceDate");
    EXPECT_EQ(cols[2].type, FieldType::DateTime);
    EXPECT_EQ(
        m_conn.primaryKey("PlaylistTrack"), (std::vector<std::string> { "PlaylistId", "TrackId" }));
    EXPECT_EQ(m_conn.dbmsName(), "SQLite");
}

TEST_F(Chinook, WalksSortsAndSearchesTracks)
{
    Dataset ds(m_conn);
    ds.openTable("Track");
    EXPECT_EQ(ds.recordCount(), 3503);
    EXPECT_EQ(ds.fieldByName("TrackId").type(), FieldType::AutoInc);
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
    EXPECT_EQ(m_conn.scalar("SELECT sum(Milliseconds) FROM Track").asFloat(), total);

    ds.sort("Milliseconds DESC");
    ds.first();
    EXPECT_EQ(ds.fieldByName("Name").asString(), "Occupation / Precipice");
    ds.sort("Composer, Name");
    ds.first();
    EXPECT_TRUE(ds.fieldByName("Composer").isNull());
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
    EXPECT_EQ(date.asString(), "2021-01-02");
    const std::int64_t id = ds.fieldByName("InvoiceId").asInteger();
    ds.edit();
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
    EXPECT_THROW(ds.deleteRecord(), DatabaseError); // albums refer to it
    EXPECT_EQ(m_conn.scalar("SELECT count(*) FROM Artist").asInteger(), 275);
    EXPECT_EQ(ds.recordCount(), 275);
}

} // namespace
} // namespace omx::db::test
