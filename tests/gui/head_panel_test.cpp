/*
 * Tests for the captioned head panel and the gradient panel, checked through pixels of images
 * returned by renderFace and through the geometry the panels report. The band colour is derived
 * from the highlight colour so that it contrasts with button text, and its right end, corners,
 * under-line, full-width mode, divider, glyph label and focus control are each checked on their
 * own. The CaptionedHeadPanel fixture sets a caption and sub-caption and measures them with the
 * panel's own font, so the expected positions follow whatever font the test machine gives.
 * LowColorDisplay clears the global IsHiColorDisplay flag for one scope.
 */
#include "gui/head_panel.h"

#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include "widget_test_util.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

// Switches the display flag for one test.
class LowColorDisplay
{
public:
    LowColorDisplay() { IsHiColorDisplay = false; }
    ~LowColorDisplay() { IsHiColorDisplay = m_saved; }

private:
    // Member initialisers run before the constructor body, so this captures the flag before it is
    // cleared; the destructor puts that value back whenever the object leaves scope, so later
    // tests still see the original flag.
    bool m_saved = IsHiColorDisplay;
};

// The default band is clHighlight moved just far enough from clBtnText to reach a contrast of 350,
// which is the doubled minimum of 175 given in the comment below.
TEST(HeadPanelColor, HighlightIsMadeToContrastWithButtonText)
{
    // Black button text: the minimum contrast of 175 doubles to 350.
    EXPECT_LT(colorContrast(clHighlight, clBtnText), 350);
    // With no colour given, the result is the default band, which must equal the global
    // HeadPanelColor used by the painting tests.
    const Color band = headPanelColorFor(std::nullopt);
    EXPECT_EQ(HeadPanelColor, band);
    EXPECT_GE(colorContrast(band, clBtnText), 350);
    // The upper bound of 353 shows the search stops close to the threshold instead of jumping to
    // an extreme colour.
    EXPECT_LT(colorContrast(band, clBtnText), 353); // moved only as far as needed
    EXPECT_GT(greenOf(band), greenOf(ColorToRGB(clHighlight))); // lighter

    // Far enough already: unchanged; light text pushes colours darker.
    EXPECT_EQ(contrastColor(clWhite, clBlack, 175), clWhite);
    // A colour that already contrasts enough with the text is returned unchanged.
    EXPECT_EQ(headPanelColorFor(rgbColor(0, 255, 128)), rgbColor(0, 255, 128));
    // Against white text the colour reaches the contrast by growing darker, so its red channel
    // falls below the starting 200.
    const Color onWhite = contrastColor(rgbColor(200, 200, 255), clWhite, 175);
    EXPECT_GE(colorContrast(onWhite, clWhite), 175);
    EXPECT_LT(redOf(onWhite), 200u);
}

// Without captions there is no band: only the left edge and the plain face are drawn.
TEST(HeadPanel, WithoutCaptionsOnlyTheFillAndTheLeftEdge)
{
    TVelHeadPanel panel;
    panel.resize(200, 100);
    // The client area keeps a 6-pixel left margin and the full height, so a 200-pixel-wide panel
    // gives 194.
    EXPECT_EQ(panel.clientArea(), QRect(6, 0, 194, 100));
    // contentsRect must match clientArea so that child layouts use the same area the painting
    // leaves free.
    EXPECT_EQ(panel.contentsRect(), panel.clientArea());
    const QImage face = panel.renderFace();
    const Color face0 = ColorToRGB(clBtnFace);
    EXPECT_EQ(pixelAt(face, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixelAt(face, 1, 99), face0);
    // Column 1 is coloured at mid-height but plain in the bottom row, so the edge does not reach
    // the last row.
    EXPECT_NE(pixelAt(face, 1, 50), face0);
    for (const QPoint p : { QPoint(2, 0), QPoint(50, 1), QPoint(3, 3), QPoint(199, 99) })
        EXPECT_EQ(pixelAt(face, p.x(), p.y()), face0) << p.x() << "," << p.y();
}

class CaptionedHeadPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.resize(400, 80);
        // The ampersand marks the accelerator letter and is not drawn, which is why the width
        // below measures "Tables".
        panel.setCaption("&Tables");
        panel.setSubCaption("(3)");
        const QFontMetrics fm = panel.fontMetrics();
        captionWidth = fm.horizontalAdvance("Tables");
        // The sub-caption gets 4 pixels of padding on top of its text width.
        subWidth = fm.horizontalAdvance("(3)") + 4;
        // 2 pixels above the text, the text height and 3 below give the row of the line drawn
        // under the band.
        bandBottom = 2 + fm.height() + 3;
    }
    TVelHeadPanel panel;
    int captionWidth = 0;
    int subWidth = 0;
    int bandBottom = 0;
};

TEST_F(CaptionedHeadPanel, BandEndsHalfWayFromTheTextsToTheRightEdge)
{
    // The texts end after a 2-pixel left margin, both captions and an 8-pixel gap; at width 400, a
    // textsEnd of 100 would put the band end at 100 + 300 / 2 = 250.
    const int textsEnd = 2 + captionWidth + subWidth + 8;
    EXPECT_EQ(panel.bandEnd(), textsEnd + (400 - textsEnd) / 2);
    // When the panel is narrower than its texts, the band end is clamped to the panel width.
    panel.resize(textsEnd - 1, 80);
    EXPECT_EQ(panel.bandEnd(), textsEnd - 1);
    // With captions, the client area starts below the band, font height plus 6 pixels down.
    EXPECT_EQ(panel.clientArea().top(), panel.fontMetrics().height() + 6);
    EXPECT_EQ(panel.clientArea().left(), 6);
}

TEST_F(CaptionedHeadPanel, BandAndCornersAndFullWidth)
{
    const Color color = ColorToRGB(clBtnFace);
    const int end = panel.bandEnd();
    QImage face = panel.renderFace();
    test::saveShot(panel, "head_panel");
    // The outer corner pixel is a weak blend at weight 10 and its two neighbours a stronger blend
    // at weight 50, which rounds the corner.
    EXPECT_EQ(pixelAt(face, 0, 0), BlendColors(clBtnShadow, clBtnFace, 10));
    EXPECT_EQ(pixelAt(face, 1, 0), BlendColors(clBtnShadow, clBtnFace, 50));
    EXPECT_EQ(pixelAt(face, 0, 1), BlendColors(clBtnShadow, clBtnFace, 50));
    EXPECT_EQ(pixelAt(face, 2, 3), HeadPanelColor); // the band's left column
    EXPECT_NE(pixelAt(face, 2, 2), HeadPanelColor); // blended corner
    // At the band end the colour already matches the face, while 40 pixels to the left it still
    // does not.
    EXPECT_EQ(pixelAt(face, end - 1, 4), color);
    EXPECT_NE(pixelAt(face, end - 40, 4), color);
    EXPECT_EQ(pixelAt(face, end + 10, 4), color);
    EXPECT_EQ(pixelAt(face, end + 10, bandBottom), color);
    EXPECT_NE(pixelAt(face, end - 40, bandBottom), color); // the line under the band

    // Full width carries the band and the line under it past the band end, while the top edge row
    // still stops there.
    panel.setFullWidth(true);
    face = panel.renderFace();
    EXPECT_NE(pixelAt(face, end + 10, 4), color);
    EXPECT_NE(pixelAt(face, end + 10, bandBottom), color);
    EXPECT_EQ(pixelAt(face, end + 10, 1), color); // the top edge still ends at E
}

TEST_F(CaptionedHeadPanel, DividerRunsDownFromTheLineUnderTheBand)
{
    // The divider is drawn in one column, from just under the band's line and not down to the last
    // row.
    panel.setDividerPos(60);
    const QImage face = panel.renderFace();
    const Color color = ColorToRGB(clBtnFace);
    EXPECT_NE(pixelAt(face, 60, bandBottom + 1), color);
    EXPECT_EQ(pixelAt(face, 60, 79), color);
    EXPECT_EQ(pixelAt(face, 61, bandBottom + 1), color);
}

TEST_F(CaptionedHeadPanel, GlyphFollowsTheSubCaption)
{
    // The glyph label does not exist until setShowGlyph(true) creates it.
    EXPECT_EQ(panel.glyphImage(), nullptr);
    panel.setGlyphHint("Not connected");
    panel.setShowGlyph(true);
    QLabel* glyph = panel.glyphImage();
    ASSERT_NE(glyph, nullptr);
    // The glyph sits after the caption, the 8-pixel gap and the padded sub-caption, 4 pixels from
    // the top.
    EXPECT_EQ(glyph->pos(), QPoint(2 + captionWidth + 8 + subWidth, 4));
    EXPECT_EQ(glyph->toolTip(), "Not connected");
    EXPECT_FALSE(glyph->isHidden());
    // Changing the sub-caption moves the glyph to follow the new text width.
    panel.setSubCaption("(a longer count)");
    EXPECT_EQ(glyph->x(),
        2 + captionWidth + 8 + panel.fontMetrics().horizontalAdvance("(a longer count)") + 4);
    panel.setShowGlyph(false);
    EXPECT_TRUE(glyph->isHidden());
    // Hiding the glyph keeps the same label object for later use.
    EXPECT_EQ(panel.glyphImage(), glyph);
}

TEST_F(CaptionedHeadPanel, LowColourBandIsGray)
{
    // Low colour paints the corner and left edge plain clGray, while the face away from the band
    // stays clBtnFace.
    LowColorDisplay low;
    const QImage face = panel.renderFace();
    EXPECT_EQ(pixelAt(face, 1, 1), clGray);
    EXPECT_EQ(pixelAt(face, 0, 70), clGray);
    EXPECT_EQ(pixelAt(face, 300, 3), ColorToRGB(clBtnFace));
}

// Destroying the focus control clears the panel's reference, so FocusControl never returns a
// dangling pointer.
TEST(HeadPanel, FocusControlIsForgottenWhenFreed)
{
    TVelHeadPanel panel;
    panel.setCaption("&Name");
    auto edit = std::make_unique<QLineEdit>(&panel);
    panel.setFocusControl(edit.get());
    EXPECT_EQ(panel.FocusControl(), edit.get());
    edit.reset();
    EXPECT_EQ(panel.FocusControl(), nullptr);
}

// DialogChar consumes a key only when it matches the caption's accelerator letter regardless of
// case, the panel is enabled and accelerator display is on; a consumed key moves the focus to the
// focus control.
TEST(HeadPanel, AcceleratorMovesTheFocusToTheFocusControl)
{
    QWidget window;
    auto* panel = new TVelHeadPanel(&window);
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    panel->setCaption("Table &name");
    panel->setFocusControl(edit);
    window.show();
    window.activateWindow();
    // The window is shown and activated first so focus changes take effect; the focus starts on a
    // different edit so a move is visible.
    other->setFocus();

    struct Case {
        QChar key;
        bool enabled;
        bool showAccel;
        bool consumed;
    };
    // The only consuming row comes last: once the focus has moved to edit it stays there, and the
    // focus check of any later row would fail.
    const Case cases[] = {
        { 'x', true, true, false },
        { 'n', true, false, false },
        { 'n', false, true, false },
        { 'N', true, true, true },
    };
    for (const Case& c : cases) {
        panel->setEnabled(c.enabled);
        panel->setShowAccelChar(c.showAccel);
        EXPECT_EQ(panel->DialogChar(c.key), c.consumed) << c.key.toLatin1();
        EXPECT_EQ(window.focusWidget() == edit, c.consumed) << c.key.toLatin1();
    }
    // "&&" is a plain ampersand, not an accelerator.
    panel->setCaption("Fish && chips");
    // Neither the ampersand itself nor the letter after the doubled ampersand acts as an
    // accelerator.
    EXPECT_FALSE(panel->DialogChar('&'));
    EXPECT_FALSE(panel->DialogChar('c'));
}

TEST(GradientPanel, GradientRunsFromColourToColor2)
{
    TVelGradientPanel panel;
    panel.resize(50, 40);
    // By default the gradient runs from top to bottom, with Color in the top row and Color2 in the
    // bottom row.
    panel.setColor(rgbColor(0, 0, 0));
    panel.setColor2(rgbColor(200, 100, 0));
    QImage face = panel.renderFace();
    EXPECT_EQ(pixelAt(face, 25, 0), rgbColor(0, 0, 0));
    EXPECT_EQ(pixelAt(face, 25, 39), rgbColor(200, 100, 0));
    panel.setGradientDir(tgLeftRight);
    face = panel.renderFace();
    EXPECT_EQ(pixelAt(face, 0, 20), rgbColor(0, 0, 0));
    EXPECT_EQ(pixelAt(face, 49, 20), rgbColor(200, 100, 0));
    // Declared midway so only the last render runs with the flag cleared; a low-colour panel fills
    // with Color alone, so the far end is black.
    LowColorDisplay low;
    EXPECT_EQ(pixelAt(panel.renderFace(), 49, 20), rgbColor(0, 0, 0));
}

} // namespace
} // namespace omx
