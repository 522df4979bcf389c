// The portable database script (tests/scripts/database_portable.tqs) run
// unchanged through ODBC: against PostgreSQL when OMBREXA_PG_DSN names one
// (scripts/with-postgres sets it), and against an SQLite file through the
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
Echo "unreadable integer counts 0: [total]"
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
        "unreadable integer counts 0: 2\n")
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
