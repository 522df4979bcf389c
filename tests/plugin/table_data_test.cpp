// Field lists, record texts, field values, aggregates, replacements and
// blob export of open tables.

#include "table_fixture.h"

#include "controls/table_field_props.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/ui/database/table_grid_actions.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

class TableData : public test::TableTest
{
protected:
    static constexpr const char* kItems
        = "CREATE TABLE Items (pic BLOB, [Item Name] VARCHAR(20) NOT NULL DEFAULT 'none',"
          " id INTEGER PRIMARY KEY, qty INT, price FLOAT, cost CURRENCY, memo TEXT);"
          "INSERT INTO Items ([Item Name], qty, price, cost, memo) VALUES"
          " ('pen', 3, 1.5, 2.125, 'two\r\nlines'), ('Pen', 9, 0.25, 1, 'say \"hi\"'),"
          " ('ink, blue', 5, 3, NULL, ''), ('', NULL, NULL, 4.5, NULL);";

    TADOTableForm& items()
    {
        auto& db = openNew("Shop", kItems);
        return openTable(db, "Items");
    }
};

TEST_F(TableData, FieldListsWithAndWithoutDefinitions)
{
    auto& t = items();
    EXPECT_EQ(t.GetFieldListText(false, false, false, false, false, ","),
        "pic,\"Item Name\",id,qty,price,cost,memo");
    EXPECT_EQ(t.GetFieldListText(false, true, false, false, true, ";"),
        "\"\"\"Item Name\"\"\";\"id\";\"qty\";\"price\";\"cost\";\"memo\"")
        << "quoted twice when the name holds a blank; the blob is no data field";
    // A text of no bound (TEXT) is a Memo: a String takes a size on servers.
    t.GetFieldNamesToVariable("|", "defs", true);
    EXPECT_EQ(var("defs"),
        "pic Picture|\"Item Name\" String(20) Required Default=\"none\"|"
        "id Integer PrimaryKey|qty Integer|price Float|cost Currency|memo Memo");
    t.GetFieldNamesToVariable(",", "[names]", false);
    EXPECT_EQ(var("names"), "pic,\"Item Name\",id,qty,price,cost,memo");
}

// A definition lists as omxCreateTable takes it and makes the same column
// again; a new record takes its default. A decimal's default keeps no zeros
// of its places (1.0 is 1, not "1."), a name holding ";" is in double
// quotes, and a default in single quotes is the string it holds.
TEST_F(TableData, ListedDefinitionsMakeTheSameColumnAgain)
{
    struct Case {
        const char* definition;
        const char* listed;
        const char* newValue;
    };
    const Case cases[] = {
        { "f Float(10,2) Default=1.0", "f Float(10,2) Default=1", "1" },
        { "f Float(10,2) Default=-1.50", "f Float(10,2) Default=-1.5", "-1.5" },
        { "f Float(10,2) Default=0.0", "f Float(10,2) Default=0", "0" },
        { "\"x;y\" Integer Default=2", "\"x;y\" Integer Default=2", "2" },
        { "a Date Default='2020-01-01'", "a Date Default=\"2020-01-01\"", "1/1/2020" },
        { "h Currency Default='3'", "h Currency Default=3", "3" },
        { "s String(10) Default='a b'", "s String(10) Default=\"a b\"", "a b" },
        { "s String(10) Default=\"it's\"", "s String(10) Default=\"it's\"", "it's" },
    };
    auto& db = openNew("Shop", "CREATE TABLE Seed (id INT)");
    int n = 0;
    for (const Case& c : cases) {
        const std::string table = "T" + std::to_string(++n);
        db.CreateTable(table, std::string("id Integer PrimaryKey;") + c.definition);
        auto& t = openTable(db, table);
        const std::string listed = t.GetFieldListText(true, false, false, false, false, ";");
        EXPECT_EQ(listed, std::string("id Integer PrimaryKey;") + c.listed) << c.definition;
        t.Append();
        const std::string name = t.dataset().field(1).name();
        EXPECT_EQ(var("Shop." + table + "." + name), c.newValue) << c.definition;
        t.CancelEdits();
        db.CreateTable(table + "again", listed);
        auto& again = openTable(db, table + "again");
        EXPECT_EQ(again.GetFieldListText(true, false, false, false, false, ";"), listed)
            << c.definition;
    }
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableData, RecordTextQuotesWhereNeeded)
{
    auto& t = items();
    EXPECT_EQ(t.RecordToText(",", false, false), "pen,1,3,1.5,2.125,\"two\r\nlines\"")
        << "the first field is a blob: it has no place in the text";
    t.Next();
    EXPECT_EQ(t.RecordToText(";", false, false), "Pen;2;9;0.25;1.00;\"say \"\"hi\"\"\"");
    t.Next();
    EXPECT_EQ(t.RecordToText(",", false, true), "\"ink, blue\",\"3\",\"5\",\"3\",\"\",\"\"");
}

TEST_F(TableData, TextToRecordFillsTheColumnsInOrder)
{
    auto& t = items();
    t.TextToRecord("\" new, || name \" || 1 || 42 || 2.5 || 3 || memo text || extra", "||", false);
    EXPECT_EQ(var("Shop.Items.$State"), "Edit");
    EXPECT_EQ(var("Shop.Items.Item Name"), " new, || name") << "published without trailing blanks";
    EXPECT_EQ(var("Shop.Items.qty"), "42");
    t.SaveEdits(true);
    auto& c = t.owner().connection();
    EXPECT_EQ(c.scalar("SELECT [Item Name] || '/' || qty || '/' || price || '/' || memo FROM Items"
                       " WHERE id = 1")
                  .asText(),
        " new, || name /42/2.5/memo text");
    t.TextToRecord("x,1,notanumber", ",", false);
    EXPECT_EQ(lastError(), "Field qty: 'notanumber' is not a valid integer value");
    // A refused text leaves every field as it was, those before it too, and
    // the next save stores the record as it was.
    EXPECT_EQ(var("Shop.Items.Item Name"), " new, || name");
    t.SaveEdits(true);
    EXPECT_EQ(c.scalar("SELECT [Item Name] || '/' || qty FROM Items WHERE id = 1").asText(),
        " new, || name /42");
}

// A record text and an exported file hold the fields their writer wrote,
// and are read back into the same fields: with a column hidden the values
// after it stay in their own fields (B in b, C in c), with or without the
// hidden columns, and a blob column takes no place. The CSV import maps a
// row by the same fields (or by the names of its header).
TEST_F(TableData, RecordTextsAndRowsAreReadBackIntoTheFieldsTheyWereWrittenFrom)
{
    auto& db = openNew("Shop",
        "CREATE TABLE H (id INTEGER PRIMARY KEY, pic BLOB, h VARCHAR(5), a VARCHAR(5),"
        " b VARCHAR(5), c VARCHAR(5)); INSERT INTO H VALUES (1, X'00', 'H', 'A', 'B', 'C');");
    auto& t = openTable(db, "H");
    SetFieldProperties(t, "a", "Visible=No");
    auto& c = t.owner().connection();
    const auto row = [&](int id) {
        return c
            .scalar("SELECT IFNULL(h, '-') || IFNULL(a, '-') || IFNULL(b, '-') || IFNULL(c, '-')"
                    " FROM H WHERE id = "
                + std::to_string(id))
            .asText();
    };
    for (const bool hidden : { false, true }) {
        const std::string text = t.RecordToText("|", hidden, false);
        EXPECT_EQ(text, hidden ? "1|H|A|B|C" : "1|H|B|C");
        t.TextToRecord(hidden ? "1|h|a|b|c" : "1|h|b|c", "|", hidden);
        t.SaveEdits(true);
        EXPECT_EQ(row(1), hidden ? "habc" : "hAbc") << text;
        t.TextToRecord(text, "|", hidden);
        t.SaveEdits(true);
        EXPECT_EQ(row(1), "HABC") << text;
        c.executeCommand("UPDATE H SET h = 'H', a = 'A', b = 'B', c = 'C'");
        t.Requery();
    }
    EXPECT_EQ(lastError(), "");
    const struct {
        const char *exported, *imported, *row;
    } files[] = {
        { "", "", "H-BC" },
        { "IncludeHidden=Yes", "", "HABC" },
        { "IncludeFieldNames=Yes", "ContainsFieldNames=Yes;MatchFieldNames=Yes", "H-BC" },
        { "IncludeFieldNames=Yes", "ContainsFieldNames=Yes", "H-BC" },
        { "IncludeHidden=Yes;\"Delimiter=;\"", "\"Delimiter=;\"", "HABC" },
    };
    const auto file = (m_dir / "h.csv").string();
    for (const auto& f : files) {
        t.ExportCSV(file, f.exported);
        c.executeCommand("UPDATE H SET id = 2"); // the file's record comes back as id 1
        t.ImportCSV(file, f.imported);
        EXPECT_EQ(lastError(), "") << f.exported;
        EXPECT_EQ(row(1), f.row) << f.exported;
        c.executeCommand("DELETE FROM H WHERE id = 1");
        c.executeCommand("UPDATE H SET id = 1");
        t.Requery();
    }
}

TEST_F(TableData, FieldValueListsAndTheirOptions)
{
    auto& t = items();
    struct Case {
        std::string field, options, expected;
    };
    const Case cases[] = {
        { "Item Name", "", "pen,Pen,ink, blue," },
        { "Item Name", "\"Delimiter=;\";SkipBlanks=Yes", "pen;Pen;ink, blue" },
        { "Item Name", "NoDuplicates=Yes;SkipBlanks=Yes", "pen,ink, blue" },
        { "Item Name", "DelimiterInContext=UseCSVRules", "pen,Pen,\"ink, blue\"," },
        { "Item Name", "DelimiterInContext=Replace", "pen,Pen,ink blue," },
        { "memo", "Delimiter=|;DelimiterInContext=UseCSVRules",
            "\"two\r\nlines\"|\"say \"\"hi\"\"\"||" },
        { "qty", "Delimiter= ", "3 9 5 " },
    };
    for (const auto& c : cases) {
        const auto text = t.FieldValuesText(c.field, c.options);
        ASSERT_TRUE(text) << c.options;
        EXPECT_EQ(*text, c.expected) << c.field << " " << c.options;
    }
    EXPECT_FALSE(t.FieldValuesText("nothing", ""));
    EXPECT_EQ(lastError(), "Invalid field name.");
    t.OpenQuery("SELECT * FROM Items WHERE 0");
    EXPECT_FALSE(t.FieldValuesText("qty", ""));
    EXPECT_EQ(lastError(), "Database is empty.");
}

// The aggregates give the same results over a whole table (where the
// database computes them) and over a query result (walked record by record).
TEST_F(TableData, AggregatesOverTablesAndQueries)
{
    auto& db = openNew("Shop",
        "CREATE TABLE N (i INT, f FLOAT, c CURRENCY, s VARCHAR(5), n INT);"
        "INSERT INTO N VALUES (3, 0.5, 1.25, 'a', NULL), (9, 0.25, 2.5, 'b', NULL),"
        " (5, 2, 0.125, 'c', NULL), (-2, 1e20, 1, 'd', NULL);");
    auto& t = openTable(db, "N");
    struct Case {
        const char* field;
        AggregateKind kind;
        const char* expected;
    };
    const Case cases[] = {
        { "i", AggregateKind::Sum, "15" },
        { "i", AggregateKind::Min, "-2" },
        { "i", AggregateKind::Max, "9" },
        { "i", AggregateKind::Avg, "3" },
        { "f", AggregateKind::Max, "1E20" },
        { "f", AggregateKind::Min, "0.25" },
        { "c", AggregateKind::Sum, "4.88" },
        { "c", AggregateKind::Avg, "1.22" },
        { "n", AggregateKind::Sum, "0" },
        { "n", AggregateKind::Max, "0" },
    };
    for (const std::string source : { "table", "query" }) {
        if (source == "query")
            t.OpenQuery("SELECT * FROM N WHERE i < 100");
        for (const auto& c : cases)
            EXPECT_EQ(t.Aggregate(c.field, c.kind), c.expected)
                << source << " " << c.field << " " << static_cast<int>(c.kind);
    }
    t.OpenQuery("SELECT * FROM N WHERE i IN (3, 9)");
    EXPECT_EQ(t.Aggregate("i", AggregateKind::Avg), "6");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(t.Aggregate("s", AggregateKind::Sum), "0");
    EXPECT_EQ(lastError(), "Field specified must be numeric.");
    EXPECT_EQ(t.Aggregate("zz", AggregateKind::Sum), "0");
    EXPECT_EQ(lastError(), "Invalid field name.");
}

// Fractional sums over a whole table add whole numbers, text and values
// past the exact range of a real number as the walk over a query does, an
// exact decimal's sum with every digit.
TEST_F(TableData, FractionalSumsAgreeBetweenDatabaseAndWalk)
{
    auto& db = openNew("Shop",
        "CREATE TABLE R (f FLOAT, d DECIMAL(18, 2));"
        "INSERT INTO R VALUES (1, 9000000000000000000), (2.5, 9000000000000000000),"
        " ('3.25', 7), ('x', 'y'), (NULL, NULL), (-0.125, '12');");
    auto& t = openTable(db, "R");
    std::vector<std::string> fromTable, fromQuery;
    for (auto* results : { &fromTable, &fromQuery }) {
        if (results == &fromQuery)
            t.OpenQuery("SELECT * FROM R WHERE 1");
        for (const char* field : { "f", "d" })
            for (const AggregateKind kind : { AggregateKind::Sum, AggregateKind::Avg })
                results->push_back(t.Aggregate(field, kind));
    }
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(fromTable, fromQuery);
    EXPECT_EQ(fromTable.at(0), "6.625");
    EXPECT_EQ(fromTable.at(2), "18000000000000000019");
}

// Sums of exact decimals are the exact decimal over a whole table too (the
// database added them in binary: 641.520000000001), as over a query and on
// the database servers.
TEST_F(TableData, SumsOfExactDecimalsAreExactOverTables)
{
    std::string rows;
    for (int i = 0; i < 18; ++i)
        rows += std::string(rows.empty() ? "" : ",") + "(1.98),(3.96),(5.94),(8.91),(13.86),(0.99)";
    auto& db = openNew("Shop", "CREATE TABLE D (d NUMERIC(10,2)); INSERT INTO D VALUES " + rows);
    auto& t = openTable(db, "D");
    for (const std::string source : { "table", "query" }) {
        if (source == "query")
            t.OpenQuery("SELECT * FROM D WHERE 1");
        EXPECT_EQ(t.Aggregate("d", AggregateKind::Sum), "641.52") << source;
        EXPECT_EQ(t.Aggregate("d", AggregateKind::Avg), "5.94") << source;
    }
    EXPECT_EQ(lastError(), "");
}

// Every number a column holds is a number to the aggregates: decimals of
// more than 18 digits or 4 places too, written with every digit; and exact decimals declared
// without places (which SQLite holds as they are given) add up exactly.
TEST_F(TableData, AggregatesTakeEveryDecimalColumn)
{
    auto& db = openNew("Shop",
        "CREATE TABLE W (big DECIMAL(20,2), fine NUMERIC(12,6), n NUMERIC, d DECIMAL(10));"
        "INSERT INTO W VALUES (12345678901234.25, 0.000125, 1.25, 1.25),"
        " (0.5, 2.5, 2.5, 2.5), (NULL, -1, NULL, NULL);");
    auto& t = openTable(db, "W");
    struct Case {
        const char* field;
        AggregateKind kind;
        const char* expected;
    };
    const Case cases[] = {
        { "big", AggregateKind::Sum, "12345678901234.75" },
        { "big", AggregateKind::Max, "12345678901234.25" },
        { "fine", AggregateKind::Sum, "1.500125" },
        { "fine", AggregateKind::Min, "-1" },
        { "fine", AggregateKind::Avg, "0.500041666666667" },
        { "n", AggregateKind::Sum, "3.75" },
        { "n", AggregateKind::Avg, "1.25" },
        { "d", AggregateKind::Sum, "3.75" },
        { "d", AggregateKind::Avg, "1.25" },
    };
    for (const std::string source : { "table", "query" }) {
        if (source == "query")
            t.OpenQuery("SELECT * FROM W WHERE 1");
        for (const auto& c : cases)
            EXPECT_EQ(t.Aggregate(c.field, c.kind), c.expected)
                << source << " " << c.field << " " << static_cast<int>(c.kind);
    }
    EXPECT_EQ(lastError(), "");
}

// A Currency field omxCreateTable makes (FLOAT(18,2) on SQLite) totals as
// a hand-made CURRENCY column does: exactly, its results with two places.
TEST_F(TableData, ACurrencyFieldMadeByCreateTableTotalsAsCurrency)
{
    auto& db = openNew("Shop",
        "CREATE TABLE Hand (id INTEGER PRIMARY KEY, price CURRENCY);"
        "INSERT INTO Hand (price) VALUES (0.1), (0.2), (1);");
    db.CreateTable("Made", "id Integer PrimaryKey;price Currency");
    db.connection().executeScript("INSERT INTO Made SELECT * FROM Hand;");
    for (const char* table : { "Hand", "Made" }) {
        auto& t = openTable(db, table);
        std::string results;
        for (auto kind :
            { AggregateKind::Sum, AggregateKind::Min, AggregateKind::Max, AggregateKind::Avg })
            results += t.Aggregate("price", kind) + " ";
        EXPECT_EQ(results, "1.30 0.10 1.00 0.43 ") << table;
    }
    EXPECT_EQ(lastError(), "");
}

// Nulls among the values count as 0 whether the database computes an
// aggregate or the records are walked: the minimum of values above zero
// with a null among them is 0, and the average divides by every record.
TEST_F(TableData, AggregatesWithNullsAgreeBetweenDatabaseAndWalk)
{
    auto& db = openNew("Shop",
        "CREATE TABLE N (i INT, f FLOAT, c CURRENCY);"
        "INSERT INTO N VALUES (4, 0.5, 1.25), (NULL, NULL, NULL), (8, 2.25, 0.5),"
        " (NULL, NULL, NULL);");
    auto& t = openTable(db, "N");
    const AggregateKind kinds[]
        = { AggregateKind::Sum, AggregateKind::Min, AggregateKind::Max, AggregateKind::Avg };
    std::vector<std::string> fromTable;
    for (const char* field : { "i", "f", "c" })
        for (auto kind : kinds)
            fromTable.push_back(t.Aggregate(field, kind));
    EXPECT_EQ(fromTable,
        (std::vector<std::string> {
            "12", "0", "8", "3", "2.75", "0", "2.25", "0.6875", "1.75", "0.00", "1.25", "0.44" }));
    t.OpenQuery("SELECT * FROM N WHERE 1");
    std::vector<std::string> walked;
    for (const char* field : { "i", "f", "c" })
        for (auto kind : kinds)
            walked.push_back(t.Aggregate(field, kind));
    EXPECT_EQ(walked, fromTable);
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableData, AveragesOfIntegersAreCutAndOfNothingZero)
{
    auto& db = openNew("Shop", "CREATE TABLE N (i INT); INSERT INTO N VALUES (2), (3);");
    auto& t = openTable(db, "N");
    EXPECT_EQ(t.Aggregate("i", AggregateKind::Avg), "2");
    db.connection().executeCommand("DELETE FROM N");
    t.Requery();
    for (auto kind :
        { AggregateKind::Sum, AggregateKind::Min, AggregateKind::Max, AggregateKind::Avg })
        EXPECT_EQ(t.Aggregate("i", kind), "0");
    t.OpenQuery("SELECT * FROM N");
    EXPECT_EQ(t.Aggregate("i", AggregateKind::Avg), "0");
    EXPECT_EQ(lastError(), "");
}

// Whole numbers past the 64-bit range are summed exactly (SQLite's SUM
// refuses them, and the walk wrapped around), over a table as over a
// query, in a transaction too.
TEST_F(TableData, WholeNumberSumsPastTheSixtyFourBitRangeAreExact)
{
    auto& db = openNew("Shop",
        "CREATE TABLE B (n BIGINT); INSERT INTO B VALUES (9223372036854775807),"
        " (9223372036854775807), (5), (NULL);");
    auto& t = openTable(db, "B");
    for (const std::string source : { "table", "query", "transaction" }) {
        if (source == "query")
            t.OpenQuery("SELECT * FROM B WHERE 1");
        if (source == "transaction") {
            db.connection().beginTransaction();
            t.dataset().openTable("B");
        }
        EXPECT_EQ(t.Aggregate("n", AggregateKind::Sum), "18446744073709551619") << source;
        EXPECT_EQ(t.Aggregate("n", AggregateKind::Avg), "4611686018427387904") << source;
        EXPECT_EQ(t.Aggregate("n", AggregateKind::Max), "9223372036854775807") << source;
        EXPECT_EQ(t.Aggregate("n", AggregateKind::Min), "0") << source;
    }
    db.connection().rollback();
    EXPECT_EQ(lastError(), "");
}

// Aggregates and searches run over the records the table shows, each as
// the database holds it when the action runs: a row another connection
// adds is no record of the table, a row it deletes counts as an empty
// record, a value it changes counts as changed, and the record a search
// lands on shows what matched. The same over the table and a query of it,
// and for every walk over the records.
TEST_F(TableData, AggregatesAndFindsAfterAnotherConnectionsChanges)
{
    auto& db = openNew("Shop",
        "CREATE TABLE C (id INTEGER PRIMARY KEY, name VARCHAR(10), v INT);"
        "INSERT INTO C VALUES (1, 'ann', 1), (2, 'bob', 2), (3, 'cy', 4), (4, 'dee', 8),"
        " (5, 'eve', 16);");
    auto& t = openTable(db, "C");
    t.dataset().last(); // every record read, as a grid shows them
    t.dataset().first();
    db::Connection other((m_dir / "Shop.sqlite").string());
    other.executeScript("INSERT INTO C VALUES (6, 'fay', 1000);"
                        "UPDATE C SET v = 100, name = 'rob' WHERE id = 2;"
                        "DELETE FROM C WHERE id = 4;");
    EXPECT_EQ(t.Aggregate("v", AggregateKind::Sum), "121");
    EXPECT_EQ(t.Aggregate("v", AggregateKind::Min), "0");
    EXPECT_EQ(t.Aggregate("v", AggregateKind::Max), "100");
    EXPECT_EQ(t.Aggregate("v", AggregateKind::Avg), "24");
    EXPECT_EQ(t.FieldValuesText("name", "").value_or("?"), "ann,rob,cy,,eve")
        << "every walk reads the records alike";
    EXPECT_EQ(lastError(), "");

    t.Find("name", "bob", FindOptions { true, false });
    EXPECT_EQ(lastError(), "No matching records found.");
    clearError();
    other.executeCommand("UPDATE C SET name = 'ann' WHERE id = 5");
    t.Find("name", "ann", FindOptions { true, false });
    EXPECT_EQ(var("Shop.C.$RecNum"), "1");
    t.FindNext();
    EXPECT_EQ(var("Shop.C.$RecNum"), "5");
    EXPECT_EQ(var("Shop.C.name"), "ann") << "the record found shows what matched";
    t.Find("name", "rob", FindOptions { true, false });
    EXPECT_EQ(var("Shop.C.v"), "100");
    EXPECT_EQ(lastError(), "");

    t.OpenQuery("SELECT * FROM C WHERE v > 1");
    other.executeCommand("INSERT INTO C VALUES (7, 'gus', 2000)");
    EXPECT_EQ(t.Aggregate("v", AggregateKind::Sum), "1120");
    EXPECT_EQ(lastError(), "");
}

// A table's aggregates run over the whole table where no row lies outside
// its records' keys, and over the records' keys where rows were added
// elsewhere above the last key or below the first: fractional sums and
// whole-number sums alike leave those rows out, before and after the
// table is counted.
TEST_F(TableData, AggregatesLeaveOutRowsAddedAboveAndBelowTheRecords)
{
    auto& db = openNew("Shop",
        "CREATE TABLE F (id INTEGER PRIMARY KEY, f REAL, i INT);"
        "INSERT INTO F VALUES (1, 0.5, 1), (2, 0.25, 2), (3, 2, 4);");
    auto& t = openTable(db, "F");
    EXPECT_EQ(t.Aggregate("f", AggregateKind::Sum), "2.75");
    db::Connection other((m_dir / "Shop.sqlite").string());
    other.executeScript(
        "INSERT INTO F VALUES (0, 100, 100); INSERT INTO F VALUES (9, 1000, 1000);");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(t.Aggregate("f", AggregateKind::Sum), "2.75") << round;
        EXPECT_EQ(t.Aggregate("i", AggregateKind::Sum), "7") << round;
        EXPECT_EQ(t.Aggregate("f", AggregateKind::Max), "2") << round;
        EXPECT_EQ(t.Aggregate("i", AggregateKind::Avg), "2") << round;
        EXPECT_EQ(var("Shop.F.$RecCount"), "3") << round;
    }
    other.executeCommand("DELETE FROM F WHERE id IN (0, 9)");
    EXPECT_EQ(t.Aggregate("f", AggregateKind::Sum), "2.75");
    EXPECT_EQ(lastError(), "");
}

// Every aggregate the plug-in asks a database for over a table is bound to
// the records' rows: its statement carries the records' condition
// (Dataset::recordsCondition) or the check of the records' span of keys
// (Dataset::recordsSpan) in the same statement. Found in the sources: each
// statement run with an aggregate's select list, in any file of the
// plug-in, the report engine or the host.
TEST(AggregateDoors, EveryAggregateStatementIsBoundToTheRecords)
{
    namespace fs = std::filesystem;
    const fs::path source(OMBREXA_SOURCE_DIR);
    const std::regex aggregate(R"re("(SELECT )?(SUM|TOTAL|MIN|MAX|AVG)\()re");
    const std::regex run(R"(execute\(\s*"SELECT "\s*\+\s*select\b([^;]*);)");
    std::vector<std::string> files;
    int statements = 0;
    for (const char* dir : { "plugin", "report", "host" })
        for (const auto& e : fs::recursive_directory_iterator(source / dir)) {
            if (e.path().extension() != ".cpp")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const std::string code = text.str();
            if (!std::regex_search(code, aggregate))
                continue;
            files.push_back(fs::relative(e.path(), source).string());
            for (auto it = std::sregex_iterator(code.begin(), code.end(), run);
                 it != std::sregex_iterator(); ++it) {
                ++statements;
                const std::string rest = (*it)[1];
                EXPECT_TRUE(rest.find("*records") != std::string::npos
                    || rest.find("span->key") != std::string::npos)
                    << files.back() << ": an aggregate runs unbound: " << it->str();
            }
        }
    EXPECT_EQ(files, std::vector<std::string> { "plugin/core/database/table_data.cpp" })
        << "aggregates built in another file are not checked here";
    EXPECT_EQ(statements, 2);
}

TEST_F(TableData, AggregateUsesTheDisplayFormat)
{
    auto& db = openNew("Shop", "CREATE TABLE N (f FLOAT); INSERT INTO N VALUES (1234.5), (1);");
    auto& t = openTable(db, "N");
    t.FieldProps("f", true)->displayFormat = "#,##0.00";
    EXPECT_EQ(t.Aggregate("f", AggregateKind::Sum), "1,235.50");
}

TEST_F(TableData, ReplacingTextInAField)
{
    auto& t = items();
    t.ReplaceInField("Item Name", "en", "EN");
    auto& c = t.owner().connection();
    EXPECT_EQ(c.scalar("SELECT group_concat([Item Name], '|') FROM Items").asText(),
        "pEN|PEN|ink, blue|");
    t.ReplaceInField("Item Name", "", "blank");
    EXPECT_EQ(c.scalar("SELECT group_concat([Item Name], '|') FROM Items").asText(),
        "pEN|PEN|ink, blue|blank")
        << "an empty text to find fills only empty fields";
    EXPECT_EQ(var("Shop.Items.$RecNum"), "1") << "the walk returns to the record";
    t.ReplaceInField("nothing", "a", "b");
    EXPECT_EQ(lastError(), "Invalid field name.");
}

TEST_F(TableData, BlobExportWritesTheDataWithoutTrailer)
{
    auto& t = items();
    const std::string in = (m_dir / "in.gif").string();
    std::ofstream(in, std::ios::binary) << "GIF89a-data";
    setVar("Shop.Items.pic", in);
    t.SaveEdits(true);
    const std::string out = (m_dir / "out.gif").string();
    t.ExportBlob("pic", out);
    std::ifstream f(out, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "GIF89a-data");
    struct Case {
        std::string field, file, error;
    };
    const Case cases[] = {
        { "pic", "", "Invalid field name." },
        { "zz", out, "Invalid field name. (zz)" },
        { "qty", out, "Field qty is not a blob field." },
    };
    for (const auto& c : cases) {
        clearError();
        t.ExportBlob(c.field, c.file);
        EXPECT_EQ(lastError(), c.error) << c.field;
    }
    t.Next();
    t.ExportBlob("pic", out);
    EXPECT_EQ(lastError(), "Blob field is empty.");
    t.OpenQuery("SELECT * FROM Items WHERE 0");
    t.ExportBlob("pic", out);
    EXPECT_EQ(lastError(), "Table is empty.");
}

} // namespace
} // namespace omx
