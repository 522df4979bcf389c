// What only MariaDB holds, read through its ODBC driver: times past 24
// hours and below zero, zero dates, BIT defaults, and the options the
// connection gets for this driver.

#include "db_test_support.h"

#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

namespace omx::db::test
{
namespace
{

class MariaDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string skip = createMariaDbDatabase(
            m_db, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!skip.empty())
            GTEST_SKIP() << skip;
        m_conn = std::make_unique<Connection>(m_db.connectionText);
    }
    Connection& conn() { return *m_conn; }

    TestDatabase m_db;
    std::unique_ptr<Connection> m_conn;
};

// Each value the server holds reads, without loss or with an error for that
// value alone: a TIME past 24 hours and a negative TIME as the server writes
// them, a zero date too, and the zero date can be corrected.
TEST_F(MariaDb, TimesAndDatesReadAsTheServerHoldsThem)
{
    conn().executeCommand("SET SESSION sql_mode = ''");
    conn().executeCommand("CREATE TABLE t (id INT PRIMARY KEY, tm TIME, d DATE, dt DATETIME)");
    conn().executeCommand("INSERT INTO t VALUES (1, '100:00:00', '0000-00-00', "
                          "'0000-00-00 00:00:00'), (2, '-01:30:00', '2020-01-02', "
                          "'2020-01-02 03:04:05'), (3, '12:34:56', NULL, NULL)");
    Dataset ds(conn());
    ds.openTable("t");
    ASSERT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName("tm").type(), FieldType::Time);
    EXPECT_EQ(ds.fieldByName("tm").asString(), "100:00:00");
    EXPECT_EQ(ds.fieldByName("d").asString(), "0000-00-00");
    EXPECT_EQ(ds.fieldByName("dt").asString(), "0000-00-00 00:00:00");
    ds.next();
    EXPECT_EQ(ds.fieldByName("tm").asString(), "-01:30:00");
    EXPECT_EQ(ds.fieldByName("d").asString(), "2020-01-02");
    EXPECT_EQ(ds.fieldByName("dt").asString(), "2020-01-02 03:04:05");
    ds.next();
    EXPECT_EQ(ds.fieldByName("tm").asString(), "12:34:56");
    EXPECT_TRUE(ds.fieldByName("d").isNull());

    ds.first();
    ds.edit();
    ds.fieldByName("d").setValue(Value::dateTime(*encodeDateTime(2021, 5, 6)));
    EXPECT_THROW(ds.fieldByName("tm").setAsString("not a time"), DatabaseError);
    ds.post();
    EXPECT_EQ(conn().scalar("SELECT CAST(d AS CHAR) FROM t WHERE id = 1").asText(), "2021-05-06");
    EXPECT_EQ(conn().scalar("SELECT CAST(tm AS CHAR) FROM t WHERE id = 1").asText(), "100:00:00");
}

// A TIME past 24 hours or below zero is set as it is written, and such a
// record finds its row again; an unsigned BIGINT past the signed range
// reads as the server holds it.
TEST_F(MariaDb, LongTimesAreSetAndUnsignedIntegersReadWhole)
{
    conn().executeCommand("CREATE TABLE t (tm TIME, n BIGINT UNSIGNED, note VARCHAR(5))");
    conn().executeCommand("INSERT INTO t VALUES ('12:00:00', 18446744073709551615, 'a')");
    Dataset ds(conn());
    ds.openTable("t");
    EXPECT_EQ(ds.fieldByName("n").asString(), "18446744073709551615");
    ds.edit();
    ds.fieldByName("tm").setAsString("100:00:00");
    ds.post();
    EXPECT_EQ(conn().scalar("SELECT CAST(tm AS CHAR) FROM t").asText(), "100:00:00");
    ds.edit();
    ds.fieldByName("note").setValue(Value::text("b"));
    ds.post();
    ds.edit();
    ds.fieldByName("tm").setAsString("-01:30:00");
    ds.post();
    EXPECT_EQ(
        conn().scalar("SELECT CAST(tm AS CHAR) FROM t WHERE note = 'b'").asText(), "-01:30:00");
    EXPECT_EQ(conn().scalar("SELECT n FROM t").asText(), "18446744073709551615");
    ds.deleteRecord();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t").asInteger(), 0);
}

// A BIT column's default reads as its number, as every reader of a
// default takes it.
TEST_F(MariaDb, BitDefaultsReadAsNumbers)
{
    conn().executeCommand(
        "CREATE TABLE b (id INT PRIMARY KEY, yes BIT(1) DEFAULT b'1', no BIT(1) DEFAULT b'0')");
    const auto columns = conn().columns("b");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1].type, FieldType::Boolean);
    EXPECT_EQ(columns[1].defaultValue, "1");
    EXPECT_EQ(columns[2].defaultValue, "0");
}

// The driver's text goes through its UTF-8 calls, which the connection's
// character set must then be, whatever the string says; one command may
// hold several statements, and a command counts the rows it found rather
// than those it changed, whatever other options the string sets.
TEST(MariaDbConnection, StringGetsTheDriversTextAndStatementOptions)
{
    const ConnectionTarget t
        = translateConnection("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;CHARSET=latin1;OPTION=3");
    EXPECT_TRUE(t.utf8Text);
    const auto pairs = parseConnectionString(t.odbcConnection);
    EXPECT_EQ(connectionValue(pairs, "CHARSET"), "utf8mb4");
    EXPECT_EQ(connectionValue(pairs, "OPTION"), std::to_string(67108864 + 3));
    const ConnectionTarget plain
        = translateConnection("DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=127.0.0.1");
    EXPECT_TRUE(plain.utf8Text);
    EXPECT_EQ(connectionValue(parseConnectionString(plain.odbcConnection), "OPTION"), "67108866");
    EXPECT_FALSE(translateConnection("DRIVER={PostgreSQL Unicode};SERVER=x").utf8Text);
}

} // namespace
} // namespace omx::db::test
