// A statement that waits on the server past the connection's bound (here:
// for rows another client holds locked) is cancelled on the server before
// the action fails, so that a change reported as failed is not made later,
// when the lock is released. One case per kind of statement an action runs
// under the bound, on each server (PostgreSQL under scripts/with-postgres,
// MariaDB under scripts/with-mariadb).

#include "db/connection.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace omx
{
namespace
{

const std::string kCancelled = "The database server did not answer within 1 seconds; the "
                               "statement was cancelled and changed nothing.";

// What the table holds before each case, and must hold after it.
const std::string kRows = "1 one|2 two|3 three|";

struct BoundCase {
    const char* action;
    const char* script; // after the table is open as "held"
    const char* where = ""; // what the error names before its text
};

// Every case touches row 1 or inserts key 9, both held by the other client.
const BoundCase kCases[] = {
    { "save of a changed record", R"tqs(SetVar "[Db.held.name]" "saved"
omxSaveEdits "Db" "held")tqs" },
    { "post of a new record", R"tqs(omxAddRecord "Db" "held"
SetVar "[Db.held.id]" "9"
SetVar "[Db.held.name]" "added"
omxSaveEdits "Db" "held")tqs" },
    { "omxDeleteRecord", R"tqs(omxDeleteRecord "Db" "held")tqs" },
    { "omxExecSQL", R"tqs(omxExecSQL "Db" "UPDATE held SET name = 'sql' WHERE id = 1" "")tqs" },
    // The second line holds the key; the first line's record goes too.
    { "omxImportFromCSV", R"tqs(omxImportFromCSV "Db" "held" "[File]" "")tqs", "Line 2: " },
    { "omxDeleteAll", R"tqs(omxDeleteAll "Db" "held")tqs" },
    { "omxEmptyTable", R"tqs(omxEmptyTable "Db" "held")tqs" },
};

class StatementBound : public test::EngineScriptTest
{
protected:
    std::string rows()
    {
        db::Connection check(m_db.connectionText);
        auto r = check.execute("SELECT id, name FROM held ORDER BY id");
        std::string out;
        while (r->next())
            out += r->value(0).asText() + " " + r->value(1).asText() + "|";
        return out;
    }
};

TEST_P(StatementBound, AStatementPastTheBoundIsCancelledAndNotMadeLater)
{
    const std::string file = m_dir.file("import.csv");
    std::ofstream(file) << "8,eight\r\n9,nine\r\n";
    for (const BoundCase& c : kCases) {
        SCOPED_TRACE(c.action);
        {
            db::Connection setup(m_db.connectionText);
            setup.executeScript("DROP TABLE IF EXISTS held");
            setup.executeScript("CREATE TABLE held (id INTEGER PRIMARY KEY, name VARCHAR(20))");
            setup.executeScript("INSERT INTO held VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        }
        // The other client locks row 1 and inserts key 9, uncommitted.
        db::Connection holder(m_db.connectionText);
        holder.beginTransaction();
        holder.executeCommand("UPDATE held SET name = 'holder' WHERE id = 1");
        holder.executeCommand("INSERT INTO held VALUES (9, 'holder')");

        test::ScriptRunOptions options;
        options.scriptPath = m_dir.file("bound.tqs");
        options.variables
            = { { "Conn", m_db.connectionText + ";ServerTimeout=1" }, { "File", file } };
        const auto start = std::chrono::steady_clock::now();
        const auto r
            = test::runScript(std::string(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "held" ""
)tqs") + c.script + R"tqs(
Echo "[omxError]"
SetVar "[omxError]" ""
omxExecSQL "Db" "SELECT COUNT(*) AS n FROM held" "Count"
Echo "still open: [Db.Count.n] [[omxError]]"
)tqs",
                options);
        const double took
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0) << r.err;
        // The cancelled statement leaves the connection usable.
        EXPECT_EQ(r.out, c.where + kCancelled + "\nstill open: 3 []\n") << r.err;
        EXPECT_LT(took, 15.0);

        // Released: a statement still running on the server would go on now.
        holder.rollback();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(rows(), kRows);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, StatementBound,
    ::testing::Values(db::test::postgresOdbcBackend(), db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
