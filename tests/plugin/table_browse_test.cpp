// Browsing an open table writes nothing the script did not change: values
// no text variable can hold, dropped inserts, empty blobs, walks whose post
// fails, and values a field cannot take.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"

#include <fstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

// The first row holds text with a NUL byte inside, binaries that begin with zero bytes and a date;
// the second an empty VARBINARY and an empty blob; the third mostly NULLs. The AFTER UPDATE
// trigger adds one UpdateLog row per updated row, so updates() counts every UPDATE sent, even one
// that writes equal values.
class TableBrowse : public test::TableTest
{
protected:
    // Every UPDATE of table T is logged by a trigger.
    static constexpr const char* kTable
        = "CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(20) UNIQUE, note TEXT,"
          " bin VARBINARY(8), fix BINARY(3), qty INTEGER, born DATE, pic BLOB);"
          "CREATE TABLE UpdateLog (n INTEGER);"
          "CREATE TRIGGER T_upd AFTER UPDATE ON T BEGIN INSERT INTO UpdateLog VALUES (1); END;"
          "INSERT INTO T (name, note, bin, fix, qty, born, pic) VALUES"
          " ('a' || char(0) || 'b', 'x' || char(0) || 'y', x'00FF0041', x'000000', 1,"
          " '2001-02-03', NULL),"
          " ('ink', 'plain', x'', NULL, 2, NULL, x''),"
          " ('pen', NULL, NULL, NULL, 3, NULL, NULL);";

    std::string cell(TADOForm& db, const std::string& sql)
    {
        // Goes through the form's own connection, so it sees exactly what the table control has
        // written.
        return db.connection().scalar(sql).asText();
    }
    std::string table(TADOForm& db)
    {
        // hex(name) and quote() keep NUL bytes, NULL and empty blobs apart, so two snapshots
        // differ on any changed byte; row 1's name shows as 610062.
        return cell(db,
            "SELECT group_concat(id || ':' || hex(name) || ':' || quote(note) || ':' || quote(bin)"
            " || ':' || quote(fix) || ':' || quote(qty) || ':' || quote(born) || ':' || quote(pic),"
            " ' | ') FROM (SELECT * FROM T ORDER BY id)");
    }
    int updates(TADOForm& db)
    {
        return static_cast<int>(
            db.connection().scalar("SELECT COUNT(*) FROM UpdateLog").asInteger());
    }
};

// Row 1's VARBINARY and BINARY values publish as hex text, so 'x00FF0041' shows as 00FF0041 and an
// all-zero BINARY(3) as 000000; row 2's empty VARBINARY publishes as "".
TEST_F(TableBrowse, ValuesNoTextHoldsAreNeitherCutNorWrittenBack)
{
    auto& db = openNew("Shop", kTable);
    auto& t = openTable(db, "T");
    const std::string before = table(db);
    EXPECT_EQ(var("Shop.T.bin"), "00FF0041");
    EXPECT_EQ(var("Shop.T.fix"), "000000");
    t.Next();
    EXPECT_EQ(var("Shop.T.bin"), "");
    t.Prior();
    t.Last();
    t.First();
    // Moving about and saving with nothing changed must post nothing: both the snapshot and the
    // trigger count stay as they were.
    t.SaveEdits(true);
    EXPECT_EQ(table(db), before);
    EXPECT_EQ(updates(db), 0);
    // A binary value the script gives is stored byte for byte.
    setVar("Shop.T.bin", "0100ff");
    t.Next();
    EXPECT_EQ(cell(db, "SELECT hex(bin) FROM T WHERE id = 1"), "0100FF");
    EXPECT_EQ(
        cell(db, "SELECT hex(name) || '/' || hex(note) FROM T WHERE id = 1"), "610062/780079");
}

TEST_F(TableBrowse, AnEmptyNewRecordDroppedLeavesThePreviousOneAlone)
{
    auto& db = openNew("Shop", kTable);
    auto& t = openTable(db, "T");
    t.Next();
    const std::string before = table(db);
    // An appended record that nothing was set on is dropped, not posted, when saved or when the
    // table moves away from it.
    t.Append();
    EXPECT_EQ(var("Shop.T.name"), "");
    t.SaveEdits(true);
    EXPECT_EQ(var("Shop.T.name"), "ink") << "the record returned to is published again";
    t.Append();
    // Going to the current record number from an appended record drops the new record without
    // posting it or touching record 2.
    t.GotoRecord(var("Shop.T.$RecNum"));
    t.SaveEdits(true);
    EXPECT_EQ(table(db), before);
    EXPECT_EQ(updates(db), 0);
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableBrowse, AnEmptyBlobPublishesAsAnEmptyValue)
{
    auto& db = openNew("Shop", kTable);
    const std::string png = (m_dir / "dot.png").string();
    // Twelve bytes beginning with the PNG signature; setting the pic variable to this path and
    // moving on is what stores it.
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\nrest", 12);
    auto& t = openTable(db, "T");
    setVar("Shop.T.pic", png);
    t.Next(); // stores the picture in record 1
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("Shop.T.pic"), "") << "record 2 holds an empty blob";
    const std::string before = table(db);
    t.Prior();
    EXPECT_NE(var("Shop.T.pic"), "");
    t.Next();
    EXPECT_EQ(var("Shop.T.pic"), "");
    t.Next();
    t.First();
    EXPECT_EQ(lastError(), "");
    // Passing over record 2 leaves its empty blob as X'', never rewritten as NULL or from record
    // 1's picture.
    EXPECT_EQ(table(db), before);
    EXPECT_EQ(cell(db, "SELECT quote(pic) FROM T WHERE id = 2"), "X''");
}

TEST_F(TableBrowse, AFailedPostInAWalkIsReportedAndCopiesNoVariables)
{
    auto& db = openNew("Shop", kTable);
    auto& t = openTable(db, "T"); // record 1's variables are the ones published
    const std::string before = table(db);
    // The walk turns record 3's 'pen' into 'ink', which the UNIQUE name column refuses; the walk
    // ends there and the current record stays 1.
    t.ReplaceInField("name", "pen", "ink"); // record 3 would take record 2's name
    EXPECT_NE(lastError().find("UNIQUE"), std::string::npos) << lastError();
    EXPECT_EQ(table(db), before) << "no variable of record 1 reached record 3";
    EXPECT_EQ(var("Shop.T.$RecNum"), "1");
}

TEST_F(TableBrowse, AValueAFieldCannotTakeIsAnErrorAndNothingIsWritten)
{
    auto& db = openNew("Shop", kTable);
    auto& t = openTable(db, "T");
    t.Last();
    const std::string before = table(db);
    struct Case {
        const char* field;
        const char* value;
        const char* error;
    };
    const Case cases[] = {
        { "qty", "abc", "Field qty: 'abc' is not a valid integer value" },
        { "born", "soon", "Field born: 'soon' is not a valid date" },
        { "bin", "0g", "Field bin: '0g' is not a valid binary value" },
    };
    // Each case also changes note, so an error that still posted part of the record would show in
    // the snapshot.
    for (const Case& c : cases) {
        clearError();
        setVar("Shop.T.note", "changed too");
        setVar(std::string("Shop.T.") + c.field, c.value);
        t.First();
        // rfind with position 0 checks that the error begins with the expected text.
        EXPECT_EQ(lastError().rfind(c.error, 0), 0u) << lastError();
        EXPECT_EQ(table(db), before) << c.field;
        // Going back to the last record makes every case start from the same record.
        t.Last();
    }
    EXPECT_EQ(updates(db), 0);
}

} // namespace
} // namespace omx
