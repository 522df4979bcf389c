// Every path by which a script's text becomes a field's value, over every
// kind of value a server holds beyond a double or a day: the record
// variables (SetVar, then omxSaveEdits), a delimited text (omxVarToRecord),
// a CSV file (omxImportFromCSV) and the fields' default values
// (omxSetFieldProperties DefaultValue), on SQLite, PostgreSQL
// (OMBREXA_PG_DSN) and MariaDB (OMBREXA_MY_DSN). What the server holds is
// read back as the server's own text, apart from the plug-in.

#include "db/connection.h"
#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace omx
{
namespace
{

// One value of each kind for one record; empty where the back end has no
// column for it.
struct Written {
    std::string dec38; // NUMERIC(38,10)
    std::string bcd; // NUMERIC(18,4): more digits than a double keeps
    std::string fraction; // of a second: ".5" .. ".000456"
    std::string u64; // BIGINT UNSIGNED on MariaDB, NUMERIC(20,0) on PostgreSQL
    std::string duration; // a MariaDB TIME outside a day
};

// A fraction of one to six digits per record: ".5" is half a second, never
// five milliseconds; ".000456" has no milliseconds at all.
const std::vector<std::string>& fractions()
{
    static const std::vector<std::string> list { ".5", ".05", ".007", ".0005", ".00002",
        ".000456" };
    return list;
}

// The six digits of microseconds a fraction of a second stands for.
std::string microseconds(const std::string& fraction)
{
    std::string digits = fraction.substr(1);
    digits.resize(6, '0');
    return digits;
}

// "hh:mm:ss" followed by the six digits of microseconds, from a server's
// text of a time or date-time with any number of fraction digits.
std::string timeWithMicroseconds(std::string text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2)
        return text;
    text = text.substr(colon - 2);
    const auto point = text.find('.');
    std::string digits = point == std::string::npos ? "" : text.substr(point + 1);
    digits.resize(6, '0');
    return text.substr(0, 8) + "." + digits;
}

class ServerValues : public test::EngineScriptTest
{
protected:
    bool server() const { return mariaDb() || postgres(); }
};

TEST_P(ServerValues, EveryPathFromTextKeepsEveryKindOfValue)
{
    {
        db::Connection c(m_db.connectionText);
        const std::string ts = postgres() ? "TIMESTAMP(6)" : mariaDb() ? "DATETIME(6)" : "DATETIME";
        const std::string tm = server() ? "TIME(6)" : "TIME";
        std::string columns = "id INTEGER NOT NULL PRIMARY KEY, dec38 NUMERIC(38,10), bcd "
                              "NUMERIC(18,4), ts "
            + ts + ", tm " + tm;
        if (mariaDb())
            columns += ", u BIGINT UNSIGNED, dur TIME";
        else if (postgres())
            columns += ", u NUMERIC(20,0)";
        c.executeCommand("CREATE TABLE vals (" + columns + ")");
        c.executeCommand("CREATE TABLE valscopy (" + columns + ")");
        c.executeCommand("CREATE TABLE valsrec (" + columns + ")");
    }
    const std::vector<std::string> fields = mariaDb()
        ? std::vector<std::string> { "id", "dec38", "bcd", "ts", "tm", "u", "dur" }
        : postgres() ? std::vector<std::string> { "id", "dec38", "bcd", "ts", "tm", "u" }
                     : std::vector<std::string> { "id", "dec38", "bcd", "ts", "tm" };
    const auto written = [&](std::size_t row) {
        Written w;
        w.dec38 = row % 2 ? "-0.0000000001" : "1234567890123456789012345678.0123456789";
        w.bcd = row % 2 ? "-12345678901234.5678" : "99999999999999.9999";
        w.fraction = fractions()[row];
        if (server())
            w.u64 = row % 2 ? "9223372036854775808" : "18446744073709551615";
        if (mariaDb())
            w.duration = row % 2 ? "-05:00:00" : "30:00:00";
        return w;
    };
    // The texts of one record, in the order of `fields`, as a script writes them.
    const auto texts = [&](int id, std::size_t row) {
        const Written w = written(row);
        std::vector<std::string> t { std::to_string(id), w.dec38, w.bcd,
            "01/01/2024 10:00:00" + w.fraction, "10:00:00" + w.fraction };
        if (server())
            t.push_back(w.u64);
        if (mariaDb())
            t.push_back(w.duration);
        return t;
    };
    const auto joined = [](const std::vector<std::string>& items, const std::string& sep) {
        std::string out;
        for (const auto& s : items)
            out += (out.empty() ? "" : sep) + s;
        return out;
    };

    const std::size_t rows = fractions().size();
    std::string script = "omxOpenDatabase \"Db\" \"[Conn]\"\nomxOpenTable \"Db\" \"vals\" \"\"\n";
    std::string csv;
    for (std::size_t r = 0; r < rows; ++r) {
        // The record variables.
        const auto vars = texts(int(10 + r), r);
        script += "omxAddRecord \"Db\" \"vals\"\n";
        for (std::size_t f = 0; f < fields.size(); ++f)
            script += "SetVar \"[Db.vals." + fields[f] + "]\" \"" + vars[f] + "\"\n";
        script += "omxSaveEdits \"Db\" \"vals\"\nEcho \"vars " + vars[0] + ": [[omxError]]\"\n";
        // A delimited text.
        script += "omxAddRecord \"Db\" \"vals\"\nomxVarToRecord \"Db\" \"vals\" \""
            + joined(texts(int(20 + r), r), "|")
            + "\" \"Delimiter=|\"\nomxSaveEdits \"Db\" \"vals\"\nEcho \"text "
            + std::to_string(20 + r) + ": [[omxError]]\"\n";
        csv += joined(texts(int(30 + r), r), "|") + "\r\n";
        // The default values of a new record.
        const auto defaults = texts(int(40 + r), r);
        for (std::size_t f = 1; f < fields.size(); ++f)
            script += "omxSetFieldProperties \"Db\" \"vals\" \"" + fields[f]
                + "\" \"DefaultValue=" + defaults[f] + "\"\n";
        script += "omxAddRecord \"Db\" \"vals\"\nSetVar \"[Db.vals.id]\" \"" + defaults[0]
            + "\"\nomxSaveEdits \"Db\" \"vals\"\nEcho \"default " + defaults[0]
            + ": [[omxError]]\"\n";
    }
    db::test::writeFile(m_dir.file("vals.csv"), csv);
    script += "omxImportFromCSV \"Db\" \"vals\" \"[Dir]/vals.csv\" \"Delimiter=|\"\n"
              "Echo \"csv: [[omxError]]\"\n"
              // What an export writes reads back as the same values.
              "omxExportToCSV \"Db\" \"vals\" \"[Dir]/out.csv\" \"IncludeFieldNames=Yes\"\n"
              "omxOpenTable \"Db\" \"valscopy\" \"\"\n"
              "omxImportFromCSV \"Db\" \"valscopy\" \"[Dir]/out.csv\" "
              "\"ContainsFieldNames=Yes;MatchFieldNames=Yes\"\n"
              "Echo \"copy: [[omxError]]\"\n"
              // The last record (.000456 s) as the text of a record, into another table.
              "omxLast \"Db\" \"vals\"\n"
              "omxRecordToVar \"Db\" \"vals\" \"[rec]\" \"Delimiter=|\"\n"
              "omxOpenTable \"Db\" \"valsrec\" \"\"\n"
              "omxAddRecord \"Db\" \"valsrec\"\n"
              "omxVarToRecord \"Db\" \"valsrec\" \"[rec]\" \"Delimiter=|\"\n"
              "omxSaveEdits \"Db\" \"valsrec\"\n"
              "Echo \"record text: [[omxError]]\"\n"
              // Replacements there and back again rewrite the whole value.
              "omxStrReplace \"Db\" \"valsrec\" \"ts\" \"2024\" \"2025\"\n"
              "omxStrReplace \"Db\" \"valsrec\" \"ts\" \"2025\" \"2024\"\n"
              "omxStrReplace \"Db\" \"valsrec\" \"tm\" \"10:\" \"11:\"\n"
              "omxStrReplace \"Db\" \"valsrec\" \"tm\" \"11:\" \"10:\"\n"
              "Echo \"replaced: [[omxError]]\"\n"
              "omxExportToXML \"Db\" \"vals\" \"[Dir]/out.xml\" \"\"\n"
              "Echo \"xml: [[omxError]]\"\n";
    const std::string out = run(script);
    for (const char* line :
        { "vars 1", "text 2", "default 4", "csv:", "copy:", "record text:", "replaced:", "xml:" })
        EXPECT_NE(out.find(line), std::string::npos) << out;
    for (std::size_t at = out.find(": ["); at != std::string::npos; at = out.find(": [", at + 1))
        EXPECT_EQ(out.substr(at, 4), ": []") << out;
    // The XML document, written for programs to read back, keeps every
    // fraction of a second.
    const std::string xml = db::test::readFile(m_dir.file("out.xml"));
    for (std::string fraction : fractions()) {
        fraction.resize(std::max<std::size_t>(fraction.size(), 4), '0'); // milliseconds whole
        EXPECT_NE(xml.find("10:00:00" + fraction + "\""), std::string::npos) << fraction << "\n"
                                                                             << xml;
    }

    // What the server holds, in its own text.
    std::string select;
    if (postgres())
        select = "SELECT id, dec38::text, bcd::text, to_char(ts, 'YYYY-MM-DD HH24:MI:SS.US'), "
                 "to_char(DATE '2000-01-01' + tm, 'HH24:MI:SS.US'), u::text FROM vals ORDER BY id";
    else if (mariaDb())
        select = "SELECT id, CAST(dec38 AS CHAR), CAST(bcd AS CHAR), "
                 "DATE_FORMAT(ts, '%Y-%m-%d %H:%i:%s.%f'), TIME_FORMAT(tm, '%H:%i:%s.%f'), "
                 "CAST(u AS CHAR), CAST(dur AS CHAR) FROM vals ORDER BY id";
    else
        select = "SELECT id, NULL, NULL, ts, tm FROM vals ORDER BY id";
    db::Connection c(m_db.connectionText);
    {
        // The copies made through an export and a record's text (replaced
        // there and back) hold what the table holds, every row of each.
        std::map<std::string, std::vector<std::string>> held;
        for (auto r = c.execute(select); r->next();) {
            std::vector<std::string>& texts = held[r->value(0).asText()];
            for (int col = 0; col < int(r->columns().size()); ++col)
                texts.push_back(r->value(col).asText());
        }
        EXPECT_EQ(held.size(), 4 * rows);
        for (const auto& [table, count] :
            { std::pair<std::string, std::size_t> { "valscopy", 4 * rows }, { "valsrec", 1 } }) {
            std::string copySelect = select;
            copySelect.replace(copySelect.find("FROM vals"), 9, "FROM " + table);
            std::size_t copied = 0;
            for (auto r = c.execute(copySelect); r->next(); ++copied) {
                const auto it = held.find(r->value(0).asText());
                ASSERT_NE(it, held.end()) << table << " " << r->value(0).asText();
                for (int col = 1; col < int(r->columns().size()); ++col)
                    EXPECT_EQ(r->value(col).asText(), it->second[std::size_t(col)])
                        << table << ", record " << it->first << ", column " << col;
            }
            EXPECT_EQ(copied, count) << table;
        }
    }
    auto result = c.execute(select);
    int seen = 0;
    while (result->next()) {
        ++seen;
        const auto id = result->value(0).asInteger();
        SCOPED_TRACE("record " + std::to_string(id));
        const std::size_t row = std::size_t(id % 10);
        ASSERT_LT(row, rows);
        const Written w = written(row);
        if (server()) {
            EXPECT_EQ(result->value(1).asText(),
                row % 2 ? "-0.0000000001" : "1234567890123456789012345678.0123456789");
            EXPECT_EQ(result->value(2).asText(), w.bcd);
            EXPECT_EQ(result->value(5).asText(), w.u64);
        }
        EXPECT_EQ(timeWithMicroseconds(result->value(3).asText()),
            "10:00:00." + microseconds(w.fraction));
        EXPECT_EQ(result->value(3).asText().substr(0, 10), "2024-01-01");
        EXPECT_EQ(timeWithMicroseconds(result->value(4).asText()),
            "10:00:00." + microseconds(w.fraction));
        if (mariaDb()) {
            EXPECT_EQ(result->value(6).asText(), w.duration);
        }
    }
    EXPECT_EQ(seen, int(4 * rows));
}

// A new record whose key the server rounds stays in view with the key the
// server holds, and its fields show what the server holds after a save.
TEST_P(ServerValues, ASavedRecordShowsWhatTheServerHolds)
{
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "CREATE TABLE priced (k NUMERIC(10,2) NOT NULL PRIMARY KEY, amount NUMERIC(10,2), note VARCHAR(5))" ""
omxOpenTable "Db" "priced" ""
omxAddRecord "Db" "priced"
SetVar "[Db.priced.k]" "1.005"
SetVar "[Db.priced.amount]" "12.345"
SetVar "[Db.priced.note]" "a"
omxSaveEdits "Db" "priced"
Echo "new: [Db.priced.k] [Db.priced.amount] [Db.priced.note] [[omxError]]"
SetVar "[Db.priced.note]" "b"
omxSaveEdits "Db" "priced"
Echo "changed: [Db.priced.k] [Db.priced.note] [[omxError]]"
)tqs");
    if (server())
        EXPECT_EQ(out, "new: 1.01 12.35 a []\nchanged: 1.01 b []\n");
    else // SQLite keeps what it is given
        EXPECT_EQ(out, "new: 1.005 12.345 a []\nchanged: 1.005 b []\n");
}

// A trigger that gives a changed row a new key and version is followed at
// once: right after the first save the record variables show what the
// server holds, and the next save finds the row by its new key.
TEST_P(ServerValues, ASaveShowsWhatATriggerMadeOfTheRecord)
{
    if (!postgres())
        GTEST_SKIP() << "the trigger is PostgreSQL's";
    {
        db::Connection c(m_db.connectionText);
        c.executeScript("CREATE TABLE tv (id INTEGER PRIMARY KEY, note VARCHAR(20), ver INTEGER)");
        c.executeScript("INSERT INTO tv VALUES (1, 'first', 1)");
        c.executeScript("CREATE FUNCTION tv_bump() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "NEW.id := OLD.id + 100; NEW.ver := OLD.ver + 1; RETURN NEW; END $$");
        c.executeScript("CREATE TRIGGER tv_bump BEFORE UPDATE ON tv FOR EACH ROW EXECUTE "
                        "FUNCTION tv_bump()");
    }
    EXPECT_EQ(run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "tv" ""
SetVar "[Db.tv.note]" "first edit"
omxSaveEdits "Db" "tv"
Echo "[Db.tv.id]|[Db.tv.note]|[Db.tv.ver] [[omxError]]"
SetVar "[Db.tv.note]" "second edit"
omxSaveEdits "Db" "tv"
Echo "[Db.tv.id]|[Db.tv.note]|[Db.tv.ver] [[omxError]]"
)tqs"),
        "101|first edit|2 []\n201|second edit|3 []\n");
}

// Totals of exact kinds are exact on every back end, over a table (which
// the server totals) and over the records of a statement (which are walked):
// exact decimals of any size, and whole numbers past 2^53. Each row of the
// table is one kind: its column, its values, and the sum, lowest, highest
// and average written.
TEST_P(ServerValues, TotalsOfExactKindsAreExact)
{
    struct Kind {
        const char* column;
        std::vector<const char*> values;
        const char *sum, *min, *max, *avg;
        bool serverOnly; // more digits than SQLite's real numbers keep
        const char* only = nullptr; // the one back end the row is for (its values are its own)
    };
    const std::vector<Kind> kinds {
        { "NUMERIC(18,2)", { "123456789012.34", "0.01", "99999999999999.99" }, "100123456789012.34",
            "0.01", "99999999999999.99", "33374485596337.45", true },
        { "NUMERIC(18,2)", { "-0.10", "0.20", "0.30" }, "0.4", "-0.1", "0.3", "0.133333333333333",
            false },
        { "NUMERIC(30,10)", { "12345678901234567890.0123456789", "1.0000000001", "-0.0000000001" },
            "12345678901234567891.0123456789", "-0.0000000001", "12345678901234567890.0123456789",
            "4115226300411522630.3374485596", true },
        { "NUMERIC(20,0)", { "9007199254740993", "9007199254740993", "1" }, "18014398509481987",
            "1", "9007199254740993", "6004799503160662", false },
        { "BIGINT", { "9007199254740993", "9007199254740993", "1" }, "18014398509481987", "1",
            "9007199254740993", "6004799503160662", false },
        // Averages and sums below the places of the values or of the column.
        { "DECIMAL(10,2)", { "0.01", "0.02" }, "0.03", "0.01", "0.02", "0.015", false },
        { "NUMERIC(10,1)", { "0.04", "0.03", "0.004" }, "0.1", "0.004", "0.04", "0.024666666666667",
            false, "SqliteNative" },
        { "NUMERIC(10,1)", { "0.004", "0.003" }, "0", "0.003", "0.004", "0.0035", false,
            "SqliteNative" },
        // What PostgreSQL's numeric holds beside numbers is carried, never 0.
        { "NUMERIC", { "2.5", "'NaN'", "1" }, "NAN", "1", "NAN", "NAN", false, "PostgresOdbc" },
        { "NUMERIC", { "2.5", "'Infinity'", "1" }, "INF", "1", "INF", "INF", false,
            "PostgresOdbc" },
        { "NUMERIC", { "'-Infinity'", "'Infinity'", "1" }, "NAN", "-INF", "INF", "NAN", false,
            "PostgresOdbc" },
    };
    std::string script = "omxOpenDatabase \"Db\" \"[Conn]\"\n";
    std::string expected;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        if ((kind.serverOnly && !server()) || (kind.only && GetParam().name != kind.only))
            continue;
        const std::string table = "tot" + std::to_string(k);
        script += "omxExecSQL \"Db\" \"CREATE TABLE " + table
            + " (id INTEGER NOT NULL PRIMARY KEY, v " + kind.column + ")\" \"\"\n";
        for (std::size_t i = 0; i < kind.values.size(); ++i)
            script += "omxExecSQL \"Db\" \"INSERT INTO " + table + " VALUES ("
                + std::to_string(i + 1) + ", " + kind.values[i] + ")\" \"\"\n";
        script += "omxOpenTable \"Db\" \"" + table + "\" \"\"\n";
        script += "omxExecSQL \"Db\" \"SELECT id, v FROM " + table + "\" \"" + table + "s\"\n";
        for (const std::string& id : { table, table + "s" }) {
            for (const char* action : { "Sum", "Min", "Max", "Avg" })
                script += std::string("omx") + action + " \"Db\" \"" + id + "\" \"v\" \"[" + action
                    + "]\"\n";
            script += "Echo \"" + id + ": [Sum] [Min] [Max] [Avg] [[omxError]]\"\n";
            expected += id + ": " + kind.sum + " " + kind.min + " " + kind.max + " " + kind.avg
                + " []\n";
        }
    }
    EXPECT_EQ(run(script), expected);
}

// A PostgreSQL uuid is a value like any other: a record text, a CSV row, an
// XML and an HTML export write it, and a record text and a CSV file read it
// back into it, the fields after it in their own places.
TEST_P(ServerValues, AUuidIsWrittenAndReadBackInItsPlace)
{
    if (!postgres())
        GTEST_SKIP() << "a uuid column is PostgreSQL's";
    const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "CREATE TABLE u (id INTEGER NOT NULL PRIMARY KEY, g UUID, b VARCHAR(5), c VARCHAR(5))" ""
omxExecSQL "Db" "CREATE TABLE ucopy (id INTEGER NOT NULL PRIMARY KEY, g UUID, b VARCHAR(5), c VARCHAR(5))" ""
omxExecSQL "Db" "INSERT INTO u VALUES (1, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 'B', 'C')" ""
omxOpenTable "Db" "u" ""
omxRecordToVar "Db" "u" "[rec]" "Delimiter=|"
Echo "record: [rec] [[omxError]]"
omxVarToRecord "Db" "u" "1|b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12|b|c" "Delimiter=|"
omxSaveEdits "Db" "u"
Echo "read back: [Db.u.g] [Db.u.b] [Db.u.c] [[omxError]]"
omxExportToCSV "Db" "u" "[Dir]/u.csv" ""
omxExportToXML "Db" "u" "[Dir]/u.xml" ""
omxExportToHTML "Db" "u" "[Dir]/u.html" ""
Echo "exports: [[omxError]]"
omxOpenTable "Db" "ucopy" ""
omxImportFromCSV "Db" "ucopy" "[Dir]/u.csv" ""
omxFirst "Db" "ucopy"
Echo "imported: [Db.ucopy.id] [Db.ucopy.g] [Db.ucopy.b] [Db.ucopy.c] [[omxError]]"
)tqs");
    // The driver gives a uuid in capitals; the server reads either.
    EXPECT_EQ(out,
        "record: 1|A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11|B|C []\n"
        "read back: B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12 b c []\n"
        "exports: []\n"
        "imported: 1 B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12 b c []\n");
    const auto contents = [&](const char* name) {
        std::ifstream in(m_dir.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents("u.csv"), "1,B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12,b,c\r\n");
    for (const char* file : { "u.xml", "u.html" })
        EXPECT_NE(contents(file).find("B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12"), std::string::npos)
            << file;
}

// A zero date (which MariaDB holds, and SQLite as the text it is given)
// reads as its text, and a CSV file the table exported imports back into
// the same table as the same value.
TEST_P(ServerValues, AZeroDateExportedToCsvImportsBack)
{
    if (postgres())
        GTEST_SKIP() << "PostgreSQL holds no zero date";
    const std::string columns = "(id INTEGER NOT NULL PRIMARY KEY, d DATE, ts DATETIME)";
    const std::string out = run(std::string("omxOpenDatabase \"Db\" \"[Conn]\"\n")
        + (mariaDb() ? "omxExecSQL \"Db\" \"SET SESSION sql_mode = ''\" \"\"\n" : "")
        + "omxExecSQL \"Db\" \"CREATE TABLE zd " + columns + "\" \"\"\n"
        + "omxExecSQL \"Db\" \"CREATE TABLE zdcopy " + columns + "\" \"\"\n"
        + R"tqs(omxExecSQL "Db" "INSERT INTO zd VALUES (1, '0000-00-00', '0000-00-00 00:00:00'), (2, '2024-05-01', '2024-05-01 10:00:00')" ""
omxOpenTable "Db" "zd" ""
omxExportToCSV "Db" "zd" "[Dir]/zd.csv" "IncludeFieldNames=Yes"
Echo "export: [[omxError]]"
omxOpenTable "Db" "zdcopy" ""
omxImportFromCSV "Db" "zdcopy" "[Dir]/zd.csv" "ContainsFieldNames=Yes;MatchFieldNames=Yes"
Echo "import: [[omxError]]"
)tqs");
    EXPECT_EQ(out, "export: []\nimport: []\n");
    db::Connection c(m_db.connectionText);
    const std::string select = mariaDb() ? "SELECT id, CAST(d AS CHAR), CAST(ts AS CHAR) FROM "
                                         : "SELECT id, d, ts FROM ";
    std::vector<std::string> held, copied;
    for (auto r = c.execute(select + "zd ORDER BY id"); r->next();)
        held.push_back(r->value(1).asText() + "|" + r->value(2).asText());
    for (auto r = c.execute(select + "zdcopy ORDER BY id"); r->next();)
        copied.push_back(r->value(1).asText() + "|" + r->value(2).asText());
    EXPECT_EQ(held.front(), "0000-00-00|0000-00-00 00:00:00");
    EXPECT_EQ(copied, held);
}

// A record the server refuses deep inside what is written together is
// named by its line, and the import leaves the table as it was; a record
// whose columns differ from its neighbours' (an empty number leaves its
// column out: the default applies) arrives between them. A wide table's records are written as
// surely as a narrow one's. A MariaDB table that cannot roll back keeps
// the records before the refused one, each once. On PostgreSQL the records
// of a table go through COPY (a statement trigger logs which statements
// wrote them); a table with a rule, or with an identity column that an
// INSERT may not set (COPY would), takes them as INSERTs.
TEST_P(ServerValues, ARefusedRecordIsNamedByItsLineAndUndoesTheImport)
{
    enum class Shape { Narrow, Wide, NoRollback, Rule, Identity };
    struct ImportCase {
        const char* what;
        Shape shape;
        std::size_t clashAt; // 1-based record whose key is taken; 0: none
        int clashKey; // the key it repeats
        std::size_t records;
    };
    const ImportCase cases[] = {
        { "key held by the table", Shape::Narrow, 700, 5000, 1000 },
        { "key of an earlier record", Shape::Narrow, 700, 50, 1000 },
        { "key in a later part", Shape::Narrow, 2300, 2299, 2500 },
        { "no clash", Shape::Narrow, 0, 0, 2500 },
        { "wide table, no clash", Shape::Wide, 0, 0, 1200 },
        { "wide table, key of an earlier record", Shape::Wide, 900, 850, 1200 },
        { "no rollback, key of an earlier record", Shape::NoRollback, 700, 650, 1000 },
        { "no rollback, no clash", Shape::NoRollback, 0, 0, 1000 },
        { "table with a rule", Shape::Rule, 0, 0, 1000 },
        { "table with a rule, key of an earlier record", Shape::Rule, 700, 50, 1000 },
        { "identity column generated always", Shape::Identity, 0, 0, 1000 },
    };
    constexpr int kWideColumns = 40;
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.shape == Shape::NoRollback && !mariaDb())
            || ((c.shape == Shape::Rule || c.shape == Shape::Identity) && !postgres()))
            continue;
        {
            std::string create = "CREATE TABLE uq (id INTEGER NOT NULL PRIMARY KEY, "
                                 "name VARCHAR(20), qty INTEGER DEFAULT 3";
            if (c.shape == Shape::Wide)
                for (int k = 1; k <= kWideColumns; ++k)
                    create += ", c" + std::to_string(k) + " INTEGER";
            if (c.shape == Shape::Identity)
                create += ", gen INTEGER GENERATED ALWAYS AS IDENTITY";
            create += ")";
            if (c.shape == Shape::NoRollback)
                create += " ENGINE=MyISAM";
            db::Connection setup(m_db.connectionText);
            setup.executeScript("DROP TABLE IF EXISTS uq");
            setup.executeScript(create);
            setup.executeScript("INSERT INTO uq (id, name, qty) VALUES (5000, 'held', 1)");
            if (postgres()) {
                setup.executeScript("DROP TABLE IF EXISTS uq_log; CREATE TABLE uq_log (how TEXT)");
                setup.executeScript(
                    "CREATE OR REPLACE FUNCTION uq_seen() RETURNS trigger LANGUAGE plpgsql AS $$ "
                    "BEGIN INSERT INTO uq_log VALUES (CASE WHEN current_query() ILIKE '%COPY%' "
                    "THEN 'copy' ELSE 'insert' END); RETURN NULL; END $$");
                setup.executeScript("CREATE TRIGGER uq_seen AFTER INSERT ON uq "
                                    "FOR EACH STATEMENT EXECUTE FUNCTION uq_seen()");
            }
            if (c.shape == Shape::Rule)
                setup.executeScript("CREATE RULE uq_also AS ON INSERT TO uq DO ALSO INSERT INTO "
                                    "uq_log VALUES ('rule')");
        }
        {
            std::ofstream csv(m_dir.file("uq.csv"));
            for (std::size_t i = 1; i <= c.records; ++i) {
                const int id = i == c.clashAt ? c.clashKey : static_cast<int>(i);
                csv << id << ",n" << i << "," << (i == 7 ? "" : std::to_string(i));
                if (c.shape == Shape::Wide)
                    for (int k = 1; k <= kWideColumns; ++k)
                        csv << "," << i * 100 + k;
                csv << "\r\n";
            }
        }
        const std::string out = run(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "uq" ""
omxImportFromCSV "Db" "uq" "[Dir]/uq.csv" ""
Echo "[omxError]"
)tqs");
        db::Connection check(m_db.connectionText);
        auto r = check.execute("SELECT COUNT(*), SUM(id), COUNT(DISTINCT id) FROM uq");
        ASSERT_TRUE(r->next());
        // What the table holds when the records before `kept` are in it.
        const auto expectKept = [&](std::size_t kept) {
            EXPECT_EQ(r->value(0).asText(), std::to_string(kept + 1));
            EXPECT_EQ(r->value(2).asText(), std::to_string(kept + 1));
            EXPECT_EQ(r->value(1).asText(), std::to_string(5000 + kept * (kept + 1) / 2));
        };
        if (c.clashAt != 0) {
            const std::string expected = "Line " + std::to_string(c.clashAt) + ": ";
            EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
            EXPECT_GT(out.size(), expected.size() + 1) << out;
            expectKept(c.shape == Shape::NoRollback ? c.clashAt - 1 : 0);
            continue;
        }
        EXPECT_EQ(out, "\n");
        expectKept(c.records);
        if (postgres()) {
            // Runs of records that write the same columns: record 7 has
            // its own.
            auto how = check.execute("SELECT how, COUNT(*) FROM uq_log GROUP BY how ORDER BY how");
            std::string statements;
            while (how->next())
                statements += how->value(0).asText() + " " + how->value(1).asText() + "|";
            EXPECT_EQ(statements,
                c.shape == Shape::Rule ? "insert 3|rule " + std::to_string(c.records) + "|"
                    : c.shape == Shape::Identity ? "insert 3|"
                                                 : "copy 3|");
        }
        auto some = check.execute("SELECT name, qty FROM uq WHERE id IN (7, 8) ORDER BY id");
        std::string seen;
        while (some->next())
            seen += some->value(0).asText() + " " + some->value(1).asText() + "|";
        EXPECT_EQ(seen, "n7 3|n8 8|");
        if (c.shape == Shape::Wide) {
            auto last = check.execute("SELECT c1, c" + std::to_string(kWideColumns)
                + " FROM uq WHERE id = " + std::to_string(c.records));
            ASSERT_TRUE(last->next());
            EXPECT_EQ(last->value(0).asText(), std::to_string(c.records * 100 + 1));
            EXPECT_EQ(last->value(1).asText(), std::to_string(c.records * 100 + kWideColumns));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerValues,
    ::testing::Values(db::test::sqliteNativeBackend(), db::test::postgresOdbcBackend(),
        db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
