// Colour arithmetic and the theme drawing routines, pixel by pixel.
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

// Makes an RGB32 image filled with one colour, black by default; the tests read its pixels back
// with at().
QImage canvas(int w, int h, Color fill = rgbColor(0, 0, 0))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(int(redOf(fill)), int(greenOf(fill)), int(blueOf(fill))));
    return img;
}

// Converts a pixel back into a Color so it can be compared with rgbColor values.
Color at(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return rgbColor(qRed(p), qGreen(p), qBlue(p));
}

TEST(ThemeUtils, BlendColorsShares)
{
    // Half of 255 is 127.5, which rounds to 128 whichever colour comes first.
    EXPECT_EQ(BlendColors(rgbColor(0, 0, 0), rgbColor(255, 255, 255), 50), rgbColor(128, 128, 128));
    EXPECT_EQ(BlendColors(rgbColor(255, 255, 255), rgbColor(0, 0, 0), 50), rgbColor(128, 128, 128));
    // 100 and above count in thousandths: 100 is one tenth of color1.
    EXPECT_EQ(BlendColors(rgbColor(250, 0, 0), rgbColor(0, 0, 0), 100), rgbColor(25, 0, 0));
    // 99 still counts as a percentage: 200 * 99 / 100 + 100 * 1 / 100 = 198 + 1 = 199.
    EXPECT_EQ(BlendColors(rgbColor(200, 0, 0), rgbColor(100, 0, 0), 99), rgbColor(199, 0, 0));
    // 1000 thousandths is all of color1, so color2 has no share.
    EXPECT_EQ(BlendColors(rgbColor(1, 2, 3), rgbColor(4, 5, 6), 1000), rgbColor(1, 2, 3));
    // System colours are resolved first.
    EXPECT_EQ(BlendColors(clBtnFace, clBtnFace, 30), ColorToRGB(clBtnFace));
}

TEST(ThemeUtils, ShiftColorClamps)
{
    // Each channel moves by the amount and stops at the ends: 250 + 20 stops at 255, and 5 - 20
    // stops at 0.
    EXPECT_EQ(ShiftColor(rgbColor(250, 10, 128), 20), rgbColor(255, 30, 148));
    EXPECT_EQ(ShiftColor(rgbColor(5, 200, 0), -20), rgbColor(0, 180, 0));
}

TEST(ThemeUtils, BlendPixelWeights)
{
    const Color colour = rgbColor(200, 100, 50), under = rgbColor(10, 20, 30);
    auto expected = [&](int a) {
        // An expected channel gives the colour a weight of a out of 256 and the pixel beneath the
        // rest, rounded by adding 0x7F before the shift.
        auto ch = [&](unsigned c, unsigned p) { return (c * a + p * (256 - a) + 0x7F) >> 8; };
        return rgbColor(ch(200, 10), ch(100, 20), ch(50, 30));
    };
    // Each pair maps the alpha passed in to the weight that is expected: 128 and 254 are weighted
    // one higher, while 127 and 1 keep their value.
    for (const auto& [alpha, weight] : { std::pair { 128, 129 }, std::pair { 127, 127 },
             std::pair { 1, 1 }, std::pair { 254, 255 } }) {
        QImage img = canvas(2, 2, under);
        QPainter p(&img);
        BlendPixel(p, 1, 1, colour, alpha);
        p.end();
        EXPECT_EQ(at(img, 1, 1), expected(weight)) << alpha;
        // Only the target pixel changes, and its neighbour keeps the colour beneath.
        EXPECT_EQ(at(img, 0, 0), under);
    }
    QImage img = canvas(1, 1, under);
    QPainter p(&img);
    // Alpha 0 leaves the pixel as it was; 300, which is above 255, paints the colour outright.
    BlendPixel(p, 0, 0, colour, 0);
    EXPECT_EQ(at(img, 0, 0), under);
    BlendPixel(p, 0, 0, colour, 300);
    p.end();
    EXPECT_EQ(at(img, 0, 0), colour);
}

TEST(ThemeUtils, FillGradientLines)
{
    const Color c1 = rgbColor(0, 100, 200), c2 = rgbColor(90, 0, 20);
    QImage img = canvas(3, 4);
    QPainter p(&img);
    FillGradient(p, QRect(0, 0, 3, 2), c1, c2, 1);
    FillGradient(p, QRect(0, 2, 3, 0), c2, c2, 1); // empty: nothing
    FillGradient(p, QRect(0, 3, 3, 1), c2, c1, 0); // horizontal: color1 on the right
    p.end();
    EXPECT_EQ(at(img, 1, 0), c2);
    // With direction 1, color1 ends up on the bottom row and color2 on the top row.
    EXPECT_EQ(at(img, 1, 1), c1);
    EXPECT_EQ(at(img, 1, 2), rgbColor(0, 0, 0));
    EXPECT_EQ(at(img, 2, 3), c2);
    EXPECT_EQ(at(img, 0, 3), c1);
    // The middle of three columns lies halfway: (0 + 90) / 2 = 45, (100 + 0) / 2 = 50, (200 + 20)
    // / 2 = 110.
    EXPECT_EQ(at(img, 1, 3), rgbColor(45, 50, 110));

    QImage tall = canvas(1, 4);
    QPainter q(&tall);
    FillGradient(q, QRect(0, 0, 1, 4), rgbColor(0, 0, 0), rgbColor(10, 0, 0), 1);
    q.end();
    // Line k from the bottom: 10 * k / 3, truncated.
    EXPECT_EQ(at(tall, 0, 3), rgbColor(0, 0, 0));
    EXPECT_EQ(at(tall, 0, 2), rgbColor(3, 0, 0));
    EXPECT_EQ(at(tall, 0, 1), rgbColor(6, 0, 0));
    EXPECT_EQ(at(tall, 0, 0), rgbColor(10, 0, 0));
    QImage one = canvas(2, 1);
    QPainter r(&one);
    FillGradient(r, QRect(0, 0, 2, 1), rgbColor(7, 7, 7), rgbColor(9, 9, 9), 1);
    r.end();
    // A rect one line high takes color1 on its only line.
    EXPECT_EQ(at(one, 1, 0), rgbColor(7, 7, 7));
}

TEST(ThemeUtils, TwoColourAndRoundFrames)
{
    const Color a = rgbColor(255, 0, 0), b = rgbColor(0, 0, 255);
    QImage img = canvas(5, 4);
    QPainter p(&img);
    // On a 5 x 4 frame the top and left edges take a, the bottom and right edges take b, and the
    // top-right and bottom-left corners, where the two meet, take a 50% blend; the inside stays
    // black.
    DrawTwoColorFrame(p, QRect(0, 0, 5, 4), a, b);
    p.end();
    EXPECT_EQ(at(img, 0, 0), a);
    EXPECT_EQ(at(img, 2, 0), a);
    EXPECT_EQ(at(img, 0, 2), a);
    EXPECT_EQ(at(img, 2, 3), b);
    EXPECT_EQ(at(img, 4, 1), b);
    EXPECT_EQ(at(img, 4, 0), BlendColors(a, b, 50));
    EXPECT_EQ(at(img, 0, 3), BlendColors(a, b, 50));
    EXPECT_EQ(at(img, 2, 2), rgbColor(0, 0, 0));

    QImage round = canvas(10, 10, rgbColor(255, 255, 255));
    QPainter q(&round);
    DrawRoundFrame(q, QRect(0, 0, 10, 10), rgbColor(0, 0, 0));
    q.end();
    // The top edge is solid black at x = 3 and x = 6.
    EXPECT_EQ(at(round, 3, 0), rgbColor(0, 0, 0));
    EXPECT_EQ(at(round, 6, 0), rgbColor(0, 0, 0));
    // The edges leave out their end points: (7, 0) is the corner pattern's
    // alpha 200, as (2, 0) is.
    EXPECT_EQ(at(round, 7, 0), at(round, 2, 0));
    EXPECT_NE(at(round, 7, 0), rgbColor(0, 0, 0));
    // Corner alpha 30 at (0, 0): white moved 30 of 256 towards black.
    const unsigned w30 = (255 * (256 - 30) + 0x7F) >> 8;
    EXPECT_EQ(at(round, 0, 0), rgbColor(w30, w30, w30));
    EXPECT_EQ(at(round, 2, 2), rgbColor(255, 255, 255)); // alpha 0
    EXPECT_EQ(at(round, 9, 9), rgbColor(w30, w30, w30));
    EXPECT_EQ(at(round, 1, 1), at(round, 8, 8)); // alpha 200 on both
}

TEST(ThemeUtils, ButtonAndItemFaces)
{
    QImage img = canvas(20, 12, rgbColor(1, 1, 1));
    QPainter p(&img);
    // The corner pixel takes the first colour and the middle the fill, while (1, 3) holds
    // ThemeWhiteColor blended 75% over the fill.
    DrawButtonFace(p, QRect(0, 0, 20, 12), rgbColor(0, 0, 255), rgbColor(200, 200, 200), false);
    p.end();
    EXPECT_EQ(at(img, 0, 0), rgbColor(0, 0, 255));
    EXPECT_EQ(at(img, 10, 6), rgbColor(200, 200, 200));
    EXPECT_EQ(at(img, 1, 3), BlendColors(ThemeWhiteColor, rgbColor(200, 200, 200), 75));

    QImage normal = canvas(20, 12), hot = canvas(20, 12), pushed = canvas(20, 12);
    {
        QPainter a(&normal), b(&hot), c(&pushed);
        DrawItemFace(a, QRect(0, 0, 20, 12), TItemInfo {});
        TItemInfo h;
        // This combination of hoverKind and flags is what the test expects the hot look for: a
        // tinted frame and line at y = 1 with a white middle.
        h.hoverKind = 2;
        h.flags = 2;
        DrawItemFace(b, QRect(0, 0, 20, 12), h);
        TItemInfo pu;
        pu.pushed = true;
        DrawItemFace(c, QRect(0, 0, 20, 12), pu);
    }
    EXPECT_EQ(at(normal, 10, 0), ThemeFrameColor);
    EXPECT_EQ(at(normal, 10, 9), rgbColor(235, 235, 227)); // inner frame
    EXPECT_EQ(at(normal, 10, 8), rgbColor(233, 232, 224)); // bottom line of the inside
    EXPECT_EQ(at(normal, 10, 3), rgbColor(254, 254, 253)); // top line of the inside
    EXPECT_EQ(at(hot, 10, 0), rgbColor(110, 151, 193));
    EXPECT_EQ(at(hot, 10, 6), ThemeWhiteColor);
    EXPECT_EQ(at(hot, 10, 1), BlendColors(ThemeWhiteColor, rgbColor(230, 139, 44), 75));
    // In the pushed face the line at y = 1 is ThemeFaceColor darkened by 20, and the line at y =
    // 10 is ThemeLightFaceColor.
    EXPECT_EQ(at(pushed, 10, 1), ShiftColor(ThemeFaceColor, -20));
    EXPECT_EQ(at(pushed, 10, 10), ThemeLightFaceColor);
}

TEST(VelUtils, ThemeButtonFaceOrangeOnlyWhenNotFlat)
{
    QImage raised = canvas(20, 12), flat = canvas(20, 12);
    {
        QPainter a(&raised), b(&flat);
        DrawThemeButtonFace(a, QRect(0, 0, 20, 12), true, false, false, true);
        // This call differs only in the third flag: when it is set, the orange line at y = 1
        // becomes a light grey, while the middle stays white.
        DrawThemeButtonFace(b, QRect(0, 0, 20, 12), true, false, true, true);
    }
    EXPECT_EQ(at(raised, 10, 1), BlendColors(ThemeWhiteColor, rgbColor(230, 139, 44), 75));
    EXPECT_EQ(at(raised, 10, 6), ThemeWhiteColor);
    EXPECT_EQ(at(flat, 10, 1), rgbColor(240, 240, 236));
    EXPECT_EQ(at(flat, 10, 6), ThemeWhiteColor);
    EXPECT_EQ(at(flat, 10, 0), ThemeFrameColor);
}

TEST(VelUtils, SteppedGradient)
{
    QImage img = canvas(1, 255);
    QPainter p(&img);
    // Going down the rows from black, each channel rises one per row until it reaches its end
    // value, so green stops at 10 while red goes on to 200 at row 200.
    FillSteppedGradient(p, QRect(0, 0, 1, 255), rgbColor(0, 0, 0), rgbColor(255, 10, 0), 1);
    p.end();
    EXPECT_EQ(at(img, 0, 0), rgbColor(0, 0, 0));
    EXPECT_EQ(at(img, 0, 5), rgbColor(5, 5, 0));
    EXPECT_EQ(at(img, 0, 10), rgbColor(10, 10, 0));
    EXPECT_EQ(at(img, 0, 200), rgbColor(200, 10, 0));
    QImage same = canvas(4, 3);
    QPainter q(&same);
    // Equal end colours fill the whole rect with that colour, including with direction 0.
    FillSteppedGradient(q, QRect(0, 0, 4, 3), rgbColor(9, 8, 7), rgbColor(9, 8, 7), 0);
    q.end();
    EXPECT_EQ(at(same, 3, 2), rgbColor(9, 8, 7));
}

TEST(VelUtils, NumberHelpersPickTheRightSide)
{
    EXPECT_EQ(IntMax(-1, 2), 2);
    EXPECT_EQ(IntMax(7, -7), 7);
    EXPECT_EQ(FloatMin(1.0, 3.0), 1.0);
    EXPECT_EQ(FloatMin(3.0, -1.5), -1.5);
    EXPECT_EQ(FloatMax(1.0, 3.0), 3.0);
    EXPECT_EQ(FloatMax(3.0, -1.5), 3.0);
}

TEST(VelUtils, StringHookReadsTheStringTableUntilReplaced)
{
    // While no hook replaces it, id 130 comes from the string table with its %s kept.
    EXPECT_EQ(LoadStringHook(130), "Invalid database ID: %s");
}

} // namespace
} // namespace omx
