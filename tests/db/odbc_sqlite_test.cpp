// Datasets over ODBC that need no server: an SQLite file through the SQLite
// ODBC driver (skipped where the driver is not registered). These run with
// every test run, where the odbc-labelled suites need a server.
#include "db_test_support.h"

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace omx::db::test
{
namespace
{

bool sqliteOdbcRegistered()
{
    std::ifstream in("/etc/odbcinst.ini");
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ini.find("[SQLite3]") != std::string::npos;
}

// An edited and posted record shows its new values at once, whether the
// table is read by its hidden row key or, having none (its columns take
// every name of the hidden key), holds its rows and writes them back by
// their values.
TEST(SqliteThroughOdbc, APostedRecordShowsItsNewValuesAtOnce)
{
    if (!sqliteOdbcRegistered())
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
    const struct {
        const char* name;
        const char* columns;
    } tables[] = {
        { "read by its row key", "name VARCHAR(10), n INTEGER" },
        { "without a key",
            "rowid INTEGER, _rowid_ INTEGER, oid INTEGER, name VARCHAR(10), n INTEGER" },
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        TempDir dir;
        const std::string path = dir.file("odbc.sqlite");
        std::ofstream(path, std::ios::binary).flush(); // an empty file is an empty database
        Connection conn("DRIVER={SQLite3};Database=" + quoteConnectionValue(path));
        conn.executeCommand(std::string("CREATE TABLE t (") + table.columns + ")");
        for (const char* row : { "one", "two", "three" })
            conn.executeCommand("INSERT INTO t (name, n) VALUES (?, 1)", { Value::text(row) });

        Dataset ds(conn);
        ds.openTable("t");
        ASSERT_TRUE(ds.canModify());
        ds.next();
        ds.edit();
        ds.fieldByName("name").setValue(Value::text("TWO"));
        ds.fieldByName("n").setValue(Value::integer(20));
        ds.post();
        EXPECT_EQ(ds.fieldByName("name").asString(), "TWO");
        EXPECT_EQ(ds.fieldByName("n").asInteger(), 20);
        // Read again from where the dataset keeps its rows.
        ds.first();
        ds.next();
        EXPECT_EQ(ds.recNo(), 2);
        EXPECT_EQ(ds.fieldByName("name").asString(), "TWO");
        EXPECT_EQ(ds.fieldByName("n").asInteger(), 20);
        ds.next();
        EXPECT_EQ(ds.fieldByName("name").asString(), "three") << "the next record is unchanged";
        EXPECT_EQ(conn.scalar("SELECT n FROM t WHERE name = 'TWO'").asInteger(), 20);
        EXPECT_EQ(conn.scalar("SELECT count(*) FROM t").asInteger(), 3);
    }
}

// The bound on a wait for the server is a connection option of its own: a
// number of seconds (0 for none), anything else refused before connecting.
TEST(SqliteThroughOdbc, TheServerTimeoutOptionTakesSecondsOnly)
{
    if (!sqliteOdbcRegistered())
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
    TempDir dir;
    const std::string path = dir.file("timeout.sqlite");
    std::ofstream(path, std::ios::binary).flush();
    const std::string base = "DRIVER={SQLite3};Database=" + quoteConnectionValue(path);
    for (const char* good : { "30", "0", " 5 " }) {
        Connection conn(base + ";ServerTimeout=" + good);
        EXPECT_EQ(conn.scalar("SELECT 7").asInteger(), 7) << good;
    }
    for (const char* bad : { "soon", "-1", "", "2.5" }) {
        try {
            Connection conn(base + ";ServerTimeout=" + bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.source(), "Connection") << bad;
            EXPECT_NE(e.text().find("ServerTimeout"), std::string::npos) << e.text();
        }
    }
}

} // namespace
} // namespace omx::db::test
