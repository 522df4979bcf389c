// The database object against real SQLite files: schema lists, existence
// tests, schema changes, SQL and table windows.

#include "database_fake_host.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"

using namespace omx::plugin;

namespace omx
{
namespace
{

// Each test gets a fresh SQLite file opened as the database Shop, and m_db points at that
// database's object. The file holds table A with two rows, table B with indexes X and Y, and view
// VA over A.
class DatabaseObject : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, because the helpers called below come from it.
        DatabaseTest::SetUp();
        // A's INTEGER PRIMARY KEY gives pen and ink the ids 1 and 2, with qty 3 and 7; later tests
        // rely on these values. B has two indexes while A has none, and VA puts a view into the
        // table lists.
        m_path = makeDatabase("shop.sqlite",
            "CREATE TABLE A (id INTEGER PRIMARY KEY, name TEXT, qty INT);"
            "CREATE TABLE B (x INT, y INT, z INT);"
            "CREATE INDEX X ON B (x, y); CREATE INDEX Y ON B (z);"
            "CREATE VIEW VA AS SELECT * FROM A;"
            "INSERT INTO A (name, qty) VALUES ('pen', 3), ('ink', 7);");
        OpenDatabase("Shop", "shop.sqlite");
        m_db = FindDatabase("Shop");
        // A fatal failure here stops the test body from running, so the tests can use m_db without
        // checking it; error() shows why the open failed.
        ASSERT_NE(m_db, nullptr) << error();
    }

    // Goes straight to SQL, around the database object. Tests use it to change the file without
    // the object knowing, or to check what the object did.
    db::Connection& connection() { return m_db->connection(); }
    // Names come back in the order the connection reports the columns, so the tests can compare
    // them with the order the fields were declared in.
    std::vector<std::string> columnsOf(const std::string& table)
    {
        std::vector<std::string> names;
        for (const auto& c : connection().columns(table))
            names.push_back(c.name);
        return names;
    }

    std::string m_path;
    TADOForm* m_db = nullptr;
};

TEST_F(DatabaseObject, TableNamesEachFollowedByTheDelimiter)
{
    // Every name, the last one too, is followed by the delimiter, and the view VA is listed with
    // the tables. A bracketed target such as "[lines]" sets the same variable as the bare name.
    m_db->GetTableNames(",", "names");
    EXPECT_EQ(var("names"), "A,B,VA,");
    m_db->GetTableNames("\r\n", "[lines]");
    EXPECT_EQ(var("lines"), "A\r\nB\r\nVA\r\n");
    m_db->GetTableNames("", "glued");
    EXPECT_EQ(var("glued"), "ABVA");
}

TEST_F(DatabaseObject, IndexNamesOncePerIndexWithoutTrailingDelimiter)
{
    // Unlike table names, index names get no delimiter after the last one. A table without indexes
    // gives an empty text and no error.
    m_db->GetIndexNames("B", ",", "idx");
    EXPECT_EQ(var("idx"), "X,Y");
    m_db->GetIndexNames("A", ",", "none");
    EXPECT_EQ(var("none"), "");
}

TEST_F(DatabaseObject, ExistenceTests)
{
    // Table and field names match without regard to case, and a view counts as a table. A field of
    // a table that does not exist is just false, and the error stays unset.
    EXPECT_TRUE(m_db->TableExists("a"));
    EXPECT_TRUE(m_db->TableExists("va"));
    EXPECT_FALSE(m_db->TableExists("C"));
    EXPECT_TRUE(m_db->FieldExists("A", "NAME"));
    EXPECT_FALSE(m_db->FieldExists("A", "price"));
    EXPECT_FALSE(m_db->FieldExists("Nowhere", "x"));
    EXPECT_EQ(error(), "<unset>");
}

TEST_F(DatabaseObject, TableNameCacheAnswersUntilFreed)
{
    // This first cached lookup fills the cache. The later cached lookup misses the C made through
    // the connection until the cache is freed.
    EXPECT_FALSE(m_db->TableExists("C", true));
    connection().executeCommand("CREATE TABLE C (x INT)");
    EXPECT_FALSE(m_db->TableExists("C", true)) << "the cache answers";
    EXPECT_TRUE(m_db->TableExists("C")) << "without the cache the database answers";
    m_db->FreeTableNameCache();
    EXPECT_TRUE(m_db->TableExists("C", true));
}

TEST_F(DatabaseObject, CreatesAndDropsTablesFieldsIndexesAndViews)
{
    // Definitions are separated by semicolons, and a name with a blank is written in double
    // quotes. Each definition is a name, a type, then options such as PrimaryKey, Required,
    // Default= and Key.
    m_db->CreateTable("Order Lines",
        "ID AutoInc PrimaryKey;Item String(40) Required;\"Unit Price\" Currency;"
        "Note Memo Default=\"n/a\";Day Date Key");
    ASSERT_EQ(error(), "<unset>");
    EXPECT_EQ(columnsOf("Order Lines"),
        (std::vector<std::string> { "ID", "Item", "Unit Price", "Note", "Day" }));
    connection().executeCommand("INSERT INTO [Order Lines] (Item) VALUES ('x')");
    EXPECT_EQ(connection().scalar("SELECT Note FROM [Order Lines]").asText(), "n/a");
    // The AutoInc primary key numbers the first row 1.
    EXPECT_EQ(connection().scalar("SELECT ID FROM [Order Lines]").asInteger(), 1);
    EXPECT_THROW(connection().executeCommand("INSERT INTO [Order Lines] (Note) VALUES ('y')"),
        db::DatabaseError)
        << "Item is required";
    m_db->GetIndexNames("Order Lines", ",", "idx");
    // The Key option made an index named after the table and field, joined by an underscore.
    EXPECT_EQ(var("idx"), "Order Lines_Day");

    m_db->AddField("Order Lines", "Sold On", "DateTime");
    m_db->DropField("Order Lines", "Note");
    EXPECT_EQ(error(), "<unset>");
    // An added field goes after the existing ones. Dropping Note keeps the order of the remaining
    // fields.
    EXPECT_EQ(columnsOf("Order Lines"),
        (std::vector<std::string> { "ID", "Item", "Unit Price", "Day", "Sold On" }));

    // The blank after the semicolon in the field list is dropped, so the index covers Item and
    // "Sold On".
    m_db->CreateIndex("Order Lines", "Item; Sold On", "By Item", "Unique=Yes");
    EXPECT_EQ(error(), "<unset>");
    m_db->GetIndexNames("Order Lines", ";", "idx");
    // The order of index names is not fixed, so both orders pass.
    EXPECT_TRUE(var("idx") == "By Item;Order Lines_Day" || var("idx") == "Order Lines_Day;By Item")
        << var("idx");
    // The first two rows differ in "Sold On" (NULL and 1). The third repeats the second, so the
    // unique index refuses the statement.
    EXPECT_THROW(connection().executeCommand(
                     "INSERT INTO [Order Lines] (Item, [Sold On]) VALUES ('x', NULL),('x', 1),"
                     "('x', 1)"),
        db::DatabaseError);
    m_db->DropIndex("Order Lines", "By Item");
    EXPECT_EQ(error(), "<unset>");
    m_db->GetIndexNames("Order Lines", ";", "idx");
    EXPECT_EQ(var("idx"), "Order Lines_Day");

    m_db->CreateView("Order Lines", "Lines View");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_TRUE(m_db->TableExists("lines view"));
    // The name check ignores case: LINES VIEW clashes with the view Lines View made above.
    // clearError puts the error back to <unset> for the checks that follow.
    m_db->CreateView("A", "LINES VIEW");
    EXPECT_EQ(error(), "A table or view named LINES VIEW already exists.");
    clearError();

    m_db->DropTable("Order Lines");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_FALSE(m_db->TableExists("Order Lines"));
}

// An apostrophe in a name outside double quotes made one column of
// everything after it, without an error: such a list is refused and makes
// nothing; in double quotes the name is one column, as is a name given to
// omxAddField on its own.
TEST_F(DatabaseObject, FieldNamesWithQuotesAreRefusedUnlessInDoubleQuotes)
{
    // The apostrophe is never closed, so the whole list is refused and no table is made, not even
    // Price.
    m_db->CreateTable("Pets", "Owner's Name String(20);Price Currency");
    EXPECT_EQ(error(),
        "The field definition Owner's Name String(20);Price Currency cannot be read: its ' is "
        "never closed. A name that holds a blank or a quote is written in double quotes, inner "
        "double quotes doubled.");
    EXPECT_FALSE(m_db->TableExists("Pets"));
    clearError();
    m_db->CreateTable("Pets", "\"Owner's Name\" String(20);Price Currency");
    ASSERT_EQ(error(), "<unset>");
    // A name given to AddField on its own is one column, apostrophe and blank included. An
    // apostrophe inside a quoted default is kept as well.
    m_db->AddField("Pets", "Pet's Age", "Integer");
    m_db->AddField("Pets", "Pet Name", "String(20) Default=\"it's\"");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_EQ(columnsOf("Pets"),
        (std::vector<std::string> { "Owner's Name", "Price", "Pet's Age", "Pet Name" }));
}

TEST_F(DatabaseObject, SchemaErrorsAreReportedWithoutTheSourcePrefix)
{
    // The database's own reason comes through, but without its source prefix.
    m_db->CreateTable("A", "x Integer");
    EXPECT_EQ(error().find("SQLite:"), std::string::npos) << error();
    EXPECT_NE(error().find("already exists"), std::string::npos) << error();
    clearError();
    m_db->DropTable("Nowhere");
    EXPECT_NE(error().find("Nowhere"), std::string::npos) << error();
    clearError();
    // An empty field list makes no table and sets no error.
    m_db->CreateTable("Empty", "");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_FALSE(m_db->TableExists("Empty"));
}

TEST_F(DatabaseObject, ExecSqlRunsCommandsWhole)
{
    // A carriage return separates the two commands, and both run, giving B its two rows.
    m_db->ExecSQL("INSERT INTO B VALUES (1,2,3);\rINSERT INTO B VALUES (4,5,6)", "");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_EQ(connection().scalar("SELECT COUNT(*) FROM B").asInteger(), 2);
    // The whole UPDATE runs as given. SQLite keeps the text in the INT column, so both rows match
    // the count below.
    m_db->ExecSQL("UPDATE B SET x = 'selected'", "");
    EXPECT_EQ(connection().scalar("SELECT COUNT(*) FROM B WHERE x = 'selected'").asInteger(), 2);
    m_db->ExecSQL("DELETE FROM nowhere", "");
    EXPECT_NE(error().find("nowhere"), std::string::npos) << error();
    EXPECT_EQ(error().find("SQLite:"), std::string::npos);
    // Statements that return no rows open no table window.
    EXPECT_TRUE(m_db->tableForms().empty());
}

TEST_F(DatabaseObject, QuotesIdentifiersForItsDatabase)
{
    // Names are bracketed even without a blank, and a name already in brackets is kept as it is. A
    // name holding ']' is quoted exactly as the connection quotes it.
    EXPECT_EQ(m_db->QuoteName("Orders"), "[Orders]");
    EXPECT_EQ(m_db->QuoteName("My Table"), "[My Table]");
    EXPECT_EQ(m_db->QuoteName("[My Table]"), "[My Table]");
    EXPECT_EQ(m_db->QuoteName("a]b"), connection().quoteIdentifier("a]b"));
    // An object with no open connection brackets only names that hold a blank.
    TADOForm offline;
    EXPECT_EQ(offline.QuoteName("Orders"), "Orders");
    EXPECT_EQ(offline.QuoteName("My Table"), "[My Table]");
}

TEST_F(DatabaseObject, HostileNamesStayNames)
{
    const std::string name = "t]; DROP TABLE A; --";
    // The brackets, semicolon and dashes stay part of one table name: the table is made and
    // dropped under that name, and A survives both.
    m_db->CreateTable(name, "x Integer");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_TRUE(m_db->TableExists(name));
    EXPECT_TRUE(m_db->TableExists("A"));
    m_db->DropTable(name);
    EXPECT_FALSE(m_db->TableExists(name));
    EXPECT_TRUE(m_db->TableExists("A"));
}

// ---- table windows (through the table object) ------------------------------

TEST_F(DatabaseObject, OpenTableReusesTheWindowAndKeepsOrReplacesItsSubroutine)
{
    // Windows are named Table plus a counter, and this first one is Table1.
    TADOTableForm* t = m_db->OpenTable("A", "OnMove", false, true);
    ASSERT_NE(t, nullptr) << error();
    EXPECT_EQ(t->name(), "Table1");
    // Reopening a table, in any case, returns the same window. An empty subroutine name keeps the
    // one already set, while a non-empty one replaces it.
    EXPECT_EQ(m_db->OpenTable("a", "", false, true), t);
    EXPECT_EQ(t->recordChangeSubroutine(), "OnMove");
    EXPECT_EQ(m_db->OpenTable("A", "Other", false, true), t);
    EXPECT_EQ(t->recordChangeSubroutine(), "Other");
    EXPECT_EQ(m_db->GetTable("A", true), t);
    EXPECT_EQ(m_db->tableForms().size(), 1u);
    // The record variable shows the current record's field; right after the open that is the first
    // row, pen.
    EXPECT_EQ(var("Shop.A.name"), "pen");
}

TEST_F(DatabaseObject, TableThatCannotBeOpenedLeavesNoWindow)
{
    EXPECT_EQ(m_db->OpenTable("Nowhere", "", false, true), nullptr);
    // Which table, and the database's reason.
    EXPECT_EQ(error(), "The table Nowhere could not be opened. no such table: Nowhere");
    EXPECT_TRUE(m_db->tableForms().empty());
    // The counter reads 1 after the failed open and the next window is Table2, so the failure
    // still used up a number.
    EXPECT_EQ(m_db->tableCounter(), 1);
    TADOTableForm* t = m_db->OpenTable("B", "", false, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Table2");
}

TEST_F(DatabaseObject, GetAndCloseReportTablesThatAreNotOpen)
{
    // GetTable with false returns null quietly, while CloseTable reports a table that is not open.
    EXPECT_EQ(m_db->GetTable("A", false), nullptr);
    EXPECT_EQ(error(), "<unset>");
    m_db->CloseTable("A");
    EXPECT_EQ(error(), "The table A is not open.");
}

TEST_F(DatabaseObject, SelectShowsItsRowsInTheTablesWindow)
{
    ASSERT_NE(m_db->OpenTable("A", "", false, true), nullptr) << error();
    // A SELECT on an open table replaces that window's rows with its result. Only ink has qty
    // above 5, so one row remains.
    m_db->ExecSQL("SELECT * FROM A WHERE qty > 5", "");
    ASSERT_EQ(m_db->tableForms().size(), 1u);
    db::Dataset& ds = m_db->FindTable("A")->dataset();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName("name").asString(), "ink");

    // B had no window, so the SELECT opens one named after B and marks it as a real table.
    m_db->ExecSQL("SELECT x FROM B", "");
    ASSERT_NE(m_db->FindTable("B"), nullptr) << "a SELECT opens a window named by its table";
    EXPECT_FALSE(m_db->FindTable("B")->notATable());
}

TEST_F(DatabaseObject, ResultsTableIdGetsAWindowMarkedNotATable)
{
    // With a Table ID, the rows go to a window under that ID, found later without regard to case
    // and marked as not a table.
    m_db->ExecSQL("SELECT name, qty * 2 AS twice FROM A ORDER BY qty", "Doubled");
    TADOTableForm* t = m_db->FindTable("doubled");
    ASSERT_NE(t, nullptr) << error();
    EXPECT_TRUE(t->notATable());
    EXPECT_EQ(t->dataset().recordCount(), 2);
    // The third argument lets TableExists count results windows; without it only the database is
    // asked.
    EXPECT_TRUE(m_db->TableExists("Doubled", false, true));
    EXPECT_FALSE(m_db->TableExists("Doubled"));

    // Dropping a table closes its window and the query results read from
    // it; a result of another table stays.
    ASSERT_NE(m_db->OpenTable("B", "", false, true), nullptr);
    ASSERT_NE(m_db->OpenTable("A", "", false, true), nullptr);
    // Dropping B through SQL closes B's window. Doubled stays open because it was read from A.
    m_db->ExecSQL("DROP TABLE B", "");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_EQ(m_db->FindTable("B"), nullptr);
    EXPECT_NE(m_db->FindTable("Doubled"), nullptr);
    EXPECT_NE(m_db->FindTable("A"), nullptr);
}

TEST_F(DatabaseObject, DroppingAQueryResultOnlyClosesItsWindow)
{
    m_db->ExecSQL("SELECT * FROM A", "Result");
    ASSERT_NE(m_db->FindTable("Result"), nullptr) << error();
    // On a results window, DropTable only closes the window; no table of the database is touched.
    m_db->DropTable("Result");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_EQ(m_db->FindTable("Result"), nullptr);
    EXPECT_TRUE(m_db->TableExists("A"));
}

TEST_F(DatabaseObject, StatementWithoutRowsLeavesNoStrayWindow)
{
    // The subquery's SELECT opens no window, since the statement as a whole returns no rows. It
    // deletes pen, leaving one row.
    m_db->ExecSQL("DELETE FROM A WHERE id IN (SELECT id FROM A WHERE qty = 3)", "");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_EQ(connection().scalar("SELECT COUNT(*) FROM A").asInteger(), 1);
    EXPECT_EQ(m_db->FindTable("A"), nullptr);
}

TEST_F(DatabaseObject, AddingAFieldReopensTheOpenTable)
{
    TADOTableForm* t = m_db->OpenTable("A", "", false, true);
    ASSERT_NE(t, nullptr) << error();
    // The open window is read again, so the same window object shows the new field, filled with
    // its default for existing rows.
    m_db->AddField("A", "price", "Float Default=1.5");
    EXPECT_EQ(error(), "<unset>");
    ASSERT_NE(t->dataset().findField("price"), nullptr);
    EXPECT_EQ(t->dataset().fieldByName("price").asFloat(), 1.5);
}

TEST_F(DatabaseObject, RefreshReadsTheTableAgainAtTheSamePosition)
{
    TADOTableForm* t = m_db->OpenTable("A", "", false, true);
    ASSERT_NE(t, nullptr) << error();
    t->dataset().last();
    connection().executeCommand("UPDATE A SET name = 'quill' WHERE qty = 7");
    // The table is read again and stays on record 2, which now holds quill.
    m_db->RefreshTable("A");
    EXPECT_EQ(t->dataset().recNo(), 2);
    EXPECT_EQ(t->dataset().fieldByName("name").asString(), "quill");
    m_db->RefreshTable("Nope");
    EXPECT_EQ(error(), "The table Nope is not open.");
}

TEST_F(DatabaseObject, ProcedureParameterLinesAccumulateUntilCleared)
{
    // Each call appends one line of its five arguments joined by tabs. An empty argument leaves
    // two tabs side by side.
    m_db->AddParameter("@a", "Integer", "Input", "", "1");
    m_db->AddParameter("@b", "", "", "", "x");
    ASSERT_EQ(m_db->parameterLines().size(), 2u);
    EXPECT_EQ(m_db->parameterLines()[0], "@a\tInteger\tInput\t\t1");
    // ClearParameters(false) empties the lines.
    m_db->ClearParameters(false);
    EXPECT_TRUE(m_db->parameterLines().empty());
}

} // namespace
} // namespace omx
