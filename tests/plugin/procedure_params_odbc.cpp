// Stored procedure parameters on each server, one table of cases: every kind
// of value (whole numbers at the ends of their signed and unsigned ranges,
// exact decimals, doubles, texts, dates, times, date-times, Booleans and
// null) in every direction (Input, Output, InputOutput), through a
// PostgreSQL procedure, a PostgreSQL function and a MariaDB procedure. Each
// value comes back exactly as it went in, or the action is refused with an
// error naming the text before the routine runs.

#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace omx
{
namespace
{

class ProcedureParams : public test::EngineScriptTest
{
};

enum Servers { Pg = 1, My = 2, Both = 3 };

struct KindCase {
    const char* name;
    int servers;
    const char* pgType;
    const char* myType;
    const char* low; // the texts given, each also the text read back
    const char* high;
    const char* refused; // a text that is no value of the kind; nullptr: none
};

// Texts are those the host's default formats read and write.
const KindCase kKinds[] = {
    { "smallint", Both, "smallint", "SMALLINT", "-32768", "32767", "32768" },
    { "integer", Both, "integer", "INT", "-2147483648", "2147483647", "1.5" },
    { "wordy", Both, "integer", "INT", "-7", "7", "forty" },
    { "bigint", Both, "bigint", "BIGINT", "-9223372036854775808", "9223372036854775807",
        "9223372036854775808" },
    { "usmallint", My, "", "SMALLINT UNSIGNED", "0", "65535", "65536" },
    { "uint", My, "", "INT UNSIGNED", "0", "4294967295", "-1" },
    { "ubigint", My, "", "BIGINT UNSIGNED", "0", "18446744073709551615", "18446744073709551616" },
    { "decimal", Both, "numeric(20,4)", "DECIMAL(20,4)", "-9999999999999999.9999",
        "1234567890123456.0001", "12x" },
    { "double", Both, "double precision", "DOUBLE", "-1234.5678", "0.1", "forty" },
    { "text", Both, "varchar(40)", "VARCHAR(40)", "Øk O'Brien €", "a;b,c d", nullptr },
    { "date", Both, "date", "DATE", "01/02/2024", "12/31/9999", "2/30/2024" },
    { "time", Both, "time", "TIME", "00:00:01", "23:59:59", "noon" },
    { "datetime", Both, "timestamp", "DATETIME", "01/02/2024 13:45:10", "12/31/2099 23:59:59",
        "forty" },
    { "boolean", Pg, "boolean", "", "False", "True", "maybe" },
};

struct Routine {
    std::string prefix;
    std::string create; // with %T for the type and %N for the name
};

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Each routine gives Output b the InputOutput c's value and c the Input a's:
// a value comes back only when the routine saw it, in its own direction.
std::vector<Routine> routines(bool mariaDb)
{
    if (mariaDb)
        return { { "mp_",
            "CREATE PROCEDURE %N(IN a %T, OUT b %T, INOUT c %T) BEGIN SET b = c; SET c = a; "
            "END" } };
    return {
        { "pp_",
            "CREATE PROCEDURE %N(IN a %T, OUT b %T, INOUT c %T) LANGUAGE plpgsql AS 'BEGIN b := c; "
            "c := a; END'" },
        { "pf_",
            "CREATE FUNCTION %N(IN a %T, OUT b %T, INOUT c %T) AS 'SELECT c, a' LANGUAGE sql" },
    };
}

TEST_P(ProcedureParams, EveryKindComesBackExactlyInEveryDirection)
{
    if (!mariaDb() && !postgres())
        GTEST_SKIP() << "stored procedures are the servers'";
    std::ostringstream script;
    std::ostringstream expected;
    script << "omxOpenDatabase \"Db\" \"[Conn]\"\n";
    for (const Routine& r : routines(mariaDb())) {
        for (const KindCase& k : kKinds) {
            if (!(k.servers & (mariaDb() ? My : Pg)))
                continue;
            const std::string name = r.prefix + k.name;
            const std::string create
                = replaced(replaced(r.create, "%N", name), "%T", mariaDb() ? k.myType : k.pgType);
            const auto call = [&](const std::string& a, const std::string& c) {
                script << "omxClearParameters \"Db\" \"No\"\n"
                       << "omxSetParameter \"Db\" \"a\" \"" << a << "\"\n"
                       << "omxSetParameter \"Db\" \"c\" \"" << c << "\"\n"
                       << "omxExecProc \"Db\" \"" << name << "\" \"\"\n"
                       << "Echo \"" << name << ": b=[b] c=[c] [[omxError]]\"\n";
            };
            script << "omxExecSQL \"Db\" \"" << create << "\" \"\"\n"
                   << "Echo \"" << name << " created [[omxError]]\"\n";
            expected << name << " created []\n";
            // Both ends, each way.
            call(k.low, k.high);
            expected << name << ": b=" << k.high << " c=" << k.low << " []\n";
            call(k.high, k.low);
            expected << name << ": b=" << k.low << " c=" << k.high << " []\n";
            // Null into an Input comes out of the InputOutput, null into the
            // InputOutput out of the Output: empty texts, not 0 nor the input.
            call("", k.high);
            expected << name << ": b=" << k.high << " c= []\n";
            call(k.low, "");
            expected << name << ": b= c=" << k.low << " []\n";
            if (k.refused) {
                // Refused before the routine runs: the variables keep what
                // the last call gave them, and the error names the text.
                script << "omxClearParameters \"Db\" \"No\"\n"
                       << "omxSetParameter \"Db\" \"a\" \"" << k.refused << "\"\n"
                       << "omxSetParameter \"Db\" \"c\" \"" << k.high << "\"\n"
                       << "omxExecProc \"Db\" \"" << name << "\" \"\"\n"
                       << "Echo \"" << name << " refused: b=[b] c=[c] {[omxError]}\"\n";
                expected << name << " refused: b= c=" << k.low << " {" << k.refused << "}\n";
            }
        }
    }
    const std::string out = run(script.str());
    // A refusal's wording is the reader's: it must name the text given.
    std::istringstream lines(out);
    std::ostringstream seen;
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find(" {");
        if (line.find(" refused: ") != std::string::npos && open != std::string::npos) {
            const auto it
                = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindCase& k) {
                      return line.find("_" + std::string(k.name) + " refused") != std::string::npos;
                  });
            const std::string error = line.substr(open + 2);
            if (it != std::end(kKinds) && it->refused
                && error.find(std::string("'") + it->refused + "'") != std::string::npos)
                line = line.substr(0, open) + " {" + it->refused + "}";
        }
        seen << line << "\n";
    }
    EXPECT_EQ(seen.str(), expected.str()) << out;
}

// A procedure runs as its server runs procedures (PostgreSQL's CALL, which
// its functions' SELECT refused), and an InputOutput date-time comes back a
// day later, in the host's form, without the MariaDB driver writing past
// its buffer.
TEST_P(ProcedureParams, ProceduresRunAndDateTimesGoBothWays)
{
    if (!mariaDb() && !postgres())
        GTEST_SKIP() << "stored procedures are the servers'";
    const std::string create = mariaDb()
        ? "CREATE TABLE log (a INT); CREATE PROCEDURE ins(IN a INT) BEGIN INSERT INTO log VALUES "
          "(a); END; CREATE PROCEDURE o10(INOUT dt DATETIME) SET dt = dt + INTERVAL 1 DAY"
        : "CREATE TABLE log (a int); CREATE PROCEDURE ins(IN a int) LANGUAGE sql AS 'INSERT INTO "
          "log VALUES (a)'; CREATE PROCEDURE o10(INOUT dt timestamp) LANGUAGE plpgsql AS 'BEGIN "
          "dt := dt + interval ''1 day''; END'";
    const std::string out = run(R"tqs(omxOpenDatabase "M" "[Conn]"
omxExecSQL "M" ")tqs"
        + create + R"tqs(" ""
Echo "created [[omxError]]"
omxSetParameter "M" "a" "41"
omxExecProc "M" "ins" ""
omxExecSQL "M" "SELECT a FROM log" "Rows"
Echo "inserted [[omxError]] [M.Rows.a]"
omxClearParameters "M" "No"
omxSetParameter "M" "dt" "01/02/2024 13:45:10"
omxExecProc "M" "o10" ""
Echo "dt=[dt] [[omxError]]"
)tqs");
    EXPECT_EQ(out,
        "created []\n"
        "inserted [] 41\n"
        "dt=01/03/2024 13:45:10 []\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, ProcedureParams,
    ::testing::Values(db::test::postgresOdbcBackend(), db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
