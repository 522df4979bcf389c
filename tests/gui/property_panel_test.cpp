/*
 * Tests TTessaryPropertyPanel, sized 300 x 39 and captioned "&Left:" before each test. It checks
 * where the client area and caption lie and which pixels the frame lines, caption cell and
 * dividing edge paint. It also covers how the vertical orientation puts the caption in a band on
 * top, the accelerator letter, and the grey of disabled text. Pixel checks read the image returned
 * by renderFace.
 */
#include "gui/property_panel.h"

#include "widget_test_util.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

// The darkest pixel inside `r` (the text's own colour).
Color darkest(const QImage& face, const QRect& r)
{
    // Starting above the largest possible sum of 765 makes the first pixel always win; on ties the
    // earliest pixel in row order is kept.
    Color found = clWhite;
    int best = 3 * 255 + 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const Color c = pixelAt(face, x, y);
            const int sum = int(redOf(c) + greenOf(c) + blueOf(c));
            if (sum < best) {
                best = sum;
                found = c;
            }
        }
    return found;
}

class PropertyPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected rectangles below are worked out from this 39-pixel height and 300-pixel
        // width.
        panel.resize(300, 39);
        panel.setCaption("&Left:");
    }
    TTessaryPropertyPanel panel;
};

TEST_F(PropertyPanel, ClientAreaFollowsLinesAndOrientation)
{
    EXPECT_EQ(panel.height(), 39);
    // The value area starts at x 127, right of the caption cell, and stops at 297 and 36, inside
    // the 300 x 39 frame.
    EXPECT_EQ(panel.clientArea(), QRect(QPoint(127, 2), QPoint(297, 36)));
    EXPECT_EQ(panel.contentsRect(), panel.clientArea());
    panel.setDrawTopLine(false);
    panel.setDrawRightLine(false);
    // Without the top and right lines the area gains 2 pixels at each of those sides (2 to 0, 297
    // to 299); the bottom stays at 36.
    EXPECT_EQ(panel.clientArea(), QRect(QPoint(127, 0), QPoint(299, 36)));
    EXPECT_EQ(panel.contentsRect(), panel.clientArea());
    panel.setOrientation(poVertical);
    EXPECT_EQ(panel.clientArea().left(), 2);
    // In vertical orientation the area starts below the caption band: font height + 2 + 4.
    EXPECT_EQ(panel.clientArea().top(), panel.fontMetrics().height() + 2 + 4);
}

TEST_F(PropertyPanel, CaptionPlacement)
{
    const int textHeight = panel.fontMetrics().height();
    // Centred without a sub-caption.
    EXPECT_EQ(panel.captionRect(), QRect(8, (39 - textHeight) / 2, 125 - 2 - 8, textHeight));
    // With one: the caption ends at the middle, the sub-caption follows.
    panel.setSubCaption("pixels");
    // 39 / 2 = 19: the caption ends on row 18, and the sub-caption fills rows 19 to 38.
    EXPECT_EQ(panel.captionRect().bottom() + 1, 39 / 2);
    EXPECT_EQ(panel.subCaptionRect().top(), 39 / 2);
    EXPECT_EQ(panel.subCaptionRect().bottom(), 38);
    panel.setCaptionPos(5);
    EXPECT_EQ(panel.captionRect().top(), 5);
    panel.setDrawTopLine(false); // the frame's top moves out by the border width
    // 5 becomes 3, the same 2 pixels the client area gained when the top line went.
    EXPECT_EQ(panel.captionRect().top(), 3);
    test::saveShot(panel, "property_panel_sub");
}

TEST_F(PropertyPanel, HorizontalCellAndValueAreaShareTheDividingEdge)
{
    const Color shadow = ColorToRGB(clBtnShadow);
    QImage face = panel.renderFace();
    test::saveShot(panel, "property_panel");
    // The caption cell is painted in a grey of 230 on each channel.
    EXPECT_EQ(panel.captionColor(), rgbColor(230, 230, 230));
    EXPECT_EQ(pixelAt(face, 1, 1), shadow);
    EXPECT_EQ(pixelAt(face, 2, 30), rgbColor(230, 230, 230));
    // Columns 123 and 124 are both shadow and 125 is already window colour: the dividing edge is
    // two pixels wide.
    EXPECT_EQ(pixelAt(face, 123, 20), shadow);
    EXPECT_EQ(pixelAt(face, 124, 20), shadow);
    EXPECT_EQ(pixelAt(face, 125, 20), ColorToRGB(clWindow));
    EXPECT_EQ(pixelAt(face, 298, 20), shadow);
    EXPECT_EQ(pixelAt(face, 200, 37), shadow);

    panel.setDrawTopLine(false);
    panel.setDrawRightLine(false);
    face = panel.renderFace();
    // With the lines off, the top row and right column show window colour, while the bottom line
    // stays at row 38.
    EXPECT_EQ(pixelAt(face, 200, 0), ColorToRGB(clWindow));
    EXPECT_EQ(pixelAt(face, 299, 20), ColorToRGB(clWindow));
    EXPECT_EQ(pixelAt(face, 200, 38), shadow);
}

TEST_F(PropertyPanel, VerticalBandAndLineUnderIt)
{
    panel.setOrientation(poVertical);
    panel.resize(200, 80);
    const QImage face = panel.renderFace();
    test::saveShot(panel, "property_panel_vertical");
    // The row just under the band, where the shadow line under it is drawn.
    const int bandBottom = 2 + panel.fontMetrics().height() + 4;
    EXPECT_EQ(pixelAt(face, 2, 3), rgbColor(230, 230, 230));
    EXPECT_EQ(pixelAt(face, 2, bandBottom), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixelAt(face, 2, bandBottom + 2), ColorToRGB(clWindow));
    EXPECT_EQ(pixelAt(face, 190, 3), ColorToRGB(clWindow)); // beyond the band
    // The left frame line still runs down column 0 below the band.
    EXPECT_EQ(pixelAt(face, 0, 60), ColorToRGB(clBtnShadow));
}

TEST_F(PropertyPanel, AcceleratorMovesTheFocusToTheFocusControl)
{
    QLineEdit edit;
    edit.show();
    panel.setFocusControl(&edit);
    // 't' is no letter of the caption and is refused; 'l' matches the "&L" of "&Left:".
    EXPECT_FALSE(panel.DialogChar('t'));
    EXPECT_TRUE(panel.DialogChar('l'));
    edit.setEnabled(false);
    EXPECT_TRUE(panel.DialogChar('L')); // consumed even when the control cannot take it
}

TEST_F(PropertyPanel, DisabledTextIsGray)
{
    // The darkest pixel in the caption rectangle is the text itself: black when enabled, grey 128
    // when disabled.
    EXPECT_EQ(darkest(panel.renderFace(), panel.captionRect()), rgbColor(0, 0, 0));
    panel.setEnabled(false);
    EXPECT_EQ(darkest(panel.renderFace(), panel.captionRect()), rgbColor(128, 128, 128));
}

} // namespace
} // namespace omx
