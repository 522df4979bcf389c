// The table object on real SQLite files: record variables after moves,
// the read-back of edited variables (auto-edit), saving and cancelling,
// defaults of new records, blob files, subroutines and closing.

#include "table_fixture.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "controls/table_field_props.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <sys/stat.h>

#include <fstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

// Tests the table object on SQLite files through the TableTest fixture. Each test opens a
// database, either a new one built from a schema script with openNew or the Chinook sample with
// openChinook, and opens a table with openTable. It then moves, sets host variables with setVar,
// saves or cancels, and checks three things: the published variables through var(), the error
// variable through lastError(), and the stored rows through cell() or updates(). Host variables
// are the state the table object and the script share. Some tests replace host callbacks to watch
// variable reads, writes and script lines in the order they happen.
class TableObject : public test::TableTest
{
protected:
    // Counts the UPDATEs of table T through a trigger.
    static constexpr const char* kShop
        = "CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(20), price FLOAT, qty INTEGER,"
          " ok BOOLEAN, born DATE, pic BLOB);"
          "CREATE TABLE UpdateLog (n INTEGER);"
          "CREATE TRIGGER T_upd AFTER UPDATE ON T BEGIN INSERT INTO UpdateLog VALUES (1); END;"
          "INSERT INTO T (name, price, qty, ok, born) VALUES ('pen', 1.5, 3, 1, '2024-05-01'),"
          " ('ink', 2.25, 7, 0, NULL);";

    // Counts UpdateLog rows, which only the AFTER UPDATE trigger on T adds. Inserts leave it
    // alone, so it tells a posted edit from a skipped one.
    int updates(TADOForm& db)
    {
        return static_cast<int>(
            db.connection().scalar("SELECT COUNT(*) FROM UpdateLog").asInteger());
    }
    // Runs one scalar query on the database's own connection and returns it as text. It shows what
    // is stored, not what the variables show.
    std::string cell(TADOForm& db, const std::string& sql)
    {
        return db.connection().scalar(sql).asText();
    }
};

// Chinook's Artist table has 275 rows and AC/DC first. Opening alone publishes $RecNum, $RecCount,
// $State and every field.
TEST_F(TableObject, MovesPublishPositionStateAndFields)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    EXPECT_EQ(var("Music.Artist.$RecNum"), "1");
    EXPECT_EQ(var("Music.Artist.$RecCount"), "275");
    EXPECT_EQ(var("Music.Artist.$State"), "Browse");
    EXPECT_EQ(var("Music.Artist.Name"), "AC/DC");
    EXPECT_EQ(var("Music.Artist.ArtistId"), "1");
    t.Next();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "2");
    EXPECT_EQ(var("Music.Artist.Name"), "Accept");
    t.Last();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "275");
    t.Prior();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "274");
    t.First();
    EXPECT_EQ(var("Music.Artist.Name"), "AC/DC");
    // GotoRecord clamps its text: "0", "-5" and "abc" land on record 1, "9999" on record 275, and
    // the blanks around " 10 " are ignored.
    for (const auto& [text, expected] :
        std::vector<std::pair<std::string, std::string>> { { "3", "3" }, { "0", "1" },
            { "-5", "1" }, { "abc", "1" }, { "9999", "275" }, { " 10 ", "10" } }) {
        t.GotoRecord(text);
        EXPECT_EQ(var("Music.Artist.$RecNum"), expected) << text;
    }
    // None of these out-of-range texts sets an error.
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableObject, FieldVariablesByTypeGroup)
{
    auto& db = openNew("Shop", kShop);
    openTable(db, "T");
    // Each type group has its own text. The boolean 1 shows True, and the DATE '2024-05-01' shows
    // as 5/1/2024, month first, in the default short date format. A blob field holding no data
    // shows empty.
    EXPECT_EQ(var("Shop.T.name"), "pen");
    EXPECT_EQ(var("Shop.T.price"), "1.5");
    EXPECT_EQ(var("Shop.T.qty"), "3");
    EXPECT_EQ(var("Shop.T.ok"), "True");
    EXPECT_EQ(var("Shop.T.born"), "5/1/2024");
    EXPECT_EQ(var("Shop.T.pic"), "");
}

TEST_F(TableObject, EmptyTablePublishesZerosAndEmptyFields)
{
    auto& db = openNew("Shop", "CREATE TABLE E (id INTEGER PRIMARY KEY, name TEXT);");
    // The value set before opening proves that opening an empty table clears the field variable
    // rather than leaving the stale text.
    setVar("Shop.E.name", "stale");
    openTable(db, "E");
    EXPECT_EQ(var("Shop.E.$RecNum"), "0");
    EXPECT_EQ(var("Shop.E.$RecCount"), "0");
    EXPECT_EQ(var("Shop.E.name"), "");
}

TEST_F(TableObject, ChangedVariableIsWrittenBeforeTheMove)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    // The variable now differs from the field, so Next writes it into the record and posts it
    // before moving. Afterwards the variable shows the next row.
    setVar("Music.Artist.Name", "AC-DC");
    t.Next();
    EXPECT_EQ(var("Music.Artist.Name"), "Accept");
    EXPECT_EQ(cell(db, "SELECT Name FROM Artist WHERE ArtistId = 1"), "AC-DC");
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableObject, UnchangedRecordIsNeitherEditedNorPosted)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // Moving away and back, then SaveEdits(false), with no variable changed posts nothing, so the
    // trigger count stays 0. One changed variable then gives exactly one UPDATE on the move.
    t.Next();
    t.Prior();
    t.SaveEdits(false);
    EXPECT_EQ(updates(db), 0);
    setVar("Shop.T.qty", "4");
    t.Next();
    EXPECT_EQ(updates(db), 1);
}

TEST_F(TableObject, WithoutAutoEditVariablesAreNotReadBack)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // With auto-edit off, moves do not read the variables, so Next posts nothing. SaveEdits(true)
    // still reads them, so 98 reaches the row.
    t.SetAutoEdit(false);
    setVar("Shop.T.qty", "99");
    t.Next();
    EXPECT_EQ(updates(db), 0);
    t.Prior();
    setVar("Shop.T.qty", "98");
    t.SaveEdits(true);
    EXPECT_EQ(cell(db, "SELECT qty FROM T WHERE id = 1"), "98");
}

TEST_F(TableObject, VariablesOfAnEmptyTableAppendARecord)
{
    auto& db = openNew("Shop", "CREATE TABLE E (id INTEGER PRIMARY KEY, name TEXT, qty INT);");
    auto& t = openTable(db, "E");
    // On an empty table, setting variables and moving appends one record holding them, and
    // $RecCount becomes 1.
    setVar("Shop.E.name", "first");
    setVar("Shop.E.qty", "5");
    t.Next();
    EXPECT_EQ(cell(db, "SELECT name || '/' || qty FROM E"), "first/5");
    EXPECT_EQ(var("Shop.E.$RecCount"), "1");
}

// A number variable loses exactly the locale's thousands separators, blanks
// and currency text; the rest is read whole as one value of the field's
// kind (the exponent of "1E20" included) or the record is refused with an
// error naming the text, and keeps what it held.
TEST_F(TableObject, WrittenValuesFollowTheTypeRules)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // Worked case: "$ -1,234.50" under the fixed settings loses "$", the blank and ",", leaving
    // "-1234.50", which is stored as -1234.5. "1e3" and "12.5" are refused for the integer qty
    // because the whole text must be one value of its kind.
    struct Case {
        const char* field;
        const char* text;
        const char* held; // a condition on the record; nullptr: refused
    };
    const Case cases[] = {
        { "price", "$ -1,234.50", "price = -1234.5" },
        { "price", "1E20", "price = 1e20" },
        { "price", "6.02214076E23", "price = 6.02214076e23" },
        { "price", "1e5", "price = 100000" },
        { "price", "-2.5E-7", "price = -2.5e-7" },
        { "price", "$ -1,234.50 dollars", nullptr },
        { "price", "12 kg", nullptr },
        { "price", "1e5x", nullptr },
        { "price", "1.2.3", nullptr },
        { "qty", "1,200", "qty = 1200" },
        { "qty", " 1 200 ", "qty = 1200" },
        { "qty", "about 1,200 pieces", nullptr },
        { "qty", "1e3", nullptr },
        { "qty", "12.5", nullptr },
        { "qty", "x10", nullptr },
        { "qty", "0x10", nullptr },
        { "ok", "Yes", "ok = 1" },
        { "ok", "maybe", nullptr },
        { "ok", "Tru", nullptr },
        { "ok", "No", "ok = 0" },
        { "ok", "on", "ok = 1" },
        { "ok", "0", "ok = 0" },
        { "ok", "-1", "ok = 1" },
        { "ok", "", "ok IS NULL" },
        { "ok", "False", "ok = 0" }, // on the empty field
        { "born", "12/24/2023", "born = '2023-12-24'" },
        { "born", "2023-12-25", "born = '2023-12-25'" },
        { "born", "12/24/20235", nullptr },
        { "born", "10:00", nullptr },
        { "born", "12/24/2023 10:00", nullptr },
        { "born", "2023-12-24 10:00", nullptr },
        { "name", "  padded  ", "name = '  padded  '" },
    };
    // Quoting every column gives one text for the whole row, so a refused case can be compared
    // byte for byte, NULLs and value types included.
    const std::string row = "SELECT quote(name) || quote(price) || quote(qty) || quote(ok) || "
                            "quote(born) FROM T WHERE id = 1";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // Taken again each round, because accepted cases before it have changed the row.
        const std::string before = cell(db, row);
        setVar(std::string("Shop.T.") + c.field, c.text);
        t.SaveEdits(true);
        if (c.held) {
            EXPECT_EQ(lastError(), "");
            EXPECT_EQ(
                cell(db, std::string("SELECT COUNT(*) FROM T WHERE id = 1 AND ") + c.held), "1");
        } else {
            // The refused text appears in single quotes in the error.
            EXPECT_NE(lastError().find(std::string("'") + c.text + "'"), std::string::npos)
                << lastError();
            EXPECT_EQ(cell(db, row), before);
            // Dropping the refused edit lets the next case start from the stored record.
            t.CancelEdits();
        }
        // Clears the error variable so the next case's lastError check sees only its own error.
        test::fakeHost().variables.erase(test::variableKey("[omxError]"));
    }
    // With the decimal comma of the locale, the comma is the decimal point.
    FormatSettings fs = FormatSettings::fixed();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = "EUR";
    SetDefaultFormatSettings(fs);
    setVar("Shop.T.qty", "1200"); // "1,200" is no whole number with a decimal comma
    setVar("Shop.T.price", "1.234,75 EUR");
    t.SaveEdits(true);
    EXPECT_EQ(cell(db, "SELECT price FROM T WHERE id = 1"), "1234.75");
    EXPECT_EQ(lastError(), "");
    // Under a currency of its own, "$10" is no number (never hexadecimal 16).
    setVar("Shop.T.qty", "$10");
    t.SaveEdits(true);
    EXPECT_NE(lastError().find("'$10'"), std::string::npos) << lastError();
    t.CancelEdits();
    // CancelEdits leaves the 1200 saved just before.
    EXPECT_EQ(cell(db, "SELECT qty FROM T WHERE id = 1"), "1200");

    // Thousands separators of more than one byte are the locale's own, and
    // no other mark is taken for one: fr_FR's narrow no-break space (a
    // plain blank stands for it), de_CH's right single quotation mark.
    struct Grouping {
        char decimal;
        const char* mark;
        const char* text;
        const char* held; // nullptr: refused
    };
    // The multi-byte marks are given only as escaped bytes. Under a decimal comma, "1.5" and
    // "0.001" are refused because "." is then neither decimal point nor thousands mark. "1,5" is
    // refused for the same reason under a decimal point.
    const Grouping groupings[] = {
        { ',', "\xE2\x80\xAF",
            "1\xE2\x80\xAF"
            "234,5",
            "1234.5" },
        { ',', "\xE2\x80\xAF", "1 234,5", "1234.5" },
        { ',', "\xE2\x80\xAF", "1.5", nullptr },
        { ',', "\xE2\x80\xAF", "0.001", nullptr },
        { '.', "\xE2\x80\x99",
            "1\xE2\x80\x99"
            "234.5",
            "1234.5" },
        { '.', "\xE2\x80\x99", "1,5", nullptr },
    };
    for (const auto& g : groupings) {
        SCOPED_TRACE(g.text);
        fs.DecimalSeparator = g.decimal;
        // The thousands separator takes the whole mark text here, where the earlier cases set a
        // single character.
        fs.ThousandSeparator = g.mark;
        SetDefaultFormatSettings(fs);
        test::fakeHost().variables.erase(test::variableKey("[omxError]"));
        // Storing a known 7 first gives a refused case a fixed value to compare against.
        setVar("Shop.T.price", "7");
        t.SaveEdits(true);
        setVar("Shop.T.price", g.text);
        t.SaveEdits(true);
        if (g.held) {
            EXPECT_EQ(lastError(), "");
            EXPECT_EQ(cell(db, "SELECT price FROM T WHERE id = 1"), g.held);
        } else {
            EXPECT_NE(lastError().find(g.text), std::string::npos) << lastError();
            t.CancelEdits();
            EXPECT_EQ(cell(db, "SELECT price FROM T WHERE id = 1"), "7");
        }
    }
}

// What a number variable shows is read back as the same number: a value
// shown in exponent form, copied into another table's variable and saved,
// is held there as it is held here.
// A date shown in its display format is read back in that format: under
// the C locale's month-first order, "05/03/2024" shown as dd/mm/yyyy is the
// fifth of March, never the third of May.
TEST_F(TableObject, ADateShownInItsDisplayFormatIsReadInIt)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // The display format goes on the field's properties. PublishRecord then republishes the record
    // in it, so '2024-05-01' shows as 01/05/2024.
    t.FieldProps("born", true)->displayFormat = "dd/mm/yyyy";
    t.PublishRecord();
    EXPECT_EQ(var("Shop.T.born"), "01/05/2024");
    struct Case {
        const char* text;
        const char* held; // nullptr: refused
    };
    // "05/03/2024" is read day first and stored as 2024-03-05. The ISO form is also accepted.
    // "31/02/2024" names no day and is refused, and a time part makes a DATE text refused.
    const Case cases[] = {
        { "05/03/2024", "2024-03-05" },
        { "2024-03-06", "2024-03-06" },
        { "31/02/2024", nullptr },
        { "05/03/2024 10:00", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string before = cell(db, "SELECT born FROM T WHERE id = 1");
        setVar("Shop.T.born", c.text);
        t.SaveEdits(true);
        if (c.held) {
            EXPECT_EQ(lastError(), "");
            EXPECT_EQ(cell(db, "SELECT born FROM T WHERE id = 1"), c.held);
        } else {
            EXPECT_NE(lastError().find(c.text), std::string::npos) << lastError();
            t.CancelEdits();
            EXPECT_EQ(cell(db, "SELECT born FROM T WHERE id = 1"), before);
        }
        test::fakeHost().variables.erase(test::variableKey("[omxError]"));
    }
    // What the variable shows after a save is what it reads.
    t.PublishRecord();
    const std::string shown = var("Shop.T.born");
    setVar("Shop.T.born", shown);
    t.SaveEdits(true);
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(cell(db, "SELECT born FROM T WHERE id = 1"), "2024-03-06");
}

TEST_F(TableObject, ShownNumbersReadBackThroughTheVariables)
{
    auto& db = openNew("Shop",
        "CREATE TABLE S (id INTEGER PRIMARY KEY, f FLOAT);"
        "CREATE TABLE D (id INTEGER PRIMARY KEY, f FLOAT);"
        "INSERT INTO S VALUES (1, 1e20), (2, 6.02214076e23), (3, -1.5e-7), (4, 2.5e300),"
        " (5, 123456789012345), (6, 0.001);"
        "INSERT INTO D VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0);");
    auto& src = openTable(db, "S");
    auto& dst = openTable(db, "D");
    // 1e20 is shown in exponent form. The loop copies each shown S value into D and saves it. Both
    // tables move together so ids 1 to 6 line up, and the join compares the two stored doubles for
    // equality.
    EXPECT_EQ(var("Shop.S.f"), "1E20");
    for (int id = 1; id <= 6; ++id) {
        const std::string shown = var("Shop.S.f");
        setVar("Shop.D.f", shown);
        dst.SaveEdits(true);
        EXPECT_EQ(lastError(), "") << shown;
        EXPECT_EQ(db.connection()
                      .scalar("SELECT COUNT(*) FROM S JOIN D USING (id) WHERE S.f = D.f AND id = "
                          + std::to_string(id))
                      .asInteger(),
            1)
            << shown;
        src.Next();
        dst.Next();
    }
}

TEST_F(TableObject, AppendedRecordTakesItsVariablesAndItsNewKey)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // Append puts the table in Insert state with empty field variables. The save posts it, and
    // SQLite gives the INTEGER PRIMARY KEY 3 after ids 1 and 2, which is published back as the
    // key.
    t.Append();
    EXPECT_EQ(var("Shop.T.$State"), "Insert");
    EXPECT_EQ(var("Shop.T.name"), "");
    setVar("Shop.T.name", "nib");
    setVar("Shop.T.qty", "11");
    t.SaveEdits(true);
    EXPECT_EQ(var("Shop.T.$State"), "Browse");
    EXPECT_EQ(var("Shop.T.id"), "3");
    EXPECT_EQ(var("Shop.T.$RecCount"), "3");
    EXPECT_EQ(cell(db, "SELECT name || qty FROM T WHERE id = 3"), "nib11");
}

TEST_F(TableObject, AppendedRecordIsSavedByTheNextMove)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    t.Append();
    setVar("Shop.T.name", "nib");
    // A move posts the appended record. Record 1 is left as it was.
    t.First();
    EXPECT_EQ(cell(db, "SELECT COUNT(*) FROM T"), "3");
    EXPECT_EQ(cell(db, "SELECT name FROM T WHERE id = 3"), "nib");
    EXPECT_EQ(cell(db, "SELECT name FROM T WHERE id = 1"), "pen");
    // An appended record that got no value at all is dropped.
    t.Append();
    t.First();
    EXPECT_EQ(cell(db, "SELECT COUNT(*) FROM T"), "3");
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableObject, CancelEditsRestoresTheVariables)
{
    auto& db = openNew("Shop", kShop);
    auto& t = openTable(db, "T");
    // TextToRecord puts the texts into the record's fields and the dataset into Edit, and
    // publishes them. CancelEdits republishes the stored values.
    t.TextToRecord("9,changed", ",", false);
    EXPECT_EQ(var("Shop.T.$State"), "Edit");
    EXPECT_EQ(var("Shop.T.name"), "changed");
    t.CancelEdits();
    EXPECT_EQ(var("Shop.T.name"), "pen");
    EXPECT_EQ(var("Shop.T.$State"), "Browse");
    EXPECT_EQ(cell(db, "SELECT name FROM T WHERE id = 1"), "pen");

    // A cancelled new record: back on the record it began on, and counted
    // no more.
    t.Last();
    t.Append();
    EXPECT_EQ(var("Shop.T.$RecNum"), "3");
    t.CancelEdits();
    EXPECT_EQ(var("Shop.T.$RecNum"), "2");
    EXPECT_EQ(var("Shop.T.$RecCount"), "2");
    EXPECT_EQ(var("Shop.T.name"), "ink");
    EXPECT_EQ(cell(db, "SELECT COUNT(*) FROM T"), "2");
}

TEST_F(TableObject, ReadOnlyResultRefusesChanges)
{
    // The view has no write path in SQLite, so the move that posts the changed qty gets the
    // read-only error.
    auto& db = openNew("Shop", std::string(kShop) + "CREATE VIEW V AS SELECT name, qty FROM T;");
    auto& t = openTable(db, "V");
    setVar("Shop.V.qty", "1");
    t.Next();
    EXPECT_EQ(lastError(), "Cannot make changes to read-only table.");
}

// A post the database refuses is retried once after the variables were
// written again, not for ever.
TEST_F(TableObject, FailingPostIsRetriedOnce)
{
    // The CHECK makes every post of a qty of 0 or below fail.
    auto& db = openNew("Shop",
        "CREATE TABLE C (id INTEGER PRIMARY KEY, qty INT CHECK (qty > 0));"
        "INSERT INTO C (qty) VALUES (1);");
    auto& t = openTable(db, "C");
    // Static, because the callback lambda captures nothing. It counts reads of this one variable's
    // key.
    static int reads = 0;
    reads = 0;
    hostCallbacks().HostGetVariable = [](const char* name, char** slot) {
        if (test::variableKey(name) == "SHOP.C.QTY")
            ++reads;
        test::fakeGetVariable(name, slot);
    };
    // The record holds -5, which is unposted and already invalid, before the variable is set to
    // the also invalid -6.
    t.TextToRecord("1,-5", ",", false); // the record holds -5, not yet posted
    setVar("Shop.C.qty", "-6"); // the variable differs and is no better
    t.SaveEdits(true);
    // After the one round that reads -6 into the record and fails, the variable is not read again.
    EXPECT_EQ(reads, 1) << "one round that writes the variables, then the post fails for good";
    // The record keeps the value read from the variable, while the file keeps 1.
    EXPECT_EQ(t.dataset().fieldByName("qty").asString(), "-6");
    EXPECT_EQ(cell(db, "SELECT qty FROM C"), "1");
}

// Another connection to the same file changes or deletes the row between
// the read and the save: nothing is written, the failure reaches the error
// channel, and the edit stays pending on the same record.
TEST_F(TableObject, RowChangedElsewhereIsReportedAndStaysPending)
{
    const struct {
        const char* name;
        const char* otherSql;
        const char* storedPen; // "pen" row as the other connection left it
    } cases[] = {
        { "changed", "UPDATE T SET name = 'quill' WHERE id = 1", "quill" },
        { "deleted", "DELETE FROM T WHERE id = 1", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh Shop file and a second connection, Other, to the same
        // file.
        auto& db = openNew("Shop", kShop);
        auto& other = openDb("Other", "Shop.sqlite");
        auto& t = openTable(db, "T");
        // The other connection changes or deletes row 1 after T has read it.
        other.connection().execute(c.otherSql);
        setVar("Shop.T.name", "marker");
        // Next tries to post "marker". The post fails with the error below, and the table stays on
        // record 1 in Edit.
        t.Next();
        EXPECT_EQ(lastError(),
            "Row cannot be located for updating. Some values may have been changed since it "
            "was last read.");
        EXPECT_EQ(var("Shop.T.$RecNum"), "1") << "the failed save keeps the record";
        EXPECT_EQ(var("Shop.T.name"), "marker");
        EXPECT_EQ(t.dataset().state(), db::DatasetState::Edit);
        EXPECT_EQ(cell(other, "SELECT COUNT(*) FROM T WHERE name = 'marker'"), "0");
        EXPECT_EQ(cell(other, "SELECT COALESCE(MAX(name), '') FROM T WHERE id = 1"), c.storedPen);
        // The trigger fires on the other connection's UPDATE only in the changed case. The failed
        // post adds no row.
        EXPECT_EQ(updates(other), c.storedPen == std::string("quill") ? 1 : 0);

        // Empties the error so that the second save must set it again.
        setVar("omxError", "");
        t.SaveEdits(true);
        EXPECT_NE(lastError(), "") << "saving again fails the same way";
        EXPECT_EQ(t.dataset().state(), db::DatasetState::Edit);
        t.CancelEdits();
        EXPECT_EQ(t.dataset().state(), db::DatasetState::Browse);
        // Both connections are closed and the file removed, so the next case's openNew builds from
        // kShop again.
        CloseDatabase("Other");
        CloseDatabase("Shop");
        std::filesystem::remove(m_dir / "Shop.sqlite");
    }
}

TEST_F(TableObject, DefaultsOfNewRecords)
{
    auto& db = openNew("Shop",
        "CREATE TABLE D (id INTEGER PRIMARY KEY, a INT DEFAULT 5,"
        " b VARCHAR(9) DEFAULT 'x;y', c DATE DEFAULT CURRENT_DATE,"
        " d INT DEFAULT 7, e VARCHAR(30), f BOOLEAN DEFAULT 1,"
        " g INT DEFAULT (2 /* ; */ + 3));");
    auto& t = openTable(db, "D");
    // Two double quotes as the default expression suppress the column's DEFAULT 7.
    t.FieldProps("d", true)->defaultExpression = "\"\"";
    // %DATE% and %TIME% are filled in. The variable starts with the date and one blank, and the
    // rest must parse as a time.
    t.FieldProps("e", true)->defaultExpression = " %DATE% %TIME% ";
    // Taken before Append, and the expected date is formatted from it.
    const DateTime before = Now();
    t.Append();
    const auto& fs = DefaultFormatSettings();
    EXPECT_EQ(var("Shop.D.a"), "5");
    EXPECT_EQ(var("Shop.D.b"), "x;y");
    EXPECT_EQ(var("Shop.D.c"), FormatDateTime(fs.ShortDateFormat, Today(), fs));
    EXPECT_EQ(var("Shop.D.d"), "") << "two double quotes: no default at all";
    EXPECT_EQ(var("Shop.D.f"), "True");
    // g shows 5: the comment inside the DEFAULT expression, semicolon included, does not split the
    // schema statement.
    EXPECT_EQ(var("Shop.D.g"), "5") << "a semicolon in a comment separates nothing";
    const std::string e = var("Shop.D.e");
    const std::string date = FormatDateTime(fs.ShortDateFormat, before, fs);
    EXPECT_EQ(e.substr(0, date.size() + 1), date + " ");
    DateTime time = 0;
    EXPECT_TRUE(TryStrToTime(e.substr(date.size() + 1), time, fs)) << e;
    // With column defaults turned off, a stays empty, but the field's default expression still
    // fills e. CancelEdits first drops the record appended before.
    t.setGetDefaultValues(false);
    t.CancelEdits();
    t.Append();
    EXPECT_EQ(var("Shop.D.a"), "");
    EXPECT_NE(var("Shop.D.e"), "") << "default expressions still apply";
}

TEST_F(TableObject, BlobVariablesNameFilesInAPrivateFolder)
{
    auto& db = openNew("Shop", kShop);
    const std::string png = (m_dir / "dot.png").string();
    {
        // Writes a small 12-byte file for the blob field to load.
        std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\nrest", 12);
    }
    auto& t = openTable(db, "T");
    // Setting a blob variable to a file path loads that file's bytes into the field on save.
    setVar("Shop.T.pic", png);
    t.SaveEdits(true);
    const std::string stored = cell(db, "SELECT hex(pic) FROM T WHERE id = 1");
    // The file's bytes, then the trailer: 2 "DR" 3 4 "DAZE" 3 "png".
    EXPECT_EQ(stored.substr(stored.size() - 26), "024452030444415A4503706E67");
    // The variable then names a copy made by the table, not the source file. The copy keeps the
    // extension, and its folder has mode 0700.
    const std::string published = var("Shop.T.pic");
    ASSERT_NE(published, png);
    EXPECT_EQ(std::filesystem::path(published).extension(), ".png");
    struct stat st {
    };
    ASSERT_EQ(::stat(std::filesystem::path(published).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    t.Next(); // a record without picture: the old file goes
    EXPECT_EQ(var("Shop.T.pic"), "");
    EXPECT_FALSE(std::filesystem::exists(published));
    // Returning to the record writes a new copy of the blob.
    t.Prior();
    const std::string again = var("Shop.T.pic");
    EXPECT_TRUE(std::filesystem::exists(again));
    // A file that does not exist is an error naming it; the field is kept.
    const std::string missing = (m_dir / "missing.png").string();
    // A missing file is reported by name, and the stored blob stays non-NULL.
    setVar("Shop.T.pic", missing);
    t.SaveEdits(true);
    EXPECT_NE(lastError().find(missing), std::string::npos) << lastError();
    EXPECT_EQ(cell(db, "SELECT pic IS NULL FROM T WHERE id = 1"), "0");
    // An empty variable clears it.
    setVar("Shop.T.pic", "");
    t.SaveEdits(true);
    EXPECT_EQ(cell(db, "SELECT pic IS NULL FROM T WHERE id = 1"), "1");
    EXPECT_FALSE(std::filesystem::exists(again));
}

TEST_F(TableObject, RecordChangeSubroutineRunsOncePerMoveAndNotNested)
{
    auto& db = openChinook();
    // The third argument names the subroutine run when the record changes.
    auto& album = openTable(db, "Album", "AlbumMoved");
    auto& artist = openTable(db, "Artist", "ArtistMoved");
    test::scripts().lines.clear();
    // The artist's subroutine moves the album table: the album's own
    // subroutine does not start inside it.
    test::scripts().actions["GoSub \"ArtistMoved\""] = [&] { album.Next(); };
    artist.Next();
    // Only the artist's line was run. The album moved to record 2 inside it, but its own
    // subroutine did not start nested.
    EXPECT_EQ(test::scripts().lines, (std::vector<std::string> { "GoSub \"ArtistMoved\"" }));
    EXPECT_EQ(var("Music.Album.$RecNum"), "2");
    album.Next();
    // Moved on its own, the album runs its subroutine.
    EXPECT_EQ(test::scripts().lines.back(), "GoSub \"AlbumMoved\"");
}

// One move: the edits are read back, the record's fields are published,
// then the position, then the subroutine runs and the details follow.
TEST_F(TableObject, OneMoveWritesInTheClassLibrarysOrder)
{
    auto& db = openChinook();
    openTable(db, "Album");
    auto& artist = openTable(db, "Artist", "Moved");
    // The relationship makes Album follow the artist's ArtistId, so album variables are
    // republished after each artist move.
    db.DefineRelationship("Artist", "ArtistId", "Album", "ArtistId", "");
    static std::vector<std::string> trace;
    trace.clear();
    // Album variables are recorded as "album", artist variables as "field=value", and script lines
    // as they run.
    hostCallbacks().HostSetVariable = [](const char* name, const char* value) {
        const std::string n = name;
        if (n.rfind("Music.Album.", 0) == 0)
            trace.push_back("album");
        else
            trace.push_back(n.substr(std::string("Music.Artist.").size()) + "=" + value);
        test::fakeSetVariable(name, value);
    };
    hostCallbacks().HostRunScript = [](const char* line) { trace.push_back(line); };
    setVar("Music.Artist.Name", "AC-DC");
    artist.Next();
    std::vector<std::string> compact;
    // Collapses runs of "album" into one entry, so the check sees order, not how many album fields
    // there are.
    for (const auto& e : trace)
        if (compact.empty() || compact.back() != e || e != "album")
            compact.push_back(e);
    EXPECT_EQ(compact,
        (std::vector<std::string> { "ArtistId=2", "Name=Accept", "$RecNum=2", "$RecCount=275",
            "GoSub \"Moved\"", "album" }));
    EXPECT_EQ(cell(db, "SELECT Name FROM Artist WHERE ArtistId = 1"), "AC-DC")
        << "read back (with the dataset's controls held) before the move";
}

TEST_F(TableObject, SubroutineNamesThatWouldChangeTheScriptLineAreRefused)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    // A double quote, LF or CR in a name would alter the GoSub "..." line, so both setters throw
    // invalid_argument.
    for (const std::string bad : { "a\"b", "a\nb", "a\rb" }) {
        EXPECT_THROW(t.setRecordChangeSubroutine(bad), std::invalid_argument);
        EXPECT_THROW(t.setDoubleClickSubroutine(bad), std::invalid_argument);
    }
    EXPECT_NE(TADOTableForm::SubroutineNameError("a\"b").find("double quote"), std::string::npos);
    // A blank inside the name is accepted and written inside the quotes.
    t.setRecordChangeSubroutine("Fine Name");
    test::scripts().lines.clear();
    t.Next();
    EXPECT_EQ(test::scripts().lines, (std::vector<std::string> { "GoSub \"Fine Name\"" }));
}

TEST_F(TableObject, SuspendedTablePublishesNothingUntilReattached)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    t.Next();
    // While detached, moving the dataset directly publishes nothing, and $RecNum stays 2.
    t.DetachGrid(true);
    t.dataset().last();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "2");
    // After reattaching, the variables show record 2 and Accept again, not the last record the
    // dataset was moved to while suspended.
    t.ReattachGrid(true);
    EXPECT_EQ(var("Music.Artist.$RecNum"), "2");
    EXPECT_EQ(var("Music.Artist.Name"), "Accept");
    EXPECT_FALSE(t.suspended());
}

TEST_F(TableObject, ClosingEmptiesTheVariablesAndDeletesBlobFiles)
{
    auto& db = openNew("Shop", kShop);
    const std::string file = (m_dir / "a.gif").string();
    // Writes a small file for the blob variable to load.
    std::ofstream(file, std::ios::binary) << "GIF89a....";
    auto& t = openTable(db, "T");
    setVar("Shop.T.pic", file);
    t.SaveEdits(true);
    const std::string published = var("Shop.T.pic");
    ASSERT_TRUE(std::filesystem::exists(published));
    // Closing the table empties its position, state and field variables and deletes the published
    // blob copy.
    db.CloseTable("T");
    EXPECT_EQ(var("Shop.T.$RecNum"), "");
    EXPECT_EQ(var("Shop.T.$State"), "");
    EXPECT_EQ(var("Shop.T.name"), "");
    EXPECT_FALSE(std::filesystem::exists(published));
}

} // namespace
} // namespace omx
