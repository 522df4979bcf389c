// Queries, sorting, searching, master-detail links and record deletion of
// open tables, on a copy of the Chinook sample and on small fixtures.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/ui/database/table_grid_actions.h"

using namespace omx::plugin;

namespace omx
{
namespace
{

class TableQuery : public test::TableTest
{
protected:
    // Joins the text values of one field over the first count records, using the dataset's 1-based
    // record numbers and the field's column index into each record's values. Asking for more
    // records than there are gives only the ones that exist, and an empty dataset gives "". For
    // example, rows b, a, c with count 3 give "b,a,c".
    std::string names(TADOTableForm& t, const std::string& field, int count)
    {
        std::string out;
        auto& ds = t.dataset();
        // The recordCount bound keeps recordValues from being asked for a record past the end.
        for (int i = 1; i <= count && i <= ds.recordCount(); ++i)
            out += (i > 1 ? "," : "")
                + ds.recordValues(i)[static_cast<std::size_t>(ds.fieldByName(field).index())]
                      .asText();
        return out;
    }
};

// OpenQuery adds a closing semicolon only when the text has none, and the published $RecCount
// follows the rows it read.
TEST_F(TableQuery, QueryTextGetsItsSemicolonAndActionQueriesRunQuietly)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    t.OpenQuery("SELECT * FROM Artist WHERE Name LIKE 'A%'");
    EXPECT_EQ(t.dataset().commandText(), "SELECT * FROM Artist WHERE Name LIKE 'A%';");
    EXPECT_EQ(var("Music.Artist.$RecCount"), "26");
    t.OpenQuery("SELECT * FROM Artist WHERE ArtistId < 3;");
    EXPECT_EQ(t.dataset().commandText(), "SELECT * FROM Artist WHERE ArtistId < 3;");
    EXPECT_EQ(var("Music.Artist.$RecCount"), "2");
    // An action query reports no error and leaves the two selected rows shown; its effect is
    // checked through the connection instead.
    t.OpenQuery("UPDATE Artist SET Name = 'Accept!' WHERE ArtistId = 2");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("Music.Artist.$RecCount"), "2");
    EXPECT_EQ(
        db.connection().scalar("SELECT Name FROM Artist WHERE ArtistId = 2").asText(), "Accept!");
    // The database's own message for the failed statement is what lastError reports.
    t.OpenQuery("SELECT * FROM Nowhere");
    EXPECT_EQ(lastError(), "no such table: Nowhere");
    // After the failed query, Requery shows all 275 Artist rows, not the two of the earlier
    // selection.
    t.Requery();
    EXPECT_EQ(var("Music.Artist.$RecCount"), "275");
}

// Sort texts are ";"-separated "field=direction" pairs that allow spaces and any case around "="
// and may quote a field name. An empty text clears the sort.
TEST_F(TableQuery, SortTextsAndTheirErrors)
{
    auto& db = openNew("Shop",
        "CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(9),"
        " qty INT, pic BLOB);"
        "INSERT INTO T (name, qty) VALUES ('b', 1), ('a', 2), ('c', 1);");
    auto& t = openTable(db, "T");
    t.Sort("name");
    EXPECT_EQ(names(t, "name", 3), "c,b,a") << "no direction sorts descending";
    // Rows are (b,1), (a,2), (c,1): qty ascending puts b and c first, ordered by name, then a,
    // giving "b,c,a".
    t.Sort("qty=ASC; name = asc");
    EXPECT_EQ(names(t, "name", 3), "b,c,a");
    EXPECT_EQ(t.SortList().size(), 2u);
    // qty descending puts a (qty 2) first, then b and c by name, giving "a,b,c".
    t.Sort("\"qty\"=DESC;name=ASC");
    EXPECT_EQ(names(t, "name", 3), "a,b,c");
    // The inner try checks the message and rethrows, so EXPECT_THROW also checks the exception's
    // type.
    EXPECT_THROW(
        try { t.Sort("pic=ASC"); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Cannot sort a binary or special field");
            throw;
        },
        std::runtime_error);
    EXPECT_THROW(t.Sort("nothing=ASC"), std::exception);
    // With the sort cleared, the rows come back in id order (b, a, c).
    t.Sort("");
    EXPECT_EQ(names(t, "name", 3), "b,a,c");
    EXPECT_TRUE(t.SortList().empty());
}

TEST_F(TableQuery, QueryWithoutTheSortedFieldDropsTheSort)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    // The sort is on Name, which the next query does not select, so the query leaves SortList
    // empty.
    t.Sort("Name=DESC");
    t.OpenQuery("SELECT ArtistId FROM Artist WHERE ArtistId < 4");
    EXPECT_TRUE(t.SortList().empty());
    t.Sort("ArtistId=DESC");
    t.OpenQuery("SELECT ArtistId FROM Artist WHERE ArtistId < 4");
    // ArtistId descending over ids 1 to 3 gives "3,2,1".
    EXPECT_EQ(names(t, "ArtistId", 3), "3,2,1") << "a sort the new rows can keep stays";
}

// Under a kept sort, the record published after a query, a return to all
// records or a move of the master is the first of the sorted rows, and
// $RecNum counts it as the first.
TEST_F(TableQuery, AKeptSortOrdersTheRowsBeforeTheFirstIsPublished)
{
    // Under name ascending, the first T row for master 1 is "a" (from b, a, c) and for master 2 is
    // "x" (from y, x).
    auto& db = openNew("Shop",
        "CREATE TABLE M (id INTEGER PRIMARY KEY);"
        "CREATE TABLE T (id INTEGER PRIMARY KEY, m INT, name VARCHAR(9));"
        "INSERT INTO M (id) VALUES (1), (2);"
        "INSERT INTO T (m, name) VALUES (1, 'b'), (1, 'a'), (1, 'c'), (2, 'y'), (2, 'x');");
    // "Moved" is the record-change subroutine; its GoSub line is the action hooked below.
    auto& t = openTable(db, "T", "Moved");
    t.Sort("name=ASC");
    // Reads $RecNum and name together, for example "1:a", so one value shows both the position and
    // the record.
    const auto published = [&] { return var("Shop.T.$RecNum") + ":" + var("Shop.T.name"); };
    // The record-change subroutine runs once, on the first sorted record.
    std::vector<std::string> seen;
    // The hook records what is published at the moment the subroutine runs, so it shows whether
    // the sort was applied before or after that moment.
    test::scripts().actions["GoSub \"Moved\""] = [&] { seen.push_back(published()); };
    t.OpenQuery("SELECT * FROM T WHERE m = 1");
    EXPECT_EQ(published(), "1:a");
    // The subroutine ran once, and it already saw "1:a", not "b", which is the first row in table
    // order.
    EXPECT_EQ(seen, std::vector<std::string> { "1:a" });
    // The dataset's own position agrees with the published $RecNum.
    EXPECT_EQ(t.dataset().recNo(), 1);
    // ExecSQL reads every T row again under the kept sort. Among a, b, c, x and y, "a" is still
    // first.
    db.ExecSQL("SELECT * FROM " + db.QuoteName("T"), "T");
    EXPECT_EQ(published(), "1:a");
    t.Next();
    EXPECT_EQ(published(), "2:b");

    auto& m = openTable(db, "M");
    // Linking M.id to T.m limits T to master 1's rows, and the first sorted one is published.
    db.DefineRelationship("M", "id", "T", "m", "");
    ASSERT_EQ(lastError(), "");
    EXPECT_EQ(published(), "1:a");
    // Master 2 has rows y and x; sorted, "x" is first and counts as record 1 of 2.
    m.Next();
    EXPECT_EQ(published(), "1:x");
    EXPECT_EQ(var("Shop.T.$RecCount"), "2");
}

TEST_F(TableQuery, FindAndFindNext)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    // FindNext with no earlier Find has nothing to continue, so it reports that no records match.
    t.FindNext();
    EXPECT_EQ(lastError(), "No matching records found.");
    clearError();
    // Default options find "Black Label Society" from the lower-case "black".
    t.Find("Name", "black", FindOptions {});
    EXPECT_EQ(var("Music.Artist.Name"), "Black Label Society");
    t.FindNext();
    EXPECT_EQ(var("Music.Artist.Name"), "Black Sabbath");
    // With the second option set, "black" finds nothing though "Black ..." names exist, so with
    // this option the letter case of the text decides the match.
    t.Find("Name", "black", FindOptions { false, true });
    EXPECT_EQ(lastError(), "No matching records found.");
    EXPECT_EQ(var("Music.Artist.Name"), "Black Sabbath") << "a failed search keeps the record";
    clearError();
    // A ";"-separated list searches each of the fields. Aerosmith is record 3.
    t.Find("ArtistId;Name", "Aerosmith", FindOptions { true, false });
    EXPECT_EQ(var("Music.Artist.$RecNum"), "3");
    // With only the first option set, a lower-case whole name still finds record 3; adding the
    // second option makes it fail.
    t.Find("Name", "aerosmith", FindOptions { true, false });
    EXPECT_EQ(var("Music.Artist.$RecNum"), "3");
    t.Find("Name", "aerosmith", FindOptions { true, true });
    EXPECT_EQ(lastError(), "No matching records found.");
    clearError();
    // An empty search text matches nothing and reports so.
    t.Find("Name", "", FindOptions {});
    EXPECT_EQ(lastError(), "No matching records found.");
}

// A field name holding ";" or a double quote is given in double quotes
// (inner ones doubled), as the action editor writes it: omxFind searches
// that field and omxCreateIndex indexes it.
TEST_F(TableQuery, QuotedFieldNamesInFieldListsAreOneName)
{
    // The columns are named a;b and d"e, so an unquoted ";" or quote in a field list would split
    // or break them.
    auto& db = openNew("S",
        "CREATE TABLE T (id INTEGER PRIMARY KEY, \"a;b\" TEXT, \"d\"\"e\" TEXT);"
        "INSERT INTO T (\"a;b\", \"d\"\"e\") VALUES ('x', 'p'), ('y', 'q'), ('z', 'r');");
    auto& t = openTable(db, "T");
    // The quoted a;b is one field, not the two fields "a" and "b".
    t.Find("\"a;b\"", "y", FindOptions { true, false });
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("S.T.$RecNum"), "2");
    // The doubled quote reads as one quote character, so the second name is d"e, whose value "r"
    // is in record 3.
    t.Find("\"a;b\";\"d\"\"e\"", "r", FindOptions { true, false });
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("S.T.$RecNum"), "3");
    // CreateIndex takes the same quoted list, with a space allowed after the ";".
    db.CreateIndex("T", "\"a;b\"; \"d\"\"e\"", "ByBoth", "");
    EXPECT_EQ(lastError(), "");
    // GetIndexNames writes the table's index names, joined by ";", into the variable idx. Only
    // ByBoth exists.
    db.GetIndexNames("T", ";", "idx");
    EXPECT_EQ(var("idx"), "ByBoth");
}

TEST_F(TableQuery, FindNextWithRowSelectGoesOnAtTheNextRecord)
{
    // Record 1 matches in both fields, record 2 in none, record 3 in b.
    auto& db = openNew("S",
        "CREATE TABLE T (id INTEGER PRIMARY KEY, a TEXT, b TEXT);"
        "INSERT INTO T (a, b) VALUES ('x', 'x'), ('y', 'y'), ('z', 'x');");
    auto& t = openTable(db, "T");
    // Each pass sets its own RowSelect, so the run with cells does not carry over into the
    // RowSelect run.
    for (const bool rowSelect : { false, true }) {
        SCOPED_TRACE(rowSelect ? "RowSelect" : "cells");
        SetGridProperties(t, rowSelect ? "RowSelect=Yes" : "RowSelect=No");
        // Both passes start at record 1, where field a matches "x".
        t.Find("a;b", "x", FindOptions {});
        EXPECT_EQ(var("S.T.$RecNum"), "1");
        // Searching by cells, the next match is field b of the same record 1. With RowSelect the
        // search goes on at record 2, and record 3 matches in b.
        t.FindNext();
        EXPECT_EQ(var("S.T.$RecNum"), rowSelect ? "3" : "1");
        // The third search: by cells it reaches record 3. With RowSelect there is nothing after 3,
        // so the search fails and the record stays 3.
        t.FindNext();
        EXPECT_EQ(var("S.T.$RecNum"), "3");
        EXPECT_EQ(lastError(), rowSelect ? "No matching records found." : "");
        clearError();
    }
}

TEST_F(TableQuery, DetailFollowsTheMasterWithBoundValues)
{
    auto& db = openChinook();
    auto& album = openTable(db, "Album");
    auto& artist = openTable(db, "Artist");
    db.DefineRelationship("Artist", "ArtistId", "Album", "ArtistId", "");
    EXPECT_EQ(lastError(), "");
    // The detail query binds the master's value at %0% instead of pasting it into the SQL text.
    EXPECT_EQ(artist.DetailTemplate(album), "SELECT * FROM [Album] WHERE ArtistId=%0%");
    EXPECT_EQ(var("Music.Album.$RecCount"), "2");
    // Artist 1 has two albums; the first is published in the detail's variables.
    EXPECT_EQ(var("Music.Album.Title"), "For Those About To Rock We Salute You");
    artist.Next();
    EXPECT_EQ(var("Music.Album.$RecCount"), "2");
    EXPECT_EQ(var("Music.Album.Title"), "Balls to the Wall");
    // Artist 25 has no albums, so the detail's field variables are empty.
    artist.GotoRecord("25");
    EXPECT_EQ(var("Music.Album.$RecCount"), "0");
    EXPECT_EQ(var("Music.Album.Title"), "");
    // The same pair again changes nothing; a second pair is joined by AND.
    db.DefineRelationship("Artist", "ArtistId", "Album", "ArtistId", "");
    // The last argument becomes the detail's column list in place of "*", and the second pair
    // binds at %1%.
    db.DefineRelationship("Artist", "Name", "Album", "Title", "AlbumId, Title");
    EXPECT_EQ(artist.DetailTemplate(album),
        "SELECT AlbumId, Title FROM [Album] WHERE ArtistId=%0% AND Title=%1%");
    // Ending the relationship shows the whole Album table again (347 rows). A second
    // EndRelationship finds none and reports an error.
    db.EndRelationship("Artist", "Album");
    EXPECT_EQ(var("Music.Album.$RecCount"), "347");
    db.EndRelationship("Artist", "Album");
    EXPECT_EQ(lastError(), "Master-detail relationship does not exist.");
}

// Every way the master's current record can change, the dataset's scroll
// events and the moves without one (a dropped new record, records read
// again): afterwards the detail holds the rows of the master's record (none
// while a new one is added) and the record-change subroutine ran.
TEST_F(TableQuery, TheDetailFollowsEveryChangeOfTheMastersRecord)
{
    // setup runs before the script lines are cleared, so only what change does is counted. master
    // is the expected name of the master's record afterwards.
    struct Case {
        const char* name;
        std::function<void(TADOForm&, TADOTableForm&)> setup;
        std::function<void(TADOForm&, TADOTableForm&)> change;
        const char* master; // the master's record afterwards, "" for a new one
    };
    const auto none = [](TADOForm&, TADOTableForm&) {};
    const auto add = [](TADOForm&, TADOTableForm& m) { m.Append(); };
    // Every case starts on record 2 ("b") of a, b, c, d. For example, Prior gives "a", Last gives
    // "d", and the query for id > 2 gives c and d, so "c" is first.
    const Case cases[] = {
        { "omxNext", none, [](TADOForm&, TADOTableForm& m) { m.Next(); }, "c" },
        { "omxPrior", none, [](TADOForm&, TADOTableForm& m) { m.Prior(); }, "a" },
        { "omxFirst", none, [](TADOForm&, TADOTableForm& m) { m.First(); }, "a" },
        { "omxLast", none, [](TADOForm&, TADOTableForm& m) { m.Last(); }, "d" },
        { "omxGotoRecord", none, [](TADOForm&, TADOTableForm& m) { m.GotoRecord("3"); }, "c" },
        { "omxFind", none,
            [](TADOForm&, TADOTableForm& m) {
                m.Find("name", "c", FindOptions { true, true });
            },
            "c" },
        { "omxSort", none, [](TADOForm&, TADOTableForm& m) { m.Sort("name=DESC"); }, "b" },
        { "omxQuery", none,
            [](TADOForm& db, TADOTableForm&) { db.ExecSQL("SELECT * FROM M WHERE id > 2", "M"); },
            "c" },
        // A record read first now holds the record number: another record.
        { "omxRefresh",
            [](TADOForm& db, TADOTableForm&) {
                db.connection().executeCommand("INSERT INTO M (id, name) VALUES (0, 'z')");
            },
            [](TADOForm& db, TADOTableForm&) { db.RefreshTable("M", true); }, "a" },
        { "omxDeleteRecord", none, [](TADOForm& db, TADOTableForm&) { db.DeleteRecord("M"); },
            "c" },
        { "omxAddRecord", none, add, "" },
        { "omxCancelEdits of a new record", add,
            [](TADOForm&, TADOTableForm& m) { m.CancelEdits(); }, "b" },
        { "omxDeleteRecord of a new record", add,
            [](TADOForm& db, TADOTableForm&) { db.DeleteRecord("M"); }, "b" },
        { "omxSaveEdits of an untouched new record", add,
            [](TADOForm&, TADOTableForm& m) { m.SaveEdits(true); }, "b" },
        { "an action that drops an untouched new record", add,
            [](TADOForm&, TADOTableForm& m) { m.Aggregate("id", AggregateKind::Sum); }, "b" },
        { "the dataset's own cancel (the grid's Escape)", add,
            [](TADOForm&, TADOTableForm& m) { m.dataset().cancel(); }, "b" },
        { "the dataset's own delete of a new record", add,
            [](TADOForm&, TADOTableForm& m) { m.dataset().deleteRecord(); }, "b" },
    };
    // Each case gets its own database id (S1, S2, ...), so no case sees another case's rows or
    // relationship.
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "S" + std::to_string(++n);
        auto& db = openNew(id,
            "CREATE TABLE M (id INTEGER PRIMARY KEY, name VARCHAR(9));"
            "CREATE TABLE D (id INTEGER PRIMARY KEY, m INT);"
            "INSERT INTO M (name) VALUES ('a'), ('b'), ('c'), ('d');"
            "INSERT INTO D (m) VALUES (1), (2), (2), (3), (3), (3), (4), (4), (4), (4);");
        openTable(db, "D");
        auto& m = openTable(db, "M", "Shown");
        db.DefineRelationship("M", "id", "D", "m", "");
        // Record 2 has id 2 and two detail rows, so a detail that fails to follow any change shows
        // up in the count.
        m.GotoRecord("2");
        c.setup(db, m);
        // Only script lines run by the change itself are left to count.
        test::scripts().lines.clear();
        c.change(db, m);
        EXPECT_EQ(var(id + ".M.name"), c.master) << c.name;
        // The expected detail count comes from the database for the master's key. A new record has
        // an empty key, and its expected count is 0.
        const std::string key = var(id + ".M.id");
        const std::string rows = key.empty()
            ? "0"
            : db.connection().scalar("SELECT COUNT(*) FROM D WHERE m = " + key).asText();
        EXPECT_EQ(var(id + ".D.$RecCount"), rows) << c.name;
        EXPECT_NE(std::count(test::scripts().lines.begin(), test::scripts().lines.end(),
                      "GoSub \"Shown\""),
            0)
            << c.name;
        EXPECT_EQ(lastError(), "") << c.name;
    }
}

// What does not change the current record runs neither the record-change
// subroutine nor the detail query: a walk over the records, a saved edit,
// a saved new record (it is the record it was), a table opened empty.
TEST_F(TableQuery, WhatKeepsTheRecordRunsNoAfterMoveWork)
{
    // setup runs before the lines are cleared. action is the step that must leave the current
    // record, so it must run no script line.
    struct Case {
        const char* name;
        const char* rows; // of the master
        std::function<void(TADOTableForm&)> setup;
        std::function<void(TADOTableForm&)> action;
    };
    // Aggregate walks over every record and must end on the record it started from.
    const auto sum = [](TADOTableForm& m) { m.Aggregate("id", AggregateKind::Sum); };
    const auto none = [](TADOTableForm&) {};
    // The cases' setup lambdas name S2 and S3, and the ids count from S0, so these cases must keep
    // this order.
    const Case cases[] = {
        { "a walk", "('a'), ('b')", none, sum },
        { "a table opened empty", "", none, sum },
        { "a saved edit", "('a'), ('b')",
            [this](TADOTableForm&) { setVar("S2.M.name", "changed"); }, sum },
        { "a saved new record", "('a'), ('b')",
            [this](TADOTableForm& m) {
                m.Append();
                setVar("S3.M.name", "new");
            },
            sum },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "S" + std::to_string(n++);
        // An empty rows text leaves out the INSERT, so M opens with no records.
        auto& db = openNew(id,
            std::string("CREATE TABLE M (id INTEGER PRIMARY KEY, name VARCHAR(9));"
                        "CREATE TABLE D (id INTEGER PRIMARY KEY, m INT);")
                + (*c.rows ? std::string("INSERT INTO M (name) VALUES ") + c.rows + ";" : ""));
        openTable(db, "D");
        auto& m = openTable(db, "M", "Shown");
        db.DefineRelationship("M", "id", "D", "m", "");
        c.setup(m);
        test::scripts().lines.clear();
        c.action(m);
        // No line at all ran: neither the GoSub nor the detail's work.
        EXPECT_EQ(test::scripts().lines, std::vector<std::string> {}) << c.name;
        EXPECT_EQ(lastError(), "") << c.name;
    }
}

TEST_F(TableQuery, MasterValuesAreDataNotSql)
{
    // The master keys are a text holding a quote and an SQL comment, an empty text with a NULL
    // number, and "k", which is also a column name in D.
    auto& db = openNew("Shop",
        "CREATE TABLE M (id INTEGER PRIMARY KEY, k VARCHAR(30), n INT);"
        "CREATE TABLE D (id INTEGER PRIMARY KEY, k VARCHAR(30), n INT);"
        "INSERT INTO M (k, n) VALUES ('x\" OR 1=1 --', 1), ('', NULL), ('k', 3);"
        "INSERT INTO D (k, n) VALUES ('a', 1), ('', 2), ('b', NULL);");
    openTable(db, "D");
    auto& m = openTable(db, "M");
    // Bound as a value, the quoted key matches none of the detail texts.
    db.DefineRelationship("M", "k", "D", "k", "");
    EXPECT_EQ(var("Shop.D.$RecCount"), "0") << "a quote in the key is no SQL";
    m.Next();
    EXPECT_EQ(var("Shop.D.$RecCount"), "1") << "an empty text key matches empty texts";
    EXPECT_EQ(var("Shop.D.n"), "2");
    m.Next();
    EXPECT_EQ(var("Shop.D.$RecCount"), "0") << "a key that names a column is still a value";
    db.EndRelationship("M", "D");
    // The relationship on k is ended first, so this one uses n alone and is not joined to k by
    // AND.
    db.DefineRelationship("M", "n", "D", "n", "");
    EXPECT_EQ(var("Shop.D.$RecCount"), "0") << "a null number key matches nothing";
    m.First();
    EXPECT_EQ(var("Shop.D.$RecCount"), "1");
    EXPECT_EQ(lastError(), "");
    // Two tables that are each other's master refresh once, not for ever.
    db.DefineRelationship("D", "n", "M", "n", "");
    m.First();
    EXPECT_EQ(lastError(), "");
}

// A date key is bound in the form the detail column stores it in; a null
// key, text or not, matches no detail row (not even an empty text).
TEST_F(TableQuery, DateAndNullMasterKeys)
{
    // The first master has date 2020-01-02, time 2020-01-02 10:30:00 and a NULL k. The second has
    // NULL dates and k "x".
    auto& db = openNew("Shop",
        "CREATE TABLE M (id INTEGER PRIMARY KEY, d DATE, t DATETIME, k VARCHAR(9));"
        "CREATE TABLE D (id INTEGER PRIMARY KEY, d DATE, t DATETIME, k VARCHAR(9));"
        "INSERT INTO M (d, t, k) VALUES ('2020-01-02', '2020-01-02 10:30:00', NULL),"
        " (NULL, NULL, 'x');"
        "INSERT INTO D (d, t, k) VALUES ('2020-01-02', '2020-01-02 10:30:00', ''),"
        " ('2020-01-02', '2020-01-03 00:00:00', NULL), ('2021-05-06', NULL, 'x');");
    openTable(db, "D");
    auto& m = openTable(db, "M");
    struct Case {
        const char* field;
        const char* first; // detail records for the first master record
        const char* second;
    };
    for (const Case& c :
        { Case { "d", "2", "0" }, Case { "t", "1", "0" }, Case { "k", "0", "1" } }) {
        db.DefineRelationship("M", c.field, "D", c.field, "");
        m.First();
        EXPECT_EQ(var("Shop.D.$RecCount"), c.first) << c.field;
        m.Next();
        EXPECT_EQ(var("Shop.D.$RecCount"), c.second) << c.field;
        // Each field's relationship is ended so that the next one is not joined to it by AND.
        db.EndRelationship("M", "D");
    }
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableQuery, RelationshipChecks)
{
    auto& db = openNew("Shop",
        "CREATE TABLE A (i INT, b BIGINT, f FLOAT, s VARCHAR(9), d DATE);"
        "CREATE TABLE B (i INT, b BIGINT, f FLOAT, s VARCHAR(9), d DATE);");
    openTable(db, "A");
    openTable(db, "B");
    struct Case {
        const char *master, *detail, *error;
    };
    // Integer pairs with bigint, float with text and integer with text are accepted. Date to text
    // and text to integer are refused. An unknown field is reported by its name.
    const Case cases[] = {
        { "i", "b", "" },
        { "f", "s", "" },
        { "i", "s", "" },
        { "d", "s", "Master and detail field data types do not match." },
        { "s", "i", "Master and detail field data types do not match." },
        { "x", "i", "x is not a valid field name." },
        { "i", "y", "y is not a valid field name." },
    };
    for (const auto& c : cases) {
        clearError();
        db.DefineRelationship("A", c.master, "B", c.detail, "");
        EXPECT_EQ(lastError(), c.error) << c.master << "->" << c.detail;
        // Ending the pair through the table objects gives every case a fresh relationship, whether
        // or not this one was defined.
        db.FindTable("A")->EndRelationship(*db.FindTable("B"), false);
    }
    // "a" differs from "A" only in letter case and still counts as the same table.
    db.DefineRelationship("A", "i", "a", "i", "");
    EXPECT_EQ(lastError(), "Master and detail tables must be different.");
    db.DefineRelationship("A", "i", "Nope", "i", "");
    EXPECT_EQ(lastError(), "The table Nope is not open.");
}

TEST_F(TableQuery, DeletingRecords)
{
    auto& db = openNew("Shop",
        "CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(9));"
        "INSERT INTO T (name) VALUES ('a'), ('b'), ('c'), ('d');");
    auto& t = openTable(db, "T");
    // Record 2 is "b". Deleting it publishes the record after it.
    t.GotoRecord("2");
    db.DeleteRecord("T");
    EXPECT_EQ(var("Shop.T.name"), "c") << "the record after the deleted one";
    t.Last();
    db.DeleteRecord("T");
    EXPECT_EQ(var("Shop.T.name"), "c") << "the new last record";
    EXPECT_EQ(var("Shop.T.$RecCount"), "2");
    // A new record being entered is dropped by DeleteRecord, so no stored row is deleted.
    t.Append();
    db.DeleteRecord("T");
    EXPECT_EQ(var("Shop.T.$RecCount"), "2") << "a record being entered is only discarded";
    db.DeleteRecord("T");
    db.DeleteRecord("T");
    EXPECT_EQ(var("Shop.T.$RecCount"), "0");
    EXPECT_EQ(var("Shop.T.name"), "");
    // Deleting from an empty table reports no error.
    db.DeleteRecord("T");
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableQuery, DeleteAllRemovesTheSelectionAndEmptyTableEverything)
{
    auto& db = openNew("Shop",
        "CREATE TABLE T (id INTEGER PRIMARY KEY, qty INT);"
        "INSERT INTO T (qty) VALUES (1), (2), (1), (3);");
    auto& t = openTable(db, "T");
    // The selection is the two rows with qty 1, and DeleteAll deletes only those.
    t.OpenQuery("SELECT * FROM T WHERE qty = 1");
    db.DeleteAll("T");
    EXPECT_EQ(var("Shop.T.$RecCount"), "2") << "the rest of the table shows again";
    EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM T").asInteger(), 2);
    t.OpenQuery("SELECT * FROM T WHERE qty = 2");
    // EmptyTable deletes every row of T, not only the one row the qty = 2 selection shows.
    db.EmptyTable("T");
    EXPECT_EQ(var("Shop.T.$RecCount"), "0");
    EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM T").asInteger(), 0);
    EXPECT_EQ(lastError(), "");
}

// omxDeleteAll deletes the records the table shows and no other row: rows
// another connection added after the table was read stay, on either side
// of the records' keys; with none added, the table is emptied.
TEST_F(TableQuery, DeleteAllLeavesRowsAddedElsewhere)
{
    struct Case {
        const char* what;
        const char* added; // rows another connection adds; empty: none
        const char* left; // the ids left, in order
    };
    const Case cases[] = {
        { "none added", "", "" },
        { "added after the last key", "INSERT INTO T VALUES (100, 7)", "100" },
        { "added before the first key", "INSERT INTO T VALUES (-5, 7)", "-5" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "Shop" + std::to_string(++n);
        auto& db = openNew(id,
            "CREATE TABLE T (id INTEGER PRIMARY KEY, qty INT);"
            "INSERT INTO T VALUES (1, 1), (2, 2), (3, 3), (4, 4);");
        openTable(db, "T");
        EXPECT_EQ(var(id + ".T.$RecCount"), "4");
        if (*c.added) {
            // A second connection to the same database adds the row after T's records were read.
            db::Connection other(db.connection().connectionText());
            other.executeScript(c.added);
        }
        db.DeleteAll("T");
        EXPECT_EQ(lastError(), "");
        std::string left;
        // Collects the remaining ids in ascending order, comma-joined, to compare with the case's
        // list.
        for (auto r = db.connection().execute("SELECT id FROM T ORDER BY id"); r->next();)
            left += (left.empty() ? "" : ",") + r->value(0).asText();
        EXPECT_EQ(left, c.left);
    }
}

// omxDeleteAll is all or nothing: a record the database keeps (a trigger
// refuses it) ends it with the table as it was and shown again as it is, on
// every way the records are deleted: one statement over integer keys in a
// run or in a few runs (a query's selection), one deletion a record for
// keys that are not integers.
TEST_F(TableQuery, DeleteAllLeavesTheTableAsItWasWhenARecordIsKept)
{
    struct Case {
        const char* how;
        const char* key;
        const char* query; // empty: the whole table
        const char* count; // the records shown
        const char* options = "";
    };
    // The selection qty <> 2 keeps ids 1, 3, 4 and 6, which are the runs [1], [3,4] and [6]. The
    // text keys of a WITHOUT ROWID table are deleted one record at a time.
    const Case cases[] = {
        { "integer keys in one run", "INTEGER", "", "6" },
        { "integer keys of a selection", "INTEGER", "SELECT * FROM T WHERE qty <> 2", "4" },
        { "text keys", "TEXT", "", "6", " WITHOUT ROWID" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string id = "Shop" + std::to_string(++n);
        // The trigger aborts deleting id 3 (qty 9), whichever way the records are being deleted.
        auto& db = openNew(id,
            std::string("CREATE TABLE T (id ") + c.key + " PRIMARY KEY, qty INT)" + c.options
                + ";"
                  "INSERT INTO T VALUES (1, 1), (2, 2), (3, 9), (4, 1), (5, 2), (6, 1);"
                  "CREATE TRIGGER keep BEFORE DELETE ON T WHEN old.qty = 9"
                  " BEGIN SELECT RAISE(ABORT, 'kept'); END;");
        auto& t = openTable(db, "T");
        if (*c.query)
            t.OpenQuery(c.query);
        EXPECT_EQ(var(id + ".T.$RecCount"), c.count);
        std::string error;
        // The kept record is expected to end DeleteAll with an exception whose text holds the
        // trigger's "kept". If nothing is thrown, error stays empty and the check fails.
        try {
            db.DeleteAll("T");
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("kept"), std::string::npos) << error;
        // All six rows remain, the shown record count is unchanged and no transaction is left
        // open.
        EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM T").asInteger(), 6);
        EXPECT_EQ(t.dataset().recordCount(), std::atoi(c.count));
        EXPECT_FALSE(db.connection().inTransaction());
        db.connection().executeScript("DROP TRIGGER keep");
        db.DeleteAll("T");
        // With the trigger gone, the whole table empties, while the selection leaves only the two
        // rows with qty 2.
        EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM T").asInteger(), *c.query ? 2 : 0);
    }
}

} // namespace
} // namespace omx
