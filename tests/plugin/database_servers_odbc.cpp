// Scripts against each database server through ODBC, each test on a fresh
// database of its own: PostgreSQL when OMBREXA_PG_DSN is set (scripts/
// with-postgres), MariaDB when OMBREXA_MY_DSN is set (scripts/with-mariadb).
// What a script stores reads back as written, field kinds keep what they
// hold, and the schema actions agree with each other on every server.

#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace omx
{
namespace
{

class ServerScript : public test::EngineScriptTest
{
};

// Texts of every script go in through the record variables and SQL, read
// back unchanged, and a record holding them can be edited again.
TEST_P(ServerScript, TextOfEveryScriptReadsBackAsWritten)
{
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "track" "id Integer PrimaryKey;name String(60)"
omxExecSQL "Db" "INSERT INTO track (id, name) VALUES (1, 'Último Pau-De-Arar')" ""
omxOpenTable "Db" "track" ""
Echo "[Db.track.name]"
SetVar "[Db.track.name]" "Øresund 付 ი Съешь 😀"
omxSaveEdits "Db" "track"
Echo "saved: [[omxError]]"
omxExecSQL "Db" "SELECT name FROM track WHERE name = 'Øresund 付 ი Съешь 😀'" "Found"
Echo "[Db.Found.$RecCount] [Db.Found.name]"
SetVar "[Db.track.name]" "ÚØ again"
omxSaveEdits "Db" "track"
Echo "edited again: [[omxError]] [Db.track.name]"
)tqs");
    EXPECT_EQ(out,
        "Último Pau-De-Arar\n"
        "saved: []\n"
        "1 Øresund 付 ი Съешь 😀\n"
        "edited again: [] ÚØ again\n");
}

// omxGetFieldDefs writes what omxCreateTable takes, and the table it makes
// has the same definitions; each kind keeps what it holds.
TEST_P(ServerScript, FieldDefinitionsMakeTheSameTableAgain)
{
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "defs" "id AutoInc PrimaryKey;name String(40) Required;code Char(5);note Memo;price Currency;ratio Float;amount Float(10,2);flag Boolean Default=True;born Date;at DateTime;big BigInt;n Integer Default=7"
Echo "created: [[omxError]]"
omxOpenTable "Db" "defs" ""
omxGetFieldDefs "Db" "defs" ";" "[defs]"
Echo "[defs]"
omxCreateTable "Db" "defs2" "[defs]"
Echo "again: [[omxError]]"
omxOpenTable "Db" "defs2" ""
omxGetFieldDefs "Db" "defs2" ";" "[defs2]"
If "[defs2]" "=" "[defs]"
  Echo "same definitions"
Else
  Echo "differs: [defs2]"
EndIf
omxExecSQL "Db" "INSERT INTO defs (name, price, ratio, amount, at) VALUES ('a', 123456.78, 0.1, 12345678.91, '2024-05-06 07:08:09.123')" ""
omxExecSQL "Db" "SELECT price, ratio, amount, at FROM defs" "R"
Echo "[Db.R.price] [Db.R.ratio] [Db.R.amount] [Db.R.at]"
)tqs");
    // A Boolean's default reads as True on every server (MariaDB holds b'1').
    EXPECT_EQ(out,
        "created: []\n"
        "id AutoInc PrimaryKey;name String(40) Required;code Char(5);note Memo;price "
        "Currency;ratio Float;amount Float(10,2);flag Boolean Default=True;born Date;at "
        "DateTime;big BigInt;n Integer Default=7\n"
        "again: []\n"
        "same definitions\n"
        "123456.78 0.1 12345678.91 05/06/2024 07:08:09.123\n");
}

// Sums of exact decimals are exact (added in binary they came to
// 641.520000000001); a Boolean made with a default of 1 (MariaDB reports
// it as b'1') shows it in a new record.
TEST_P(ServerScript, SumsOfDecimalsAreExactAndDefaultsShow)
{
    std::string rows;
    for (int i = 0; i < 18; ++i)
        rows += std::string(rows.empty() ? "" : ",") + "(1.98),(3.96),(5.94),(8.91),(13.86),(0.99)";
    const std::string out = run(std::string("SetVar \"[one]\" \"") + (mariaDb() ? "1" : "True")
        + "\"\n" + R"tqs(omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "inv" "id AutoInc PrimaryKey;total Float(10,2);flag Boolean Default=[one];name String(10)"
omxExecSQL "Db" "INSERT INTO inv (total) VALUES )tqs"
        + rows + R"tqs(" ""
omxOpenTable "Db" "inv" ""
omxSum "Db" "inv" "total" "[sum]"
omxAvg "Db" "inv" "total" "[avg]"
Echo "sum [sum] avg [avg] [[omxError]]"
omxAddRecord "Db" "inv"
Echo "new record flag: [Db.inv.flag]"
)tqs");
    EXPECT_EQ(out,
        "sum 641.52 avg 5.94 []\n"
        "new record flag: True\n");
}

// A Currency column (an exact decimal of 19 digits and 4 places on a
// server, written as decimals are) and a Float with more than 4 places are
// numbers to every aggregate, over the table and over the rows of a query
// (with its parameters, as a detail table's); nulls count as 0 and the
// sums are exact.
// Currency results show two places (the total is exact, then rounded
// halves to even), as a Currency field shows its values.
TEST_P(ServerScript, CurrencyAndWideDecimalsAreAggregated)
{
    const std::string out = run(R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "pay" "id Integer PrimaryKey;grp Integer;price Currency;rate Float(12,6)"
omxExecSQL "Db" "INSERT INTO pay (id, grp, price, rate) VALUES (1, 1, 1234567890.1234, 0.000125), (2, 1, 0.1, 2.5), (3, 2, 0.2, -1), (4, 2, NULL, NULL)" ""
omxOpenTable "Db" "PAY" ""
omxSum "Db" "PAY" "price" "[sum]"
Echo "other case: [sum] [[omxError]]"
omxCloseTable "Db" "PAY"
omxOpenTable "Db" "pay" ""
omxSum "Db" "pay" "price" "[sum]"
omxAvg "Db" "pay" "price" "[avg]"
omxMax "Db" "pay" "price" "[max]"
omxMin "Db" "pay" "price" "[min]"
Echo "price: [sum] [avg] [max] [min] [[omxError]]"
omxSum "Db" "pay" "rate" "[sum]"
omxAvg "Db" "pay" "rate" "[avg]"
omxMax "Db" "pay" "rate" "[max]"
omxMin "Db" "pay" "rate" "[min]"
Echo "rate: [sum] [avg] [max] [min] [[omxError]]"
omxQuery "Db" "pay" "grp = 2"
omxSum "Db" "pay" "price" "[sum]"
omxAvg "Db" "pay" "rate" "[avg]"
omxMin "Db" "pay" "rate" "[min]"
Echo "query: [Db.pay.$RecCount] [sum] [avg] [min] [[omxError]]"
omxCreateTable "Db" "grps" "grp Integer PrimaryKey"
omxExecSQL "Db" "INSERT INTO grps (grp) VALUES (1), (2)" ""
omxOpenTable "Db" "grps" ""
omxDefineRelationship "Db" "grps" "grp" "pay" "grp" ""
omxSum "Db" "pay" "price" "[sum]"
omxAvg "Db" "pay" "rate" "[avg]"
Echo "detail: [Db.pay.$RecCount] [sum] [avg] [[omxError]]"
)tqs");
    EXPECT_EQ(out,
        "other case: 1234567890.42 []\n"
        "price: 1234567890.42 308641972.61 1234567890.12 0.00 []\n"
        "rate: 1.500125 0.37503125 2.5 -1 []\n"
        "query: 2 0.20 -0.5 -1 []\n"
        "detail: 2 1234567890.22 1.2500625 []\n");
}

// MariaDB's unsigned 64-bit whole numbers are aggregated exactly past the
// signed range, whether the server computes them (a table) or the records
// are walked (a query): no 0 and no value wrapped around.
TEST_P(ServerScript, UnsignedSixtyFourBitAggregatesAreExact)
{
    if (!mariaDb())
        GTEST_SKIP() << "unsigned 64-bit columns are MariaDB's";
    const std::string out = run(R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "CREATE TABLE u (id INT PRIMARY KEY, n BIGINT UNSIGNED)" ""
omxExecSQL "Db" "INSERT INTO u VALUES (1, 18446744073709551615), (2, 1), (3, NULL)" ""
omxOpenTable "Db" "u" ""
omxMax "Db" "u" "n" "[max]"
omxMin "Db" "u" "n" "[min]"
omxSum "Db" "u" "n" "[sum]"
omxAvg "Db" "u" "n" "[avg]"
Echo "table: [max] [min] [sum] [avg] [[omxError]]"
omxQuery "Db" "u" "id > 0"
omxMax "Db" "u" "n" "[max]"
omxSum "Db" "u" "n" "[sum]"
Echo "query: [max] [sum] [[omxError]]"
)tqs");
    EXPECT_EQ(out,
        "table: 18446744073709551615 0 18446744073709551616 6148914691236517205 []\n"
        "query: 18446744073709551615 18446744073709551616 []\n");
}

// A search lands on the record the walk over the records finds: the first
// in the table's order (as sorted) whose searched text matches, with or
// without case, whole or in part; LIKE's own marks in the value are text;
// a number field is searched by its text; no match keeps the record.
TEST_P(ServerScript, FindLandsOnTheFirstMatchingRecord)
{
    const std::string out = run(R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "words" "id Integer PrimaryKey;word String(40);note String(40);n Integer"
omxExecSQL "Db" "INSERT INTO words (id, word, note, n) VALUES (1, 'Apple pie', 'x', 10), (2, 'apple', '50%_off!', 20), (3, 'Banana', '50 percent', 30), (4, 'APPLE', NULL, 40), (7, 'pineapple', 'apple', 50)" ""
omxOpenTable "Db" "words" ""
omxFind "Db" "words" "word" "apple" "ExactMatch=Yes;CaseSensitive=Yes"
Echo "exact: [Db.words.id] [[omxError]]"
omxFind "Db" "words" "word" "APPLE" "ExactMatch=Yes"
omxFindNext "Db" "words"
Echo "without case: [Db.words.id]"
omxFind "Db" "words" "word;note" "apple" ""
Echo "in part: [Db.words.id]"
omxFindNext "Db" "words"
Echo "next: [Db.words.id]"
omxFind "Db" "words" "note" "50%_OFF!" "ExactMatch=Yes"
Echo "marks: [Db.words.id]"
omxGotoRecord "Db" "words" "1"
omxFind "Db" "words" "note" "_" ""
Echo "mark in part: [Db.words.id]"
omxFind "Db" "words" "word" "cherry" ""
Echo "none: [Db.words.id] [[omxError]]"
omxFind "Db" "words" "n" "40" ""
Echo "number: [Db.words.id] [[omxError]]"
omxSort "Db" "words" "id=DESC"
omxFind "Db" "words" "word" "APPLE" ""
Echo "sorted: [Db.words.id]"
omxFindNext "Db" "words"
Echo "sorted next: [Db.words.id]"
)tqs");
    EXPECT_EQ(out,
        "exact: 2 []\n"
        "without case: 4\n"
        "in part: 1\n"
        "next: 2\n"
        "marks: 2\n"
        "mark in part: 2\n"
        "none: 2 [No matching records found.]\n"
        "number: 4 []\n"
        "sorted: 7\n"
        "sorted next: 4\n");
}

// The existence test and the opening agree on a name in another case; a
// table that cannot be opened says why; several statements run in one
// omxExecSQL; a primary index is listed and dropped by the name it was made
// with.
TEST_P(ServerScript, SchemaActionsAgree)
{
    const std::string out = run(R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "CREATE TABLE pieces (n INTEGER); INSERT INTO pieces (n) VALUES (1); INSERT INTO pieces (n) VALUES (2)" ""
omxExecSQL "Db" "SELECT count(*) AS c FROM pieces" "Count"
Echo "two statements: [Db.Count.c] [[omxError]]"
omxCreateTable "Db" "Album" "id Integer Required;title String(20)"
omxTableExists "Db" "album" "[e]"
omxOpenTable "Db" "album" ""
Echo "exists [e], opened: [[omxError]] [Db.album.$RecCount]"
omxOpenTable "Db" "nowhere" ""
If "[omxError]" "=" "The table nowhere could not be opened."
  Echo "no reason given"
Else
  Echo "a reason is given"
EndIf
omxCloseTable "Db" "album"
omxCreateIndex "Db" "Album" "id" "pk_album" "PrimaryIndex=Yes"
omxGetIndexNames "Db" "Album" "," "[idx]"
Echo "index: [idx] [[omxError]]"
omxDropIndex "Db" "Album" "pk_album"
omxGetIndexNames "Db" "Album" "," "[idx]"
Echo "dropped: [[idx]] [[omxError]]"
)tqs");
    EXPECT_EQ(out,
        "two statements: 2 []\n"
        "exists True, opened: [] 0\n"
        "a reason is given\n"
        "index: pk_album []\n"
        "dropped: [] []\n");
}

// Procedures: output parameters come back whole, and a function is called
// in a form the server takes.
TEST_P(ServerScript, ProceduresGiveBackTheirOutputs)
{
    const std::string create = mariaDb()
        ? "CREATE PROCEDURE addp(IN a INT, OUT total INT, OUT label VARCHAR(20)) BEGIN SET total = "
          "a + 500; SET label = 'Øk'; END; CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC "
          "RETURN x * 2"
        : "CREATE FUNCTION addp(a integer, OUT total integer, OUT label varchar) AS 'SELECT a + "
          "500, ''Øk''' LANGUAGE sql; CREATE FUNCTION twice(x integer) RETURNS integer AS 'SELECT "
          "x * 2' LANGUAGE sql";
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" ")tqs"
        + create + R"tqs(" ""
Echo "created: [[omxError]]"
omxSetParameter "Db" "a" "79"
omxExecProc "Db" "addp" ""
Echo "total=[total] label=[label] [[omxError]]"
omxClearParameters "Db" "No"
omxGetProcedureParameters "Db" "twice" "," "[params]"
Echo "params: [params]"
omxSetParameter "Db" "x" "21"
omxExecProc "Db" "twice" ""
Echo "twice: [RETURN_VALUE] [[omxError]]"
)tqs");
    EXPECT_EQ(out,
        "created: []\n"
        "total=579 label=Øk []\n"
        "params: RETURN_VALUE,x\n"
        "twice: 42 []\n");
}

// An array output parameter arrives one variable an element, numbered from
// the array's low bound; clearing with a yes word empties those variables.
TEST_P(ServerScript, ArrayOutputsArriveOneVariableAnElement)
{
    if (mariaDb())
        GTEST_SKIP() << "MariaDB has no array parameters";
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "CREATE FUNCTION evens(n integer, OUT v integer[], OUT w text[]) AS 'SELECT ARRAY[2, 4, 2 * n], ARRAY[''a b'', NULL, ''c,d'']' LANGUAGE sql" ""
omxSetParameter "Db" "n" "3"
omxExecProc "Db" "evens" ""
Echo "v: [v1] [v2] [v3] w: [w1]|[w2]|[w3] [[omxError]]"
omxClearParameters "Db" "Yes"
Echo "cleared: [[v1]] [[v3]] [[w1]]"
)tqs");
    EXPECT_EQ(out,
        "v: 2 4 6 w: a b||c,d []\n"
        "cleared: [] [] []\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerScript,
    ::testing::Values(db::test::postgresOdbcBackend(), db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

// A search whose value holds the LIKE escape ("!") in the middle finds
// what the walk over the records finds, on SQLite (walked) and on each
// server (asked for the records that can match, with "!" escaped in the
// pattern); decoys without the mark come first.
class SearchScript : public ServerScript
{
};

TEST_P(SearchScript, AValueHoldingTheLikeEscapeIsFoundAsText)
{
    struct Search {
        const char* value;
        const char* options;
        const char* found; // the id, or the error
    };
    const Search searches[] = {
        { "A!B", "ExactMatch=Yes", "3" },
        { "a!b", "", "3" },
        { "!!", "", "5" },
        { "x!%", "", "7" },
        { "Q!_R", "ExactMatch=Yes", "9" },
        { "b!", "", "No matching records found." },
    };
    std::string script = R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxCreateTable "Db" "marks" "id Integer PrimaryKey;word String(20)"
omxExecSQL "Db" "INSERT INTO marks (id, word) VALUES (1, 'ab'), (2, 'a!'), (3, 'a!b'), (4, 'A!B'), (5, 'a!!b'), (6, 'x%y'), (7, 'x!%y'), (8, 'q_r'), (9, 'q!_r')" ""
omxOpenTable "Db" "marks" ""
)tqs";
    std::string expected;
    for (const Search& s : searches) {
        script += "omxGotoRecord \"Db\" \"marks\" \"1\"\nSetVar \"[omxError]\" \"\"\n"
                  "omxFind \"Db\" \"marks\" \"word\" \""
            + std::string(s.value) + "\" \"" + s.options + "\"\nEcho \"" + s.value
            + ": [Db.marks.id][omxError]\"\n";
        const bool found = std::isdigit(static_cast<unsigned char>(s.found[0]));
        expected += std::string(s.value) + ": " + (found ? s.found : "1") + (found ? "" : s.found)
            + "\n";
    }
    EXPECT_EQ(run(script), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchScript,
    ::testing::Values(db::test::sqliteNativeBackend(), db::test::postgresOdbcBackend(),
        db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
