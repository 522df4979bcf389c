// What only PostgreSQL holds, read through its ODBC driver: dates and
// timestamps before the year 1 and past 9999; what only it has: a bulk
// copy beside the ODBC session.

#include "db_test_support.h"

#include "db/database_error.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

namespace omx::db::test
{
namespace
{

class Postgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string skip = postgresOdbcBackend().create(
            m_db, m_dir, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!skip.empty())
            GTEST_SKIP() << skip;
        m_conn = std::make_unique<Connection>(m_db.connectionText);
    }
    Connection& conn() { return *m_conn; }

    TempDir m_dir;
    TestDatabase m_db;
    std::unique_ptr<Connection> m_conn;
};

// The error a value outside the years 1 to 9999 raises when it is read.
std::string readError(const Field& f)
{
    try {
        f.value();
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return "no error";
}

// A date outside the years held is an error for that value alone, with or
// without a key: the record's other values read (a timestamp to the
// microsecond), and changing them keeps the date as the server holds it.
// While the record is edited the date is the server's text, and a new date
// replaces it.
TEST_F(Postgres, DatesOutsideTheYearsHeldAreAnErrorForThatValue)
{
    for (const std::string table : { "keyed", "loose" }) {
        SCOPED_TRACE(table);
        conn().executeCommand("CREATE TABLE " + table + " ("
            + (table == "keyed" ? "id SERIAL PRIMARY KEY, " : "")
            + "day DATE, at TIMESTAMP, note VARCHAR(5))");
        conn().executeCommand("INSERT INTO " + table
            + " (day, at, note) VALUES ('0044-03-15 BC', "
              "'2024-05-01 12:34:56.123456', 'a'), ('12345-01-01', '20000-01-02 03:04:05', 'b')");
        const std::string outside = " is outside the years 1 to 9999 this program holds.";
        const std::string bc = "The date 0044-03-15 BC in " + table + ".day" + outside;
        Dataset ds(conn());
        ds.openTable(table);
        ASSERT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(readError(ds.fieldByName("day")), bc);
        EXPECT_EQ(ds.fieldByName("at").value().subMillisecondNanoseconds(), 456000);
        EXPECT_EQ(ds.fieldByName("at").asString(), "2024-05-01 12:34:56.123");
        ds.edit();
        EXPECT_EQ(ds.fieldByName("day").value(), Value::text("0044-03-15 BC"));
        ds.fieldByName("note").setValue(Value::text("c"));
        ds.post();
        EXPECT_EQ(conn()
                      .scalar("SELECT day::text || ' ' || note FROM " + table
                          + " WHERE at < '3000-01-01'")
                      .asText(),
            "0044-03-15 BC c");
        ds.next();
        EXPECT_EQ(readError(ds.fieldByName("at")),
            "The date 20000-01-02 03:04:05 in " + table + ".at" + outside);
        EXPECT_EQ(ds.fieldByName("note").asString(), "b");
        ds.edit();
        ds.fieldByName("day").setAsString("2020-01-02");
        ds.post();
        EXPECT_EQ(ds.fieldByName("day").asString(), "2020-01-02");
        EXPECT_EQ(
            conn().scalar("SELECT at::text FROM " + table + " WHERE day = '2020-01-02'").asText(),
            "20000-01-02 03:04:05");
    }
}

// Columns without a declared length (varchar and numeric without bounds)
// hold values longer than the driver says: each reads whole, in rows on
// either side of where a block of rows would end (were the rows read in
// blocks, a value longer than its buffer is read again from its row), and
// so does a result with a long text column.
TEST_F(Postgres, ValuesLongerThanTheirDeclaredSizeReadWhole)
{
    conn().executeCommand(
        "CREATE TABLE wide (id INTEGER PRIMARY KEY, v VARCHAR, n NUMERIC, x TEXT)");
    const auto longText = [](int n) { return std::string(1500 + n, 'a' + char(n % 26)) + "é"; };
    const auto digits = [](int n) { return std::string(150, char('1' + n % 9)) + ".5"; };
    for (int n = 1; n <= 20; ++n)
        conn().executeCommand("INSERT INTO wide VALUES (?, ?, ?, ?)",
            { Value::integer(n), n % 2 ? Value::text(longText(n)) : Value::text("short"),
                *Value::decimal(n % 3 ? digits(n) : "1.5"), Value::text(longText(n + 1)) });
    for (const bool withText : { false, true }) {
        SCOPED_TRACE(withText);
        auto r = conn().execute(
            std::string("SELECT id, v, n") + (withText ? ", x" : "") + " FROM wide ORDER BY id");
        int n = 0;
        while (r->next()) {
            ++n;
            SCOPED_TRACE(n);
            ASSERT_EQ(r->value(0).asInteger(), n);
            EXPECT_EQ(r->value(1).asText(), n % 2 ? longText(n) : "short");
            EXPECT_EQ(r->value(2).asText(), n % 3 ? digits(n) : "1.5");
            if (withText) {
                EXPECT_EQ(r->value(3).asText(), longText(n + 1));
            }
        }
        EXPECT_EQ(n, 20);
    }
}

} // namespace
} // namespace omx::db::test

namespace omx::db::test
{
namespace
{

std::string rowsOf(Connection& c, const std::string& table)
{
    std::string out;
    for (auto r = c.execute("SELECT id, name, qty FROM " + table + " ORDER BY id"); r->next();)
        out += r->value(0).asText() + " " + r->value(1).asText() + " " + r->value(2).asText() + "|";
    return out;
}

// A bulk copy is offered only where its rows land as an INSERT's would,
// outside the connection's own transaction; its rows are in the table
// once finished and not at all when it is dropped or refused.
TEST_F(Postgres, ABulkCopyWritesAllItsRowsOrNone)
{
    conn().executeScript(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER DEFAULT 3);"
        "CREATE VIEW v AS SELECT * FROM t;"
        "CREATE TABLE ruled (LIKE t);"
        "CREATE RULE r AS ON INSERT TO ruled DO ALSO NOTIFY ruled;"
        "CREATE TABLE secured (LIKE t); ALTER TABLE secured ENABLE ROW LEVEL SECURITY;"
        "CREATE TABLE ident (id INTEGER GENERATED ALWAYS AS IDENTITY);"
        "CREATE TABLE parted (id INTEGER, name TEXT, qty INTEGER) PARTITION BY RANGE (id);"
        "CREATE TABLE parted_1 PARTITION OF parted FOR VALUES FROM (0) TO (100)");
    struct Case {
        const char* table;
        bool offered;
    };
    for (const Case& c :
        { Case { "t", true }, Case { "parted", true }, Case { "v", false }, Case { "ruled", false },
            Case { "secured", false }, Case { "ident", false }, Case { "missing", false } }) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(conn().bulkCopy(conn().quoteIdentifier(c.table)) != nullptr, c.offered);
    }
    conn().beginTransaction();
    EXPECT_EQ(conn().bulkCopy("t"), nullptr);
    conn().rollback();
    // A driver option the second session could not have.
    Connection other(m_db.connectionText + ";ReadOnly=0");
    EXPECT_EQ(other.bulkCopy("t"), nullptr);

    const auto write = [](BulkCopy& copy, int from, int to) {
        for (int id = from; id <= to; ++id) {
            copy.addInteger(id);
            copy.addText("n\t" + std::to_string(id));
            copy.endRow();
        }
    };
    // Two runs of columns: the default fills the column the first leaves out.
    const auto writeMixed = [&write](BulkCopy& copy) {
        copy.setColumns({ "id", "name" });
        write(copy, 1, 2);
        copy.setColumns({ "id", "name", "qty" });
        copy.addInteger(3);
        copy.addNull();
        copy.add(Value::integer(7));
        copy.endRow();
    };
    {
        auto copy = conn().bulkCopy("t");
        ASSERT_TRUE(copy);
        copy->setColumns({ "id", "name" });
        write(*copy, 1, 2);
        // Dropped unfinished: nothing.
    }
    EXPECT_EQ(rowsOf(conn(), "t"), "");
    {
        auto copy = conn().bulkCopy("t");
        ASSERT_TRUE(copy);
        writeMixed(*copy);
        copy->setColumns({ "id", "name" });
        write(*copy, 1, 1); // a key taken
        EXPECT_THROW(copy->finish(), DatabaseError);
        EXPECT_FALSE(copy->outcomeUnknown());
    }
    EXPECT_EQ(rowsOf(conn(), "t"), "");
    auto copy = conn().bulkCopy("t");
    ASSERT_TRUE(copy);
    writeMixed(*copy);
    copy->finish();
    EXPECT_EQ(rowsOf(conn(), "t"), "1 n\t1 3|2 n\t2 3|3  7|");
}

} // namespace
} // namespace omx::db::test
