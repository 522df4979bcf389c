// The grid's rules without a display: sort lists from title clicks, cell
// colours, options, column fitting, glyphs and the exporters' helpers.

#include "controls/db_export.h"
#include "controls/vel_grid_model.h"
#include "db/field.h"

#include <gtest/gtest.h>

using namespace omx::controls;

namespace omx
{
namespace
{

using db::FieldType;

// 1 is ascending and 0 is descending, as SortListText shows. Names compare without case, and a
// reversed entry keeps its stored spelling, so "date" updates Date.
TEST(TitleClick, SortListCases)
{
    const TSortFields one { { "Name", 1 } };
    const TSortFields two { { "Name", 1 }, { "Date", 0 } };
    struct Case {
        TSortFields current;
        const char* field;
        bool add;
        TSortFields expected;
    } cases[] = {
        { one, "Name", false, { { "Name", 0 } } }, // the only sorted column reverses
        { one, "Date", false, { { "Date", 1 } } }, // another starts a new ascending sort
        { two, "Qty", true, { { "Name", 1 }, { "Date", 0 }, { "Qty", 1 } } }, // appended
        { two, "date", true, { { "Name", 1 }, { "Date", 1 } } }, // reversed in place, any case
        { two, "Date", false, { { "Date", 1 } } }, // alone, reversed
        { {}, "Name", false, { { "Name", 1 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleClickSortList(c.current, c.field, c.add), c.expected) << c.field;
}

// Each entry becomes a bracketed name with ASC for 1 or DESC for 0, joined by commas without
// spaces.
TEST(TitleClick, SortTextOfFields)
{
    EXPECT_EQ(SortListText({ { "Name", 1 }, { "Date", 0 } }), "[Name] ASC,[Date] DESC");
    EXPECT_EQ(SortListText({}), "");
    EXPECT_FALSE(IsSortableFieldType(FieldType::Blob));
    EXPECT_FALSE(IsSortableFieldType(FieldType::Bytes));
    EXPECT_TRUE(IsSortableFieldType(FieldType::DateTime));
}

// MultiSelect and the dgMultiSelect bit are one setting seen two ways: setting either one changes
// the other.
TEST(GridModel, OptionsCarryMultiSelect)
{
    TVelGridModel m;
    EXPECT_EQ(m.Options(), 3197u);
    m.SetOptions(m.Options() | dgMultiSelect);
    EXPECT_TRUE(m.MultiSelect);
    EXPECT_TRUE(m.Options() & dgMultiSelect);
    m.MultiSelect = false;
    EXPECT_FALSE(m.Options() & dgMultiSelect);
}

// GetCellParams takes a column, a grid row and whether the cell is highlighted, and returns
// background, second fill and font colours.
TEST(GridModel, CellColourRules)
{
    TVelGridModel m;
    m.columns().resize(3);
    for (auto& c : m.columns())
        c.color = m.color;
    // Title row counted: grid row 1 is the first data row, row 2 the second.
    m.AlternateRowColor = m.color;
    m.AlternateRowFontColor = clRed;
    // Row 2 is the second data row, the one given alternate colours.
    CellColors odd = m.GetCellParams(1, 2, false);
    EXPECT_EQ(odd.background, m.color) << "an alternate colour equal to Color is not used";
    EXPECT_EQ(odd.font, clRed) << "but the alternate font colour is";
    EXPECT_EQ(odd.second, odd.background) << "plain fill";
    // This colour differs from Color, so row 2 now takes it, while row 1 keeps Color.
    m.AlternateRowColor = 0xCCCCCC;
    EXPECT_EQ(m.GetCellParams(1, 2, false).background, 0xCCCCCCu);
    EXPECT_EQ(m.GetCellParams(1, 1, false).background, m.color) << "first data row";
    // Highlighted cells ignore row colours. HighlightColor2 then supplies the second fill.
    CellColors hi = m.GetCellParams(1, 2, true);
    EXPECT_EQ(hi.background, clHighlight);
    EXPECT_EQ(hi.second, clHighlight) << "equal highlight colours: plain";
    EXPECT_EQ(hi.font, clHighlightText);
    m.HighlightColor2 = clBlue;
    EXPECT_EQ(m.GetCellParams(1, 1, true).second, clBlue);
    // A column inside FixedCols is filled with FixedColor.
    m.FixedCols = 1;
    EXPECT_EQ(m.GetCellParams(0, 1, false).background, m.FixedColor) << "frozen column";
}

TEST(GridModel, FittingColumns)
{
    TVelGridModel m;
    m.columns().resize(3);
    for (auto& c : m.columns())
        c.width = 50;
    m.AutoSizeColumns = true;
    // Indicator (1 + 11) and three column lines: 50 * 3 + 12 + 3 fills exactly.
    m.DoAutoSizeColumns(165);
    for (const auto& c : m.columns())
        EXPECT_EQ(c.width, 50);
    // 315 leaves 300 pixels for three equal columns, so each doubles to 100.
    m.DoAutoSizeColumns(315);
    EXPECT_EQ(m.columns()[0].width, 100);
    EXPECT_EQ(m.columns()[1].width, 100);
    EXPECT_EQ(m.columns()[2].width, 100);
    // With -2, columns 0 and 1 keep 100, and column 2 takes what is left: 415 - 12 - 2 * 101 - 1 =
    // 200.
    m.AutoSizeColumnIndex = -2;
    m.DoAutoSizeColumns(415);
    EXPECT_EQ(m.columns()[2].width, 415 - 12 - 2 * 101 - 1);
    m.AutoSizeColumns = false;
    m.MinColumnWidth = 120;
    // ApplyColumnWidthRules raises column 0 to MinColumnWidth.
    m.ApplyColumnWidthRules(0);
    EXPECT_EQ(m.columns()[0].width, 120);
    EXPECT_EQ(m.reportedClientWidth(200), 188) << "indicator and one line less";
}

TEST(GridModel, FittedColumnsFillTheWidthExactly)
{
    // Column widths and client widths whose ratios leave fractions to
    // round: the columns and their lines always end at the client's edge.
    const struct {
        std::vector<int> widths;
        int client;
        bool indicator;
    } cases[] = {
        { { 50, 50, 50 }, 316, true },
        { { 50, 50, 50 }, 317, false },
        { { 64, 64, 64, 64, 64, 64, 64 }, 301, true },
        { { 10, 200, 33 }, 1001, true },
        { { 80, 80 }, 97, true }, // narrower than before
        { { 1, 1, 1 }, 29, false },
    };
    // A fresh model per case keeps one case's indicator option and widths from carrying into the
    // next.
    for (const auto& c : cases) {
        TVelGridModel m;
        m.columns().resize(c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            m.columns()[i].width = c.widths[i];
        m.setOption(dgIndicator, c.indicator);
        m.AutoSizeColumns = true;
        m.DoAutoSizeColumns(c.client);
        // Adds the indicator, each column and its line; the sum must land exactly on the client
        // width.
        int right = m.indicatorWidth();
        for (const auto& col : m.columns()) {
            EXPECT_GE(col.width, 1);
            right += col.width + m.colLineWidth();
        }
        EXPECT_EQ(right, c.client) << c.widths.size() << " columns in " << c.client;
        // Columns keep their proportions within a pixel of rounding.
        const double scale = static_cast<double>(m.columns()[0].width) / c.widths[0];
        for (std::size_t i = 1; i + 1 < c.widths.size(); ++i)
            EXPECT_NEAR(m.columns()[i].width, c.widths[i] * scale, c.widths[i] * 0.05 + 1.0)
                << "column " << i << " in " << c.client;
    }
}

// An integer marked as boolean takes the boolean glyphs when truthy and none when null. A plain
// character field has none.
TEST(GridModel, GlyphsOfFields)
{
    struct Case {
        FieldType type;
        bool markedBoolean, isNull, truthy;
        int glyph;
    } cases[] = {
        { FieldType::Boolean, false, false, true, 9 },
        { FieldType::Boolean, false, false, false, 10 },
        { FieldType::Integer, true, false, true, 9 },
        { FieldType::Integer, true, true, false, -1 },
        { FieldType::Blob, false, false, false, 0 },
        { FieldType::Picture, false, false, false, 2 },
        { FieldType::dBaseOle, false, false, false, 3 },
        { FieldType::Char, false, false, false, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldGlyphIndex(c.type, true, true, c.markedBoolean, c.isNull, c.truthy), c.glyph)
            << static_cast<int>(c.type);
    // A Memo field gets a glyph only when the third argument is false.
    EXPECT_EQ(FieldGlyphIndex(FieldType::Memo, true, false, false, false, false), 1);
    EXPECT_EQ(FieldGlyphIndex(FieldType::Memo, true, true, false, false, false), -1);
}

// Colours are written as RRGGBB hex, with system colours such as clBtnFace resolved to RGB first.
// ColorNone writes white.
TEST(ExportHelpers, HtmlWords)
{
    EXPECT_EQ(HtmlColorWord(clWhite), "FFFFFF");
    EXPECT_EQ(HtmlColorWord(clRed), "FF0000");
    EXPECT_EQ(HtmlColorWord(ColorNone), "FFFFFF");
    EXPECT_EQ(HtmlColorWord(clBtnFace), "F0F0F0");
    // Each pair gives a point size and the HTML size word, 1 to 7, it must produce.
    const int sizes[][2]
        = { { 8, 1 }, { 10, 2 }, { 12, 3 }, { 17, 4 }, { 23, 5 }, { 35, 6 }, { 36, 7 } };
    for (const auto& s : sizes)
        EXPECT_EQ(HtmlFontSizeWord(s[0]), s[1]) << s[0];
    // The two UTF-8 bytes of é become the decimal reference &#233;.
    EXPECT_EQ(HtmlEscape("a<b>&\"c\" \xc3\xa9"), "a&lt;b&gt;&amp;&quot;c&quot; &#233;");
}

TEST(ExportHelpers, XmlTextsAndNames)
{
    // References here are hex. Control characters NUL and 0x1F become U+FFFD, while CR and LF are
    // kept as references.
    EXPECT_EQ(XmlEscape("<&>\"'"), "&lt;&amp;&gt;&quot;&apos;");
    EXPECT_EQ(XmlEscape("\xc3\xa9"), "&#xE9;") << "UTF-8 character";
    EXPECT_EQ(XmlEscape("\xe9"), "&#xE9;") << "a byte that is no UTF-8 counts as Latin-1";
    // The explicit length 6 keeps the embedded NUL, where a C string would end.
    EXPECT_EQ(XmlEscape(std::string("a\0b\x1f\r\n", 6)), "a&#xFFFD;b&#xFFFD;&#x0D;&#x0A;");
    // Each byte not allowed in a name becomes '_', and a name that is empty or starts with a digit
    // gets a leading '_'. The two bytes of é become two underscores.
    EXPECT_EQ(XmlName("Unit Price"), "Unit_Price");
    EXPECT_EQ(XmlName("2nd"), "_2nd");
    EXPECT_EQ(XmlName(""), "_");
    EXPECT_EQ(XmlName("a:b<\"c\""), "a_b__c_");
    EXPECT_EQ(XmlName("Pr\xc3\xa9nom"), "Pr__nom");
}

} // namespace
} // namespace omx
