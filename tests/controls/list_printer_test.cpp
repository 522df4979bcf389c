// The list printer over a table of a temporary SQLite database, printed on
// a recording target at 72 pixels per inch and measured with a fixed
// measurer: every record on the pages, headers and footers with their
// macros, the page flow, column widths and the looks of grid attributes.

#include "base/date_time.h"
#include "base/format_settings.h"
#include "base/temp_files.h"
#include "controls/list_printer.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/print_recording.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace omx::controls;
using namespace omx::gui;

namespace omx
{
namespace
{

// Every character kCharWidth pixels wide; a line is the character height
// plus 3 pixels high.
constexpr int kCharWidth = 5;

// Text widths depend only on the character count, so the tests can compute expected positions by
// hand. With the listing's 9-pixel font a line is 9 + 3 = 12 pixels and the descent is 9 / 5 = 1.
class FixedListMeasurer : public ListTextMeasurer
{
public:
    void SetFont(const FontSpec&, int pixelHeight) override { m_pixelHeight = pixelHeight; }
    int TextWidth(std::string_view text) override
    {
        // Example: "Page 1" is 6 × 5 = 30 pixels.
        return kCharWidth * static_cast<int>(text.size());
    }
    int Descent() override { return m_pixelHeight / 5; }
    int TextHeight() override { return m_pixelHeight + 3; }

private:
    // Zero until SetFont is called, so heights measured before it are 3.
    int m_pixelHeight = 0;
};

// At 72 pixels per inch with the listing's 9-point font: a line is 12
// pixels, the cell padding 3 across and 1 down, so a row is 14 pixels; the
// margins are 18 and 36 pixels, the gap 7, grid lines 1 pixel.
constexpr int kRow = 14;
// Padding on each side of a cell, so a column is its text width plus 6. The four-character "#"
// column is 20 + 6 = 26.
constexpr int kPadX = 3;
// 36 pixels is half an inch at 72 pixels per inch, the value Failures restores with 0.5. kSide's
// 18 pixels is a quarter inch.
constexpr int kTop = 36;
constexpr int kBottom = 36;
constexpr int kGap = 7;
constexpr int kSide = 18;

class ListPrinter : public ::testing::Test
{
protected:
    // QImage drawing needs a QGuiApplication, and it is created only once per process. argc and
    // argv are static because Qt requires them to outlive the application object.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "list_printer_tests";
        static char* argv[] = { name, nullptr };
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    // Each test gets a new database file in its own temporary directory. The printer draws on the
    // recording target, measures with the fixed measurer and shows no dialog.
    void SetUp() override
    {
        const std::string path = (m_dir.path() / "t.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        m_printer.Target = &m_target;
        m_printer.Measurer = &m_measurer;
        m_printer.PrintDialog = false;
        // A fixed clock and fixed format settings give the date and time macros known text.
        m_printer.Clock = [] { return EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0); };
        m_printer.Formats = &m_formats;
    }

    // A table T(id, name, Num) with `rows` records: name "row <i>", Num
    // 5000 + i.
    void makeTable(int rows, const std::string& extraSql = {})
    {
        // The recursive query counts from 1 to rows. The final WHERE also drops the seed 1 when
        // rows is 0. For makeTable(0), n holds only 1, so "i <= 0" inserts nothing and the table
        // is empty.
        m_conn->executeScript("CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, Num INTEGER);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                              " WHERE i < "
            + std::to_string(rows)
            + ") INSERT INTO T SELECT i, 'row ' || i, 5000 + i FROM n WHERE i <= "
            + std::to_string(rows) + ";" + extraSql);
        open("T");
    }

    // A new dataset on each call, so tables changed after an earlier open are read again.
    // SetDBGrid makes the printer take the model's columns.
    void open(const std::string& table)
    {
        m_ds = std::make_unique<db::Dataset>(*m_conn);
        m_ds->openTable(table);
        m_model.bind(m_ds.get());
        m_printer.SetDBGrid(&m_model);
    }

    // All texts of all pages, with the page index.
    std::multimap<std::string, int> allTexts() const
    {
        // A multimap, so count() gives how many times a text was printed across all pages.
        std::multimap<std::string, int> out;
        for (size_t p = 0; p < m_target.pages().size(); ++p)
            for (const RecordedText& t : m_target.pages()[p].texts)
                out.emplace(t.text, static_cast<int>(p));
        return out;
    }

    const RecordedText* findText(size_t page, const std::string& text) const
    {
        // at() throws for a page that was not printed, and the function returns the first matching
        // text or null.
        for (const RecordedText& t : m_target.pages().at(page).texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    // A4 at 72 pixels per inch is 595 × 842.
    static int pageHeight() { return 842; } // A4 at 72 pixels per inch
    static int pageWidth() { return 595; }

    TempDir m_dir = TempDir::create("listprint");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_ds;
    TVelGridModel m_model;
    // The recording target works at 72 pixels per inch, matching the pixel constants above.
    RecordingPrintTarget m_target { 72 };
    FixedListMeasurer m_measurer;
    FormatSettings m_formats = FormatSettings::fixed();
    TPrintReport m_printer;
};

TEST_F(ListPrinter, EveryRecordOnceWithHeadersFootersAndPageNumbersOnEveryPage)
{
    makeTable(150);
    // The line added with 2 is checked below as centred, and the footer line added with 1 as
    // right-aligned.
    m_printer.HeaderBounds.Add(0, "Listing &p of &n", "Arial", 12, fsBold, 0, clBlack, 2);
    m_printer.HeaderBounds.Add(1, "Printed &d", "", 0, fsNone, 0, clBlack, 0);
    m_printer.FooterBounds.Add(0, "Page &P", "", 0, fsNone, 0, clBlack, 1);
    std::vector<int> pageEvents;
    // The page event fires once for each page after the first, with the 1-based number of the page
    // being started.
    m_printer.ONNextPageEvent = [&](TPrintReport&, int page) { pageEvents.push_back(page); };

    ASSERT_TRUE(m_printer.Print());

    const int pages = m_printer.PageCount();
    ASSERT_EQ(static_cast<int>(m_target.pages().size()), pages);
    ASSERT_GT(pages, 1);
    // Ceiling division. With 40 rows per page, (150 + 39) / 40 gives 4 pages.
    EXPECT_EQ(pages, (150 + m_printer.RowsPerPage() - 1) / m_printer.RowsPerPage());
    EXPECT_EQ(m_target.calls().front(), "begin Ombrexa");
    EXPECT_EQ(m_target.calls().back(), "end");

    const auto texts = allTexts();
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(texts.count("row " + std::to_string(i)), 1u) << i;
    for (int p = 0; p < pages; ++p) {
        const std::string n = std::to_string(p + 1);
        EXPECT_TRUE(findText(p, "Listing " + n + " of " + std::to_string(pages))) << p;
        EXPECT_TRUE(findText(p, "Printed 3/5/2024")) << p;
        EXPECT_TRUE(findText(p, "Page " + n)) << p;
        EXPECT_TRUE(findText(p, "name")) << "title row on page " << p;
        if (p > 0) {
            EXPECT_EQ(pageEvents.at(p - 1), p + 1);
        }
    }
    EXPECT_EQ(static_cast<int>(pageEvents.size()), pages - 1);

    // The header's first line is 12-point (15 pixels) centred; the footer
    // block ends at the bottom margin and the rows stop a gap above it.
    const RecordedText* header = findText(0, "Listing 1 of " + std::to_string(pages));
    EXPECT_EQ(header->y, kTop);
    const int width = kCharWidth * static_cast<int>(header->text.size());
    // Centre of the printable width: 18 + 559 / 2 = 297. For four pages, "Listing 1 of 4" is 70
    // pixels wide, so x is 297 - 35 = 262.
    EXPECT_EQ(header->x, kSide + (pageWidth() - 2 * kSide) / 2 - width / 2);
    const RecordedText* footer = findText(0, "Page 1");
    // The footer's 12-pixel line ends at 842 - 36 = 806, so it starts at 794.
    EXPECT_EQ(footer->y, pageHeight() - kBottom - 12);
    // Right-aligned: 595 - 18 - 30 = 547.
    EXPECT_EQ(footer->x, pageWidth() - kSide - kCharWidth * 6);
    int lastRowBottom = 0;
    for (const RecordedText& t : m_target.pages()[0].texts)
        if (t.text.rfind("row ", 0) == 0)
            lastRowBottom = std::max(lastRowBottom, t.y);
    // The last row fits above the gap, and a further row would not have fitted, so rows per page
    // is as high as it can be.
    EXPECT_LE(lastRowBottom + kRow, footer->y - kGap);
    EXPECT_GT(lastRowBottom + 2 * kRow, footer->y - kGap) << "the page is filled";
}

TEST_F(ListPrinter, PageCountIsThePagesPrintedAtEveryRecordCount)
{
    m_printer.HeaderBounds.Add(0, "&p of &n", "", 0, fsNone, 0, clBlack, 0);
    makeTable(200);
    ASSERT_TRUE(m_printer.Print());
    // The first print gives the rows per page. The cases then sit on both sides of the one-page
    // and two-page boundaries.
    const int perPage = m_printer.RowsPerPage();
    ASSERT_GT(perPage, 2);
    ASSERT_LT(2 * perPage + 1, 200);
    const struct {
        int records;
        int pages;
    } cases[] = { { 2 * perPage + 1, 3 }, { 2 * perPage, 2 }, { perPage + 1, 2 }, { perPage, 1 },
        { perPage - 1, 1 } };
    for (const auto& c : cases) {
        // The cases go from most to fewest records, so each DELETE only shrinks the table further.
        // Reopening and a fresh target make each case counted on its own.
        m_conn->executeScript("DELETE FROM T WHERE id > " + std::to_string(c.records) + ";");
        open("T");
        RecordingPrintTarget target { 72 };
        m_printer.Target = &target;
        ASSERT_TRUE(m_printer.Print()) << c.records;
        ASSERT_EQ(static_cast<int>(target.pages().size()), c.pages) << c.records;
        const std::string n = std::to_string(c.pages);
        for (int p = 0; p < c.pages; ++p) {
            const auto& texts = target.pages()[static_cast<std::size_t>(p)].texts;
            const std::string wanted = std::to_string(p + 1) + " of " + n;
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                [&](const RecordedText& t) { return t.text == wanted; }))
                << c.records << " records, page " << p + 1;
        }
        const auto& last = target.pages().back().texts;
        EXPECT_TRUE(std::any_of(last.begin(), last.end(), [&](const RecordedText& t) {
            return t.text == "row " + std::to_string(c.records);
        })) << "the last record is on the last page";
    }
}

TEST_F(ListPrinter, EmptyTablePrintsOnePageWithTitlesHeaderAndFooter)
{
    makeTable(0);
    m_printer.HeaderBounds.Add(0, "Head &p/&n", "", 0, fsNone, 0, clBlack, 0);
    m_printer.FooterBounds.Add(0, "Foot", "", 0, fsNone, 0, clBlack, 0);
    ASSERT_TRUE(m_printer.Print());
    ASSERT_EQ(m_target.pages().size(), 1u);
    EXPECT_TRUE(findText(0, "Head 1/1"));
    EXPECT_TRUE(findText(0, "Foot"));
    EXPECT_TRUE(findText(0, "id"));
    // The total is five texts: one header line, the titles id, name and Num, and the footer. An
    // empty table adds no row text.
    EXPECT_EQ(m_target.pages()[0].texts.size(), 5u) << "header, three titles, footer";
}

TEST_F(ListPrinter, Macros)
{
    // Macros are matched without regard to case. The "&&p" case expects "&3", so &p is replaced
    // before && collapses to &. An unknown "&x" and a trailing & are kept. The arguments are page
    // 3 of 7, then time, then date.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "&p of &N", "3 of 7" },
        { "&P", "3" },
        { "a && b", "a & b" },
        { "&&p", "&3" },
        { "&t on &D", "2:30:00 PM on 3/5/2024" },
        { "&x &", "&x &" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPrintReport::ReplaceMacros(c.text, 3, 7, "2:30:00 PM", "3/5/2024"), c.expected)
            << c.text;
}

TEST_F(ListPrinter, RunningNumberColumnIsMarkedByAFlagNotByAFieldName)
{
    // 1234 records give four-digit running numbers, so the number column is 4 × 5 + 6 = 26 wide.
    // The four columns are the number column plus id, name and Num.
    makeTable(1234);
    m_printer.AutoNumerate = true;
    ASSERT_TRUE(m_printer.Print());
    const auto& cols = m_printer.Columns();
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_TRUE(cols[0].IsNumber);
    EXPECT_EQ(cols[0].Caption, "#");
    EXPECT_EQ(cols[0].Width, 4 * kCharWidth + 2 * kPadX);
    EXPECT_EQ(cols[0].Alignment, taCenter);
    EXPECT_FALSE(cols[3].IsNumber);
    EXPECT_EQ(cols[3].FieldName, "Num");

    // The data field "Num" prints its own values next to the running
    // number.
    const auto texts = allTexts();
    EXPECT_EQ(texts.count("5017"), 1u);
    EXPECT_EQ(texts.count("row 17"), 1u);
    // "17" is printed twice, as the running number and the id. Num prints 5017.
    EXPECT_EQ(texts.count("17"), 2u) << "running number and id of record 17";
    EXPECT_EQ(texts.count("1234"), 2u) << "running number and id of the last record";
}

TEST_F(ListPrinter, ColumnWidths)
{
    // The room between the side margins is 595 - 36 = 559.
    const int room = pageWidth() - 2 * kSide;
    const auto rightEdge = [&] { return m_printer.Columns().back().Right; };

    // Narrow columns are stretched to fill the page.
    makeTable(20);
    ASSERT_TRUE(m_printer.Print());
    EXPECT_LE(rightEdge(), kSide + room);
    // After stretching, the right edge lies within the last 3 pixels of the room.
    EXPECT_GE(rightEdge(), kSide + room - 3);
    EXPECT_EQ(m_printer.Columns().front().Left, kSide);

    // Grid widths without AutoCellWidth: 64 screen pixels are 48 printed
    // ones, and nothing is stretched.
    m_printer.AutoCellWidth = false;
    m_printer.SetDBGrid(&m_model);
    ASSERT_TRUE(m_printer.Print());
    // Screen widths are scaled by three quarters, for example 64 → 48. Three columns end at 18 +
    // 144 = 162.
    EXPECT_EQ(rightEdge(), kSide + 3 * 48);

    // Too wide without AutoCellWidth: the columns run past the margin.
    for (TGridColumn& c : m_model.columns())
        c.width = 400;
    m_printer.SetDBGrid(&m_model);
    ASSERT_TRUE(m_printer.Print());
    // 400 → 300 per column, so three columns end at 918, past the 577 margin.
    EXPECT_EQ(rightEdge(), kSide + 3 * 300);
}

TEST_F(ListPrinter, WideColumnsShrinkToThePageAndALastColumnIsCutAtTheMargin)
{
    // 60 × 5 = 300 pixels, plus 6 of padding, is 306 per column. Three of these make 918.
    const std::string wide(60, 'w'); // 300 pixels
    // Three columns of 306 pixels do not fit in 559.
    m_conn->executeScript("CREATE TABLE W (a TEXT, b TEXT, c TEXT);"
                          "INSERT INTO W VALUES ('"
        + wide + "', '" + wide + "', '" + wide + "');");
    open("W");
    ASSERT_TRUE(m_printer.Print());
    const auto& cols = m_printer.Columns();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_LE(cols[2].Right, pageWidth() - kSide);
    EXPECT_GE(cols[2].Right, pageWidth() - kSide - 3);
    EXPECT_EQ(cols[0].Right - cols[0].Left, cols[1].Right - cols[1].Left) << "shrunk alike";

    // Two wide columns and a last one whose caption fits the rest: the
    // last is cut at the right margin and the others keep their widths.
    m_conn->executeScript("CREATE TABLE X (a TEXT, b TEXT);"
                          "INSERT INTO X VALUES ('"
        + std::string(50, 'w') + "', '" + std::string(80, 'w') + "');");
    open("X");
    ASSERT_TRUE(m_printer.Print());
    const auto& x = m_printer.Columns();
    EXPECT_EQ(x[0].Right - x[0].Left, 250 + 2 * kPadX);
    EXPECT_EQ(x[1].Left, x[0].Right);
    EXPECT_EQ(x[1].Right, pageWidth() - kSide);
}

TEST_F(ListPrinter, GridAttributesGiveEachColumnItsColours)
{
    makeTable(5);
    m_model.columns()[0].color = clYellow;
    m_model.columns()[0].titleColor = clAqua;
    m_model.columns()[1].color = clLime;
    m_model.columns()[2].color = clFuchsia;
    // Colours come from the model's columns. The running number column shows the first column's
    // colours, and printed columns 1 to 3 are model columns 0 to 2.
    m_printer.UseGridAttributes = true;
    m_printer.AutoNumerate = true;
    m_printer.SetDBGrid(&m_model);
    ASSERT_TRUE(m_printer.Print());
    const auto& cols = m_printer.Columns();
    const QImage& page = m_target.pages()[0].image;
    // Rows are 17 screen pixels, 12 printed; the title row too.
    const int titleY = kTop + 2;
    const int rowY = kTop + 12 + 2;
    const auto at
        = [&](const TColumnRect& c, int y) { return page.pixel(c.Right - 2, y) & 0xFFFFFF; };
    EXPECT_EQ(at(cols[0], rowY), 0xFFFF00u) << "number column: first column's colour";
    EXPECT_EQ(at(cols[0], titleY), 0x00FFFFu);
    EXPECT_EQ(at(cols[1], rowY), 0xFFFF00u);
    EXPECT_EQ(at(cols[2], rowY), 0x00FF00u);
    EXPECT_EQ(at(cols[3], rowY), 0xFF00FFu);
    // Model column 2 has no titleColor set, so its title shows clBtnFace.
    EXPECT_EQ(at(cols[3], titleY), 0xF0F0F0u) << "title colour clBtnFace";
}

TEST_F(ListPrinter, GridLinesWithoutTitlesDrawOnlyATopLine)
{
    makeTable(3);
    m_printer.PrintColumnHeadings = false;
    ASSERT_TRUE(m_printer.Print());
    const QImage& page = m_target.pages()[0].image;
    // Four pixels right of column 1's left line, clear of the vertical grid line.
    const int x = m_printer.Columns()[1].Left + 4;
    // Without titles, the only line above the data is at the top margin. The first row's lower
    // line follows 14 pixels below, with white in between.
    EXPECT_EQ(page.pixel(x, kTop) & 0xFFFFFF, 0u) << "top line";
    EXPECT_EQ(page.pixel(x, kTop + kRow) & 0xFFFFFF, 0u) << "bottom of the first row";
    EXPECT_EQ(page.pixel(x, kTop + 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(findText(0, "name"));
    const RecordedText* first = findText(0, "row 1");
    ASSERT_TRUE(first);
    EXPECT_LT(first->y, kTop + kRow) << "the first row starts at the top margin";
}

TEST_F(ListPrinter, MemoCellsWrapOtherCellsStayOnOneLine)
{
    m_conn->executeScript("CREATE TABLE M (note MEMO, name TEXT);"
                          "INSERT INTO M VALUES ('alpha beta gamma delta', 'alpha beta gamma');");
    open("M");
    // Heights and widths are scaled by three quarters: 80 → 60 and 60 → 45. "alpha beta gamma
    // delta" needs 110 pixels, so the memo must wrap.
    m_model.RowsHeight = 80; // 60 printed pixels: room for several lines
    m_model.columns()[0].width = 60;
    m_model.columns()[1].width = 60;
    m_printer.UseGridAttributes = true;
    m_printer.AutoCellWidth = false;
    m_printer.SetDBGrid(&m_model);
    ASSERT_TRUE(m_printer.Print());
    std::vector<std::string> memoLines;
    int nameLines = 0;
    for (const RecordedText& t : m_target.pages()[0].texts) {
        // Texts left of column 1, other than the "note" title, are memo lines. Any other text with
        // "alpha" is the name cell or its title.
        if (t.x < m_printer.Columns()[1].Left && t.text != "note")
            memoLines.push_back(t.text);
        else if (t.text.find("alpha") != std::string::npos)
            ++nameLines;
    }
    EXPECT_GT(memoLines.size(), 1u);
    EXPECT_EQ(nameLines, 1);
}

TEST_F(ListPrinter, Failures)
{
    makeTable(3);
    // A cancelled dialog prints nothing.
    m_printer.PrintDialog = true;
    m_printer.OnPrintDialog = [] { return false; };
    EXPECT_FALSE(m_printer.Print());
    EXPECT_TRUE(m_target.calls().empty());
    m_printer.PrintDialog = false;

    // No room for one row: an error, the job ended, nothing drawn.
    m_printer.TopMargin = 5.8;
    m_printer.BottomMargin = 5.8;
    EXPECT_THROW(m_printer.Print(), EListPrintError);
    // The job was begun and then ended: three recorded calls, the last one "end", and page 0
    // carries no text.
    ASSERT_EQ(m_target.calls().size(), 3u);
    EXPECT_EQ(m_target.calls().back(), "end");
    EXPECT_TRUE(m_target.pages()[0].texts.empty());

    // A column whose field the dataset does not have.
    m_printer.TopMargin = m_printer.BottomMargin = 0.5;
    // A column naming a field the dataset lacks makes Print throw, and the job is still ended.
    m_model.columns()[1].fieldName = "missing";
    EXPECT_ANY_THROW(m_printer.Print());
    EXPECT_EQ(m_target.calls().back(), "end");

    // A printer never given a grid through SetDBGrid throws EListPrintError.
    TPrintReport unbound;
    unbound.Target = &m_target;
    EXPECT_THROW(unbound.Print(), EListPrintError);
}

} // namespace
} // namespace omx
