// omxExportToCSV and omxImportFromCSV on open tables: options, quoting,
// appending, the field map, locale numbers, progress and failures.

#include "table_fixture.h"

#include "controls/table_field_props.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

// P holds a field name with a blank, a value with a comma, one with quotes, UTF-8, an embedded
// CRLF, NULLs, a negative fraction and dates; Q has the same columns and starts empty, as the
// import target.
class TableCsv : public test::TableTest
{
protected:
    static constexpr const char* kPeople
        = "CREATE TABLE P (id INTEGER PRIMARY KEY, [Full Name] VARCHAR(40), note TEXT, qty INT,"
          " price FLOAT, born DATE);"
          "INSERT INTO P ([Full Name], note, qty, price, born) VALUES"
          " ('Ann, Lee', 'says \"hi\"', 1, 2.5, '2001-02-03'),"
          " ('B\xC3\xA9la', 'two' || char(13,10) || 'lines', NULL, -0.125, NULL),"
          " ('Carl', '', 3, 1000, '1999-12-31');"
          "CREATE TABLE Q (id INTEGER PRIMARY KEY, [Full Name] VARCHAR(40), note TEXT, qty INT,"
          " price FLOAT, born DATE);";

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static std::string slurp(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void write(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    // Snapshot of every column but id, in id order; quote() keeps NULL and '' apart, so two tables
    // compare by content.
    std::string rows(TADOForm& db, const std::string& table)
    {
        auto r = db.connection().execute(
            "SELECT group_concat(quote([Full Name]) || ':' || quote(note) || ':' || quote(qty) ||"
            " ':' || quote(price) || ':' || quote(born), ' | ') FROM (SELECT * FROM "
            + table + " ORDER BY id)");
        r->next();
        return r->value(0).asText();
    }
};

TEST_F(TableCsv, ExportWritesHeaderAndQuotedRows)
{
    auto& db = openNew("Shop", kPeople);
    auto& t = openTable(db, "P");
    // Dates are written as m/d/yyyy, NULL as an empty value and 1000 without a fraction; a header
    // name with a blank is quoted.
    t.ExportCSV(path("out.csv"), "IncludeFieldNames=Yes");
    EXPECT_EQ(slurp(path("out.csv")),
        "id,\"Full Name\",note,qty,price,born\r\n"
        "1,\"Ann, Lee\",\"says \"\"hi\"\"\",1,2.5,2/3/2001\r\n"
        "2,B\xC3\xA9la,\"two\r\nlines\",,-0.125,\r\n"
        "3,Carl,,3,1000,12/31/1999\r\n");
    t.Next();
    // Options are separated by ';', so an option holding ';' is wrapped in quotes; Range=Current
    // exports only record 2, and ForceQuotes quotes every value, empty ones too.
    t.ExportCSV(path("one.csv"),
        "Range=Current;ForceQuotes=Yes;IncludeFieldNames=Yes;"
        "\"Delimiter=;\"");
    EXPECT_EQ(slurp(path("one.csv")),
        "\"id\";\"Full Name\";\"note\";\"qty\";\"price\";\"born\"\r\n"
        "\"2\";\"B\xC3\xA9la\";\"two\r\nlines\";\"\";\"-0.125\";\"\"\r\n");
    EXPECT_EQ(var("Shop.P.$RecNum"), "2") << "the export keeps the current record";
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableCsv, AppendingAndHiddenColumns)
{
    auto& db = openNew("Shop", kPeople);
    auto& t = openTable(db, "P");
    // The file has no final break, so the append starts with CRLF; each export with
    // IncludeFieldNames writes its own header.
    write(path("a.csv"), "old line without break");
    t.FieldProps("note", true)->visible = false;
    t.FieldProps("born", true)->visible = false;
    // Fields made invisible are left out of an export unless IncludeHidden=Yes.
    t.ApplyFieldProperties();
    t.ExportCSV(path("a.csv"), "Append=Yes;Range=Current;IncludeFieldNames=Yes");
    t.ExportCSV(path("a.csv"), "Append=Yes;Range=Current;IncludeFieldNames=Yes;IncludeHidden=Yes");
    EXPECT_EQ(slurp(path("a.csv")),
        "old line without break\r\n"
        "id,\"Full Name\",qty,price\r\n"
        "1,\"Ann, Lee\",1,2.5\r\n"
        "id,\"Full Name\",note,qty,price,born\r\n"
        "1,\"Ann, Lee\",\"says \"\"hi\"\"\",1,2.5,2/3/2001\r\n");
    // A path in a folder that does not exist makes the export fail with an error beginning "Cannot
    // create file".
    t.ExportCSV(path("no/such/folder/x.csv"), "");
    EXPECT_EQ(lastError().rfind("Cannot create file", 0), 0u) << lastError();
}

TEST_F(TableCsv, RoundTripKeepsQuotesCommasAndLineBreaks)
{
    auto& db = openNew("Shop", kPeople);
    auto& p = openTable(db, "P");
    p.ExportCSV(path("rt.csv"), "IncludeFieldNames=Yes;\"Delimiter=;\"");
    auto& q = openTable(db, "Q");
    // MatchFieldNames maps columns by the header's names; the m/d/yyyy dates are read back to the
    // same stored dates as in P.
    q.ImportCSV(path("rt.csv"), "\"Delimiter=;\";ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(rows(db, "Q"), rows(db, "P"));
    EXPECT_EQ(var("Shop.Q.$RecCount"), "3");
    EXPECT_EQ(var("Shop.Q.$RecNum"), "1");
}

TEST_F(TableCsv, FieldMapFromTheHeaderOrTheFieldOrder)
{
    auto& db = openNew("Shop", kPeople);
    auto& q = openTable(db, "Q");
    // The "unknown" column has no field and is ignored, the blank line is skipped, and "Full Name"
    // maps by name though quoted.
    write(path("h.csv"), "qty,unknown,\"Full Name\"\r\n5,zz,Dora\r\n\r\n6,,\"Ed\"\r\n");
    q.ImportCSV(path("h.csv"), "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(rows(db, "Q"), "'Dora':NULL:5:NULL:NULL | 'Ed':NULL:6:NULL:NULL");
    // Without MatchFieldNames the header line is skipped and values go by field order: id, Full
    // Name, note, qty, price, born.
    write(path("plain.csv"), "ignored header\n7,Fay,,8,1.5,2020-01-02\n");
    q.ImportCSV(path("plain.csv"), "ContainsFieldNames=Yes");
    EXPECT_EQ(
        db.connection().scalar("SELECT id || [Full Name] || born FROM Q WHERE qty = 8").asText(),
        "7Fay2020-01-02")
        << "an INTEGER PRIMARY KEY without AUTOINCREMENT takes the value given";
    // No header name matches a field, so nothing is imported and Q keeps its 3 rows (2 from h.csv,
    // 1 from plain.csv).
    write(path("none.csv"), "a,b\r\n1,2\r\n");
    q.ImportCSV(path("none.csv"), "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(lastError(), "Table and import file do not contain any matching fields.");
    EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM Q").asInteger(), 3);
}

TEST_F(TableCsv, NumbersInTheLocalesNotation)
{
    // With ',' as decimal and '.' as thousands separator, "(12)" reads as -12, "1.234.567,25" as
    // 1234567.25 and "EUR 2.000,50" as 2000.5.
    FormatSettings fs = FormatSettings::fixed();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = "EUR";
    SetDefaultFormatSettings(fs);
    auto& db = openNew("Shop", kPeople);
    auto& q = openTable(db, "Q");
    write(path("n.csv"), ";Max;;(12);1.234.567,25\r\n;Neg;;(1.234);\"EUR 2.000,50\"\r\n");
    q.ImportCSV(path("n.csv"), "\"Delimiter=;\"");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(
        db.connection().scalar("SELECT group_concat(qty || '/' || price, ' ') FROM Q").asText(),
        "-12/1234567.25 -1234/2000.5");
}

TEST_F(TableCsv, ProgressEveryFiveHundredRecords)
{
    auto& db = openNew("Shop", kPeople);
    auto& q = openTable(db, "Q");
    std::string text;
    for (int i = 1; i <= 1200; ++i)
        text += ",n" + std::to_string(i) + ",,," + std::to_string(i) + "\r\n";
    write(path("many.csv"), text);
    // Static so the callback can reach it without a capture; each value published for
    // Shop.Q.$RecCount is recorded, and every variable is still passed on to the fake host.
    static std::vector<std::string> counts;
    counts.clear();
    hostCallbacks().HostSetVariable = [](const char* name, const char* value) {
        if (test::variableKey(name) == "SHOP.Q.$RECCOUNT")
            counts.emplace_back(value);
        test::fakeSetVariable(name, value);
    };
    q.ImportCSV(path("many.csv"), "");
    // 1200 records give the progress counts 500 and 1000 in a row, then the final 1200.
    const auto at500 = std::find(counts.begin(), counts.end(), "500");
    ASSERT_NE(at500, counts.end());
    ASSERT_NE(at500 + 1, counts.end());
    EXPECT_EQ(*(at500 + 1), "1000");
    EXPECT_EQ(counts.back(), "1200");
    EXPECT_EQ(lastError(), "");
}

// The import is all or nothing: the record the database or a field refuses
// ends it, and the records before it go too.
TEST_F(TableCsv, ABadRecordEndsTheImportAndLeavesTheTableAsItWas)
{
    // The unique index on Q's names lets the database refuse a duplicate during an import.
    auto& db = openNew("Shop", kPeople + std::string("CREATE UNIQUE INDEX U ON Q ([Full Name]);"));
    auto& q = openTable(db, "Q");
    const auto names = [&] {
        return db.connection().scalar("SELECT group_concat([Full Name]) FROM Q").asText();
    };
    write(path("bad.csv"), ",a\r\n,b\r\n,c,,not a number\r\n,d\r\n");
    q.ImportCSV(path("bad.csv"), "");
    EXPECT_EQ(lastError(), "Line 3, field qty: 'not a number' is not a valid integer value");
    EXPECT_EQ(names(), "");
    EXPECT_EQ(var("Shop.Q.$RecCount"), "0");
    write(path("good.csv"), ",a\r\n,b\r\n");
    q.ImportCSV(path("good.csv"), "");
    EXPECT_EQ(names(), "a,b");
    write(path("dup.csv"), ",e\r\n,a\r\n,f\r\n");
    q.ImportCSV(path("dup.csv"), "");
    EXPECT_EQ(lastError().rfind("Line 2: UNIQUE", 0), 0u) << lastError();
    EXPECT_EQ(names(), "a,b");
    EXPECT_EQ(var("Shop.Q.$RecCount"), "2");
    q.ImportCSV(path("missing.csv"), "");
    EXPECT_EQ(lastError().rfind("Cannot open file", 0), 0u) << lastError();
    // A last record cut inside its quotes is refused, never read as a value.
    for (const char* ending : { "", "\r\n" }) {
        write(path("open.csv"), std::string(",g\r\n,h\r\n911,\"B") + ending);
        q.ImportCSV(path("open.csv"), "");
        EXPECT_EQ(lastError(),
            "Line 3: A value's double quote is not closed before the end of the file.");
        EXPECT_EQ(names(), "a,b");
    }
}

// Every kind of field refuses what it cannot take: the import stops at that
// record, names its line and field, and writes nothing of the file.
TEST_F(TableCsv, ValuesAFieldCannotTakeStopTheImport)
{
    struct Case {
        const char* record;
        const char* error;
    };
    const Case cases[] = {
        { ",x,,12abc", "Line 2, field qty: '12abc' is not a valid integer value" },
        { ",x,,99999999999999999999",
            "Line 2, field qty: '99999999999999999999' is not a valid"
            " integer value" },
        { ",x,,,1.2.3", "Line 2, field price: '1.2.3' is not a valid floating point value" },
        { ",x,,,nan", "Line 2, field price: 'nan' is not a valid floating point value" },
        { ",x,,,,2020-13-45", "Line 2, field born: '2020-13-45' is not a valid date" },
    };
    auto& db = openNew("Shop", kPeople);
    auto& q = openTable(db, "Q");
    for (const auto& c : cases) {
        write(path("bad.csv"), std::string(",ok,,1,2.5,2020-01-02\r\n") + c.record + "\r\n");
        q.ImportCSV(path("bad.csv"), "");
        EXPECT_EQ(lastError(), c.error) << c.record;
    }
    // Every import failed, so even the valid first records were never kept.
    EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM Q").asInteger(), 0);
}

TEST_F(TableCsv, ImportedRecordsTakeDefaultExpressions)
{
    auto& db = openNew("Shop",
        "CREATE TABLE D (id INTEGER PRIMARY KEY, a VARCHAR(9), b INT DEFAULT 4,"
        " c VARCHAR(9));");
    auto& t = openTable(db, "D");
    // The default expression fills c only where the file leaves it empty, and the column default 4
    // fills b; expected "x4fixed y4given".
    t.FieldProps("c", true)->defaultExpression = "fixed";
    write(path("d.csv"), ",x\r\n,y,,given\r\n");
    t.ImportCSV(path("d.csv"), "");
    EXPECT_EQ(db.connection().scalar("SELECT group_concat(a || b || c, ' ') FROM D").asText(),
        "x4fixed y4given");
}

TEST_F(TableCsv, ImportsARealFile)
{
    auto& db = openNew("Geo",
        "CREATE TABLE regions (id INTEGER PRIMARY KEY, code VARCHAR(10),"
        " local_code VARCHAR(10), name VARCHAR(80), continent VARCHAR(2),"
        " iso_country VARCHAR(2), wikipedia_link VARCHAR(200), keywords TEXT);");
    auto& t = openTable(db, "regions");
    // 3987 records from the real file; local_code "02" keeps its leading zero, being stored in a
    // VARCHAR field.
    t.ImportCSV(
        OMBREXA_DATA_DIR "/ourairports/regions.csv", "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("Geo.regions.$RecCount"), "3987");
    EXPECT_EQ(
        db.connection().scalar("SELECT local_code FROM regions WHERE code = 'AD-02'").asText(),
        "02");
    // Exporting and importing into a second database must reproduce the same ids, codes, names and
    // keywords.
    t.ExportCSV(path("regions.csv"), "IncludeFieldNames=Yes");
    auto& db2 = openNew("Geo2",
        "CREATE TABLE regions (id INTEGER PRIMARY KEY, code VARCHAR(10),"
        " local_code VARCHAR(10), name VARCHAR(80), continent VARCHAR(2),"
        " iso_country VARCHAR(2), wikipedia_link VARCHAR(200), keywords TEXT);");
    openTable(db2, "regions")
        .ImportCSV(path("regions.csv"), "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    const std::string all = "SELECT group_concat(id || code || local_code || name || keywords, '|')"
                            " FROM regions";
    EXPECT_EQ(db2.connection().scalar(all).asText(), db.connection().scalar(all).asText());
}

} // namespace
} // namespace omx
