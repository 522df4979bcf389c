// The portable database script (tests/scripts/database_portable.tqs) run
// unchanged through ODBC: against PostgreSQL when OMBREXA_PG_DSN names one
// (scripts/with-postgres sets it), MariaDB when OMBREXA_MY_DSN does
// (scripts/with-mariadb), and against an SQLite file through the
// SQLite ODBC driver when that driver is registered. Its output must be the
// output of the golden run on a native SQLite file.

#include "host/host_core.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace omx
{
namespace
{

const std::filesystem::path kScripts = std::filesystem::path(OMBREXA_SOURCE_DIR) / "tests/scripts";

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool odbcDriverRegistered(const std::string& name)
{
    const std::string ini = readFile("/etc/odbcinst.ini");
    return ini.find("[" + name + "]") != std::string::npos;
}

class PortableScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("omx_portable_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void runWith(const std::string& connection)
    {
        test::ScriptRunOptions options;
        options.scriptPath = (m_dir / "database_portable.tqs").string();
        options.variables = { { "Conn", connection } };
        const auto r = test::runScript(readFile(kScripts / "database_portable.tqs"), options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, readFile(kScripts / "database_portable.expected")) << r.err;
    }

    std::filesystem::path m_dir;
};

TEST_F(PortableScript, PostgreSqlThroughOdbc)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    runWith(dsn);
}

TEST_F(PortableScript, MariaDbThroughOdbc)
{
    const char* dsn = std::getenv("OMBREXA_MY_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_MY_DSN is not set (run under scripts/with-mariadb)";
    runWith(dsn);
}

// Stored procedures need a server: a function with two inputs and two
// outputs, run without and with a results Table ID.
TEST_F(PortableScript, PostgreSqlProcedures)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    const std::string script = R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP FUNCTION IF EXISTS omx_add(integer, integer)" ""
omxExecSQL "Db" "CREATE FUNCTION omx_add(a integer, b integer, OUT total integer, OUT label text) AS 'SELECT a + b, ''sum''' LANGUAGE sql" ""
Echo "created: [[omxError]]"
omxGetProcedureParameters "Db" "omx_add" "," "[params]"
Echo "params: [params]"
omxSetParameter "Db" "a" "40"
omxSetParameter "Db" "b" "2"
omxExecProc "Db" "omx_add" ""
Echo "total=[total] label=[label] [[omxError]]"
omxClearParameters "Db" "No"
omxSetParameter "Db" "a" "1"
omxSetParameter "Db" "b" ""
omxExecProc "Db" "omx_add" "Rows"
Echo "null input: [[total]] rows [Db.Rows.$RecCount] [[omxError]]"
omxClearParameters "Db" "Yes"
Echo "cleared: [[total]] [[label]]"
omxSetParameter "Db" "a" "not a number"
omxSetParameter "Db" "b" "2"
omxExecProc "Db" "omx_add" ""
Echo "unreadable integer refused: [[total]] [[omxError]]"
omxClearParameters "Db" "ClearVariables=Yes"
Echo "cleared by the editor's option: [[total]]"
omxExecSQL "Db" "DROP FUNCTION omx_add(integer, integer)" ""
omxCloseDatabase "Db"
)tqs";
    test::ScriptRunOptions options;
    options.scriptPath = (m_dir / "procs.tqs").string();
    options.variables = { { "Conn", dsn } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "created: []\n"
        "params: a,b,total,label\n"
        "total=42 label=sum []\n"
        "null input: [] rows 1 []\n"
        "cleared: [] []\n"
        "unreadable integer refused: [] ['not a number' is not a valid integer value]\n"
        "cleared by the editor's option: []\n")
        << r.err;
}

// Values go out as texts and come back unchanged through the server's own
// types (the record variable shows a double as a person reads it, the CSV
// file keeps its exact text), a value a field cannot take is refused with the field's name and
// nothing is written, and aggregates count nulls as 0.
TEST_F(PortableScript, PostgreSqlRoundTripsAndRefusals)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    const std::string script = R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE IF EXISTS omx_rt" ""
omxExecSQL "Db" "DROP TABLE IF EXISTS omx_rt2" ""
omxExecSQL "Db" "CREATE TABLE omx_rt (id integer PRIMARY KEY, d date, t timestamp, f double precision, q integer, s varchar(20))" ""
omxExecSQL "Db" "CREATE TABLE omx_rt2 (id integer PRIMARY KEY, d date, t timestamp, f double precision, q integer, s varchar(20))" ""
omxExecSQL "Db" "INSERT INTO omx_rt VALUES (1, '1921-03-04', '1921-03-04 05:06:07.89', 0.1::float8 + 0.2::float8, 5, '  padded '), (2, NULL, NULL, 1e300, NULL, 'x'), (3, '2049-12-31', '2000-02-29 23:59:59', 1.0 / 3, 7, '')" ""
omxOpenTable "Db" "omx_rt" ""
Echo "f=[Db.omx_rt.f]"
omxExportToCSV "Db" "omx_rt" "rt.csv" ""
omxOpenTable "Db" "omx_rt2" ""
omxImportFromCSV "Db" "omx_rt2" "rt.csv" ""
Echo "import: [[omxError]]"
omxExecSQL "Db" "SELECT count(*) AS n FROM omx_rt a JOIN omx_rt2 b USING (id) WHERE a.d IS NOT DISTINCT FROM b.d AND a.t IS NOT DISTINCT FROM b.t AND a.f = b.f AND a.q IS NOT DISTINCT FROM b.q AND a.s IS NOT DISTINCT FROM b.s" "Same"
Echo "same rows: [Db.Same.n]"
omxSum "Db" "omx_rt" "q" "[sum]"
omxMin "Db" "omx_rt" "q" "[min]"
omxAvg "Db" "omx_rt" "q" "[avg]"
Echo "q: sum [sum] min [min] avg [avg]"
SetVar "[Db.omx_rt.s]" "changed"
SetVar "[Db.omx_rt.q]" "abc"
omxNext "Db" "omx_rt"
Echo "bad: [omxError]"
omxExecSQL "Db" "SELECT q, s FROM omx_rt WHERE id = 1" "One"
Echo "kept: [Db.One.q] [Db.One.s]"
omxCloseDatabase "Db"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE omx_rt" ""
omxExecSQL "Db" "DROP TABLE omx_rt2" ""
omxCloseDatabase "Db"
)tqs";
    test::ScriptRunOptions options;
    options.scriptPath = (m_dir / "rt.tqs").string();
    options.variables = { { "Conn", dsn } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "f=0.3\n"
        "import: []\n"
        "same rows: 3\n"
        "q: sum 12 min 0 avg 4\n"
        "bad: Field q: 'abc' is not a valid integer value\n"
        "kept: 5   padded\n")
        << r.err;
}

// PostgreSQL holds dates before the year 1 and past 9999, which its driver
// misreads (the " BC" dropped, five-digit years cut): each reads as an error
// for that value alone, naming it as the server holds it and leaving its
// variable empty, while every other value, the boundary years and the
// fraction of a second included, reads exactly; the table and a view of it
// open and walk, and a record's other fields can be changed, its date kept.
// A date the script gives such a field replaces it.
TEST_F(PortableScript, PostgreSqlDatesOutsideTheYearsHeld)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    const std::string script = R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP VIEW IF EXISTS omx_days_v" ""
omxExecSQL "Db" "DROP TABLE IF EXISTS omx_days" ""
omxExecSQL "Db" "CREATE TABLE omx_days (id integer PRIMARY KEY, day date, at timestamp, name varchar(20))" ""
omxExecSQL "Db" "CREATE VIEW omx_days_v AS SELECT * FROM omx_days" ""
omxExecSQL "Db" "INSERT INTO omx_days VALUES (1, '0044-03-15 BC', '2024-05-01 13:45:00.123456', 'ides'), (2, '0001-01-01', '0001-01-01 00:00:00', 'first'), (3, '9999-12-31', '9999-12-31 23:59:59.999', 'last'), (4, '12345-01-01', NULL, 'far'), (5, '2024-05-01', '2024-05-01 13:45:00.5', 'today'), (6, '2024-05-02', '0100-06-07 08:09:10 BC', 'old')" ""
omxOpenTable "Db" "omx_days" ""
Echo "open: [Db.omx_days.$RecCount]"
omxFirst "Db" "omx_days"
Echo "1: [Db.omx_days.id] [[Db.omx_days.day]] [Db.omx_days.at] [Db.omx_days.name] | [omxError]"
omxNext "Db" "omx_days"
Echo "2: [Db.omx_days.id] [Db.omx_days.day] [Db.omx_days.at] [Db.omx_days.name] | [[omxError]]"
omxNext "Db" "omx_days"
Echo "3: [Db.omx_days.id] [Db.omx_days.day] [Db.omx_days.at] [Db.omx_days.name] | [[omxError]]"
omxNext "Db" "omx_days"
Echo "4: [Db.omx_days.id] [[Db.omx_days.day]] [Db.omx_days.name] | [omxError]"
omxNext "Db" "omx_days"
Echo "5: [Db.omx_days.id] [Db.omx_days.day] [Db.omx_days.at] [Db.omx_days.name] | [[omxError]]"
omxNext "Db" "omx_days"
Echo "6: [Db.omx_days.id] [Db.omx_days.day] [[Db.omx_days.at]] [Db.omx_days.name] | [omxError]"
omxOpenTable "Db" "omx_days_v" ""
Echo "view: [Db.omx_days_v.$RecCount] [[Db.omx_days_v.day]] [omxError]"
omxNext "Db" "omx_days_v"
Echo "view 2: [Db.omx_days_v.day] [Db.omx_days_v.name] [[omxError]]"
omxGotoRecord "Db" "omx_days" "5"
SetVar "[Db.omx_days.name]" "changed"
omxFirst "Db" "omx_days"
SetVar "[Db.omx_days.name]" "renamed"
omxNext "Db" "omx_days"
Echo "saved: [[omxError]]"
omxGotoRecord "Db" "omx_days" "4"
SetVar "[Db.omx_days.day]" "01/02/2020"
omxNext "Db" "omx_days"
Echo "date given: [[omxError]]"
omxGotoRecord "Db" "omx_days" "6"
SetVar "[Db.omx_days.at]" "01/02/2020 10:11:12"
SetVar "[Db.omx_days.name]" "new"
omxPrev "Db" "omx_days"
Echo "timestamp given: [[omxError]]"
omxExecSQL "Db" "SELECT id, day::text AS d, at::text AS t, name FROM omx_days ORDER BY id" "Held"
omxFirst "Db" "Held"
Echo "held 1: [Db.Held.d] [Db.Held.t] [Db.Held.name]"
omxGotoRecord "Db" "Held" "4"
Echo "held 4: [Db.Held.d] [Db.Held.name]"
omxNext "Db" "Held"
Echo "held 5: [Db.Held.d] [Db.Held.t] [Db.Held.name]"
omxNext "Db" "Held"
Echo "held 6: [Db.Held.d] [Db.Held.t] [Db.Held.name]"
omxExecSQL "Db" "DROP VIEW omx_days_v" ""
omxExecSQL "Db" "DROP TABLE omx_days" ""
omxCloseDatabase "Db"
)tqs";
    test::ScriptRunOptions options;
    options.scriptPath = (m_dir / "days.tqs").string();
    options.variables = { { "Conn", dsn } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string outside = " is outside the years 1 to 9999 this program holds.";
    EXPECT_EQ(r.out,
        "open: 6\n"
        "1: 1 [] 05/01/2024 13:45:00.123 ides | The date 0044-03-15 BC in omx_days.day"
            + outside
            + "\n"
              "2: 2 01/01/0001 01/01/0001 first | []\n"
              "3: 3 12/31/9999 12/31/9999 23:59:59.999 last | []\n"
              "4: 4 [] far | The date 12345-01-01 in omx_days.day"
            + outside
            + "\n"
              "5: 5 05/01/2024 05/01/2024 13:45:00.500 today | []\n"
              "6: 6 05/02/2024 [] old | The date 0100-06-07 08:09:10 BC in omx_days.at"
            + outside
            + "\n"
              "view: 6 [] The date 0044-03-15 BC in omx_days_v.day"
            + outside
            + "\n"
              "view 2: 01/01/0001 first []\n"
              "saved: []\n"
              "date given: []\n"
              "timestamp given: []\n"
              "held 1: 0044-03-15 BC 2024-05-01 13:45:00.123456 renamed\n"
              "held 4: 2020-01-02 far\n"
              "held 5: 2024-05-01 2024-05-01 13:45:00.5 changed\n"
              "held 6: 2024-05-02 2020-01-02 10:11:12 new\n")
        << r.err;
}

// A record keyed by a date the program cannot hold shows its own values:
// the date's variable stays empty (the error names it), every other
// variable holds the record's own value, right after the open too, and the
// records around it show theirs.
TEST_F(PortableScript, PostgreSqlRecordKeyedByADateOutsideTheYearsHeld)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    const std::string script = R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE IF EXISTS omx_ev" ""
omxExecSQL "Db" "CREATE TABLE omx_ev (day date PRIMARY KEY, what text)" ""
omxExecSQL "Db" "INSERT INTO omx_ev VALUES ('0044-03-15 BC', 'ides'), ('2020-01-01', 'y'), ('2021-01-01', 'x')" ""
omxOpenTable "Db" "omx_ev" ""
Echo "open: [Db.omx_ev.$RecNum] [[Db.omx_ev.day]] [[Db.omx_ev.what]]"
omxLast "Db" "omx_ev"
Echo "last: [Db.omx_ev.$RecNum] [[Db.omx_ev.day]] [[Db.omx_ev.what]] | [[omxError]]"
omxFirst "Db" "omx_ev"
Echo "first: [Db.omx_ev.$RecNum] [[Db.omx_ev.day]] [[Db.omx_ev.what]] | [omxError]"
omxNext "Db" "omx_ev"
Echo "next: [Db.omx_ev.$RecNum] [[Db.omx_ev.day]] [[Db.omx_ev.what]] | [[omxError]]"
omxExecSQL "Db" "DROP TABLE omx_ev" ""
omxCloseDatabase "Db"
)tqs";
    test::ScriptRunOptions options;
    options.scriptPath = (m_dir / "ev.tqs").string();
    options.variables = { { "Conn", dsn } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string error
        = "The date 0044-03-15 BC in omx_ev.day is outside the years 1 to 9999 this program holds.";
    EXPECT_EQ(r.out,
        "open: 1 [] [ides]\n"
        "last: 3 [01/01/2021] [x] | []\n"
        "first: 1 [] [ides] | "
            + error
            + "\n"
              "next: 2 [01/01/2020] [y] | []\n")
        << r.err;
}

TEST_F(PortableScript, SqliteThroughOdbc)
{
    if (!odbcDriverRegistered("SQLite3"))
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
    const std::string file = (m_dir / "portable_odbc.sqlite").string();
    {
        std::ofstream(file, std::ios::binary);
    } // an empty file is an empty database
    runWith("Driver=SQLite3;Database=" + file);
}

} // namespace
} // namespace omx
