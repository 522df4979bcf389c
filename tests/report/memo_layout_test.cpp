#include "report/memo_layout.h"

#include "tests/gui/qt_gui_env.h"

#include <gtest/gtest.h>

using namespace omx;
using namespace omx::report;

namespace
{

struct Line {
    std::string text;
    bool end;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os)
{
    *os << '"' << l.text << '"' << (l.end ? "/end" : "");
}

std::vector<Line> wrap(
    const std::string& text, int chars, bool hyphenate = false, bool wordWrap = true)
{
    FixedTextMeasurer m(6);
    const StringList out = WrapLines({ text }, m, { chars * 6, wordWrap, hyphenate });
    std::vector<Line> lines;
    for (const std::string& l : out) {
        const WrappedLine w = DecodeWrappedLine(l);
        EXPECT_EQ(w.width, m.TextWidth(w.text)) << w.text;
        lines.push_back({ w.text, w.paragraphEnd });
    }
    return lines;
}

} // namespace

TEST(MemoLayout, WrappingTable)
{
    struct Case {
        const char* text;
        int chars; // available width in characters
        bool hyphenate;
        std::vector<Line> expected;
    };
    const Case cases[] = {
        { "Hello, world", 6, false, { { "Hello,", false }, { "world", true } } },
        { "well-known", 5, false, { { "well-", false }, { "known", true } } },
        { "abc def ghi", 7, false, { { "abc def", false }, { "ghi", true } } },
        { "abc def ghi", 20, false, { { "abc def ghi", true } } },
        { "1.5 x", 3, false, { { "1.5", false }, { "x", true } } },
        { "1.5x", 3, false, { { "1.", false }, { "5x", true } } },
        { "W", 0, false, { { "W", true } } }, // a single character never wraps
        { "abcdefghij", 4, false, { { "abcd", false }, { "efgh", false }, { "ij", true } } },
        { "one\r\ntwo", 20, false, { { "one", true }, { "two", true } } },
        { "a\r\n\r\nb", 20, false, { { "a", true }, { "b", true } } },
        { "abc\r\n", 20, false, { { "abc", true } } },
        { "информация", 7, false, { { "информа", false }, { "ция", true } } },
        { "информация", 7, true, { { "инфор-", false }, { "мация", true } } },
        { "да информация", 9, true, { { "да инфор-", false }, { "мация", true } } },
        { "information", 7, true, { { "informa", false }, { "tion", true } } },
        // The break just before the overflowing letter is the one taken.
        { "ааааа", 3, true, { { "аа-", false }, { "ааа", true } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap(c.text, c.chars, c.hyphenate), c.expected) << c.text;
}

TEST(MemoLayout, WithoutWordWrapEachLineIsOneParagraph)
{
    FixedTextMeasurer m(6);
    const StringList out = WrapLines({ "abc def ghi", "" }, m, { 12, false, false });
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(DecodeWrappedLine(out[0]).text, "abc def ghi");
    EXPECT_TRUE(DecodeWrappedLine(out[0]).paragraphEnd);
    EXPECT_EQ(DecodeWrappedLine(out[0]).width, 66);
    EXPECT_TRUE(IsWrapped(out));
    EXPECT_FALSE(IsWrapped({ "abc", "def" }));

    // For drawing, a line without blanks is left unmeasured; one with
    // blanks, and every line a word wrap breaks, is measured.
    WrapOptions drawing { 12, false, false };
    drawing.measureLinesWithoutBlanks = false;
    const StringList drawn = WrapLines({ "abc def", "12.50", "" }, m, drawing);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(DecodeWrappedLine(drawn[0]).width, 42);
    EXPECT_EQ(DecodeWrappedLine(drawn[1]).text, "12.50");
    EXPECT_TRUE(DecodeWrappedLine(drawn[1]).paragraphEnd);
    EXPECT_EQ(DecodeWrappedLine(drawn[1]).width, 0);
    drawing.wordWrap = true;
    EXPECT_EQ(DecodeWrappedLine(WrapLines({ "abcdefgh" }, m, drawing)[0]).width, 12);
}

// Counts the bytes measured: with the bytes the hyphenation looks at, the
// work of a wrap.
class CountingMeasurer : public FixedTextMeasurer
{
public:
    int TextWidth(std::string_view text) override
    {
        measured += text.size();
        return FixedTextMeasurer::TextWidth(text);
    }
    std::size_t measured = 0;
};

TEST(MemoLayout, ALongWordWrapsInWorkLinearInItsLength)
{
    // One word of n letters in an object five letters wide, with and
    // without break points (Cyrillic and Latin), hyphenated: each line
    // costs about its own length, not the rest of the word's, in what is
    // measured and in what the hyphenation looks at.
    const std::pair<std::string, std::size_t> pieces[] = { { "информация", 10 }, { "x", 1 } };
    for (const auto& [piece, pieceLetters] : pieces) {
        std::size_t work[2] = {};
        for (int k = 0; k < 2; ++k) {
            const std::size_t letters = k == 0 ? 500 : 2000;
            std::string word;
            for (std::size_t i = 0; i < letters / pieceLetters; ++i)
                word += piece;
            CountingMeasurer m;
            std::size_t hyphenation = 0;
            WrapOptions options { 5 * 6, true, true };
            options.hyphenationBytes = &hyphenation;
            const StringList out = WrapLines({ word }, m, options);
            work[k] = m.measured + hyphenation;
            // Nothing is lost: the lines give the word back, hyphens aside.
            std::string joined;
            for (const std::string& l : out) {
                const WrappedLine w = DecodeWrappedLine(l);
                EXPECT_LE(w.width, 5 * 6) << w.text;
                joined += w.paragraphEnd || w.text.empty() || w.text.back() != '-'
                    ? w.text
                    : w.text.substr(0, w.text.size() - 1);
            }
            EXPECT_EQ(joined, word);
        }
        // Four times the letters: four times the work (sixteen when each
        // line measured the rest of the word).
        EXPECT_LT(work[1], work[0] * 5) << piece << ": " << work[0] << " then " << work[1];
    }
}

// Letters 10 pixels wide and a hyphen of 3, as a proportional font's
// hyphen is narrower than its letters.
class NarrowHyphenMeasurer : public TextMeasurer
{
public:
    void SetFont(const FontSpec&, int) override { }
    int TextWidth(std::string_view text) override
    {
        int width = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                width += text[i] == '-' ? 3 : 10;
        return width;
    }
    int Descent() override { return 0; }
};

// The break just before the letter that overflows the line is taken when
// the hyphen fits where that letter did not.
TEST(MemoLayout, HyphenBreakBeforeTheOverflowingLetterWithANarrowHyphen)
{
    const struct {
        int width;
        std::vector<Line> expected;
    } cases[] = {
        { 53, { { "инфор-", false }, { "мация", true } } }, // "информ" is 60
        { 52, { { "ин-", false }, { "фор-", false }, { "мация", true } } },
        { 73, { { "информа-", false }, { "ция", true } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        NarrowHyphenMeasurer m;
        std::vector<Line> lines;
        for (const std::string& l : WrapLines({ "информация" }, m, { c.width, true, true })) {
            const WrappedLine w = DecodeWrappedLine(l);
            lines.push_back({ w.text, w.paragraphEnd });
        }
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(MemoLayout, HyphenBreakPoints)
{
    EXPECT_EQ(HyphenBreakPoints("информация"), (std::vector<int> { 2, 5, 7 }));
    EXPECT_EQ(HyphenBreakPoints("ИНФОРМАЦИЯ"), (std::vector<int> { 2, 5, 7 }));
    EXPECT_EQ(HyphenBreakPoints("information"), std::vector<int> {});
    EXPECT_EQ(HyphenBreakPoints("мама"), std::vector<int> {}); // four letters
    // A sign after the consonant blocks the break.
    EXPECT_EQ(HyphenBreakPoints("подъезд"), std::vector<int> {});
}

TEST(MemoLayout, WidthBytes)
{
    const std::string line = EncodeWrappedLine("ab", true, 300);
    EXPECT_EQ(line, std::string("ab\x01\x01\x2C", 5));
    const WrappedLine w = DecodeWrappedLine(line);
    EXPECT_EQ(w.text, "ab");
    EXPECT_TRUE(w.paragraphEnd);
    EXPECT_EQ(w.width, 300);
    // Widths whose low byte is a line break would split the stored list.
    EXPECT_EQ(DecodeWrappedLine(EncodeWrappedLine("x", false, 10)).width, 9);
    EXPECT_EQ(DecodeWrappedLine(EncodeWrappedLine("x", false, 256 + 13)).width, 256 + 12);
    EXPECT_FALSE(DecodeWrappedLine(EncodeWrappedLine("x", false, 7)).paragraphEnd);
}

TEST(MemoLayout, CanvasMeasurerUsesTheMappedFonts)
{
    CanvasTextMeasurer m;
    FontSpec mono;
    mono.name = "Courier New";
    m.SetFont(mono, LayoutFontHeight(10));
    EXPECT_EQ(m.TextWidth("iiii"), m.TextWidth("WWWW"));
    const int monoWidth = m.TextWidth("Hello");
    FontSpec sans;
    sans.name = "Arial";
    m.SetFont(sans, LayoutFontHeight(10));
    EXPECT_NE(m.TextWidth("iiii"), m.TextWidth("WWWW"));
    EXPECT_GT(m.TextWidth("Hello"), 20);
    EXPECT_NE(m.TextWidth("Hello"), monoWidth);
    EXPECT_GT(m.Descent(), 0);
    sans.style = fsBold;
    m.SetFont(sans, LayoutFontHeight(10));
    EXPECT_GT(m.TextWidth("Hello World"), 0);
    EXPECT_EQ(LayoutFontHeight(10), 13);
    EXPECT_EQ(LayoutFontHeight(9), 12);
    EXPECT_EQ(LayoutFontHeight(10, 2.0), 27);
}
