#include "plugin/prop_utils.h"

#include <gtest/gtest.h>

namespace omx
{
namespace
{

using Items = std::vector<std::string>;

Items tokens(std::string_view text, char delimiter, bool noQuotes)
{
    Items out;
    std::size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, delimiter, noQuotes, token))
        out.push_back(token);
    return out;
}

Items quotedTokens(std::string_view text, char delimiter)
{
    Items out;
    std::size_t pos = 0;
    std::string token;
    while (NextQuotedToken(text, pos, delimiter, token))
        out.push_back(token);
    return out;
}

TEST(Tokenisers, NextToken)
{
    EXPECT_EQ(tokens("", ';', false), Items { "" });
    EXPECT_EQ(tokens("a;b", ';', false), (Items { "a", "b" }));
    EXPECT_EQ(tokens("a;", ';', false), (Items { "a", "" }));
    EXPECT_EQ(tokens(";;", ';', false), (Items { "", "", "" }));
    EXPECT_EQ(tokens("a\";\"b;c", ';', false), (Items { "a\";\"b", "c" }));
    EXPECT_EQ(tokens("a\";\"b;c", ';', true), (Items { "a\"", "\"b", "c" }));
    EXPECT_EQ(tokens("'x;y'", ';', false), (Items { "'x", "y'" })); // single quotes do not protect
    // A position past the end gives nothing.
    std::size_t pos = 4;
    std::string token = "kept";
    EXPECT_FALSE(NextToken("abc", pos, ';', false, token));
    EXPECT_EQ(token, "kept");
}

TEST(Tokenisers, NextQuotedToken)
{
    EXPECT_EQ(quotedTokens("'a+b'+\"c+d\"", '+'), (Items { "'a+b'", "\"c+d\"" }));
    EXPECT_EQ(quotedTokens("\"it's+x\"+y", '+'), (Items { "\"it's+x\"", "y" }));
    EXPECT_EQ(quotedTokens("+Blue", '+'), (Items { "", "Blue" }));
}

TEST(Tokenisers, UnquoteText)
{
    const struct {
        const char* in;
        char quote;
        const char* out;
    } cases[] = {
        { "\"abc\"", '"', "abc" },
        { "\"a\"\"b\"", '"', "a\"b" },
        { "\"a;b\"rest", '"', "a;b" },
        { "\"open", '"', "open" },
        { "\"\"", '"', "" },
        { "plain \"x\"", '"', "plain \"x\"" },
        { "'it''s'", '\'', "it's" },
        { "", '"', "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnquoteText(c.in, c.quote), c.out) << c.in;
}

TEST(Tokenisers, SplitQuotedList)
{
    Items list { "stale" };
    SplitQuotedList("a,\"b,c\",\"d\"\"e\",", ',', list);
    EXPECT_EQ(list, (Items { "a", "b,c", "d\"e", "" }));
    SplitQuotedList("", ',', list);
    EXPECT_EQ(list, Items { "" });
}

TEST(Tokenisers, SplitOptionList)
{
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        { "", { "" } },
        { "A=1;B=2;", { "A=1", "B=2", "" } },
        { "\"Delimiter=;\";Next=1", { "Delimiter=;", "Next=1" } },
        { "\"Quote=a\"\"b;c\";X=1", { "Quote=a\"b;c", "X=1" } },
        // After "=", a bare quote is part of the value and protects nothing.
        { "Text=say \"hi;B=2", { "Text=say \"hi", "B=2" } },
        // Before "=", quotes protect.
        { "\"A;B\"x=1;C=2", { "A;B", "C=2" } },
    };
    Items list;
    for (const auto& c : cases) {
        SplitOptionList(c.text, ';', list);
        EXPECT_EQ(list, c.items) << c.text;
    }
}

// Parses, and clears the shared list when the test ends.
class Options : public ::testing::Test
{
protected:
    void TearDown() override { ClearOptions(); }
    std::string get(const char* name)
    {
        std::string v = "<none>";
        GetOption(name, v);
        return v;
    }
};

TEST_F(Options, NamesValuesAndTheFirstPair)
{
    ASSERT_TRUE(
        ParseOptions("Color=Red;color=Blue; Width=5;Filter=a=b;Delimiter=;Title= padded ;Flag"));
    EXPECT_EQ(get("COLOR"), "Red");
    EXPECT_EQ(get("Width"), "<none>"); // the name has a blank in front
    EXPECT_EQ(get(" Width"), "5");
    EXPECT_EQ(get("Filter"), "a=b");
    EXPECT_EQ(get("Delimiter"), "");
    EXPECT_EQ(get("Title"), "padded");
    EXPECT_EQ(get("Flag"), "<none>"); // no "="
    std::string raw;
    ASSERT_TRUE(GetOptionRaw("title", raw));
    EXPECT_EQ(raw, " padded ");
}

TEST_F(Options, QuotedPairReadsBackItsSemicolon)
{
    ASSERT_TRUE(ParseOptions("\"Delimiter=;\";IncludeHidden=Yes"));
    std::string v;
    ASSERT_TRUE(GetOptionRaw("Delimiter", v));
    EXPECT_EQ(v, ";");
    EXPECT_EQ(get("IncludeHidden"), "Yes");
}

TEST_F(Options, YesNoFlags)
{
    ASSERT_TRUE(ParseOptions("Append= yes ;Hidden=No;Quotes=maybe;Empty=;Bare"));
    EXPECT_TRUE(IsOptionTrue("APPEND")); // name without case, value trimmed
    EXPECT_FALSE(IsOptionTrue("Hidden"));
    EXPECT_FALSE(IsOptionTrue("Quotes"));
    EXPECT_FALSE(IsOptionTrue("Empty"));
    EXPECT_FALSE(IsOptionTrue("Bare"));
    EXPECT_FALSE(IsOptionTrue("Absent"));
}

TEST_F(Options, ParsingReplacesAndClearingEmpties)
{
    ParseOptions("A=1");
    ParseOptions("B=2");
    EXPECT_EQ(get("A"), "<none>");
    EXPECT_EQ(get("B"), "2");
    {
        OptionListGuard guard;
        EXPECT_EQ(OptionList().size(), 1u);
    }
    EXPECT_TRUE(OptionList().empty());
    EXPECT_EQ(get("B"), "<none>");
}

TEST(Words, YesAndNo)
{
    EXPECT_EQ(YesWords().size(), 7u);
    EXPECT_EQ(NoWords().size(), 7u);
    EXPECT_EQ(YesWords().back(), "Yes");
    EXPECT_EQ(NoWords().back(), "No");
    for (const char* yes : { "True", " yes ", "T", "CHECKED", "ok", "1" })
        EXPECT_TRUE(IsTrueText(yes)) << yes;
    for (const char* other : { "Y", "", "2", "yes please", "False" })
        EXPECT_FALSE(IsTrueText(other)) << other;
    EXPECT_TRUE(IsFalseText(" unchecked"));
    EXPECT_FALSE(IsFalseText("N"));

    bool value = true;
    EXPECT_TRUE(TextToBoolean(" cancel ", value));
    EXPECT_FALSE(value);
    EXPECT_TRUE(TextToBoolean("OK", value));
    EXPECT_TRUE(value);
    value = false;
    EXPECT_FALSE(TextToBoolean("maybe", value));
    EXPECT_FALSE(value);

    EXPECT_TRUE(IsInWordList("ÉTÉ", { "été" }));
    EXPECT_TRUE(ContainsAnyWord("2.5 CM", CentimetreWords()));
    EXPECT_FALSE(ContainsAnyWord("2.5 cm", CentimetreWords()));
}

TEST(Words, FieldTypesAndNames)
{
    EXPECT_EQ(FieldTypeWords().size(), 13u);
    EXPECT_EQ(SqlTypeWords().size(), 13u);
    int index = -1;
    ASSERT_TRUE(FindFieldTypeWord("picture", index));
    EXPECT_EQ(index, 12);
    EXPECT_EQ(SqlTypeWord(index), "LongBinary");
    ASSERT_TRUE(FindFieldTypeWord("Memo", index));
    EXPECT_EQ(SqlTypeWord(index), "Text");
    index = 99;
    EXPECT_FALSE(FindFieldTypeWord("Varchar", index));
    EXPECT_EQ(index, 99);
    EXPECT_EQ(SqlTypeWord(13), "");
    EXPECT_EQ(SqlTypeWord(-1), "");

    EXPECT_EQ(FieldDataTypeNames().size(), 38u);
    EXPECT_EQ(FieldDataTypeFromName("fmtbcd"), 37);
    EXPECT_EQ(FieldDataTypeFromName("String"), 24);
    EXPECT_EQ(FieldDataTypeFromName("WideString"), 0);
    EXPECT_EQ(ParamDirectionWords()[3], "InputOutput");
    EXPECT_EQ(BracketSpacedName("Order Details"), "[Order Details]");
    EXPECT_EQ(BracketSpacedName("Orders"), "Orders");
}

TEST(DatabaseKinds, FromProviderAndConnection)
{
    const struct {
        const char* provider;
        const char* connection;
        db::DatabaseKind kind;
    } cases[] = {
        { "Microsoft.Jet.OLEDB.4.0", "Data Source=a.mdb", db::DatabaseKind::Access },
        { "microsoft.ace.oledb.12.0", "Data Source=a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\"",
            db::DatabaseKind::Excel },
        { "Microsoft.ACE.OLEDB.12.0", "Extended Properties=Excel 8.0",
            db::DatabaseKind::Access }, // no quote: not Excel
        { "MSDASQL.1", "DSN=shop", db::DatabaseKind::Odbc },
        { "MSDASQL", "Driver={SQLite3 ODBC Driver};Database=a.db", db::DatabaseKind::Sqlite },
        { "SQLOLEDB", "Server=x", db::DatabaseKind::Other },
        { "", "", db::DatabaseKind::Other },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseKindFromProvider(c.provider, c.connection), c.kind)
            << c.provider << " " << c.connection;
}

TEST(ConnectionOptions, PseudoOptionsAreTakenOut)
{
    const struct {
        const char* in;
        CursorLocation cursor;
        LockType lock;
        const char* cleaned;
    } cases[] = {
        { "Provider=MSDASQL;DSN=x;MultiUser=Yes", clUseServer, ltPessimistic,
            "Provider=MSDASQL;DSN=x" },
        { "Provider=MSDASQL;CursorLocation=server;DSN=x", clUseServer, ltOptimistic,
            "Provider=MSDASQL;DSN=x" },
        { "CursorLocation=Client;MultiUser=No;DSN=x", clUseClient, ltOptimistic, "DSN=x" },
        { "DSN=x; MultiUser = True", clUseServer, ltPessimistic, "DSN=x" },
        { "DSN=\"a;MultiUser=Yes\";PWD=p", clUseClient, ltOptimistic,
            "DSN=\"a;MultiUser=Yes\";PWD=p" },
        { "DSN=x;", clUseClient, ltOptimistic, "DSN=x;" },
        { "", clUseClient, ltOptimistic, "" },
    };
    for (const auto& c : cases) {
        CursorLocation cursor = clUseClient;
        LockType lock = ltOptimistic;
        std::string cleaned = "stale";
        SplitConnectionOptions(c.in, cursor, lock, cleaned);
        EXPECT_EQ(cursor, c.cursor) << c.in;
        EXPECT_EQ(lock, c.lock) << c.in;
        EXPECT_EQ(cleaned, c.cleaned) << c.in;
    }
    // The caller's own choice stands when the string says nothing.
    CursorLocation cursor = clUseServer;
    LockType lock = ltReadOnly;
    std::string cleaned;
    SplitConnectionOptions("DSN=x", cursor, lock, cleaned);
    EXPECT_EQ(cursor, clUseServer);
    EXPECT_EQ(lock, ltReadOnly);
}

TEST(ColorTexts, TextToColor)
{
    const struct {
        const char* text;
        bool ok;
        Color color;
    } cases[] = {
        { "Navy", true, clNavy },
        { "red", true, clRed },
        { "BtnFace", true, rgbColor(240, 240, 240) }, // system colours resolved
        { "None", true, clWhite },
        { "Chartreuse", false, clWhite },
        { "", false, ColorNone },
        { "255", true, clRed },
        { "300,0,0", true, rgbColor(44, 0, 0) },
        { "0,128,255", true, rgbColor(0, 128, 255) },
        { "1,2,3,4", true, rgbColor(1, 2, 3) },
        { "10,x,0", false, ColorNone },
        { "10,,0", false, ColorNone },
    };
    for (const auto& c : cases) {
        Color color = 0x12345;
        EXPECT_EQ(TextToColor(c.text, color), c.ok) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
    EXPECT_EQ(TextToColorDef("Chartreuse", clAqua), clAqua);
    EXPECT_EQ(TextToColorDef("Lime", clAqua), clLime);
}

TEST(ColorTexts, ColorToText)
{
    EXPECT_EQ(ColorToText(clRed), "Red");
    EXPECT_EQ(ColorToText(clBtnFace), "BtnFace");
    EXPECT_EQ(ColorToText(0x8000000F), "BtnFace");
    EXPECT_EQ(ColorToText(ColorNone), "None");
    EXPECT_EQ(ColorToText(rgbColor(1, 2, 3)), "1,2,3");
    for (Color c : { clTeal, rgbColor(17, 34, 51), clCream }) {
        Color back = 0;
        ASSERT_TRUE(TextToColor(ColorToText(c), back));
        EXPECT_EQ(back, c);
    }
}

TEST(ColorTexts, Pairs)
{
    const struct {
        const char* text;
        Color c1, c2;
    } cases[] = {
        { "Red+Blue", clRed, clBlue },
        { "Red", clRed, clRed },
        { "+Blue", clBlue, clBlue },
        { " Red + 0,255,0 ", clRed, clLime },
        { "Bogus+Nothing", clSilver, clGray },
        { "", clSilver, clGray },
    };
    for (const auto& c : cases) {
        Color a = 0, b = 0;
        TextToColorPair(c.text, a, b, clSilver, clGray);
        EXPECT_EQ(a, c.c1) << c.text;
        EXPECT_EQ(b, c.c2) << c.text;
    }
    EXPECT_EQ(ColorPairToText(clRed, rgbColor(1, 2, 3)), "Red+1,2,3");
}

TEST(FontTexts, StyleWords)
{
    EXPECT_EQ(FontStyleToText(fsNone), "Normal");
    EXPECT_EQ(FontStyleToText(fsStrikeOut | fsBold), "Bold+Strikeout");
    EXPECT_EQ(FontStyleToText(fsBold | fsItalic | fsUnderline | fsStrikeOut),
        "Bold+Italic+Underline+Strikeout");
    EXPECT_EQ(TextToFontStyle("italic+bold"), FontStyles(fsBold | fsItalic));
    EXPECT_EQ(TextToFontStyle("SemiBoldUnderlined"), FontStyles(fsBold | fsUnderline));
    EXPECT_EQ(TextToFontStyle("Normal"), FontStyles(fsNone));
}

TEST(FontTexts, FontToTextAndBack)
{
    FontSpec f;
    f.name = "Arial";
    f.size = 10;
    f.style = fsBold | fsItalic;
    f.charset = ANSI_CHARSET;
    EXPECT_EQ(FontToText(f), "Arial,10,Bold+Italic,ANSI_CHARSET");
    f.charset = 3; // no identifier
    EXPECT_EQ(FontToText(f), "Arial,10,Bold+Italic,ANSI_CHARSET");

    FontSpec g;
    g.color = clRed;
    TextToFont("Times New Roman,12,Underline,RUSSIAN_CHARSET", g);
    EXPECT_EQ(g.name, "Times New Roman");
    EXPECT_EQ(g.size, 12);
    EXPECT_EQ(g.style, FontStyles(fsUnderline));
    EXPECT_EQ(g.charset, RUSSIAN_CHARSET);
    EXPECT_EQ(g.color, clRed);

    TextToFont("Courier New", g); // missing tokens leave the rest
    EXPECT_EQ(g.name, "Courier New");
    EXPECT_EQ(g.size, 12);
    EXPECT_EQ(g.charset, RUSSIAN_CHARSET);

    TextToFont(",big,,NO_SUCH_CHARSET", g); // present but empty or bad still applies
    EXPECT_EQ(g.name, "");
    EXPECT_EQ(g.size, 10);
    EXPECT_EQ(g.style, FontStyles(fsNone));
    EXPECT_EQ(g.charset, RUSSIAN_CHARSET);
}

TEST(FontTexts, Parts)
{
    std::string name;
    int size = 0, charset = -1;
    FontStyles style = fsBold;
    TextToFontParts("", name, size, style, charset);
    EXPECT_EQ(name, ""); // one empty token: the name is present
    EXPECT_EQ(size, 10);
    TextToFontParts("Verdana", name, size, style, charset);
    EXPECT_EQ(name, "Verdana");
    EXPECT_EQ(size, 10);
    EXPECT_EQ(style, FontStyles(fsNone));
    EXPECT_EQ(charset, 0);
    TextToFontParts("Verdana,9,bold,GREEK_CHARSET", name, size, style, charset);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(style, FontStyles(fsBold));
    EXPECT_EQ(charset, GREEK_CHARSET);
    TextToFontParts("Verdana,9,bold,ELVISH", name, size, style, charset);
    EXPECT_EQ(charset, 0);
}

TEST(Measures, TextToInches)
{
    FormatSettings point = FormatSettings::fixed();
    FormatSettings comma = point;
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    const struct {
        const char* text;
        double pointValue, commaValue;
    } cases[] = {
        { "2.5 cm", 0.9842520, 0.9842520 },
        { "2,5 cm", 0, 0.9842520 },
        { "2.5", 2.5, 2.5 },
        { "1 1/2", 11, 11 },
        { "3 Centimeter", 3 * 0.3937008, 3 * 0.3937008 },
        { "4in", 4, 4 },
        { "-2", 0, 0 },
        { "inches", 0, 0 },
        { "1.2.3", 0, 0 },
        { "", 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TextToInches(c.text, point), c.pointValue, 1e-7) << c.text;
        EXPECT_NEAR(TextToInches(c.text, comma), c.commaValue, 1e-7) << c.text;
    }
}

} // namespace
} // namespace omx
