// The plain-text printer on a recording print target: header and footer
// codes, word wrap, tab stops, form feeds, empty lines, the minimum text
// area, and pages begun only for output.

#include "action_editor/vel_printer.h"
#include "gui/canvas.h"
#include "gui/print_recording.h"
#include "tests/gui/widgets_application.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace omx::editor
{
namespace
{

using gui::RecordedText;
using gui::RecordingPrintTarget;

class VelPrinterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureWidgetsApplication(); }

    // 72 dpi: the default margins of 0.75 inch are 54 pixels.
    RecordingPrintTarget target { 72 };
    TVelPrinter printer { target };

    void begin()
    {
        printer.BeginDoc();
        gui::CanvasFont font;
        font.spec.name = "Courier New";
        font.spec.size = 10;
        font.spec.color = 0;
        target.canvas().setFont(font);
    }
    void print(const std::vector<std::string>& lines)
    {
        begin();
        for (const auto& l : lines)
            printer.WriteLine(l);
        printer.EndDoc();
    }
    int fontHeight()
    {
        RecordingPrintTarget probe(72);
        probe.BeginJob("", {});
        gui::CanvasFont font;
        font.spec.name = "Courier New";
        font.spec.size = 10;
        probe.canvas().setFont(font);
        const int h = probe.canvas().TextHeight("Wy");
        probe.EndJob();
        return h;
    }
    // The texts of page `page` other than header and footer (drawn at y 0
    // and at the bottom band).
    std::vector<RecordedText> body(std::size_t page)
    {
        std::vector<RecordedText> out;
        const int bottom = target.pages()[page].image.height() - fontHeight();
        for (const auto& t : target.pages()[page].texts)
            if (t.y != 0 && t.y < bottom)
                out.push_back(t);
        return out;
    }
    std::vector<std::string> texts(std::size_t page)
    {
        std::vector<std::string> out;
        for (const auto& t : body(page))
            out.push_back(t.text);
        return out;
    }
    bool pageHasText(std::size_t page, const std::string& text)
    {
        for (const auto& t : target.pages()[page].texts)
            if (t.text == text)
                return true;
        return false;
    }
    // Enough lines to fill `pages` pages and a bit.
    std::vector<std::string> manyLines(int count)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back("line " + std::to_string(i + 1));
        return lines;
    }
    int linesPerPage()
    {
        // Both margins stay 54: twice the font height is less.
        return (842 - 2 * 54) / (fontHeight() + 2);
    }
};

TEST(VelPrinterCodes, ReplacesEachCodeOnceWithoutCase)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "Page &p", "Page 7" },
        { "&&P", "&P" }, // a protected ampersand before P is no page number
        { "&&P and &P", "&P and 7" },
        { "&&&p", "&7" },
        { "&f - &D &t", "Title &P - 2/3/2026 10:11:12" }, // the title is not scanned again
        { "100&", "100&" },
        { "&x&&", "&x&" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplacePrinterCodes(c.text, "Title &P", 7, "2/3/2026", "10:11:12"), c.expected)
            << c.text;
    EXPECT_EQ(ReplacePrinterCodes(std::string(300, 'a'), "", 1, "", "").size(), 255u);
    // Characters, not bytes, are counted.
    EXPECT_EQ(QString::fromStdString(
                  ReplacePrinterCodes(std::string(300, 'a') + "\xC3\xA9", "", 1, "", ""))
                  .size(),
        255);
}

TEST_F(VelPrinterTest, FooterNumbersPagesFromOneOrFromTheOffset)
{
    printer.Options.Footer = "&p";
    const int n = linesPerPage();
    print(manyLines(2 * n + 3));
    ASSERT_EQ(target.pages().size(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_TRUE(pageHasText(p, std::to_string(p + 1))) << p;

    RecordingPrintTarget again(72);
    TVelPrinter offset(again);
    offset.Options.Footer = "&p";
    offset.Options.PageOffset = 10;
    offset.BeginDoc();
    for (const auto& l : manyLines(2 * n + 3))
        offset.WriteLine(l);
    offset.EndDoc();
    ASSERT_EQ(again.pages().size(), 3u);
    for (int p = 0; p < 3; ++p) {
        bool found = false;
        for (const auto& t : again.pages()[static_cast<std::size_t>(p)].texts)
            found = found || t.text == std::to_string(11 + p);
        EXPECT_TRUE(found) << p;
    }
}

TEST_F(VelPrinterTest, PagesBeginOnlyForOutputAndEachHasItsHeader)
{
    printer.Options.Header = "Head &p";
    printer.Options.Footer = "Foot &p";
    const int n = linesPerPage();
    // Exactly one page of lines, then empty lines and form feeds: nothing
    // more to print, so no second page.
    std::vector<std::string> lines = manyLines(n);
    lines.push_back("");
    lines.push_back("\f");
    lines.push_back("\f\f");
    print(lines);
    ASSERT_EQ(target.pages().size(), 1u);
    EXPECT_EQ(target.calls().front(), "begin ");
    EXPECT_TRUE(pageHasText(0, "Head 1"));
    EXPECT_TRUE(pageHasText(0, "Foot 1"));

    // A line that wraps onto the next page gets that page's header.
    RecordingPrintTarget wrapTarget(72);
    TVelPrinter wrap(wrapTarget);
    wrap.Options.Header = "Head &p";
    wrap.BeginDoc();
    for (int i = 0; i < n - 1; ++i)
        wrap.WriteLine("x");
    wrap.WriteLine(std::string(200, 'y') + " " + std::string(200, 'z'));
    wrap.EndDoc();
    ASSERT_EQ(wrapTarget.pages().size(), 2u);
    bool header = false;
    for (const auto& t : wrapTarget.pages()[1].texts)
        header = header || t.text == "Head 2";
    EXPECT_TRUE(header);
}

TEST_F(VelPrinterTest, AFormFeedStartsANewPageWithTheFooterOnTheOldOne)
{
    printer.Options.Footer = "F&p";
    print({ "one\ftwo", "three" });
    ASSERT_EQ(target.pages().size(), 2u);
    EXPECT_EQ(texts(0), std::vector<std::string> { "one" });
    EXPECT_TRUE(pageHasText(0, "F1"));
    EXPECT_EQ(texts(1), (std::vector<std::string> { "two", "three" }));
    EXPECT_TRUE(pageHasText(1, "F2"));
    EXPECT_EQ(body(1).front().y, 54); // at the top again

    RecordingPrintTarget plain(72);
    TVelPrinter noFeeds(plain);
    noFeeds.Options.FormFeeds = false;
    noFeeds.BeginDoc();
    noFeeds.WriteLine("one\ftwo");
    noFeeds.EndDoc();
    EXPECT_EQ(plain.pages().size(), 1u);
}

TEST_F(VelPrinterTest, EmptyLinesAtThePageTopAreDroppedAndAdvanceByTheFontHeightElsewhere)
{
    print({ "", "", "", "A", "", "", "B" });
    const auto t = body(0);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].y, 54);
    // "A" advances by its text height + 2, each empty line by the font height.
    EXPECT_EQ(t[1].y, 54 + (fontHeight() + 2) + 2 * fontHeight());
}

TEST_F(VelPrinterTest, LongLinesBreakAfterTheirLastFittingBlankOrMidWord)
{
    // At 72 dpi the area is 595 - 108 = 487 pixels wide.
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
                              "nu xi omicron pi rho sigma tau upsilon phi chi psi omega";
    print({ words });
    const auto t = texts(0);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0].back(), ' '); // the break is after a blank
    std::string joined;
    for (const auto& s : t)
        joined += s;
    EXPECT_EQ(joined, words);

    RecordingPrintTarget one(72);
    TVelPrinter word(one);
    word.BeginDoc();
    word.WriteLine(std::string(300, 'w'));
    word.EndDoc();
    std::vector<std::string> parts;
    for (const auto& r : one.pages()[0].texts)
        parts.push_back(r.text);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_LT(parts[0].size(), 300u);
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    EXPECT_EQ(total, 300u);
}

TEST_F(VelPrinterTest, TabStopsCountFromThePageEdgeAndLieBeyondXPlusOne)
{
    print({ "\tA", "\t\tA" });
    const auto t = body(0);
    ASSERT_EQ(t.size(), 2u);
    const int tab = t[1].x - t[0].x;
    ASSERT_GT(tab, 0);
    EXPECT_EQ(t[0].x % tab, 0); // a multiple of the tab width from x = 0
    EXPECT_GT(t[0].x, 54 + 1); // beyond x + 1 of the left margin
    EXPECT_LE(t[0].x - tab, 54 + 1); // and the first such stop
}

TEST_F(VelPrinterTest, TinyMarginsAndPaperStillLeaveTwoByTwoInches)
{
    // A 2.5 x 2.5 inch paper with 1 inch margins would leave half an inch.
    gui::PrintPaper small { 256, 635, 635, 0 };
    RecordingPrintTarget t(72);
    TVelPrinter p(t, small);
    p.Options.LeftMargin = p.Options.RightMargin = 1;
    p.Options.TopMargin = p.Options.BottomMargin = 1;
    p.BeginDoc();
    for (int i = 0; i < 40; ++i)
        p.WriteLine("xx");
    p.EndDoc();
    // 144 pixels of height from y 72 hold 144 / line height lines per page.
    const auto& texts = t.pages()[0].texts;
    ASSERT_GE(texts.size(), 2u);
    const int lineHeight = texts[1].y - texts[0].y;
    EXPECT_EQ(texts.front().y, 72);
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(144 / lineHeight));
}

TEST_F(VelPrinterTest, EachJobNumbersItsPagesFromOne)
{
    printer.Options.Footer = "&p";
    const int n = linesPerPage();
    for (int copy = 0; copy < 2; ++copy) {
        begin();
        for (const auto& l : manyLines(n + 1))
            printer.WriteLine(l);
        printer.EndDoc();
    }
    ASSERT_EQ(target.pages().size(), 4u);
    EXPECT_TRUE(pageHasText(2, "1"));
    EXPECT_TRUE(pageHasText(3, "2"));
    EXPECT_EQ(std::count(target.calls().begin(), target.calls().end(), "end"), 2);
}

TEST_F(VelPrinterTest, AJobWithNothingToPrintHasOnePageWithHeaderAndFooter)
{
    printer.Options.Header = "H";
    printer.Options.Footer = "F";
    print({ "", "  " });
    ASSERT_EQ(target.pages().size(), 1u);
    EXPECT_TRUE(pageHasText(0, "H"));
    EXPECT_TRUE(pageHasText(0, "F"));
}

} // namespace
} // namespace omx::editor
