// The designer's controls: page tab strip, slider, colour box and palette
// popup, hint window, toolbar theme and the design surface's overlays.

#include "base/settings_store.h"
#include "designer/widgets/color_controls.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/hint_window.h"
#include "designer/widgets/slider.h"
#include "designer/widgets/varnel_theme.h"
#include "designer/widgets/vel_tab_set.h"
#include "gui/glyph_buttons.h"
#include "gui/tessary_palette.h"
#include "tests/designer/designer_test_support.h"
#include "tests/gui/qt_widgets_env.h"
#include "tests/report/report_test_support.h"

#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace omx::designer
{
namespace
{

// ---- page tabs --------------------------------------------------------------

TEST(PageTabs, TenTabsScrollInANarrowStrip)
{
    TVelTabSet tabs;
    tabs.resize(200, 21);
    QStringList captions;
    for (int i = 1; i <= 10; ++i)
        captions << QStringLiteral("Page%1").arg(i);
    tabs.setTabs(captions);
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    tabs.repaint();
    EXPECT_TRUE(tabs.scroller()->isVisible());
    EXPECT_LT(tabs.VisibleTabs(), 10);
    EXPECT_EQ(tabs.scroller()->x() + tabs.scroller()->width(), 198);
    QTest::mouseClick(tabs.scroller(), Qt::LeftButton, {}, QPoint(17, 6));
    EXPECT_EQ(tabs.firstVisible(), 1);
    EXPECT_EQ(tabs.TabIndex(), 0); // scrolling does not select

    // Selecting the last tab scrolls it into view.
    tabs.setTabIndex(9);
    tabs.repaint();
    EXPECT_EQ(tabs.firstVisible() + tabs.VisibleTabs(), 10);
}

TEST(PageTabs, SelectionFollowsInsertsDeletesAndRefusals)
{
    TVelTabSet tabs;
    tabs.setTabs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    tabs.deleteTab(0);
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.setTabIndex(1);
    tabs.insertTab(0, QStringLiteral("Z"));
    EXPECT_EQ(tabs.TabIndex(), 2);
    tabs.clear();
    EXPECT_EQ(tabs.TabIndex(), -1);
    tabs.addTab(QStringLiteral("Only"));
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.deleteTab(0);
    EXPECT_EQ(tabs.TabIndex(), -1);

    tabs.setTabs({ QStringLiteral("A"), QStringLiteral("B") });
    int clicks = 0;
    tabs.OnClick = [&] { ++clicks; };
    tabs.OnChange = [](int, bool& allow) { allow = false; };
    tabs.setTabIndex(1);
    EXPECT_EQ(tabs.TabIndex(), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_THROW(tabs.setTabIndex(2), std::out_of_range);
    EXPECT_THROW(tabs.setTabIndex(-2), std::out_of_range);
}

// ---- slider -----------------------------------------------------------------

TEST(Slider, ThumbPlacesAndLimits)
{
    TTessarySlider s;
    s.resize(100, 20);
    s.SetValue(50);
    EXPECT_EQ(s.thumbRect().left(), 45);
    int changes = 0;
    s.OnValueChange = [&] { ++changes; };
    s.SetMaximum(30);
    EXPECT_EQ(s.Value(), 30);
    EXPECT_EQ(changes, 0);
    s.SetMinimum(30);
    EXPECT_EQ(s.thumbRect().left(), 0); // minimum = maximum

    TTessarySlider v;
    v.SetOrientation(TTessarySlider::slVert);
    v.resize(20, 100);
    EXPECT_EQ(v.thumbRect().bottom() + 1, 100); // the minimum lies at the bottom
}

TEST(Slider, DragFiresChangingPerStepAndChangeOnce)
{
    TTessarySlider s;
    s.resize(110, 20);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    int changing = 0, changed = 0;
    s.OnValueChanging = [&] { ++changing; };
    s.OnValueChange = [&] { ++changed; };
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(&s, QPoint(25, 10));
    QTest::mouseMove(&s, QPoint(55, 10));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(55, 10));
    EXPECT_EQ(s.Value(), 50);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 1);
    // A click beside the thumb steps by one and fires only the change.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(105, 10));
    EXPECT_EQ(s.Value(), 51);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
}

// ---- colours ----------------------------------------------------------------

TEST(ColorControls, BoxShowsNoneAndDefaultOnTheWindowColour)
{
    TTessaryColorBox box;
    box.resize(60, 20);
    box.setColor(ColorDefault);
    QImage enabled = box.grab().toImage();
    EXPECT_EQ(enabled.pixelColor(1, 1), QColor(255, 255, 255));
    box.setColor(rgbColor(255, 0, 0));
    EXPECT_EQ(box.grab().toImage().pixelColor(30, 10), QColor(255, 0, 0));
    box.setColor(ColorNone);
    box.setEnabled(false);
    const QImage disabled = box.grab().toImage();
    bool grey = false;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x)
            grey = grey || disabled.pixelColor(x, y) == QColor(128, 128, 128);
    EXPECT_TRUE(grey);
}

// The swatch fills the button but the drop-down arrow at its right, which
// shows its black arrow, from the first paint on.
TEST(ColorControls, ColorButtonSwatchAndArrow)
{
    TVelColorButton button;
    button.SetFillColor(rgbColor(255, 0, 0));
    const QImage face = button.grab().toImage();
    ASSERT_EQ(face.size(), QSize(76, 24));
    EXPECT_EQ(face.pixelColor(30, 12), QColor(255, 0, 0));
    EXPECT_EQ(button.button()->geometry(), QRect(58, 1, 17, 22));
    int black = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 58; x < 75; ++x)
            black += face.pixelColor(x, y) == QColor(0, 0, 0);
    EXPECT_GE(black, 10); // the arrow's 16 pixels
}

TEST(ColorControls, PopupKeysAndPlacement)
{
    TColorPalette palette;
    palette.CurrentColor = rgbColor(10, 20, 30);
    QTimer::singleShot(50, &palette, [&] { QTest::keyClick(&palette, Qt::Key_Escape); });
    EXPECT_EQ(palette.Popup(10, 10), TPopUpPalette::Cancel);
    EXPECT_EQ(palette.slider(1)->Value(), 20);

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QTimer::singleShot(50, &palette, [&] {
        EXPECT_LE(palette.x() + palette.width(), work.right() + 1);
        palette.slider(0)->SetValue(200);
        QTest::keyClick(&palette, Qt::Key_Return);
    });
    EXPECT_EQ(palette.Popup(work.right() - 5, 10), TPopUpPalette::OK);
    EXPECT_EQ(palette.CurrentColor, rgbColor(200, 20, 30));
}

TEST(ColorControls, CustomColoursAreKeptAsColourTexts)
{
    test::ScopedSettingsFolder folder;
    TColorPalette::saveCustomColors({ rgbColor(255, 0, 0), rgbColor(1, 2, 3) });
    SettingsStore store;
    EXPECT_EQ(store.readString("Software\\Varnel\\Tessary\\CustomColors", "ColorA"), "clRed");
    EXPECT_EQ(store.readString("Software\\Varnel\\Tessary\\CustomColors", "ColorB"), "$00030201");
    EXPECT_EQ(TColorPalette::loadCustomColors(),
        (std::vector<Color> { rgbColor(255, 0, 0), rgbColor(1, 2, 3) }));
}

// ---- hints and theme --------------------------------------------------------

TEST(HintWindow, LongHintsWrapAndStayOnTheScreen)
{
    TTessaryHintWindow hint;
    const QString text = QString(QStringLiteral("word ")).repeated(120);
    const QSize size = hint.hintSize(text);
    EXPECT_LE(size.width(), 250 + 11);
    EXPECT_GT(size.height(), 50);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hint.showHint(text, QPoint(screen.right() - 10, screen.bottom() - 10));
    EXPECT_LE(hint.x() + hint.width(), screen.right() + 1);
    EXPECT_LE(hint.y() + hint.height(), screen.bottom() + 1);
}

TEST(VarnelTheme, ItemStatesAndMetrics)
{
    EXPECT_EQ(ItemState(false, false, false, false, 1), 5);
    EXPECT_EQ(ItemState(false, false, false, false, 2), 1);
    EXPECT_EQ(ItemState(true, false, false, true, 2), 6);
    EXPECT_EQ(ItemState(true, true, true, false, 0), 7);
    EXPECT_EQ(MenuItemState(false, 1), 3);
    EXPECT_EQ(VarnelIntegerMetric(65), 14);
    EXPECT_EQ(VarnelIntegerMetric(10), 12);
    EXPECT_EQ(VarnelIntegerMetric(11), -1);
    const VarnelColors c = BuildVarnelColors();
    EXPECT_EQ(c.itemFill[4], c.hotFill);
    EXPECT_EQ(c.itemFill[0], ColorNone);
    // A light colour on white is darkened until it stands out.
    const Color dark = ContrastColor(rgbColor(250, 250, 250), rgbColor(255, 255, 255), 100);
    EXPECT_LT(redOf(dark), 160u);
}

// ---- surface ----------------------------------------------------------------

TEST(DesignSurfaceWidget, MarksAreOverlaysOverAnUnchangedPage)
{
    DesignerDocument doc;
    SurfaceController controller(doc);
    auto& memo = test::addObject(doc, report::gtMemo, "Memo1", 100, 100, 60, 20);
    DesignSurface surface(doc, controller, nullptr);
    surface.resize(doc.page().PrnInfo.Pgw, doc.page().PrnInfo.Pgh);
    const QImage before = surface.pageImage().copy();
    doc.setSelected(memo, true);
    surface.invalidatePage();
    EXPECT_EQ(surface.pageImage(), before); // the page image holds no marks
    const QImage shown = surface.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 100), QColor(0, 0, 0)); // the mark over the corner
    EXPECT_NE(before.pixelColor(97, 97), QColor(0, 0, 0));
    EXPECT_EQ(shown.pixelColor(97, 97), QColor(0, 0, 0));
}

// Until the surface has a page image, its first paint draws the page
// straight into the widget; the paints after it copy from the page image.
// Both show the same pixels, with the marks over them, for the sample
// report and for a page with wrapped and aligned texts, shapes, lines,
// columns and the grid.
TEST(DesignSurfaceWidget, FirstPaintShowsThePageAsTheImageDoes)
{
    DesignerDocument sample;
    ASSERT_EQ(sample.loadFromFile(std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr"),
        OpenResult::Opened);
    DesignerDocument mixed;
    {
        test::addPartition(mixed, report::btPageHeader, "Header", 30, 40);
        test::addPartition(mixed, report::btMasterData, "Body", 100, 300);
        auto& wrapped = static_cast<report::TfrMemoView&>(
            test::addObject(mixed, report::gtMemo, "Wrapped", 40, 120, 90, 60));
        wrapped.Lines = { "A text that is too long for one line, wrapped", "second" };
        wrapped.Flags |= report::flWordWrap;
        auto& right = static_cast<report::TfrMemoView&>(
            test::addObject(mixed, report::gtMemo, "Right", 200, 120, 120, 40));
        right.Lines = { "[Table.Field] right", "and centred down" };
        right.Alignment = 1 | 8;
        right.FrameLines = report::frAll;
        test::addObject(mixed, report::gtShape, "Shape", 350, 150, 60, 40);
        test::addObject(mixed, report::gtLine, "Line", 40, 250, 200, 0);
        mixed.page().ColumnCount = 2;
        mixed.page().ColumnGap = 20;
    }
    for (DesignerDocument* doc : { &sample, &mixed }) {
        SurfaceController controller(*doc);
        controller.showGrid = doc == &mixed;
        const int width = doc->page().PrnInfo.Pgw, height = doc->page().PrnInfo.Pgh;
        {
            // Without marks: the page as the image holds it.
            doc->clearSelection();
            DesignSurface surface(*doc, controller, nullptr);
            surface.resize(width, height);
            const QImage direct = surface.grab().toImage();
            ASSERT_FALSE(direct.isNull());
            EXPECT_EQ(direct.convertToFormat(QImage::Format_RGB32),
                surface.pageImage().convertToFormat(QImage::Format_RGB32));
        }
        // With the marks: the first paint, the paint from the image made
        // then, and the paint after a change redrawn into the image.
        doc->selectAll();
        DesignSurface surface(*doc, controller, nullptr);
        surface.resize(width, height);
        const QImage direct = surface.grab().toImage();
        EXPECT_EQ(direct, surface.grab().toImage());
        surface.invalidatePage();
        EXPECT_EQ(direct, surface.grab().toImage());
    }
}

} // namespace
} // namespace omx::designer
