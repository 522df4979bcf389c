// Field definition lines: what the action editor writes reads back the same,
// and the columns built from them carry the database's quoting.

#include "plugin/core/database/ado_form_sql.h"
#include "plugin/core/database/field_definition_text.h"

#include "base/option_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace omx::plugin;
using omx::db::DatabaseKind;

namespace omx
{
namespace
{

// Parses a line and writes it back for `kind`; SQLite is the default because it keeps the sizes
// and options that Access and Excel drop.
std::string rewrite(const std::string& line, DatabaseKind kind = DatabaseKind::Sqlite)
{
    return FieldDefinitionText(ParseFieldDef(line), kind);
}

TEST(FieldDefinitionText, EveryKindReadsBackAsWritten)
{
    // Each line is already in the form the writer produces, with its type, options and quoting in
    // the writer's order, so any change in spelling or order breaks the round trip.
    const char* lines[] = {
        "Title String(35)",
        "\"First Name\" String(20) Required",
        "Code Char(3) Key Default=AB",
        "Notes Memo Required Default=\"a, b\"",
        "Active Boolean Default=True",
        "Count Integer PrimaryKey Default=0",
        "Big BigInt Key",
        "ID AutoInc PrimaryKey",
        "Cost Currency Required Default=1.5",
        "\"Unit Price\" Float(10,2) Required Default=0",
        "Born Date Default=Date()",
        "At Time",
        "Stamp DateTime Key",
        "Photo Picture",
    };
    for (const char* line : lines)
        EXPECT_EQ(rewrite(line), line);
}

TEST(FieldDefinitionText, ReadsItsParts)
{
    // Double quotes are taken off the name; String reads as type index 0.
    FieldDefinition f = ParseFieldDef("\"First Name\" String(20) Required");
    EXPECT_EQ(f.name, "First Name");
    EXPECT_EQ(f.typeIndex, 0);
    EXPECT_EQ(f.size, 20);
    EXPECT_TRUE(f.required);
    EXPECT_FALSE(f.hasDefault);

    // Option words match in any case, notnull counts as Required, and the double-quoted default
    // comes back without its quotes; Float is index 8.
    f = ParseFieldDef("P Float(10,2) notnull primarykey default=\"x y\"");
    EXPECT_EQ(f.typeIndex, 8);
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.decimals, 2);
    EXPECT_TRUE(f.required && f.primaryKey);
    EXPECT_EQ(f.defaultValue, "x y");

    // Missing sizes come from the last values; unknown words read as String,
    // unreadable numbers as 1.
    FieldDefinition last;
    last.typeIndex = 8;
    last.size = 12;
    last.decimals = 3;
    f = ParseFieldDef("Code String", last);
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.decimals, 3);
    EXPECT_EQ(ParseFieldDef("", last).typeIndex, 8);
    EXPECT_EQ(ParseFieldDef("Amount Curr(9)").typeIndex, 0);
    // Both numbers in the brackets are unreadable, so each one becomes 1.
    f = ParseFieldDef("X Float(,x)");
    EXPECT_EQ(f.size, 1);
    EXPECT_EQ(f.decimals, 1);
}

TEST(FieldDefinitionText, WritesWhatTheTypeAndDatabaseTake)
{
    struct Case {
        const char* line;
        DatabaseKind kind;
        const char* written;
    } cases[] = {
        { "Price Float(10,2)", DatabaseKind::Access, "Price Float" },
        { "Price Float(10,2) Key", DatabaseKind::Excel, "Price Float" },
        { "Flag Boolean Default=false", DatabaseKind::Sqlite, "Flag Boolean Default=False" },
        { "Flag Boolean Default=maybe Key", DatabaseKind::Sqlite, "Flag Boolean Default=False" },
        { "N Memo PrimaryKey", DatabaseKind::Sqlite, "N Memo" },
        { "P Picture Required Default=x", DatabaseKind::Sqlite, "P Picture" },
        { "A AutoInc Required Default=1", DatabaseKind::Sqlite, "A AutoInc" },
        { "S String(5) PrimaryKey Key", DatabaseKind::Sqlite, "S String(5) PrimaryKey" },
        { "S String(5) Default=\"\"", DatabaseKind::Sqlite, "S String(5)" },
        // What the dialog has no control for is written back as it stands:
        // a type without a word of its own and option words it does not show.
        { "Amount Curr", DatabaseKind::Sqlite, "Amount Curr" },
        { "Price Decimal(10,2) Unique", DatabaseKind::Sqlite, "Price Decimal(10,2) Unique" },
        // A Boolean default as the run time reads it.
        { "Flag Boolean Default=Yes", DatabaseKind::Sqlite, "Flag Boolean Default=True" },
        { "Flag Boolean Default=1", DatabaseKind::Sqlite, "Flag Boolean Default=True" },
        // A default in single quotes is the string they hold.
        { "D Date Default='2020-01-01'", DatabaseKind::Sqlite, "D Date Default=2020-01-01" },
        { "S String(5) Default='a b'", DatabaseKind::Sqlite, "S String(5) Default=\"a b\"" },
        { "S String(5) Default='it''s'", DatabaseKind::Sqlite, "S String(5) Default=\"it's\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewrite(c.line, c.kind), c.written) << c.line;
}

TEST(FieldDefinitionText, QuotesWhatTheReaderWouldCut)
{
    // Quotes, blanks and the list separator in names and defaults survive.
    const char* values[] = { "it's", "say \"hi\"", "\"x\"", "a;b", "a, b", "a,b" };
    // Each value is used as both the name and the default, so the writer must quote it in a way
    // ParseFieldDef reverses exactly.
    for (const char* v : values) {
        FieldDefinition f;
        f.name = v;
        f.hasDefault = true;
        f.defaultValue = v;
        const std::string line = FieldDefinitionText(f, DatabaseKind::Sqlite);
        const FieldDefinition back = ParseFieldDef(line);
        EXPECT_EQ(back.name, v) << line;
        EXPECT_EQ(back.defaultValue, v) << line;
        // In a list of definitions the line stays one piece.
        std::size_t pos = 0;
        std::string piece;
        const std::string list = line + ";B Integer";
        // Reading from offset 0 with ';' as the separator must return the whole written line as
        // the first piece, so a separator inside a quoted name or default never splits the line;
        // FieldDefinitionList must split the same way.
        ASSERT_TRUE(NextQuotedToken(list, pos, ';', piece));
        EXPECT_EQ(piece, line);
        EXPECT_EQ(FieldDefinitionList(list), (std::vector<std::string> { line, "B Integer" }));
    }
}

// A list the grammar cannot read is refused, naming the definition and
// how to write it, rather than read as something else (an apostrophe
// made one column of everything after it).
TEST(FieldDefinitionList, RefusesWhatTheGrammarCannotRead)
{
    struct Case {
        const char* list;
        const char* says;
    };
    const Case refused[] = {
        { "Owner's Name String(20);Price Currency", "its ' is never closed" },
        { "\"Pet Name String(20)", "its \" is never closed" },
        { "S String(10) Default=it's;N Integer", "its ' is never closed" },
        { "O'Brien's Name String(20)", "a name that holds a quote is written in double quotes" },
        { "'Pet Name' String(20)", "a name that holds a quote is written in double quotes" },
        { "Price Currency;Pet Name String(20) Required",
            "the type String(20) stands among the options" },
    };
    // A case passes only if it throws std::invalid_argument whose message starts with "The field
    // definition " and contains the expected phrase; a normal return counts as a failure.
    for (const auto& c : refused) {
        try {
            FieldDefinitionList(c.list);
            ADD_FAILURE() << "accepted " << c.list;
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_EQ(what.rfind("The field definition ", 0), 0u) << what;
        }
    }
    // Once the name is written in double quotes, the same list is accepted; a ';' inside a
    // single-quoted default does not split it.
    EXPECT_EQ(FieldDefinitionList("\"Owner's Name\" String(20);Price Currency"),
        (std::vector<std::string> { "\"Owner's Name\" String(20)", "Price Currency" }));
    EXPECT_EQ(FieldDefinitionList("S String(10) Default='a;b';X Numeric(10,2) unique"),
        (std::vector<std::string> { "S String(10) Default='a;b'", "X Numeric(10,2) unique" }));
}

TEST(FieldDefaults, CurrentTimesAndTruthsInAnySpelling)
{
    // A precision argument or empty brackets still count as the current-time keyword; any other
    // argument, or the text in quotes, gives an empty result.
    EXPECT_EQ(CurrentTimeDefault("current_timestamp(3)"), "CURRENT_TIMESTAMP");
    EXPECT_EQ(CurrentTimeDefault("current_timestamp()"), "CURRENT_TIMESTAMP");
    EXPECT_EQ(CurrentTimeDefault("now()"), "CURRENT_TIMESTAMP");
    EXPECT_EQ(CurrentTimeDefault("CURRENT_DATE"), "CURRENT_DATE");
    EXPECT_EQ(CurrentTimeDefault("curtime()"), "CURRENT_TIME");
    EXPECT_EQ(CurrentTimeDefault("now(x)"), "");
    EXPECT_EQ(CurrentTimeDefault("'now()'"), "");
    // `known` is reused from call to call, so every call must set it; "2" is neither true nor
    // false and leaves it false.
    bool known = false;
    for (const char* t : { "True", "1", "b'1'", "'t'", "-1", "yes" }) {
        EXPECT_TRUE(BooleanDefault(t, known)) << t;
        EXPECT_TRUE(known) << t;
    }
    for (const char* f : { "false", "0", "b'0'", "'0'", "No" }) {
        EXPECT_FALSE(BooleanDefault(f, known)) << f;
        EXPECT_TRUE(known) << f;
    }
    BooleanDefault("2", known);
    EXPECT_FALSE(known);
}

TEST(FieldDefinitionText, NamesNoDatabaseTakesAreErrors)
{
    // An empty name, blanks alone, or a newline or tab in the name are refused, and the message
    // shows the name inside double quotes.
    for (const char* name : { "", "   ", "a\nb", "tab\there" }) {
        FieldDefinition f;
        f.name = name;
        try {
            FieldDefinitionText(f, DatabaseKind::Sqlite);
            ADD_FAILURE() << "accepted \"" << name << '"';
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(
                std::string(e.what()).find(std::string("\"") + name + "\""), std::string::npos)
                << e.what();
        }
    }
}

TEST(FieldDefinitionText, ColumnsBuiltFromItUseTheDatabaseQuoting)
{
    SqlDialect d;
    d.kind = DatabaseKind::Sqlite;
    // Square brackets mark the dialect's quoting, so the test can see that the column name went
    // through it.
    d.quote = [](std::string_view n) { return "[" + std::string(n) + "]"; };
    FieldDefinition f;
    f.name = "Unit Price";
    f.typeIndex = 8;
    f.size = 10;
    f.decimals = 2;
    f.required = true;
    f.hasDefault = true;
    f.defaultValue = "0";
    TableConstraints c;
    const std::string column
        = BuildColumnDefinition(FieldDefinitionText(f, DatabaseKind::Sqlite), c, d);
    // The column starts with the bracketed name, and Required with default 0 becomes NOT NULL
    // DEFAULT 0.
    EXPECT_EQ(column.rfind("[Unit Price] ", 0), 0u) << column;
    EXPECT_NE(column.find("NOT NULL DEFAULT 0"), std::string::npos) << column;
}

} // namespace
} // namespace omx
