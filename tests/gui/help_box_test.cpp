/*
 * Tests for the help box: a tab at the top left sized to its glyph and caption, a pale body with a
 * darker edge, shaded rows under the top edge and faint rounded corners, a client area that
 * shrinks when the close button is shown, and a close button that hides the box before calling
 * OnCloseBtnClick. kEdge, kBody and kFace are the colours expected for the edge, the body and the
 * tab fill on a high-colour display; the last test checks the low-colour palette instead.
 */
#include "gui/help_box.h"

#include "gui/glyph_buttons.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include "widget_test_util.h"

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

const Color kEdge = rgbColor(178, 178, 162);
const Color kBody = rgbColor(255, 255, 225);
const Color kFace = rgbColor(214, 214, 198);

TEST(HelpBox, TabIsJustWideEnoughForGlyphAndCaption)
{
    TTessaryHelpBox box;
    box.resize(240, 90);
    const int glyphWidth = 16;
    // With no caption the tab is only the 16-pixel glyph plus 8 pixels of padding.
    EXPECT_EQ(box.tabWidth(), glyphWidth + 8);
    const int H = box.tabHeight();
    // The tab is the font height plus 5 pixels tall.
    EXPECT_EQ(H, box.fontMetrics().height() + 5);
    QImage face = box.renderFace();
    EXPECT_EQ(pixelAt(face, 24, H / 2 + 2), kEdge); // the tab's right edge
    EXPECT_EQ(pixelAt(face, 30, 2), ColorToRGB(clBtnFace)); // beside the tab

    box.setCaption("Tip");
    // With a caption the tab grows by the text width and 5 more pixels of padding, giving text +
    // 16 + 13.
    const int W = box.fontMetrics().horizontalAdvance("Tip") + glyphWidth + 13;
    EXPECT_EQ(box.tabWidth(), W);
    face = box.renderFace();
    test::saveShot(box, "help_box");
    EXPECT_EQ(pixelAt(face, W, H / 2 + 2), kEdge);
    EXPECT_EQ(pixelAt(face, W - 4, H - 1), kFace); // inside the tab
    EXPECT_EQ(pixelAt(face, W + 3, 2), ColorToRGB(clBtnFace));
}

TEST(HelpBox, BodyEdgesAndCorners)
{
    TTessaryHelpBox box;
    box.resize(200, 80);
    const int H = box.tabHeight();
    const QImage face = box.renderFace();
    EXPECT_EQ(pixelAt(face, 100, 50), kBody);
    EXPECT_EQ(pixelAt(face, 100, H), kEdge); // top edge right of the tab
    EXPECT_EQ(pixelAt(face, 199, 50), kEdge);
    EXPECT_EQ(pixelAt(face, 100, 79), kEdge);
    EXPECT_EQ(pixelAt(face, 0, 50), kEdge);
    // The two rows under the top edge blend the edge into the body at weights 40 and then 20,
    // shading the body's top.
    EXPECT_EQ(pixelAt(face, 100, H + 1), BlendColors(kEdge, kBody, 40));
    EXPECT_EQ(pixelAt(face, 100, H + 2), BlendColors(kEdge, kBody, 20));
    // Rounded corners: the outermost corner pixel is only faintly tinted.
    const Color corner = pixelAt(face, 199, 79);
    EXPECT_NE(corner, kEdge);
    // The corner pixel is much lighter than the edge, as a rounded corner leaves it mostly
    // unpainted.
    EXPECT_GT(greenOf(corner), greenOf(kEdge) + 20);
}

TEST(HelpBox, ClientAreaAndCloseButtonPlace)
{
    TTessaryHelpBox box;
    box.resize(200, 80);
    const int textHeight = box.fontMetrics().height();
    // In a 200 × 80 box the client area keeps 5 pixels from the left, right and bottom edges and
    // starts 10 pixels below the text height.
    EXPECT_EQ(box.clientArea(), QRect(QPoint(5, textHeight + 10), QPoint(194, 74)));
    EXPECT_TRUE(box.closeButton()->isHidden());
    box.setCloseBtn(true);
    EXPECT_FALSE(box.closeButton()->isHidden());
    // Showing the close button takes 13 more pixels from the right of the client area.
    EXPECT_EQ(box.clientArea().right(), 194 - 13);
    EXPECT_EQ(box.contentsRect(), box.clientArea());
    // The 11 × 11 button sits 4 pixels from the right edge, one row above the client area's top.
    EXPECT_EQ(box.closeButton()->geometry(), QRect(200 - 11 - 4, textHeight + 9, 11, 11));
    box.show();
    box.resize(300, 80);
    // After a resize the button follows the right edge: 300 − 11 − 4 = 285.
    EXPECT_EQ(box.closeButton()->x(), 300 - 15);
    test::saveShot(box, "help_box_close");
    EXPECT_EQ(box.closeButton()->toolTip(), "Hide Help Box");
}

TEST(HelpBox, CloseButtonHidesTheBoxThenFiresTheEvent)
{
    TTessaryHelpBox box;
    box.resize(200, 80);
    box.setCloseBtn(true);
    box.show();
    bool hiddenFirst = false;
    int fired = 0;
    // The handler records whether the box was already hidden when it ran, which proves the hide
    // comes first.
    box.OnCloseBtnClick = [&] {
        hiddenFirst = box.isHidden();
        ++fired;
    };
    TTessarySpeedButton& button = *box.closeButton();
    EXPECT_EQ(button.Kind(), TTessaryButtonKinds::tqkGlyphOnly);
    EXPECT_EQ(button.NumGlyphs(), 4);
    const QImage plain = button.PaintFace();
    // The button paints nothing of its own over the body, so its corner shows the body colour.
    EXPECT_EQ(pixelAt(plain, 0, 0), kBody); // no grey square on the body
    test::hover(button, true);
    EXPECT_NE(button.PaintFace(), plain); // the hover cell under the mouse
    test::click(button, QPoint(5, 5));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(hiddenFirst);
}

TEST(HelpBox, LowColourBodyIsTheInfoColour)
{
    // The flag is saved and restored by hand around building and rendering the box, before any
    // expectation is checked.
    const bool saved = IsHiColorDisplay;
    IsHiColorDisplay = false;
    TTessaryHelpBox box;
    box.resize(200, 80);
    const QImage face = box.renderFace();
    IsHiColorDisplay = saved;
    EXPECT_EQ(pixelAt(face, 100, 50), ColorToRGB(clInfoBk));
    EXPECT_EQ(pixelAt(face, 100, box.tabHeight()), ColorToRGB(clBtnShadow));
    // Even beside the left edge and just under the top edge the body is plain clInfoBk, with none
    // of the blended rows of high colour.
    EXPECT_EQ(pixelAt(face, 1, box.tabHeight() + 2), ColorToRGB(clInfoBk));
}

} // namespace
} // namespace omx
