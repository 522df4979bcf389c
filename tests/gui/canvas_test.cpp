/*
 * Checks the Canvas drawing layer by painting into a white RGB32 image through a QPainter and
 * reading exact pixels back. The pixel conventions are tested for outlines, fills and lines, along
 * with gradients, 3D edges, clipping, font substitution and sizing, and colour conversion. Text
 * layout is observed through a callback that reports each drawn line's position and text. The
 * tests also check that text measurement always uses the canvas font rather than whatever the
 * painter holds. Each surface must finish all drawing before its first pixel read, because reading
 * ends the painter.
 */
#include "gui/canvas.h"

#include "tests/gui/qt_gui_env.h"
#include <QFontMetrics>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::gui;

namespace
{

// A white bitmap with a canvas on it; pixels are read back after the
// painter has ended.
class Surface
{
public:
    // The image is filled white before the painter opens on it, so any pixel that is not white was
    // drawn by the canvas. The Canvas is built on the painter and refers to it.
    Surface(int w, int h)
        : m_image(w, h, QImage::Format_RGB32)
    {
        m_image.fill(Qt::white);
        m_painter = std::make_unique<QPainter>(&m_image);
        m_canvas = std::make_unique<Canvas>(*m_painter);
    }
    Canvas& canvas() { return *m_canvas; }
    // On the first call, the canvas is destroyed before the painter ends, because it refers to
    // that painter. Ending the painter flushes all drawing into the image. After this, canvas()
    // dereferences a null pointer, so every test draws everything before reading any pixel.
    const QImage& image()
    {
        if (m_painter) {
            m_canvas.reset();
            m_painter->end();
            m_painter.reset();
        }
        return m_image;
    }
    // Exact RGB comparisons. Each call goes through image(), so the first one ends all drawing.
    bool black(int x, int y) { return image().pixel(x, y) == qRgb(0, 0, 0); }
    bool white(int x, int y) { return image().pixel(x, y) == qRgb(255, 255, 255); }

private:
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Canvas> m_canvas;
};

// One text line as reported by the canvas's text observer: where it was drawn and what it says.
struct DrawnLine {
    int x;
    int y;
    std::string text;
};

} // namespace

// With the default black pen, Rectangle(2, 2, 6, 5) outlines x 2 to 5 and y 2 to 4. Column 6 and
// row 5 stay white.
TEST(Canvas, RectangleOutlineExcludesRightAndBottom)
{
    Surface s(10, 10);
    s.canvas().brush().style = BrushStyle::Clear;
    s.canvas().Rectangle(2, 2, 6, 5);
    EXPECT_TRUE(s.black(2, 2));
    EXPECT_TRUE(s.black(5, 2));
    EXPECT_TRUE(s.black(5, 4));
    EXPECT_TRUE(s.black(2, 4));
    EXPECT_TRUE(s.white(6, 2));
    EXPECT_TRUE(s.white(2, 5));
    EXPECT_TRUE(s.white(3, 3)); // clear brush leaves the inside
}

// Without a pen, the fill stops one pixel short of the outline's extent on the right and bottom:
// it covers x 2 to 4 and y 2 to 3, so (5, 3) and (4, 4) stay white.
TEST(Canvas, RectangleWithoutPenFillsOnePixelLess)
{
    Surface s(10, 10);
    s.canvas().pen().style = PenStyle::Clear;
    s.canvas().brush() = { rgbColor(255, 0, 0), BrushStyle::Solid };
    s.canvas().Rectangle(2, 2, 6, 5);
    EXPECT_EQ(s.image().pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(s.image().pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_TRUE(s.white(5, 3));
    EXPECT_TRUE(s.white(4, 4));
}

// FillRect {1, 1, 4, 3} paints x 1 to 3 and y 1 to 2, leaving column 4 and row 3 white.
TEST(Canvas, FillRectCoversLeftTopUpToRightBottomExcluded)
{
    Surface s(10, 10);
    s.canvas().brush().color = 0x000000;
    s.canvas().FillRect({ 1, 1, 4, 3 });
    EXPECT_TRUE(s.black(1, 1));
    EXPECT_TRUE(s.black(3, 2));
    EXPECT_TRUE(s.white(4, 2));
    EXPECT_TRUE(s.white(3, 3));
    EXPECT_TRUE(s.white(0, 0));
}

// In every direction, the start pixel is drawn, the end pixel is not, and the pen position ends at
// the end point. Each case gets its own fresh surface.
TEST(Canvas, LineToLeavesOutTheEndPoint)
{
    struct Case {
        int x0, y0, x1, y1;
        int lastX, lastY; // last pixel drawn
    };
    const Case cases[] = {
        { 1, 1, 6, 1, 5, 1 }, // right
        { 6, 2, 1, 2, 2, 2 }, // left
        { 3, 0, 3, 5, 3, 4 }, // down
        { 3, 5, 3, 0, 3, 1 }, // up
        { 0, 0, 4, 4, 3, 3 }, // slanted
        { 5, 5, 1, 1, 2, 2 },
        { 1, 1, 7, 3, 6, 3 },
    };
    for (const Case& c : cases) {
        Surface s(10, 10);
        s.canvas().MoveTo(c.x0, c.y0);
        s.canvas().LineTo(c.x1, c.y1);
        EXPECT_EQ(s.canvas().penPos(), (CanvasPoint { c.x1, c.y1 }));
        EXPECT_TRUE(s.black(c.x0, c.y0)) << c.x1 << "," << c.y1;
        EXPECT_TRUE(s.black(c.lastX, c.lastY)) << c.x1 << "," << c.y1;
        EXPECT_TRUE(s.white(c.x1, c.y1)) << c.x1 << "," << c.y1;
    }
}

// A gradient runs from the first colour on the bottom line (or right column) to the second on the
// top (or left). Each channel is interpolated over the rectangle's lines.
TEST(Canvas, FillGradientPutsTheFirstColourOnTheBottomOrRightLine)
{
    Surface s(12, 12);
    Canvas& c = s.canvas();
    const Color blue = rgbColor(200, 100, 40);
    c.FillGradient({ 1, 1, 4, 6 }, clBlack, blue, 1); // 5 lines
    c.FillGradient({ 6, 1, 11, 3 }, clBlack, blue, 0); // 5 columns
    // A single line gets only the first colour, with clBtnFace resolved to (240, 240, 240). The
    // zero-width rectangle {6, 8, 6, 11} draws nothing.
    c.FillGradient({ 1, 8, 4, 9 }, clBtnFace, blue, 1); // 1 line: the first colour
    c.FillGradient({ 6, 8, 6, 11 }, clBlack, blue, 1); // empty
    const QImage& image = s.image();
    // Line k from the bottom (right): first + (second - first) * k / 4.
    const QRgb expected[] = { qRgb(0, 0, 0), qRgb(50, 25, 10), qRgb(100, 50, 20), qRgb(150, 75, 30),
        qRgb(200, 100, 40) };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(image.pixel(2, 5 - k), expected[k]) << "line " << k;
        EXPECT_EQ(image.pixel(10 - k, 2), expected[k]) << "column " << k;
    }
    EXPECT_EQ(image.pixel(1, 8), qRgb(240, 240, 240)) << "system colours are resolved";
    EXPECT_TRUE(s.white(4, 3));
    EXPECT_TRUE(s.white(2, 6));
    EXPECT_TRUE(s.white(6, 8));
}

// DrawEdge on the rectangle {2, 2, 8, 7}. The surface is filled red first, so an untouched pixel
// reads as `none`. The four sampled corners (2, 2), (7, 2), (2, 6) and (7, 6) are the last pixels
// inside the rectangle's right and bottom edges.
TEST(Canvas, DrawEdgeTable)
{
    const QRgb light = qRgb(255, 255, 255); // button highlight
    const QRgb shadow = qRgb(160, 160, 160); // button shadow
    const QRgb dark = qRgb(105, 105, 105); // 3D dark shadow
    const QRgb light3d = qRgb(227, 227, 227); // 3D light
    const QRgb none = qRgb(255, 0, 0);
    struct Case {
        unsigned edge;
        unsigned flags;
        QRgb topLeft, topRight, bottomLeft, bottomRight, inside;
        CanvasRect after; // with BF_ADJUST in the flags
    };
    // With BF_ADJUST, the rectangle shrinks by the width of each drawn side. BDR_SUNKENINNER with
    // BF_TOPLEFT gives {3, 3, 8, 7}, and EDGE_SUNKEN on all four sides, two pixels each, gives {4,
    // 4, 6, 5}. Without the flag, the rectangle is unchanged.
    const Case cases[] = {
        { BDR_RAISEDINNER, BF_RECT, light, shadow, shadow, shadow, none, { 2, 2, 8, 7 } },
        { BDR_RAISEDINNER, BF_TOPLEFT, light, light, light, none, none, { 2, 2, 8, 7 } },
        { BDR_SUNKENINNER, BF_TOPLEFT | BF_ADJUST, dark, dark, dark, none, none, { 3, 3, 8, 7 } },
        { BDR_RAISEDINNER, BF_BOTTOMRIGHT, none, shadow, shadow, shadow, none, { 2, 2, 8, 7 } },
        { EDGE_SUNKEN, BF_RECT | BF_ADJUST, shadow, light, light, light, dark, { 4, 4, 6, 5 } },
        { EDGE_RAISED, BF_RECT, light3d, dark, dark, dark, light, { 2, 2, 8, 7 } },
    };
    for (const Case& k : cases) {
        Surface s(10, 10);
        s.canvas().brush().color = rgbColor(255, 0, 0);
        s.canvas().FillRect({ 0, 0, 10, 10 });
        CanvasRect r { 2, 2, 8, 7 };
        s.canvas().DrawEdge(r, k.edge, k.flags);
        EXPECT_EQ(r, k.after) << k.edge << "/" << k.flags;
        const QImage& image = s.image();
        EXPECT_EQ(image.pixel(2, 2), k.topLeft) << k.edge << "/" << k.flags;
        EXPECT_EQ(image.pixel(7, 2), k.topRight) << k.edge << "/" << k.flags;
        EXPECT_EQ(image.pixel(2, 6), k.bottomLeft) << k.edge << "/" << k.flags;
        EXPECT_EQ(image.pixel(7, 6), k.bottomRight) << k.edge << "/" << k.flags;
        EXPECT_EQ(image.pixel(3, 3), k.inside) << k.edge << "/" << k.flags;
        EXPECT_EQ(image.pixel(8, 7), none) << "nothing outside the rectangle";
    }
}

// Inside the guard's scope, the clip {2, 2, 5, 5} limits a full-canvas fill to x and y 2 to 4.
// RectVisible is true for any overlap. Once the guard is destroyed, no clip remains, and (8, 8) is
// painted unclipped.
TEST(Canvas, ClipLimitsDrawingAndGuardRestoresIt)
{
    Surface s(10, 10);
    s.canvas().brush().color = 0x000000;
    {
        CanvasClipGuard guard(s.canvas());
        s.canvas().setClipRect({ 2, 2, 5, 5 });
        EXPECT_FALSE(s.canvas().RectVisible({ 6, 6, 8, 8 }));
        EXPECT_TRUE(s.canvas().RectVisible({ 4, 4, 8, 8 }));
        s.canvas().FillRect({ 0, 0, 10, 10 });
    }
    EXPECT_FALSE(s.canvas().hasClip());
    s.canvas().FillRect({ 8, 8, 9, 9 });
    EXPECT_TRUE(s.black(2, 2));
    EXPECT_TRUE(s.black(4, 4));
    EXPECT_TRUE(s.white(5, 5));
    EXPECT_TRUE(s.white(1, 1));
    EXPECT_TRUE(s.black(8, 8));
}

// Name substitution ignores case and leaves unknown names unchanged. A size in points becomes
// round(size × dpi / 72) pixels: 10 × 600 / 72 = 83.3 gives 83. A negative height is used directly
// as the pixel size.
TEST(Canvas, FontNamesMapToInstalledFonts)
{
    EXPECT_EQ(SubstituteFontName("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontName("times new roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFontName("Courier New"), "Liberation Mono");
    EXPECT_EQ(SubstituteFontName("DejaVu Sans"), "DejaVu Sans");

    CanvasFont f;
    f.spec.name = "Arial";
    f.spec.size = 10;
    EXPECT_EQ(MakeQFont(f, 96).pixelSize(), 13); // round(10 x 96 / 72)
    EXPECT_EQ(MakeQFont(f, 600).pixelSize(), 83);
    f.height = -20;
    EXPECT_EQ(MakeQFont(f, 96).pixelSize(), 20);
    // A positive height is the cell height, so ascent plus descent comes within one pixel of it.
    f.height = 20; // cell height: ascent plus descent
    const QFont q = MakeQFont(f, 96);
    QFontMetrics fm(q);
    EXPECT_NEAR(fm.ascent() + fm.descent(), 20, 1);
    EXPECT_EQ(QFontInfo(q).family(), "Liberation Sans");
}

// The one conversion every drawing file uses: byte order, system colours
// resolved on the way to Qt, alpha dropped on the way back.
TEST(QtColor, ConvertsBothWays)
{
    // Each case is converted to Qt and back. The way back yields a plain RGB Color, so a system
    // colour returns as its resolved value: clBtnFace comes back as rgbColor(240, 240, 240), not
    // as clBtnFace.
    const struct {
        Color color;
        QColor qt;
    } cases[] = {
        { rgbColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56) },
        { clNavy, QColor(0, 0, 0x80) },
        { clBtnFace, QColor(240, 240, 240) },
        { clHighlight, QColor(51, 153, 255) },
        { clWindowText, QColor(0, 0, 0) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toQColor(c.color), c.qt) << std::hex << c.color;
        EXPECT_EQ(toQRgb(c.color), c.qt.rgb()) << std::hex << c.color;
        const Color rgb = rgbColor(c.qt.red(), c.qt.green(), c.qt.blue());
        EXPECT_EQ(fromQColor(c.qt), rgb) << std::hex << c.color;
        EXPECT_EQ(fromQRgb(c.qt.rgb()), rgb) << std::hex << c.color;
    }
    // Alpha is discarded when converting from Qt.
    EXPECT_EQ(fromQColor(QColor(1, 2, 3, 4)), rgbColor(1, 2, 3));
    EXPECT_EQ(fromQRgb(qRgba(1, 2, 3, 4)), rgbColor(1, 2, 3));
}

// A 400 × 200 surface with a clear brush, so text draws no background. Each line the canvas draws
// is appended to `lines`, which lets the layout be checked without inspecting pixels.
class DrawTextTest : public ::testing::Test
{
protected:
    DrawTextTest()
        : s(400, 200)
    {
        s.canvas().brush().style = BrushStyle::Clear;
        s.canvas().setTextObserver([this](int x, int y, const std::string& t) {
            lines.push_back({ x, y, t });
        });
    }
    Surface s;
    std::vector<DrawnLine> lines;
};

// DT_CALCRECT returns the text height and widens the rectangle from its left and top to the text's
// extent without drawing anything. Two lines give 2 × h, and the right edge becomes the wider
// line's width.
TEST_F(DrawTextTest, CalcRectMeasuresWithoutDrawing)
{
    Canvas& c = s.canvas();
    const int w = c.TextWidth("Hello world");
    const int h = c.TextHeight("Hello world");
    CanvasRect r { 10, 10, 300, 300 };
    EXPECT_EQ(c.DrawText("Hello world", r, DT_CALCRECT | DT_SINGLELINE), h);
    EXPECT_EQ(r, (CanvasRect { 10, 10, 10 + w, 10 + h }));
    CanvasRect two { 0, 0, 300, 0 };
    EXPECT_EQ(c.DrawText("Hello\r\nworld", two, DT_CALCRECT), 2 * h);
    EXPECT_EQ(two.right,
        c.TextWidth("world") > c.TextWidth("Hello") ? c.TextWidth("world") : c.TextWidth("Hello"));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(s.white(15, 15));
}

TEST_F(DrawTextTest, WordBreakTable)
{
    Canvas& c = s.canvas();
    struct Case {
        const char* text;
        std::string widthOf; // the rectangle is as wide as this text
        unsigned flags;
        std::vector<std::string> expected;
    };
    // Breaking happens at spaces, and a run of spaces at a break is dropped. A word wider than the
    // rectangle stays whole on its own line. CR LF and a lone LF both break lines even without
    // DT_WORDBREAK, and an empty line is kept. DT_SINGLELINE turns each of CR and LF into a space,
    // which is why the result has two spaces. A single & is removed and && becomes &, unless
    // DT_NOPREFIX is set.
    const Case cases[] = {
        { "aaa bbb ccc", "aaa bbb", DT_WORDBREAK, { "aaa bbb", "ccc" } },
        { "aaa bbb ccc", "aaa bb", DT_WORDBREAK, { "aaa", "bbb", "ccc" } },
        { "aaa   bbb", "aaa", DT_WORDBREAK, { "aaa", "bbb" } },
        { "abcdefghij x", "abc", DT_WORDBREAK, { "abcdefghij", "x" } },
        { "one\r\ntwo\nthree", "one two three", 0, { "one", "two", "three" } },
        { "one\r\ntwo", "one two", DT_SINGLELINE, { "one  two" } },
        { "a\n\nb", "a", DT_WORDBREAK, { "a", "", "b" } },
        { "&File &&", "File & x", 0, { "File &" } },
        { "&File", "File & x", DT_NOPREFIX, { "&File" } },
    };
    for (const Case& k : cases) {
        lines.clear();
        CanvasRect r { 0, 0, c.TextWidth(k.widthOf), 200 };
        c.DrawText(k.text, r, k.flags);
        std::vector<std::string> got;
        for (const DrawnLine& l : lines)
            got.push_back(l.text);
        EXPECT_EQ(got, k.expected) << k.text;
    }
}

// The rectangle is 100 wide and 60 tall. Right and bottom alignment place the line at (110 - w, 80
// - h). Centring uses integer halves of the slack, and the default is left and top.
TEST_F(DrawTextTest, AlignmentPlacesEachLine)
{
    Canvas& c = s.canvas();
    const int w = c.TextWidth("ab");
    const int h = c.TextHeight("ab");
    CanvasRect r { 10, 20, 110, 80 };
    c.DrawText("ab", r, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
    c.DrawText("ab", r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    c.DrawText("ab", r, DT_LEFT);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].x, 110 - w);
    EXPECT_EQ(lines[0].y, 80 - h);
    EXPECT_EQ(lines[1].x, 10 + (100 - w) / 2);
    EXPECT_EQ(lines[1].y, 20 + (60 - h) / 2);
    EXPECT_EQ(lines[2].x, 10);
    EXPECT_EQ(lines[2].y, 20);
}

// The shortened line ends in "...", fits the rectangle's width, and keeps at least one character
// of the text.
TEST_F(DrawTextTest, EndEllipsisShortensTheLineToFit)
{
    Canvas& c = s.canvas();
    CanvasRect r { 0, 0, c.TextWidth("abcdef"), 50 };
    c.DrawText("abcdefghijklmnop", r, DT_SINGLELINE | DT_END_ELLIPSIS);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].text.ends_with("..."));
    EXPECT_LE(c.TextWidth(lines[0].text), r.width());
    EXPECT_GT(lines[0].text.size(), 3u);
}

// A tab stop is 8 times the font's average character width at 96 dpi. A tab moves to the next stop
// counted from the rectangle's left, so "abc" (shorter than one stop) followed by a tab puts "x"
// at one stop, and two tabs put "y" at two stops.
TEST_F(DrawTextTest, ExpandTabsMovesToStopsOfEightAverageCharacters)
{
    Canvas& c = s.canvas();
    const int stop = 8 * QFontMetrics(MakeQFont(c.font(), 96)).averageCharWidth();
    ASSERT_GT(stop, c.TextWidth("abc"));
    const auto width = [&](const char* text, unsigned flags) {
        CanvasRect r { 10, 0, 400, 0 };
        c.DrawText(text, r, flags | DT_CALCRECT);
        return r.width();
    };
    EXPECT_EQ(width("abc\tx", DT_EXPANDTABS), stop + c.TextWidth("x"));
    EXPECT_EQ(width("\tx", DT_EXPANDTABS), stop + c.TextWidth("x"));
    EXPECT_EQ(width("x\t\ty", DT_EXPANDTABS), 2 * stop + c.TextWidth("y"));
    EXPECT_EQ(width("abc\tx", 0), c.TextWidth("abc\tx")) << "without the flag a tab is a character";

    // Drawn: "x" starts at the stop, counted from the rectangle's left.
    c.font().height = -30;
    const int bigStop = 8 * QFontMetrics(MakeQFont(c.font(), 96)).averageCharWidth();
    CanvasRect r { 20, 0, 400, 100 };
    c.DrawText("\tI", r, DT_EXPANDTABS | DT_SINGLELINE);
    // The loop finds the leftmost column holding any non-white pixel. The 10-pixel margin allows
    // for the glyph's own left bearing after the stop.
    int firstInk = -1;
    for (int x = 0; x < 400 && firstInk < 0; ++x)
        for (int y = 0; y < 100; ++y)
            if (s.image().pixel(x, y) != qRgb(255, 255, 255)) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 20 + bigStop);
    EXPECT_LT(firstInk, 20 + bigStop + 10);
}

// A 40-pixel "WWWW" in a 10 × 10 rectangle would spill far to the right. Clipped, no ink appears
// right of x 10 in rows 0 to 59. With DT_NOCLIP, more than 100 pixels do.
TEST_F(DrawTextTest, TextIsClippedToTheRectangleUnlessNoClip)
{
    Canvas& c = s.canvas();
    c.font().height = -40;
    CanvasRect r { 0, 0, 10, 10 };
    c.DrawText("WWWW", r, DT_SINGLELINE);
    CanvasRect r2 { 0, 100, 10, 110 };
    c.DrawText("WWWW", r2, DT_SINGLELINE | DT_NOCLIP);
    const QImage& img = s.image();
    int inkOutside = 0;
    int inkOutsideNoClip = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 10; x < 200; ++x)
            inkOutside += img.pixel(x, y) != qRgb(255, 255, 255);
    for (int y = 100; y < 160; ++y)
        for (int x = 10; x < 200; ++x)
            inkOutsideNoClip += img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(inkOutside, 0);
    EXPECT_GT(inkOutsideNoClip, 100);
}

// With a solid brush, TextOut fills the text's whole cell, so the cell's bottom-left pixel at (5,
// 5 + h - 1) is blue.
TEST_F(DrawTextTest, TextOutOnSolidBrushFillsTheCell)
{
    Canvas& c = s.canvas();
    c.brush() = { rgbColor(0, 0, 255), BrushStyle::Solid };
    c.TextOut(5, 5, "i");
    const int h = c.TextHeight("i");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(s.image().pixel(5, 5 + h - 1), qRgb(0, 0, 255));
}

// TextOutAdvances places each character at the given advance instead of the font's own. A clip
// rectangle cuts off only the ink that falls outside it.
TEST_F(DrawTextTest, SpacedTextPutsEachCharacterAtItsAdvanceAndClipsOnlyOverflow)
{
    Canvas& c = s.canvas();
    c.font().height = -20;
    // Ink columns of the row band [y0, y1).
    auto inkColumns = [this](int y0, int y1) {
        std::vector<int> xs;
        const QImage& img = s.image();
        for (int x = 0; x < img.width(); ++x)
            for (int y = y0; y < y1; ++y)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    c.TextOutAdvances(10, 0, "III", { 60, 60, 60 });
    const CanvasRect clip { 0, 40, 75, 80 };
    c.TextOutAdvances(10, 40, "III", { 60, 60, 60 }, &clip);
    const CanvasRect wide { 0, 100, 400, 140 };
    c.TextOutAdvances(10, 100, "III", { 60, 60, 60 }, &wide);

    const std::vector<int> free = inkColumns(0, 40);
    ASSERT_FALSE(free.empty());
    // Three strokes, 60 pixels apart.
    std::vector<int> starts { free[0] };
    // A new stroke starts wherever a column is not adjacent to the previous ink column.
    for (size_t i = 1; i < free.size(); ++i)
        if (free[i] > free[i - 1] + 1)
            starts.push_back(free[i]);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 60);
    EXPECT_EQ(starts[2] - starts[1], 60);
    // The clip keeps the first two strokes only; a clip that holds the
    // whole text changes nothing.
    const std::vector<int> clipped = inkColumns(40, 80);
    ASSERT_FALSE(clipped.empty());
    EXPECT_EQ(clipped.front(), free.front());
    EXPECT_LT(clipped.back(), 75);
    EXPECT_GT(clipped.back(), starts[1]);
    EXPECT_EQ(inkColumns(100, 140), free);
    // The observer reports one line per TextOutAdvances call, not one per character.
    EXPECT_EQ(lines.size(), 3u);
}

// TextWidth and CharWidths measure with the canvas font. Setting the painter's font to 60 pixels
// changes neither result. Measuring puts the canvas font's 20 pixels back on the painter.
TEST(Canvas, MeasuresFollowTheCanvasFontWhateverThePainterHolds)
{
    Surface s(200, 100);
    Canvas& c = s.canvas();
    c.font().height = -20;
    const int small = c.TextWidth("Hello");
    const std::vector<int> smallChars = c.CharWidths("Hel");
    c.font().height = -40;
    // Doubling the height roughly doubles the width. The two pixels of slack allow for rounding in
    // the font's metrics.
    EXPECT_NEAR(c.TextWidth("Hello"), 2 * small, 2);
    EXPECT_GT(c.CharWidths("Hel")[0], smallChars[0]);
    c.font().height = -20;
    QFont other = c.painter().font();
    other.setPixelSize(60);
    c.painter().setFont(other);
    EXPECT_EQ(c.TextWidth("Hello"), small);
    EXPECT_EQ(c.CharWidths("Hel"), smallChars);
    EXPECT_EQ(c.painter().font().pixelSize(), 20);
}

// Numbers, dates and times are measured from their characters' advances
// without shaping; the widths must stay those of the shaped text, in every
// face, style and size a report uses.
TEST(Canvas, NumericTextsMeasureAsTheShapedText)
{
    Surface s(200, 100);
    Canvas& c = s.canvas();
    // The fixed seed gives the same 150 random strings on every run. Each is 1 to 14 characters
    // long, since rng() % 14 ranges over 0 to 13.
    std::mt19937 rng(11);
    const std::string alphabet = "0123456789 .,:;/+-%()";
    std::vector<std::string> texts = { "0", "1", "11", "-1.5", "12/31/2024", "23:59", "1,234.56",
        "(100%)", "  7 ", "+49 30 1234567" };
    for (int i = 0; i < 150; ++i) {
        std::string t(1 + rng() % 14, ' ');
        for (char& ch : t)
            ch = alphabet[rng() % alphabet.size()];
        texts.push_back(t);
    }
    // Every face, style and height combination is tried: 4 × 3 × 5 = 60 font settings, each over
    // all 160 texts.
    for (const char* face : { "Arial", "Times New Roman", "Courier New", "Tahoma" })
        for (const FontStyles style :
            { FontStyles(fsNone), FontStyles(fsBold), FontStyles(fsItalic | fsBold) })
            for (const int height : { -9, -12, -13, -38, -50 }) {
                c.font().spec.name = face;
                c.font().spec.style = style;
                c.font().height = height;
                for (const std::string& t : texts) {
                    const int width = c.TextWidth(t);
                    // The expected width is the painter font's shaped advance, and that painter
                    // font is the canvas font, since measuring puts it on the painter. ASSERT
                    // stops at the first mismatch, and the message names its face, height and
                    // text.
                    ASSERT_EQ(width,
                        QFontMetrics(c.painter().font())
                            .horizontalAdvance(QString::fromStdString(t)))
                        << face << " " << height << " \"" << t << "\"";
                }
            }
}
