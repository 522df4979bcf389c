/*
 * Exercises report data sources over a fresh SQLite file of ten orders: walking records under
 * ranges and events, the open and close flags, errors when there is no dataset, field lookup and
 * formatting through ReportEvaluator, whole-table aggregates, the design connection, and the
 * helpers for names and paths. The fixture opens a Dataset on the table and wraps it in a
 * TfrDBDataSet. It registers that source with FakeHost as table "Orders" and also makes the
 * dataset the band's dataset, then binds the evaluator. Tests change the dataset, the host's band
 * and its components directly, and then read values back through the evaluator.
 */
#include "db/connection.h"
#include "db/dataset.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/expr/report_expressions.h"
#include "report/model_types.h"
#include "tests/db/db_test_support.h"
#include "tests/report/expr_test_support.h"

#include <gtest/gtest.h>

using namespace omx::report;

namespace omx
{
namespace
{

using test::FakeBand;
using test::FakeHost;

// Ten orders in a fresh SQLite file.
class DataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed format settings make the default date and number text predictable, for example the
        // date "3/2/2024".
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        path = dir.file("orders.sqlite");
        // Creates the file empty before the connection opens it.
        db::test::writeFile(path, "");
        connection.open(path);
        connection.executeScript(
            "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Customer VARCHAR(20), Amount REAL, "
            "Price CURRENCY, OrderDate DATE, Photo BLOB);");
        // Row 1 has the customer "Ann   " with trailing blanks and Amount 12.5; row i has "C"+i
        // and i*100. Every Price is 12.5. Dates run "2024-03-0" plus (i % 9 + 1), so row 1 is the
        // 2nd, row 9 is the 1st and row 10 is the 2nd.
        for (int i = 1; i <= 10; ++i) {
            connection.executeCommand(
                "INSERT INTO Orders (Id, Customer, Amount, Price, OrderDate, Photo) "
                "VALUES (?, ?, ?, ?, ?, X'00')",
                { db::Value::integer(i),
                    db::Value::text(i == 1 ? "Ann   " : "C" + std::to_string(i)),
                    db::Value::real(i == 1 ? 12.5 : i * 100.0), db::Value::real(12.5),
                    db::Value::text("2024-03-0" + std::to_string(i % 9 + 1)) });
        }
        // The dataset is opened, named and registered with the host before Bind, which comes last.
        orders.openTable("Orders");
        source.Name = "OrdersSource";
        source.SetDataSet(&orders);
        host.tables["Orders"] = &source;
        host.bandDataSet = &orders;
        report.Bind();
    }

    db::test::TempDir dir;
    std::string path;
    db::Connection connection;
    // Declared after connection, so it is built after it and destroyed before it.
    db::Dataset orders { connection };
    TfrDBDataSet source;
    FakeHost host;
    TfrParser parser;
    // Declared after host and parser, which it takes by reference.
    ReportEvaluator report { host, parser };
};

// Counts the records from First until Eof, between OpenSource and CloseSource, so ranges and the
// OnCheckEOF event both limit the count.
int walk(TfrDataset& ds)
{
    int n = 0;
    ds.OpenSource();
    for (ds.First(); !ds.Eof(); ds.Next())
        ++n;
    ds.CloseSource();
    return n;
}

TEST_F(DataSourceTest, RangesAndEvents)
{
    EXPECT_EQ(walk(source), 10);
    source.RangeEnd = reCount;
    source.RangeEndCount = 3;
    EXPECT_EQ(walk(source), 3);
    // After three records, Next moves the cursor to record 4, where the count range reports Eof.
    // CloseSource does not move the cursor back.
    EXPECT_EQ(orders.recNo(), 4); // the walk moved the band's own cursor

    int nexts = 0;
    TfrDataset plain;
    plain.OnNext = [&](TfrDataset&) { ++nexts; };
    // The dataset has no data; RecNo starts at 0, so records 0 to 4 are counted, and OnNext runs
    // on each of the five moves.
    plain.OnCheckEOF = [](TfrDataset& d, bool& eof) { eof = d.RecNo >= 5; };
    EXPECT_EQ(walk(plain), 5);
    EXPECT_EQ(nexts, 5);
}

TEST_F(DataSourceTest, OpenAndCloseFollowTheFlags)
{
    // With CloseDataSource set, CloseSource closes the underlying dataset, and OpenSource opens it
    // again.
    source.CloseDataSource = true;
    walk(source);
    EXPECT_FALSE(orders.active());
    source.OpenSource(); // opens the table again
    EXPECT_TRUE(orders.active());
    // This time the dataset is closed and nothing opens it again, so moving the cursor throws.
    source.OpenDataSource = false;
    source.CloseSource();
    EXPECT_THROW(source.First(), std::exception); // closed, not reopened
}

TEST_F(DataSourceTest, NoDatasetIsAnError)
{
    TfrDBDataSet empty;
    empty.Name = "Src";
    try {
        empty.GetDataSet();
        FAIL();
    } catch (const EDSError& e) {
        EXPECT_STREQ(e.what(), "Unable to open table Src");
    }
    // A source can reach its dataset through a TDataSource holder instead of SetDataSet.
    // DataSetOfSource gives nullptr for a source that is not a database source.
    TfrDBDataSet::TDataSource holder { &orders };
    empty.SetDataSource(&holder);
    EXPECT_EQ(&empty.GetDataSet(), &orders);
    EXPECT_EQ(DataSetOfSource(&empty), &orders);
    TfrDataset notDb;
    EXPECT_EQ(DataSetOfSource(&notDb), nullptr);
}

TEST_F(DataSourceTest, FieldNamesAndValues)
{
    orders.first();
    // Text after '|' is a format. Without a format, numbers print in their shortest form and dates
    // use the fixed settings. A text field ignores a number format, a BLOB prints "(BLOB)", and an
    // unknown field or table gives "".
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        { "Orders.Amount|0.00", "12.50" },
        { "[Orders.Amount]|0.00", "12.50" },
        { "Amount", "12.5" },
        { "Price|0.00", "12.50" },
        { "Price", "12.5" },
        { "OrderDate|yyyy", "2024" },
        { "OrderDate", "3/2/2024" },
        { "Customer", "Ann" }, // trailing blanks removed
        { "\"Customer\"|0.00", "Ann" },
        { "Photo", "(BLOB)" },
        { "Orders.Nothing", "" },
        { "Missing.Amount", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(report.GetVariableText(c.text), c.value) << c.text;
    EXPECT_EQ(report.CalcExpressionText("Orders.Amount*2|0.0"), "25.0");
    // Naming a field of a closed table opens the table again.
    orders.close(); // a table named in a text is opened again
    EXPECT_EQ(report.GetVariableText("Orders.Id"), "1");
    orders.next();
    // After next, the cursor is on row 2, where Amount is 200, so the result is 201.
    EXPECT_EQ(report.CalcExpressionText("[Amount]+1"), "201");
}

// A name is looked up once and answered from its field while that stays;
// a dataset closed, opened on other columns or changed for the band is
// looked up again.
TEST_F(DataSourceTest, NamesFollowTheirDatasetsThroughReopening)
{
    orders.first();
    EXPECT_EQ(report.GetVariableText("Orders.Customer"), "Ann");
    EXPECT_EQ(report.GetVariableText("Customer"), "Ann");
    orders.next();
    EXPECT_EQ(report.GetVariableText("Orders.Customer"), "C2");

    orders.close();
    // An unqualified name looks only at the band's dataset, which is closed and is not opened
    // again. The qualified name that follows does open it, after which the unqualified name works.
    EXPECT_EQ(report.GetVariableText("Customer"), ""); // the band's dataset is closed
    EXPECT_EQ(report.GetVariableText("Orders.Customer"), "Ann"); // opened again
    EXPECT_EQ(report.GetVariableText("Customer"), "Ann");

    // The same names in other places, opening after opening (whose fields
    // may well take the memory of the last ones): the new fields are read.
    for (int i = 0; i < 6; ++i) {
        orders.openQuery(i % 2 ? "SELECT Customer, Id FROM Orders ORDER BY Id DESC"
                               : "SELECT Id, Customer FROM Orders ORDER BY Id DESC");
        EXPECT_EQ(report.GetVariableText("Orders.Customer"), "C10") << i;
        EXPECT_EQ(report.GetVariableText("Customer"), "C10") << i;
        EXPECT_EQ(report.GetVariableText("Orders.Id"), "10") << i;
    }
    // Without a Customer column both names give "". The unqualified name then falls back to the
    // host exactly once, which askedNames records.
    orders.openQuery("SELECT Id FROM Orders");
    EXPECT_EQ(report.GetVariableText("Orders.Customer"), "");
    host.askedNames.clear();
    EXPECT_EQ(report.GetVariableText("Customer"), "");
    EXPECT_EQ(host.askedNames, std::vector<std::string> { "Customer" });

    // Another band dataset, and a field named like a report variable,
    // which wins over it every time.
    db::Dataset other { connection };
    other.openQuery("SELECT 'Zed' AS Customer, 5 AS \"PAGE#\"");
    host.bandDataSet = &other;
    host.page = 1;
    // A field of the band's dataset wins over the report variable of the same name, and it still
    // wins on the second, cached lookup.
    EXPECT_EQ(report.GetVariableText("Customer"), "Zed");
    EXPECT_EQ(report.GetVariableText("PAGE#"), "5");
    EXPECT_EQ(report.GetVariableText("PAGE#"), "5");
    host.bandDataSet = &orders;
    // Back on orders, which has no PAGE# column, the report variable answers instead.
    EXPECT_EQ(report.GetVariableText("PAGE#"), "2");
}

TEST_F(DataSourceTest, NumbersWithoutAFormatPrintAsPeopleReadThem)
{
    // 1278 * 0.01 is 12.780000000000001 as a double.
    connection.executeScript("UPDATE Orders SET Amount = 1278 * 0.01 WHERE Id = 1;");
    // Reopening the table loads the updated row.
    orders.close();
    orders.openTable("Orders");
    orders.first();
    // Without a format the value prints in its shortest form, 12.78. A format with fifteen
    // decimals shows the stored double in full.
    EXPECT_EQ(report.GetVariableText("Amount"), "12.78");
    EXPECT_EQ(report.CalcExpressionText("[Amount] * 1"), "12.78");
    EXPECT_EQ(report.GetVariableText("Amount|0.000000000000000"), "12.780000000000001");
}

TEST_F(DataSourceTest, WholeTableAggregateLeavesTheCursorAlone)
{
    FakeBand body(report::btMasterData, "Band1");
    host.band = &body;
    host.dataBand = &body;
    // COUNT names a component, so the dataset is registered under OrdersTable.
    host.components["OrdersTable"] = &orders;
    orders.setRecNo(4);
    // 12.5 + 200 + 300 + ... + 1000
    EXPECT_EQ(report.CalcExpressionText("SUM(Orders.Amount)"), "5412.5");
    EXPECT_EQ(report.CalcExpressionText("MIN(Orders.Amount)"), "12.5");
    EXPECT_EQ(report.CalcExpressionText("MAX(Orders.Amount)"), "1000");
    EXPECT_EQ(report.CalcExpressionText("AVG(Orders.Amount)"), "541.25");
    EXPECT_EQ(report.CalcExpressionText("COUNT(OrdersTable)"), "10");
    EXPECT_EQ(orders.recNo(), 4);
    EXPECT_FALSE(orders.eof());

    // In an invisible band nothing is read; in a data footer the band form
    // is used instead (here without accumulations: no value).
    body.isVisible = false;
    // An invisible band reads no records, so SUM gives 0.
    EXPECT_EQ(report.CalcExpressionText("SUM(Orders.Amount)"), "0");
    body.isVisible = true;
    FakeBand footer(report::btMasterFooter, "Footer1");
    host.band = &footer;
    // A footer band uses the band form of the aggregate; nothing has been accumulated, so the text
    // is empty.
    EXPECT_EQ(report.CalcExpressionText("SUM(Orders.Amount)"), "");
}

TEST_F(DataSourceTest, DesignConnectionOffersItsTablesOnly)
{
    db::Connection design;
    TfrDesignConnection dc(design);
    // %SourceDir% expands to the folder of report.omr, which is the temp folder holding
    // orders.sqlite, so "/nowhere" plays no part.
    dc.SetReportConnection("%SourceDir%/orders.sqlite", dir.file("report.omr"), "/nowhere");
    ASSERT_EQ(dc.ConnectionTableNames().size(), 1u);
    TfrDBDataSet* a = dc.DatasetForTableName("orders");
    ASSERT_NE(a, nullptr);
    // Lookup ignores case and gives back the same dataset object.
    EXPECT_EQ(a, dc.DatasetForTableName("ORDERS"));
    EXPECT_EQ(a->GetDataSet().recordCount(), 10);
    // Only names of the connection's own tables give a dataset; any other text, including an empty
    // one, gives nullptr.
    EXPECT_EQ(dc.DatasetForTableName("Orders; DROP TABLE Orders"), nullptr);
    EXPECT_EQ(dc.DatasetForTableName(""), nullptr);

    // A failing connection throws and leaves nothing behind: no connection string, no table names
    // and no datasets.
    EXPECT_ANY_THROW(dc.SetReportConnection("%SOURCEDIR%\\missing.sqlite", "", dir.path()));
    EXPECT_EQ(dc.ReportConnectionString(), "");
    EXPECT_TRUE(dc.ConnectionTableNames().empty());
    EXPECT_EQ(dc.DatasetForTableName("Orders"), nullptr);
}

TEST(DataSourceHelpers, SplitFieldName)
{
    const struct {
        const char* text;
        const char* p1;
        const char* p2;
        const char* p3;
    } cases[] = {
        { "Orders.Amount", "Orders", "Amount", "" },
        { " [Orders.Amount] ", "Orders", "Amount", "" },
        { "db.Orders.Amount", "db", "Orders", "Amount" },
        { "Amount", "Amount", "", "" },
        { "[Order Details.Unit Price]", "Order Details", "Unit Price", "" },
    };
    // Splitting trims blanks and the outer brackets, keeps blanks inside brackets, and fills up to
    // three parts at the dots.
    for (const auto& c : cases) {
        std::string p1, p2, p3;
        SplitFieldName(c.text, p1, p2, p3);
        EXPECT_EQ(p1, c.p1) << c.text;
        EXPECT_EQ(p2, c.p2) << c.text;
        EXPECT_EQ(p3, c.p3) << c.text;
    }
}

TEST(DataSourceHelpers, ExpandSourceDir)
{
    const struct {
        const char* text;
        const char* fileName;
        const char* dir;
        const char* expanded;
    } cases[] = {
        { "%SOURCEDIR%\\data.db", "/r/reports/a.omr", "/home", "/r/reports/data.db" },
        { "Data Source=%sourcedir%/data.db;", "/r/a.omr", "", "Data Source=/r/data.db;" },
        { "%SOURCEDIR%data.db", "", "/home/me/reports", "/home/me/reports/data.db" },
        { "%SOURCEDIR%\\a;%SOURCEDIR%", "/r/a.omr", "", "/r/a;%SOURCEDIR%" }, // first only
        { "plain.db", "/r/a.omr", "", "plain.db" },
    };
    // The marker matches in any case and is replaced by the report file's folder, or by dir when
    // the file name is empty. A backslash or no separator after the marker becomes '/', and only
    // the first marker is replaced.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandSourceDir(c.text, c.fileName, c.dir), c.expanded) << c.text;
}

TEST(DataSourceHelpers, BindingNamesAndBandLevels)
{
    EXPECT_EQ(BoundFieldName("[Orders.Photo]"), "Orders.Photo");
    // The text between the first '[' and the last ']' is kept, so inner brackets remain; text
    // without brackets gives "".
    EXPECT_EQ(BoundFieldName("[a] and [b]"), "a] and [b");
    EXPECT_EQ(BoundFieldName("[]"), "");
    EXPECT_EQ(BoundFieldName("Photo"), "");
    const int expected[22]
        = { -1, 5, -1, -1, -1, 5, 5, -1, 8, 8, -1, 11, 11, -1, -1, -1, 5, 5, -1, 19, 19, -1 };
    for (int type = 0; type < 22; ++type)
        EXPECT_EQ(DataBandTypeFor(type), expected[type]) << type;
    EXPECT_FALSE(IsBlobField(nullptr));
}

} // namespace
} // namespace omx
