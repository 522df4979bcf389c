// Decimals as people and programs read them: a computed amount such as
// 1278 * 0.01 (12.780000000000001 as a double) reads 12.78 in the record
// variables, the HTML export and printed listings, and keeps every digit in
// record texts, CSV and XML; variables the script left alone never write
// their shorter text back.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/ui/database/table_grid_actions.h"

#include <fstream>
#include <sstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class NumberTexts : public test::TableTest
{
protected:
    // Every UPDATE of Pay is logged by a trigger.
    static constexpr const char* kPay
        = "CREATE TABLE Pay (id INTEGER PRIMARY KEY, amount FLOAT, note VARCHAR(20));"
          "CREATE TABLE UpdateLog (n INTEGER);"
          "CREATE TRIGGER Pay_upd AFTER UPDATE ON Pay BEGIN INSERT INTO UpdateLog VALUES (1); END;"
          "INSERT INTO Pay VALUES (1278, 1278 * 0.01, 'a'), (2, 0.1 + 0.2, 'b'), (3, 1.5, 'c');";

    TADOForm& shop() { return openNew("Shop", kPay); }
    std::string amounts(TADOForm& db)
    {
        return db.connection()
            .scalar("SELECT group_concat(quote(amount), ' ') FROM (SELECT * FROM Pay ORDER BY id)")
            .asText();
    }
    int updates(TADOForm& db)
    {
        return static_cast<int>(
            db.connection().scalar("SELECT COUNT(*) FROM UpdateLog").asInteger());
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
};

TEST_F(NumberTexts, PeopleReadFifteenDigitsProgramsReadEveryDigit)
{
    auto& db = shop();
    auto& t = openTable(db, "Pay");
    t.Sort("id=DESC");
    t.First();
    ASSERT_EQ(var("Shop.Pay.id"), "1278");
    EXPECT_EQ(var("Shop.Pay.amount"), "12.78");
    EXPECT_EQ(t.RecordToText(",", false, false), "1278,12.780000000000001,a");

    ExportHTML(t, path("pay.html"), "");
    ExportXML(t, path("pay.xml"), "");
    t.ExportCSV(path("pay.csv"), "");
    ASSERT_EQ(lastError(), "");
    const std::string html = readFile(path("pay.html"));
    EXPECT_NE(html.find("<td class=\"column1\">12.78</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td class=\"column1\">0.3</td>"), std::string::npos);
    EXPECT_EQ(html.find("12.7800"), std::string::npos);
    const std::string xml = readFile(path("pay.xml"));
    EXPECT_NE(xml.find("amount=\"12.780000000000001\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("amount=\"0.30000000000000004\""), std::string::npos);
    EXPECT_NE(readFile(path("pay.csv")).find("1278,12.780000000000001,a"), std::string::npos);

    // A display format still decides what the variable shows.
    SetFieldProperties(t, "amount", "DisplayFormat=0.000");
    t.First();
    EXPECT_EQ(var("Shop.Pay.amount"), "12.780");
}

TEST_F(NumberTexts, VariablesTheScriptLeftAloneAreNotWrittenBack)
{
    auto& db = shop();
    auto& t = openTable(db, "Pay");
    t.Sort("id=DESC");
    t.First();
    const std::string before = amounts(db);
    t.Next();
    t.Next();
    t.First();
    t.SaveEdits(true);
    EXPECT_EQ(amounts(db), before);
    EXPECT_EQ(updates(db), 0) << "an unchanged record is not posted";

    // Another field of the record changes: the record is saved, the amount
    // keeps every digit.
    setVar("Shop.Pay.note", "changed");
    t.Next();
    EXPECT_EQ(updates(db), 1);
    EXPECT_EQ(amounts(db), before);

    // A display format set after the variable was published: the variable
    // still holds the text it was given and is not written.
    t.First();
    SetFieldProperties(t, "amount", "DisplayFormat=0.0");
    setVar("Shop.Pay.note", "again");
    t.Next();
    EXPECT_EQ(amounts(db), before);

    // A value the script writes, then its first text again: both are kept.
    SetFieldProperties(t, "amount", "DisplayFormat=");
    t.First();
    const std::string published = var("Shop.Pay.amount");
    ASSERT_EQ(published, "12.78");
    setVar("Shop.Pay.amount", "5");
    t.SaveEdits(true);
    EXPECT_EQ(db.connection().scalar("SELECT amount FROM Pay WHERE id = 1278").asFloat(), 5.0);
    setVar("Shop.Pay.amount", published);
    t.SaveEdits(true);
    EXPECT_EQ(db.connection().scalar("SELECT amount FROM Pay WHERE id = 1278").asText(), "12.78");
}

TEST_F(NumberTexts, SearchFindsTheTextPeopleSee)
{
    auto& db = shop();
    auto& t = openTable(db, "Pay");
    t.Find("amount", "0.3", FindOptions { true, false });
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(var("Shop.Pay.id"), "2") << "a whole-field match of the text shown";
}

} // namespace
} // namespace omx
