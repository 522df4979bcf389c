/*
 * Checks TTessaryTabPanel by rendering its face to an image and reading pixels back: a plain
 * colour fill, a wallpaper stretched over the panel, and the client area left after border and
 * margins. In each face the bottom row is expected in the button-shadow colour, with or without a
 * wallpaper.
 */
#include "gui/tab_panel.h"

#include "qt_widgets_env.h"
#include "widget_test_util.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

TEST(TabPanel, WithoutWallpaperFillsItsColourAndKeepsTheShadowLine)
{
    TTessaryTabPanel panel;
    panel.resize(120, 30);
    panel.setColor(rgbColor(10, 200, 30));
    EXPECT_FALSE(panel.hasWallpaper());
    const QImage face = panel.renderFace();
    EXPECT_EQ(pixelAt(face, 0, 0), rgbColor(10, 200, 30));
    // Row 28 is the last filled row, because row 29 of a 30-high panel is the shadow line.
    EXPECT_EQ(pixelAt(face, 119, 28), rgbColor(10, 200, 30));
    for (int x : { 0, 60, 119 })
        EXPECT_EQ(pixelAt(face, x, 29), ColorToRGB(clBtnShadow)) << x;
    test::saveShot(panel, "tab_panel_plain");
}

TEST(TabPanel, WallpaperIsStretchedOverTheWholePanel)
{
    // A 2 x 2 picture: left column red, right column blue.
    QImage paper(2, 2, QImage::Format_RGB32);
    paper.setPixel(0, 0, qRgb(255, 0, 0));
    paper.setPixel(0, 1, qRgb(255, 0, 0));
    paper.setPixel(1, 0, qRgb(0, 0, 255));
    paper.setPixel(1, 1, qRgb(0, 0, 255));
    TTessaryTabPanel panel;
    panel.resize(100, 30);
    panel.setWallpaper(paper);
    EXPECT_TRUE(panel.hasWallpaper());
    const QImage face = panel.renderFace();
    // The 2 x 2 picture is stretched over 100 pixels, so x = 10 falls in its red left half and x =
    // 90 in its blue right half.
    EXPECT_EQ(pixelAt(face, 10, 5), rgbColor(255, 0, 0));
    EXPECT_EQ(pixelAt(face, 90, 20), rgbColor(0, 0, 255));
    EXPECT_EQ(pixelAt(face, 90, 29), ColorToRGB(clBtnShadow));

    panel.setWallpaper(QImage());
    EXPECT_FALSE(panel.hasWallpaper());
    // No colour was set, so after the wallpaper is removed the face shows clBtnFace.
    EXPECT_EQ(pixelAt(panel.renderFace(), 90, 20), ColorToRGB(clBtnFace));
}

TEST(TabPanel, ClientAreaTakesBorderAndMargins)
{
    TTessaryTabPanel panel;
    panel.resize(200, 30);
    EXPECT_EQ(panel.height(), 30);
    EXPECT_EQ(panel.clientArea(), QRect(1, 1, 200 - 1 - 4, 28));
    panel.setBorderWidth(2);
    panel.setLeftMargin(5);
    panel.setRightMargin(7);
    // Left is 2 + 5 = 7 and the right side loses 2 + 7 = 9; the top moves to 3 and the height
    // loses 6.
    EXPECT_EQ(panel.clientArea(), QRect(7, 3, 200 - 7 - 9, 30 - 6));
    EXPECT_EQ(panel.contentsRect(), panel.clientArea());
}

} // namespace
} // namespace omx
