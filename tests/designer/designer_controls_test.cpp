// The designer's controls: page tab strip, slider, colour box and palette
// popup, hint window, toolbar theme and the design surface's overlays.

#include "base/settings_store.h"
#include "designer/widgets/color_palette.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_cursors.h"
#include "designer/widgets/designer_icons.h"
#include "designer/widgets/hint_window.h"
#include "designer/widgets/image_list.h"
#include "designer/widgets/slider.h"
#include "designer/widgets/tessary_color_box.h"
#include "designer/widgets/varnel_theme.h"
#include "designer/widgets/vel_color_button.h"
#include "designer/widgets/vel_tab_set.h"
#include "gui/glyph_buttons.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"
#include "tests/designer/designer_test_support.h"
#include "tests/gui/qt_widgets_env.h"
#include "tests/report/report_test_support.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace omx::designer
{
namespace
{

// Checks the designer's controls in three ways: by drawing them into images and testing chosen
// pixels, by driving them with QTest mouse and key input, and by calling their plain helpers
// (geometry, colour rounding, theme states, popup input filtering) with tables of cases. render
// makes a white RGB32 image of the given size and hands a painter on it to the drawing callback,
// so drawn pixels compare with plain QColor values and untouched ones read as white. Modal popups
// are driven by a QTimer::singleShot armed before Popup(), because Popup() returns only once the
// popup is answered, cancelled or timed out. Tests that need real painting or input show the
// widget and wait until it is exposed or active.
QImage render(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    draw(p);
    return image;
}

// ---- style items ------------------------------------------------------------

TEST(StyleItems, FillColorItemShowsItsColourOrNoneOnWhite)
{
    // The icon is taken at 32 x 16, and pixels near two opposite corners must both be pure red, so
    // the colour fills the whole icon rather than a patch of it.
    const QImage red = ColorItemIcon("fill", clRed).pixmap(32, 16).toImage();
    EXPECT_EQ(red.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(red.pixelColor(28, 12), QColor(255, 0, 0));
    // ColorNone paints no colour: the corner stays white and a word takes the middle instead.
    const QImage none = ColorItemIcon("fill", ColorNone).pixmap(32, 16).toImage();
    EXPECT_EQ(none.pixelColor(2, 3), QColor(255, 255, 255));
    // The word "None" in the middle: dark ink between x 6 and 26.
    int ink = 0;
    // Counts pixels with a grey level under 100 in the middle band; more than 10 of them proves
    // text was drawn there without depending on the font's exact shapes.
    for (int x = 3; x < 29; ++x)
        for (int y = 3; y < 13; ++y)
            ink += qGray(none.pixel(x, y)) < 100;
    EXPECT_GT(ink, 10);
}

TEST(StyleItems, LineWidthEntriesDrawTheirWidthFromX25ToFourBeforeTheEdge)
{
    // Both the plain and the themed look must place the line the same way. For width 5 the line
    // fills rows 8 to 12 of column 30: top = (22 - 5) / 2 = 8, then five black rows.
    for (const bool themed : { false, true })
        for (const int width : { 1, 2, 5, 10 }) {
            SCOPED_TRACE(testing::Message() << "width " << width << " themed " << themed);
            const QImage entry = render(57, 22, [&](QPainter& p) {
                DrawLineWidthEntry(p, QRect(0, 0, 57, 22), width, false, false, themed);
            });
            // top keeps the first black row found scanning down column 30 and rows counts every
            // black row, so a gap or a stray black pixel in that column changes the count.
            int top = -1, rows = 0;
            for (int y = 0; y < 22; ++y)
                if (entry.pixelColor(30, y) == QColor(Qt::black)) {
                    top = top < 0 ? y : top;
                    ++rows;
                }
            EXPECT_EQ(rows, width);
            EXPECT_EQ(top, (22 - width) / 2);
            // mid is a row inside the line; along it black must start at x 25 and end at x 52,
            // four pixels before the right edge of the 57-wide entry.
            const int mid = top + width / 2;
            EXPECT_NE(entry.pixelColor(24, mid), QColor(Qt::black));
            EXPECT_EQ(entry.pixelColor(25, mid), QColor(Qt::black));
            EXPECT_EQ(entry.pixelColor(52, mid), QColor(Qt::black));
            EXPECT_NE(entry.pixelColor(53, mid), QColor(Qt::black));
        }
    // The current width carries a check mark left of the line; the menu
    // checks the current width and answers the one chosen.
    const QImage checked = render(57, 22,
        [](QPainter& p) { DrawLineWidthEntry(p, QRect(0, 0, 57, 22), 1, true, false, true); });
    const QImage unchecked = render(57, 22,
        [](QPainter& p) { DrawLineWidthEntry(p, QRect(0, 0, 57, 22), 1, false, false, true); });
    // Only the 22 x 22 square left of the line is compared, where the check mark is drawn.
    EXPECT_NE(checked.copy(0, 0, 22, 22), unchecked.copy(0, 0, 22, 22));
    // The menu is built for current width 3; its ten actions stand for widths 1 to 10 at indexes 0
    // to 9, so index 2 is checked. chosen() answers 0 until an entry is taken, and triggering
    // index 6 answers width 7.
    LineWidthMenu menu(3);
    ASSERT_EQ(menu.actions().size(), 10);
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_EQ(menu.chosen(), 0);
    menu.actions()[6]->trigger();
    EXPECT_EQ(menu.chosen(), 7);
}

TEST(StyleItems, LineWidthEntryChosenWithTheKeysIsHighlightedAndTakenByEnter)
{
    // The menu is shown for real so that key presses move its active action and its entry widgets
    // paint.
    LineWidthMenu menu(3);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The reference pictures use the same themed flag the entries paint with, so the comparison
    // holds on either kind of display.
    const bool themed = gui::IsHiColorDisplay && gui::UseThemedLook;
    // Each entry is a widget inside a QWidgetAction; it is repainted and grabbed so its current
    // highlight is in the picture, then converted to RGB32 to match render().
    auto entryImage = [&](int index) {
        auto* action = static_cast<QWidgetAction*>(menu.actions()[index]);
        QWidget* entry = action->defaultWidget();
        entry->repaint();
        return entry->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Reference picture for an entry: width index + 1, checked only for index 2 (the current width
    // 3), highlighted as asked.
    auto drawn = [&](int index, bool hot) {
        return render(57, 22, [&](QPainter& p) {
            DrawLineWidthEntry(p, QRect(0, 0, 57, 22), index + 1, index == 2, hot, themed);
        });
    };
    // Four Down presses; which entry ends up active is read back rather than assumed, so the test
    // does not depend on where the keyboard cursor starts.
    for (int down = 0; down < 4; ++down)
        QTest::keyClick(&menu, Qt::Key_Down);
    QAction* active = menu.activeAction();
    ASSERT_NE(active, nullptr);
    const int index = int(menu.actions().indexOf(active));
    EXPECT_EQ(entryImage(index), drawn(index, true)) << "entry " << index + 1;
    // A different entry, which must be drawn without the highlight.
    const int other = index == 0 ? 1 : 0;
    EXPECT_EQ(entryImage(other), drawn(other, false));
    // Return takes the active entry: chosen() answers its width and the menu closes.
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(menu.chosen(), index + 1);
    EXPECT_FALSE(menu.isVisible());
}

// ---- page tabs --------------------------------------------------------------

TEST(PageTabs, TenTabsScrollInANarrowStrip)
{
    // Ten such captions do not fit in 200 pixels, so the strip must show its scroll buttons and
    // fewer than ten tabs.
    TVelTabSet tabs;
    tabs.resize(200, 21);
    QStringList captions;
    for (int i = 1; i <= 10; ++i)
        captions << QStringLiteral("Page%1").arg(i);
    tabs.setTabs(captions);
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // Repainting after showing lets the strip lay out its tabs and scroll buttons before they are
    // checked.
    tabs.repaint();
    EXPECT_TRUE(tabs.scroller()->isVisible());
    EXPECT_LT(tabs.VisibleTabs(), 10);
    // The scroll buttons end two pixels short of the strip's right edge: 200 - 2 = 198.
    EXPECT_EQ(tabs.scroller()->x() + tabs.scroller()->width(), 198);
    // Both buttons show the button face round their arrows, whichever can
    // scroll (the right one was a solid block of the left arrow's ink).
    auto faceAround = [&](int arrowLeft) {
        const QImage image = tabs.scroller()->grab().toImage();
        const QColor face(240, 240, 240);
        return image.pixelColor(arrowLeft + 2, 2) == face
            && image.pixelColor(arrowLeft + 9, 10) == face;
    };
    EXPECT_TRUE(faceAround(0));
    EXPECT_TRUE(faceAround(11));
    // x 17 lies on the right button, so the click scrolls by one tab and tab 1 becomes the first
    // visible.
    QTest::mouseClick(tabs.scroller(), Qt::LeftButton, {}, QPoint(17, 6));
    EXPECT_EQ(tabs.firstVisible(), 1);
    EXPECT_EQ(tabs.TabIndex(), 0); // scrolling does not select
    EXPECT_TRUE(faceAround(0));
    EXPECT_TRUE(faceAround(11));

    // Selecting the last tab scrolls it into view.
    tabs.setTabIndex(9);
    tabs.repaint();
    // firstVisible + VisibleTabs equals 10: the visible run ends exactly at the last tab, not
    // before or past it.
    EXPECT_EQ(tabs.firstVisible() + tabs.VisibleTabs(), 10);
}

TEST(PageTabs, ScrollClickAndPointerEventsComeFromTheMouse)
{
    // The strip sits at y 40 in a larger window so the pointer can move onto it and off it through
    // the window.
    QWidget window;
    window.resize(240, 80);
    TVelTabSet tabs(&window);
    tabs.setGeometry(0, 40, 200, 21);
    QStringList captions;
    for (int i = 1; i <= 10; ++i)
        captions << QStringLiteral("Page%1").arg(i);
    tabs.setTabs(captions);
    // With ScrollChangeTab off, the recorded text shows both the first visible tab and the
    // selection at the moment OnScrollClick runs.
    tabs.ScrollChangeTab = false;
    std::vector<std::string> events;
    tabs.OnScrollClick = [&] {
        events.push_back("scroll " + std::to_string(tabs.firstVisible()) + " selected "
            + std::to_string(tabs.TabIndex()));
    };
    tabs.OnMouseEnter = [&] { events.push_back("enter"); };
    tabs.OnMouseLeave = [&] { events.push_back("leave"); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tabs.repaint();
    ASSERT_TRUE(tabs.scroller()->isVisible());

    // A move above the strip raises nothing; the next move, into the strip, raises enter.
    QTest::mouseMove(window.windowHandle(), QPoint(100, 10)); // above the strip
    EXPECT_TRUE(events.empty());
    QTest::mouseMove(window.windowHandle(), QPoint(30, 50));
    // Onto the arrow buttons, which belong to the strip: no leave.
    const QPoint right = tabs.scroller()->mapTo(&window, QPoint(17, 6));
    QTest::mouseMove(window.windowHandle(), right);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, right);
    // Back with the left button; a second press there has nothing to scroll.
    const QPoint left = tabs.scroller()->mapTo(&window, QPoint(4, 6));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, left);
    // The second left click finds the strip already at its first tab, and the expected list shows
    // it raises no scroll event.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, left);
    QTest::mouseMove(window.windowHandle(), QPoint(100, 10));
    // One enter, the right scroll, a single left scroll, then leave when the pointer goes back
    // above the strip.
    const std::vector<std::string> expected { "enter", "scroll 1 selected 0", "scroll 0 selected 0",
        "leave" };
    EXPECT_EQ(events, expected);

    // With ScrollChangeTab the scroll selects the tab it shows first, before
    // the event.
    events.clear();
    // The last move left the strip, so moving back onto the right button raises enter again before
    // the scroll event.
    tabs.ScrollChangeTab = true;
    tabs.repaint();
    QTest::mouseMove(window.windowHandle(), right);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, right);
    const std::vector<std::string> selecting { "enter", "scroll 1 selected 1" };
    EXPECT_EQ(events, selecting);
}

TEST(PageTabs, TabGeometryImagesAndAccelerators)
{
    // A tab is its caption width plus 10, and an image adds 18 more: 40 gives 50, and with a
    // 16-pixel image 40 + 10 + 18 = 68.
    EXPECT_EQ(TabWidthFor(40, -1), 50);
    EXPECT_EQ(TabWidthFor(40, 16), 68);
    // Arguments are left 10, caption width 30, tab height 19 and strip height 21. The last tab
    // loses the extra pixel of width in both states: 31 becomes 30 and 32 becomes 31.
    struct Case {
        bool selected, last;
        int orientation;
        QRect rect;
    } cases[] = {
        { false, false, 0, QRect(10, 1, 31, 17) }, // one wider to the right, 2 shorter
        { false, true, 0, QRect(10, 1, 30, 17) },
        { true, false, 0, QRect(9, 1, 32, 19) }, // raised and widened
        { true, true, 0, QRect(9, 1, 31, 19) },
        { false, false, 1, QRect(10, 3, 31, 17) }, // standing on the bottom line
        { true, false, 1, QRect(9, 1, 32, 19) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabRectFor(10, 30, c.selected, c.last, 19, c.orientation, 21), c.rect)
            << c.selected << c.last << c.orientation;

    // A single & marks the next letter as the key and && is a literal ampersand, so "&&Plain" has
    // no key and "Fish && &Chips" has C. Matching ignores case, so 'p' finds "&Page1"; asking for
    // '&' answers -1.
    const QStringList tabs { QStringLiteral("&Page1"), QStringLiteral("Fish && &Chips"),
        QStringLiteral("&&Plain"), QStringLiteral("No key") };
    EXPECT_EQ(TabOfAccelerator(tabs, QLatin1Char('p')), 0);
    EXPECT_EQ(TabOfAccelerator(tabs, QLatin1Char('C')), 1);
    EXPECT_EQ(TabOfAccelerator(tabs, QLatin1Char('N')), -1);
    EXPECT_EQ(TabOfAccelerator(tabs, QLatin1Char('&')), -1);

    // Image indexes are read as text per tab: spaces round the number are allowed, while a
    // non-number, a negative value and a tab past the list (4) all answer -1.
    const QStringList indexes { QStringLiteral("2"), QStringLiteral(" 0 "), QStringLiteral("x"),
        QStringLiteral("-1") };
    EXPECT_EQ(TabImageIndex(indexes, 0), 2);
    EXPECT_EQ(TabImageIndex(indexes, 1), 0);
    EXPECT_EQ(TabImageIndex(indexes, 2), -1);
    EXPECT_EQ(TabImageIndex(indexes, 3), -1);
    EXPECT_EQ(TabImageIndex(indexes, 4), -1);

    // Images widen the tabs and show beside the caption; the selected tab
    // shows its hot image; an accelerator key selects its tab.
    QWidget window;
    TVelTabSet set(&window);
    set.setGeometry(0, 0, 300, 21);
    // Two lists of one 16 x 16 image each, blue for the normal image and red for the hot one, so
    // the colour at an image's centre tells which was drawn.
    TImageList images(16, 16), hot(16, 16);
    QImage blue(16, 16, QImage::Format_RGB32), red(16, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    red.fill(Qt::red);
    images.Add(blue);
    hot.Add(red);
    set.setTabs({ QStringLiteral("&One"), QStringLiteral("&Two") });
    // The width of tab 0 before images; with images and indexes set it grows by the same 18 that
    // TabWidthFor adds.
    const int plain = set.tabWidth(0);
    set.SetImages(&images);
    set.SetHotImages(&hot);
    set.Indexes = { QStringLiteral("0"), QStringLiteral("0") };
    EXPECT_EQ(set.tabWidth(0), plain + 18);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is made active so the Alt key press is delivered to it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QImage strip = set.grab().toImage();
    // The middle row of a 19-high tab starting at row 1: 1 + 9 = 10.
    const int y = 1 + 19 / 2;
    // Tabs start 5 pixels into the strip and the selected one sits one pixel further left; its
    // image starts 5 pixels into the tab and 8 more reach the image's middle.
    EXPECT_EQ(strip.pixelColor(5 - 1 + 5 + 8, y), QColor(Qt::red)); // the selected tab: hot
    // The unselected second tab starts where the first tab's width ends, so no -1 applies to it.
    const int second = 5 + set.tabWidth(0);
    EXPECT_EQ(strip.pixelColor(second + 5 + 8, y), QColor(Qt::blue));
    // Alt+T is the accelerator of "&Two".
    QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(set.TabIndex(), 1);
}

TEST(PageTabs, SelectionFollowsInsertsDeletesAndRefusals)
{
    TVelTabSet tabs;
    tabs.setTabs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    // Deleting the selected first tab leaves the selection at 0, now on B.
    tabs.deleteTab(0);
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.setTabIndex(1);
    // Inserting before the selected tab moves the selection with it: B at index 1 becomes index 2.
    tabs.insertTab(0, QStringLiteral("Z"));
    EXPECT_EQ(tabs.TabIndex(), 2);
    // Clearing leaves no selection (-1); the first tab added to an empty set is selected, and
    // deleting the only tab goes back to -1.
    tabs.clear();
    EXPECT_EQ(tabs.TabIndex(), -1);
    tabs.addTab(QStringLiteral("Only"));
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.deleteTab(0);
    EXPECT_EQ(tabs.TabIndex(), -1);

    tabs.setTabs({ QStringLiteral("A"), QStringLiteral("B") });
    int clicks = 0;
    tabs.OnClick = [&] { ++clicks; };
    // OnChange refuses every change, so setTabIndex(1) leaves tab 0 selected and OnClick does not
    // run.
    tabs.OnChange = [](int, bool& allow) { allow = false; };
    tabs.setTabIndex(1);
    EXPECT_EQ(tabs.TabIndex(), 0);
    EXPECT_EQ(clicks, 0);
    // With two tabs, both 2 and -2 are outside the range and throw std::out_of_range.
    EXPECT_THROW(tabs.setTabIndex(2), std::out_of_range);
    EXPECT_THROW(tabs.setTabIndex(-2), std::out_of_range);
}

// ---- slider -----------------------------------------------------------------

TEST(Slider, ThumbPlacesAndLimits)
{
    // On a 100-wide slider, value 50 puts the thumb's left edge at 45.
    TTessarySlider s;
    s.resize(100, 20);
    s.SetValue(50);
    EXPECT_EQ(s.thumbRect().left(), 45);
    int changes = 0;
    s.OnValueChange = [&] { ++changes; };
    // Lowering the maximum below the value clamps the value to 30 without calling OnValueChange.
    s.SetMaximum(30);
    EXPECT_EQ(s.Value(), 30);
    EXPECT_EQ(changes, 0);
    // With the minimum equal to the maximum there is no range, so the thumb rests at the start.
    s.SetMinimum(30);
    EXPECT_EQ(s.thumbRect().left(), 0); // minimum = maximum

    TTessarySlider v;
    v.SetOrientation(TTessarySlider::slVert);
    v.resize(20, 100);
    // The thumb's last row is the widget's last row, 99.
    EXPECT_EQ(v.thumbRect().bottom() + 1, 100); // the minimum lies at the bottom
}

TEST(Slider, ImageSkinsSizeTheSliderAndItsThumb)
{
    // Each list holds one image except empty, which gets none; only the lists' image sizes and
    // whether they hold an image matter here.
    TImageList thumbs(12, 18), track(120, 6), empty(5, 5);
    thumbs.Add(QImage());
    track.Add(QImage());
    // Per case, the size, thumb length, track width and image indexes that setting the lists leads
    // to. A 12 x 18 thumb image makes a horizontal slider 18 high with a 12-long thumb and a
    // vertical one 12 wide with an 18-long thumb. Where no image sets them, thumb length is 10 and
    // track width 8, and an index becomes 0 only when its list holds an image.
    struct Case {
        TTessarySlider::TOrientation orientation;
        TImageList* thumb;
        TImageList* trackList;
        QSize size; // after the lists are set
        int thumbHeight, trackWidth, thumbIndex, trackIndex;
    } cases[] = {
        // A horizontal slider is as high as the thumb image (or the track
        // width when thicker) and its thumb as long as the image is wide.
        { TTessarySlider::slHoriz, &thumbs, nullptr, QSize(100, 18), 12, 8, 0, -1 },
        { TTessarySlider::slVert, &thumbs, nullptr, QSize(12, 20), 18, 8, 0, -1 },
        { TTessarySlider::slHoriz, nullptr, &track, QSize(120, 20), 10, 6, -1, 0 },
        { TTessarySlider::slVert, nullptr, &track, QSize(100, 6), 10, 120, -1, 0 },
        { TTessarySlider::slHoriz, &empty, nullptr, QSize(100, 8), 5, 8, -1, -1 },
    };
    // Each case starts from a fresh slider so earlier lists do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.size.width());
        TTessarySlider s;
        s.SetOrientation(c.orientation);
        if (c.thumb)
            s.SetThumbImage(c.thumb);
        if (c.trackList)
            s.SetTrackImage(c.trackList);
        EXPECT_EQ(s.size(), c.size);
        EXPECT_EQ(s.ThumbHeight, c.thumbHeight);
        EXPECT_EQ(s.TrackWidth, c.trackWidth);
        EXPECT_EQ(s.ThumbImageIndex, c.thumbIndex);
        EXPECT_EQ(s.TrackImageIndex, c.trackIndex);
    }
    // The thumb image is centred across and placed by the value along;
    // removing the list or destroying it clears the skin.
    TTessarySlider s;
    s.resize(100, 30);
    // The list belongs to the test and is deleted below while the slider still refers to it.
    auto* list = new TImageList(10, 14);
    list->Add(QImage());
    s.SetThumbImage(list);
    // Setting the list resizes the slider to the image height, 14; it is widened back to 30 before
    // the thumb's place is checked.
    EXPECT_EQ(s.height(), 14);
    s.resize(100, 30);
    s.SetValue(50);
    // Across, (30 - 14) / 2 = 8 centres the 14-high image; along, value 50 puts the 10-wide
    // image's left at 45.
    EXPECT_EQ(s.thumbRect(), QRect(45, 8, 10, 14));
    // Deleting the list makes ThumbImage() answer nullptr.
    delete list;
    EXPECT_EQ(s.ThumbImage(), nullptr);
    // Passing nullptr also resets the image index to -1.
    s.SetThumbImage(nullptr);
    EXPECT_EQ(s.ThumbImageIndex, -1);
}

TEST(Slider, DragFiresChangingPerStepAndChangeOnce)
{
    // The press at x 5 lands on the thumb at value 0, and dragging to x 55 ends at value 50: one
    // step per pixel at this width.
    TTessarySlider s;
    s.resize(110, 20);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    int changing = 0, changed = 0;
    s.OnValueChanging = [&] { ++changing; };
    s.OnValueChange = [&] { ++changed; };
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(5, 10));
    // The two moves give two OnValueChanging calls; the release gives the single OnValueChange.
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
    // ColorDefault is drawn in the window colour, white here, right up to the corner pixel.
    TTessaryColorBox box;
    box.resize(60, 20);
    box.setColor(ColorDefault);
    QImage enabled = box.grab().toImage();
    EXPECT_EQ(enabled.pixelColor(1, 1), QColor(255, 255, 255));
    box.setColor(rgbColor(255, 0, 0));
    EXPECT_EQ(box.grab().toImage().pixelColor(30, 10), QColor(255, 0, 0));
    // A disabled box showing ColorNone must use the grey 128, 128, 128 somewhere; the scan asks
    // only that it appears, not where.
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
    // The button's own size is 76 x 24, and the swatch red is sampled left of the drop-down part,
    // which sits at x 58, 17 wide and 22 high, inset by one pixel.
    TVelColorButton button;
    button.SetFillColor(rgbColor(255, 0, 0));
    const QImage face = button.grab().toImage();
    ASSERT_EQ(face.size(), QSize(76, 24));
    EXPECT_EQ(face.pixelColor(30, 12), QColor(255, 0, 0));
    EXPECT_EQ(button.button()->geometry(), QRect(58, 1, 17, 22));
    // Black pixels are counted only in the drop-down's columns 58 to 74, so ink elsewhere on the
    // button does not count.
    int black = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 58; x < 75; ++x)
            black += face.pixelColor(x, y) == QColor(0, 0, 0);
    EXPECT_GE(black, 10); // the arrow's 16 pixels
}

TEST(ColorControls, PopupKeysAndPlacement)
{
    // Popup() runs until the palette is answered; the single-shot timer sends Escape once it is
    // up, so the call returns Cancel.
    TColorPalette palette;
    palette.CurrentColor = rgbColor(10, 20, 30);
    QTimer::singleShot(50, &palette, [&] { QTest::keyClick(&palette, Qt::Key_Escape); });
    EXPECT_EQ(palette.Popup(10, 10), TPopUpPalette::Cancel);
    // The sliders are loaded from CurrentColor: slider 1 holds the green part, 20.
    EXPECT_EQ(palette.slider(1)->Value(), 20);

    // Asked to show 5 pixels from the right of the work area, the palette must be moved to stay
    // inside it; the check runs while it is shown.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QTimer::singleShot(50, &palette, [&] {
        EXPECT_LE(palette.x() + palette.width(), work.right() + 1);
        // Slider 0 holds the red part; Return accepts, so CurrentColor takes red 200 and keeps
        // green and blue.
        palette.slider(0)->SetValue(200);
        QTest::keyClick(&palette, Qt::Key_Return);
    });
    EXPECT_EQ(palette.Popup(work.right() - 5, 10), TPopUpPalette::OK);
    EXPECT_EQ(palette.CurrentColor, rgbColor(200, 20, 30));
}

// The designer's cursors: each drawn with black ink and a white fill on a
// transparent ground, its hot spot on its ink, no two alike; the table
// answers the arrow for a number it does not hold.
TEST(DesignerCursors, NineCursorsDrawnAndLoadedByNumber)
{
    // The cursors are loaded, then ScreenCursor is asked for each number from 1 to
    // kDesignerCursorCount.
    LoadDesignerCursors();
    std::vector<QImage> images;
    for (int i = 1; i <= kDesignerCursorCount; ++i) {
        SCOPED_TRACE(i);
        const QCursor cursor = ScreenCursor(i);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        // Pixels are sorted into transparent, opaque near-black (lightness under 40) and opaque
        // near-white (over 215); mid tones count as neither.
        int black = 0, white = 0, clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                clear += c.alpha() == 0;
                black += c.alpha() == 255 && c.lightness() < 40;
                white += c.alpha() == 255 && c.lightness() > 215;
            }
        EXPECT_GT(black, 10);
        EXPECT_GT(white, 4);
        EXPECT_GT(clear, 32 * 32 / 2); // a cursor, not a tile
        EXPECT_EQ(cursor.hotSpot(), DesignerCursorHotSpot(i));
        // The hot spot lies on the ink or right beside it.
        const QPoint hot = cursor.hotSpot();
        // The 3 x 3 square round the hot spot, clamped to the 32 x 32 image, must hold at least
        // one opaque pixel.
        bool inked = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                inked = inked
                    || image.pixelColor(
                                std::clamp(hot.x() + dx, 0, 31), std::clamp(hot.y() + dy, 0, 31))
                            .alpha()
                        == 255;
        EXPECT_TRUE(inked);
        // Each image is compared with all earlier ones, so any two cursors drawn alike fail.
        for (const QImage& other : images)
            EXPECT_NE(image, other);
        images.push_back(image);
    }
    // 0, -1 and one past the count are numbers the table does not hold.
    for (const int none : { 0, -1, kDesignerCursorCount + 1 })
        EXPECT_EQ(ScreenCursor(none).shape(), Qt::ArrowCursor) << none;
}

TEST(DesignerCursors, ThePalettePictureShowsTheDropper)
{
    LoadDesignerCursors();
    // The cursor is read from the palette picture while the popup is shown; Escape then closes it.
    TColorPalette palette;
    QImage shown;
    QTimer::singleShot(50, &palette, [&] {
        shown = palette.paletteBox()->cursor().pixmap().toImage();
        QTest::keyClick(&palette, Qt::Key_Escape);
    });
    palette.Popup(10, 10);
    // The isNull check keeps the match from passing on two empty pictures.
    EXPECT_EQ(shown, ScreenCursor(crDropper).pixmap().toImage());
    EXPECT_FALSE(shown.isNull());
}

TEST(ColorControls, PopupFilterAnswersEachInputOutside)
{
    using K = PopupInputKind;
    // handled says the input was taken, result is the answer to close with (0 closes nothing),
    // passOn lets the input reach its own target, and sendKeyToPopup forwards a key to the popup.
    // Without close-on-any-input, presses outside cancel and are swallowed, Escape cancels, Return
    // and Enter accept, Pause is passed on and a letter goes to the popup; with it, every press or
    // key listed cancels and is passed on.
    struct Case {
        K kind;
        int key;
        bool closeOnAny;
        bool handled;
        int result;
        bool passOn, toPopup;
    } cases[] = {
        { K::LeftButtonDown, 0, false, true, TPopUpPalette::Cancel, false, false },
        { K::RightButtonDown, 0, false, true, TPopUpPalette::Cancel, false, false },
        { K::NonClientButtonDown, 0, false, true, TPopUpPalette::Cancel, false, false },
        { K::LeftButtonDown, 0, true, true, TPopUpPalette::Cancel, true, false },
        { K::KeyDown, Qt::Key_Escape, false, true, TPopUpPalette::Cancel, false, false },
        { K::KeyDown, Qt::Key_Return, false, true, TPopUpPalette::OK, false, false },
        { K::KeyDown, Qt::Key_Enter, false, true, TPopUpPalette::OK, false, false },
        { K::KeyDown, Qt::Key_Pause, false, true, 0, true, false },
        { K::KeyDown, Qt::Key_A, false, true, 0, false, true },
        { K::KeyDown, Qt::Key_Return, true, true, TPopUpPalette::Cancel, true, false },
        { K::KeyDown, Qt::Key_A, true, true, TPopUpPalette::Cancel, true, false },
        { K::Other, 0, true, false, 0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << int(c.kind) << " key " << c.key << " any " << c.closeOnAny);
        // box and known carry state from one call to the next; each case starts with nothing
        // known.
        QRect box;
        bool known = false;
        const PopupInputAnswer a
            = PopupFilterInput(c.kind, c.key, QPoint(5, 5), c.closeOnAny, box, known);
        EXPECT_EQ(a.handled, c.handled);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.passOn, c.passOn);
        EXPECT_EQ(a.sendKeyToPopup, c.toPopup);
    }
    // Moves are taken and reported; with close-on-any-input a move that
    // leaves the 2 x 2 box around the last position cancels.
    for (const bool any : { false, true }) {
        // The first move at 100,100 sets the box, 99,99 still lies inside it, and 103,99 lies
        // outside.
        QRect box;
        bool known = false;
        auto move = [&](int x, int y) {
            return PopupFilterInput(K::MouseMove, 0, QPoint(x, y), any, box, known);
        };
        PopupInputAnswer a = move(100, 100);
        EXPECT_TRUE(a.handled && a.mouseMoveOutside);
        EXPECT_EQ(a.result, 0); // the first move only sets the box
        EXPECT_EQ(move(99, 99).result, 0);
        a = move(103, 99);
        EXPECT_EQ(a.result, any ? TPopUpPalette::Cancel : 0);
        EXPECT_EQ(a.passOn, any);
    }
}

// A window under the popup that counts the presses reaching it, to tell whether a click outside
// was swallowed or passed on.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(ColorControls, PopupClosesOnInputOutsideAndOnItsDisplayTimer)
{
    PressCounter other;
    other.setGeometry(0, 0, 200, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    TPopUpPalette popup;
    std::vector<QPoint> outside;
    popup.OnMouseMoveOutside = [&](QPoint at) { outside.push_back(at); };

    // A click outside cancels and does not reach the window below.
    QTimer::singleShot(30, &popup, [&] {
        QTest::mouseMove(other.windowHandle(), QPoint(40, 40));
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    });
    EXPECT_EQ(popup.Popup(400, 300), TPopUpPalette::Cancel);
    EXPECT_EQ(other.presses, 0);
    EXPECT_FALSE(outside.empty());
    EXPECT_FALSE(popup.isVisible());

    // Keys of other windows: a letter goes to the popup, Enter accepts.
    QTimer::singleShot(30, &popup, [&] {
        QTest::keyClick(other.windowHandle(), Qt::Key_A);
        EXPECT_TRUE(popup.isVisible());
        QTest::keyClick(other.windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(popup.Popup(400, 300), TPopUpPalette::OK);

    // With close-on-any-input the click cancels and is passed on.
    popup.CloseOnAnyInput = true;
    QTimer::singleShot(30, &popup,
        [&] { QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20)); });
    EXPECT_EQ(popup.Popup(400, 300), TPopUpPalette::Cancel);
    // presses is now 1: the first click was swallowed and this one passed on.
    EXPECT_EQ(other.presses, 1);

    // The display timer cancels a popup nobody answers.
    popup.CloseOnAnyInput = false;
    // Nothing answers this popup, so DisplayTime 40 is what ends it, and its timer is no longer
    // running once Popup() returns.
    popup.DisplayTime = 40;
    EXPECT_EQ(popup.Popup(400, 300), TPopUpPalette::Cancel);
    EXPECT_FALSE(popup.displayTimer()->isActive());
    // -1 shows it and answers OK at once.
    popup.DisplayTime = -1;
    EXPECT_EQ(popup.Popup(400, 300), TPopUpPalette::OK);
    // Once the popup is gone, other windows get their input again.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(other.presses, 2);
}

TEST(ColorControls, PatternPicturesFillTheBoxAndAMissingOneNothing)
{
    EXPECT_FALSE(PatternPicture(1).has_value());
    EXPECT_FALSE(PatternPicture(10).has_value());
    TTessaryColorBox box;
    box.resize(16, 16);
    box.setColor(clRed);
    box.Pattern = 4; // the falling diagonal
    const QImage image = box.grab().toImage();
    // On the 16 x 16 box the diagonal's pixels, where x equals y, are red and the pixel beside it
    // is white.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(9, 9), QColor(255, 0, 0));
    // Drawn over a known page: grab() hands back a pixmap that a box that
    // paints nothing leaves as it was, which may hold an earlier picture.
    box.Pattern = 42;
    bool red = false;
    QImage none(16, 16, QImage::Format_ARGB32);
    none.fill(Qt::white);
    box.render(&none, {}, {}, QWidget::DrawChildren);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            red = red || none.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_FALSE(red);
}

TEST(ColorControls, CustomColoursAreKeptAsColourTexts)
{
    // Settings are kept in a scoped folder for this test only.
    test::ScopedSettingsFolder folder;
    // Each colour gets its own key, ColorA for the first and ColorB for the second; a colour with
    // a name such as clRed is stored as that name, the other as a $ text, and loading reads both
    // back in order.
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
    // 120 repeats of "word " are far too long for one line.
    const QString text = QString(QStringLiteral("word ")).repeated(120);
    const QSize size = hint.hintSize(text);
    // The width stays within 250 + 11, so the text wraps, and the wrapped lines make the height
    // exceed 50.
    EXPECT_LE(size.width(), 250 + 11);
    EXPECT_GT(size.height(), 50);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Shown 10 pixels from the screen's bottom-right corner, the hint must move so its whole
    // rectangle stays on the screen.
    hint.showHint(text, QPoint(screen.right() - 10, screen.bottom() - 10));
    EXPECT_LE(hint.x() + hint.width(), screen.right() + 1);
    EXPECT_LE(hint.y() + hint.height(), screen.bottom() + 1);
}

TEST(VarnelTheme, NearestDisplayColours)
{
    // At 32 and 24 bits a colour passes unchanged; at 16 and 15 bits each channel moves to a
    // nearby level the display shows, so 211, 218, 237 becomes 214, 219, 239 at 16 bits and 214,
    // 222, 239 at 15. White stays white, a near-black becomes black, and ColorNone passes through.
    struct Case {
        Color color;
        int bits;
        Color nearest;
    } cases[] = {
        { rgbColor(211, 218, 237), 32, rgbColor(211, 218, 237) },
        { rgbColor(211, 218, 237), 24, rgbColor(211, 218, 237) },
        { rgbColor(211, 218, 237), 16, rgbColor(214, 219, 239) },
        { rgbColor(211, 218, 237), 15, rgbColor(214, 222, 239) },
        { rgbColor(255, 255, 255), 16, rgbColor(255, 255, 255) },
        { rgbColor(3, 2, 1), 16, rgbColor(0, 0, 0) },
        { rgbColor(250, 5, 5), 4, rgbColor(255, 0, 0) },
        { ColorNone, 16, ColorNone },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestDisplayColor(c.color, c.bits), c.nearest)
            << std::hex << c.color << " " << std::dec << c.bits;
    // On a 16-bit display every cached colour is one the display shows.
    const VarnelColors low = BuildVarnelColors(16);
    for (Color color : { low.toolbarFace, low.popupFace, low.dockPanelFace, low.hotFill,
             low.itemFill[6], low.menuText[3] }) {
        EXPECT_EQ(NearestDisplayColor(color, 16), color);
    }
    // The dock panel face differs between 16 and 24 bits, so the depth changes the result;
    // itemFill[0] stays ColorNone.
    EXPECT_NE(low.dockPanelFace, BuildVarnelColors(24).dockPanelFace);
    EXPECT_EQ(low.itemFill[0], ColorNone);
}

TEST(VarnelTheme, ImagesByTheBrightnessOfTheirBackground)
{
    // Brightness is a weighted sum cut to a whole number: red 100 gives 29, green 100 gives 58 and
    // blue 100 gives 11, while a grey keeps its level.
    EXPECT_EQ(ImageBrightness(rgbColor(255, 255, 255)), 255);
    EXPECT_EQ(ImageBrightness(rgbColor(100, 0, 0)), 29);
    EXPECT_EQ(ImageBrightness(rgbColor(0, 100, 0)), 58);
    EXPECT_EQ(ImageBrightness(rgbColor(0, 0, 100)), 11);
    // 80 and 79 lie on either side of the fade limit: the light background fades an idle image,
    // the dark one does not.
    const Color light = rgbColor(80, 80, 80), dark = rgbColor(79, 79, 79);
    ASSERT_EQ(ImageBrightness(light), 80);
    ASSERT_EQ(ImageBrightness(dark), 79);
    // An enabled idle image fades only on the light background with fade on; hot shows it normal;
    // pushed, or hot and selected, gives Offset. Disabled gives Grey in one case and Disabled in
    // the other.
    struct Case {
        bool enabled, hot, pushed, selected;
        Color background;
        bool fade;
        ImageLook look;
    } cases[] = {
        { true, false, false, false, light, true, ImageLook::Faded },
        { true, false, false, false, dark, true, ImageLook::Normal },
        { true, false, false, false, light, false, ImageLook::Normal },
        { true, true, false, false, light, true, ImageLook::Normal },
        { true, false, true, false, light, true, ImageLook::Offset },
        { true, true, false, true, light, true, ImageLook::Offset },
        { false, false, false, false, dark, true, ImageLook::Grey },
        { false, true, false, false, light, true, ImageLook::Disabled },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            VarnelImageLook(c.enabled, c.hot, c.pushed, c.selected, c.background, c.fade), c.look)
            << c.enabled << c.hot << c.pushed << c.selected << " " << std::hex << c.background;

    // A hot enabled image moves one pixel up and left unless pushed or selected; a pushed one
    // keeps the move under a popup parent. Disabled or not hot, it does not move.
    struct Offset {
        bool enabled, hot, pushed, selected, popupParent;
        QPoint offset;
    } offsets[] = {
        { true, true, false, false, false, QPoint(-1, -1) },
        { true, true, true, false, false, QPoint(0, 0) },
        { true, true, true, false, true, QPoint(-1, -1) },
        { true, true, false, true, false, QPoint(0, 0) },
        { false, true, false, false, false, QPoint(0, 0) },
        { true, false, false, false, false, QPoint(0, 0) },
    };
    for (const Offset& o : offsets)
        EXPECT_EQ(
            VarnelImageOffset(o.enabled, o.hot, o.pushed, o.selected, o.popupParent), o.offset)
            << o.enabled << o.hot << o.pushed << o.selected << o.popupParent;

    // Faded colours move towards the window colour, keeping transparency;
    // grey images are the shape in one colour.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    // Fading black towards white gives 85, a third of the way; the transparent pixel keeps alpha
    // 0.
    const QImage faded = FadedImage(image, rgbColor(255, 255, 255));
    EXPECT_EQ(faded.pixel(0, 0), qRgba(85, 85, 85, 255));
    EXPECT_EQ(qAlpha(faded.pixel(1, 0)), 0);
    // Grey paints the opaque pixel in the given colour and keeps the transparent one.
    const QImage grey = GreyImage(image, rgbColor(160, 160, 160));
    EXPECT_EQ(grey.pixel(0, 0), qRgba(160, 160, 160, 255));
    EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 0);
}

TEST(VarnelTheme, ButtonGradientDockBandsAndGrips)
{
    // Hover 2 is the mouse and 1 the keyboard cursor. An enabled item draws the gradient when
    // pushed, selected or hovered either way; a disabled one draws it only under the keyboard
    // cursor. When drawn, frame and bottom are the highlight and the top is it shifted by 50.
    const Color highlight = ColorToRGB(clHighlight);
    struct Case {
        bool enabled, pushed, selected;
        int hover;
        bool drawn;
    } cases[] = {
        { true, false, false, 0, false }, { true, true, false, 0, true },
        { true, false, true, 0, true }, { true, false, false, 2, true },
        { true, false, false, 1, true }, { false, true, false, 0, false },
        { false, false, false, 2, false }, // a disabled item under the mouse
        { false, false, false, 1, true }, // ... under the keyboard cursor
    };
    for (const Case& c : cases) {
        const ButtonGradient g = VarnelButtonGradient(c.enabled, c.pushed, c.selected, c.hover);
        EXPECT_EQ(g.drawn, c.drawn) << c.enabled << c.pushed << c.selected << c.hover;
        if (g.drawn) {
            EXPECT_EQ(g.frame, highlight);
            EXPECT_EQ(g.bottom, highlight);
            EXPECT_EQ(g.top, gui::ShiftColor(highlight, 50));
        }
    }
    // Band heights for docks 100, 300, 30 and 4 high; the 4-high dock gets no band.
    const std::pair<int, int> bands[] = { { 100, 20 }, { 300, 30 }, { 30, 13 }, { 4, 0 } };
    for (const auto& [height, band] : bands)
        EXPECT_EQ(DockBandHeight(height), band) << height;
    // The grip kind rises by one every three pixels from 9: 8 gives 0, 9 to 11 give 1, 12 to 14
    // give 2, 15 gives 3.
    const std::pair<int, int> grips[]
        = { { 8, 0 }, { 9, 1 }, { 11, 1 }, { 12, 2 }, { 14, 2 }, { 15, 3 } };
    for (const auto& [size, kind] : grips)
        EXPECT_EQ(SizeGripKind(size), kind) << size;
}

TEST(VarnelTheme, PageScrollButtonsPointTheirWay)
{
    // Ink rows of the triangle from the top: up starts at its point, down
    // ends with it.
    const VarnelColors colors = BuildVarnelColors(24);
    // For each direction, dark pixels (grey under 100) are counted per row inside a one-pixel
    // margin, keeping only rows with ink, top to bottom.
    for (const int direction : { 0, 1 }) {
        const QImage button = render(20, 20, [&](QPainter& p) {
            DrawVarnelPageScrollButton(p, QRect(0, 0, 20, 20), direction, false, colors);
        });
        std::vector<int> widths;
        for (int y = 1; y < 19; ++y) {
            int ink = 0;
            for (int x = 1; x < 19; ++x)
                ink += qGray(button.pixel(x, y)) < 100;
            if (ink)
                widths.push_back(ink);
        }
        ASSERT_GE(widths.size(), 3u) << direction;
        // Direction 0 points up, so its first ink row is one pixel wide and its last wider than 3;
        // direction 1 is the reverse.
        EXPECT_EQ(direction == 0 ? widths.front() : widths.back(), 1) << direction;
        EXPECT_GT(direction == 0 ? widths.back() : widths.front(), 3) << direction;
    }
}

TEST(VarnelTheme, ItemStatesAndMetrics)
{
    // These cases pin the exact state numbers; the metric answers -1 for 11, an index it has no
    // value for.
    EXPECT_EQ(ItemState(false, false, false, false, 1), 5);
    EXPECT_EQ(ItemState(false, false, false, false, 2), 1);
    EXPECT_EQ(ItemState(true, false, false, true, 2), 6);
    EXPECT_EQ(ItemState(true, true, true, false, 0), 7);
    EXPECT_EQ(MenuItemState(false, 1), 3);
    EXPECT_EQ(VarnelIntegerMetric(65), 14);
    EXPECT_EQ(VarnelIntegerMetric(10), 12);
    EXPECT_EQ(VarnelIntegerMetric(11), -1);
    const VarnelColors c = BuildVarnelColors();
    // In the default colours itemFill[4] is the hot fill.
    EXPECT_EQ(c.itemFill[4], c.hotFill);
    EXPECT_EQ(c.itemFill[0], ColorNone);
    // A light colour on white is darkened until it stands out.
    const Color dark = ContrastColor(rgbColor(250, 250, 250), rgbColor(255, 255, 255), 100);
    EXPECT_LT(redOf(dark), 160u);
}

TEST(VarnelTheme, ViewBordersAndMargins)
{
    // Desktop frames: 4 for sizeable windows, 3 for dialogs.
    struct Case {
        // Menu popups get a 1 x 2 border; list popups, toolbars, toolbar bars and dock panels get
        // 2 x 2, a floating sizeable dock panel 3 x 3, and type 0 or floating alone none. Floating
        // types get 4-pixel margins all round, a menu bar in a toolbar bar gets 2, 2, 1, 2, and
        // the rest none.
        int type;
        QSize border;
        QMargins margins;
    } cases[] = {
        { vtMenuPopup, QSize(1, 2), QMargins() },
        { vtListPopup, QSize(2, 2), QMargins() },
        { vtPopup | vtToolbar, QSize(2, 2), QMargins() }, // a popup toolbar is a toolbar
        { vtToolbarBar, QSize(2, 2), QMargins() },
        { vtToolbarBar | vtMenuBar, QSize(2, 2), QMargins(2, 2, 1, 2) },
        { vtToolbar | vtMenuBar, QSize(2, 2), QMargins() }, // not a docked bar
        { vtDockPanel, QSize(2, 2), QMargins() },
        { vtToolbarBar | vtFloating, QSize(2, 2), QMargins(4, 4, 4, 4) },
        { vtDockPanel | vtFloating | vtSizeable, QSize(3, 3), QMargins(4, 4, 4, 4) },
        { 0, QSize(0, 0), QMargins() },
        { vtFloating, QSize(0, 0), QMargins(4, 4, 4, 4) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarnelViewBorder(c.type, 4, 3), c.border) << std::hex << c.type;
        EXPECT_EQ(VarnelViewMargins(c.type), c.margins) << std::hex << c.type;
    }
}

TEST(VarnelTheme, PopupShadowFallsRightAndBelow)
{
    // A 20 x 10 popup over white with a 4-pixel shadow.
    QImage backdrop(24, 14, QImage::Format_RGB32);
    backdrop.fill(Qt::white);
    // The popup fills the backdrop less 4 pixels on the right and the bottom, 20 x 10 inside 24 x
    // 14, leaving room for the 4-pixel shadow.
    const QImage shadow = CastVarnelShadow(backdrop, 4);
    auto grey = [&](int x, int y) { return qGray(shadow.pixel(x, y)); };
    // The popup's own corners stay white, as do 21,2 right of its top and 2,12 below its left end,
    // so the shadow starts lower and further right than the popup.
    for (const QPoint at : { QPoint(0, 0), QPoint(19, 9), QPoint(21, 2), QPoint(2, 12) })
        EXPECT_EQ(grey(at.x(), at.y()), 255) << at.x() << "," << at.y(); // not in the shadow
    // Across the right band the grey lightens from x 20 to 22; below the popup it lightens from y
    // 10 to 13.
    EXPECT_LT(grey(20, 6), grey(22, 6)); // darkest at the popup's edge
    EXPECT_LT(grey(22, 6), 255);
    EXPECT_LT(grey(10, 10), grey(10, 13));
    EXPECT_LT(grey(10, 13), 255);
    EXPECT_LE(grey(20, 6), grey(20, 10)); // the corner fades both ways

    // A popup menu keeps room for its shadow: the frame stands inside it and
    // the band beyond it is darker than the face it falls beside.
    VarnelTheme3 theme;
    QMenu menu;
    menu.setStyle(&theme);
    menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage shown = menu.grab().toImage();
    const int w = shown.width(), h = shown.height();
    auto qcolor = [](Color c) { return QColor(int(redOf(c)), int(greenOf(c)), int(blueOf(c))); };
    const QColor frame = qcolor(theme.colors().popupFrame);
    const QColor face = qcolor(theme.colors().popupFace);
    EXPECT_EQ(shown.pixelColor(w - 5, h / 2), frame);
    EXPECT_EQ(shown.pixelColor(w / 2, h - 5), frame);
    EXPECT_EQ(shown.pixelColor(w - 6, h / 2), face);
    for (const QPoint at : { QPoint(w - 3, h / 2), QPoint(w / 2, h - 3), QPoint(w - 3, h - 3) })
        EXPECT_NE(shown.pixelColor(at), face) << at.x() << "," << at.y();
    menu.hide();
}

TEST(VarnelTheme, FloatingFrameWithoutCaptionIsOnlyItsBorder)
{
    // A floating toolbar's frame has no caption bar: nothing but the
    // two-pixel border with cut corners.
    const VarnelColors colors = BuildVarnelColors(24);
    // No caption text is passed; the frame is drawn on the white ground.
    const QImage frame = render(40, 20, [&](QPainter& p) {
        DrawVarnelFloatingFrame(p, QRect(0, 0, 40, 20), 0, QString(), true, 0, colors);
    });
    // The corner pixel stays white while its neighbour is drawn, so the corner is cut; inside the
    // two-pixel border every pixel is white.
    EXPECT_EQ(frame.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_NE(frame.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_NE(frame.pixel(38, 18), qRgb(255, 255, 255));
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 38; ++x)
            ASSERT_EQ(frame.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(VarnelTheme, StatusBarPanelsAreSeparated)
{
    VarnelTheme3 theme;
    QStatusBar bar;
    bar.setStyle(&theme);
    auto* first = new QLabel(QStringLiteral("One"), &bar);
    auto* second = new QLabel(QStringLiteral("Two"), &bar);
    bar.addWidget(first);
    bar.addWidget(second, 1);
    bar.resize(300, 24);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage shown = bar.grab().toImage();
    // The separator colour is the button face darkened by 25.
    const Color face = ColorToRGB(clBtnFace);
    const Color line = gui::ShiftColor(face, -25);
    const QColor lineColor(int(redOf(line)), int(greenOf(line)), int(blueOf(line)));
    // Exactly one separator column in the gap between the two panels.
    int separators = 0;
    // Scans the second label's middle row across the gap between the labels, leaving two pixels at
    // each end, and counts pixels of the separator colour.
    for (int x = first->geometry().right() + 3; x < second->x() - 2; ++x)
        separators += shown.pixelColor(x, second->y() + second->height() / 2) == lineColor;
    EXPECT_EQ(separators, 1);
    // ... and none before the first panel.
    for (int x = 0; x < first->x() - 2; ++x)
        EXPECT_NE(shown.pixelColor(x, first->y() + first->height() / 2), lineColor) << x;
}

// ---- surface ----------------------------------------------------------------

TEST(DesignSurfaceWidget, MarksAreOverlaysOverAnUnchangedPage)
{
    DesignerDocument doc;
    SurfaceController controller(doc);
    // A memo at 100,100 sized 60 x 20, on a surface sized to the page.
    auto& memo = test::addObject(doc, report::gtMemo, "Memo1", 100, 100, 60, 20);
    DesignSurface surface(doc, controller, nullptr);
    surface.resize(doc.page().PrnInfo.Pgw, doc.page().PrnInfo.Pgh);
    // copy() keeps the page image as it was before the selection, for comparison.
    const QImage before = surface.pageImage().copy();
    doc.setSelected(memo, true);
    // The page is redrawn after selecting, yet its image still equals the one from before.
    surface.invalidatePage();
    EXPECT_EQ(surface.pageImage(), before); // the page image holds no marks
    const QImage shown = surface.grab().toImage();
    // The selection mark reaches 3 pixels out from the memo's corner, to 97,97, where the page
    // itself is not black.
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
    // The sample report is read from the data folder; the test stops if it does not open.
    ASSERT_EQ(sample.loadFromFile(std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr"),
        OpenResult::Opened);
    DesignerDocument mixed;
    {
        // The mixed page gathers a wrapped memo, an aligned and framed memo, a shape, a
        // zero-height line and two columns 20 apart.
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
        // The grid is shown only for the mixed page.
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
