/*
 * Tests for list and related controls. TTessaryList derives its item height from the font, fills
 * the area below its items with its colour or hands it to OnEraseBknd, highlights the selection
 * and draws a focus rectangle only when asked, passes each item to OnDrawItem and reports mouse
 * enter and leave once. TTessaryCombo clamps its item index, TTessaryDivider draws dotted or
 * etched lines, IsOpenableUrl accepts only http, https and mailto targets, and TTessaryURL opens
 * its URL or caption through OpenUrlHook and beeps through MessageBeepHook on refusal; the
 * HyperlinkLabel fixture swaps both hooks for recorders.
 */
#include "gui/divider.h"
#include "gui/hyperlink_label.h"
#include "gui/list_controls.h"

#include "widget_test_util.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

TEST(TessaryList, ItemHeightFollowsTheFont)
{
    struct Case {
        int height, points, expected;
    };
    // Each row gives ItemHeightFor a font height and point size and the item height it must
    // return; the widget checks below reuse the 16-point and 8-point rows.
    const Case cases[] = { { -11, 8, 18 }, { -21, 16, 26 }, { -13, 10, 18 }, { -16, 12, 20 },
        { -27, 20, 34 }, { -19, 14, 24 } };
    for (const Case& c : cases)
        EXPECT_EQ(TTessaryList::ItemHeightFor(c.height, c.points), c.expected) << c.points;

    TTessaryList list;
    QFont f = list.font();
    f.setPointSize(16);
    // Setting the font recomputes the item height, and rows are laid out at multiples of it, so
    // the second item starts at 26.
    list.setFont(f);
    EXPECT_EQ(list.ItemHeight(), 26);
    list.setItems({ "a", "b" });
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), 26);
    f.setPointSize(8);
    list.setFont(f);
    EXPECT_EQ(list.ItemHeight(), 18);
}

class ListPaint : public ::testing::Test
{
protected:
    // An 8-point font gives 18-pixel items; the list is shown and events are processed so a grab
    // of the viewport paints the real layout.
    void SetUp() override
    {
        QFont f = list.font();
        f.setPointSize(8);
        list.setFont(f);
        list.resize(120, 200);
        list.setColor(rgbColor(250, 240, 200));
        list.setItems({ "one", "two", "three" });
        list.show();
        QApplication::processEvents();
    }
    // Grabbing the viewport runs its paint, which is where the erase area and the owner-draw
    // callbacks are used.
    QImage paint() { return list.viewport()->grab().toImage(); }
    TTessaryList list;
};

TEST_F(ListPaint, AreaBelowTheItemsGetsTheColourOrTheHandler)
{
    // Three items of 18 pixels leave an erase area starting at row 54 and spanning the whole
    // viewport width.
    const QRect area = list.eraseArea();
    EXPECT_EQ(area.top(), 3 * 18);
    EXPECT_EQ(area.width(), list.viewport()->width());
    EXPECT_EQ(pixelAt(paint(), 60, 3 * 18 + 10), rgbColor(250, 240, 200));

    QRect given;
    // Once set, the handler receives the erase area and paints it in place of the list colour,
    // while the items keep that colour.
    list.OnEraseBknd = [&](TTessaryList&, QPainter& canvas, const QRect& rect) {
        given = rect;
        canvas.fillRect(rect, QColor(0, 128, 0));
    };
    const QImage face = paint();
    EXPECT_EQ(given, area);
    EXPECT_EQ(pixelAt(face, 60, 3 * 18 + 10), rgbColor(0, 128, 0));
    EXPECT_EQ(pixelAt(face, 110, 2 * 18 + 9), rgbColor(250, 240, 200)); // an item

    // A full list erases nothing.
    std::vector<std::string> many(30, "x");
    // Thirty items of 18 pixels need 540 pixels, more than the 200-pixel list, so there is no area
    // to erase and the handler is not called.
    list.setItems(many);
    EXPECT_TRUE(list.eraseArea().isEmpty());
    given = {};
    paint();
    EXPECT_TRUE(given.isNull());
}

TEST_F(ListPaint, SelectionIsHighlightedOnlyWithShowSelection)
{
    list.item(1)->setSelected(true);
    // The probe sits inside the second item near its right end, away from the text.
    const QPoint inSelected(110, 18 + 9);
    EXPECT_EQ(pixelAt(paint(), inSelected.x(), inSelected.y()), ColorToRGB(clHighlight));
    test::saveShot(list, "list_selected");
    // With ShowSelection off a selected item paints in the list colour like any other.
    list.setShowSelection(false);
    EXPECT_EQ(pixelAt(paint(), inSelected.x(), inSelected.y()), rgbColor(250, 240, 200));
}

TEST_F(ListPaint, FocusRectangleOnlyWithShowFocusRectAndWithoutExtendedDraw)
{
    // The item that has the focus, drawn alone; its corner pixel is black
    // when the dotted focus rectangle is drawn.
    auto focusDrawn = [&] {
        // The delegate paints one focused item straight into an image, without the list's
        // viewport.
        QImage image(120, 18, QImage::Format_RGB32);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 18);
        option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        option.font = list.font();
        list.itemDelegate()->paint(&painter, option, list.model()->index(0, 0));
        painter.end();
        // Black at the corner but not at the next pixel tells the dotted focus rectangle apart
        // from a solid black line.
        return pixelAt(image, 0, 0) == clBlack && pixelAt(image, 1, 0) != clBlack;
    };
    EXPECT_FALSE(focusDrawn());
    list.setShowFocusRect(true);
    EXPECT_TRUE(focusDrawn());
    // Extended drawing turns the focus rectangle off even when ShowFocusRect is on.
    list.setExtendedDraw(true);
    EXPECT_FALSE(focusDrawn());
}

TEST_F(ListPaint, OwnerDrawingGetsEachItemAndItsSelection)
{
    std::vector<std::pair<int, bool>> drawn;
    list.item(2)->setSelected(true);
    // Each item reaches the handler once, in order, with an 18-pixel rectangle at index × 18 and
    // its selection state.
    list.OnDrawItem = [&](QPainter&, int index, const QRect& rect, bool selected) {
        EXPECT_EQ(rect.top(), index * 18);
        EXPECT_EQ(rect.height(), 18);
        drawn.emplace_back(index, selected);
    };
    paint();
    const std::vector<std::pair<int, bool>> expected = { { 0, false }, { 1, false }, { 2, true } };
    EXPECT_EQ(drawn, expected);
}

TEST(TessaryList, MouseEnterAndLeaveFireOnceAndNotWhileDisabled)
{
    TTessaryList list;
    int enters = 0, leaves = 0;
    list.OnMouseEnter = [&] { ++enters; };
    list.OnMouseLeave = [&] { ++leaves; };
    test::hover(list, true);
    EXPECT_TRUE(list.mouseInside());
    // A second leave without an enter between fires nothing, so leave is counted once.
    test::hover(list, false);
    test::hover(list, false);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    // A disabled list ignores hover: no enter fires and mouseInside stays false.
    list.setEnabled(false);
    test::hover(list, true);
    EXPECT_EQ(enters, 1);
    EXPECT_FALSE(list.mouseInside());
}

TEST(TessaryCombo, ItemsAndItemIndex)
{
    TTessaryCombo combo;
    EXPECT_EQ(combo.maxVisibleItems(), 8);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.setItems({ "Access", "ODBC", "Excel" });
    // Setting items leaves no current item.
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Items(), (std::vector<std::string> { "Access", "ODBC", "Excel" }));
    // An index past the end is clamped to the last item, and a negative one clears the selection
    // and the text.
    combo.setItemIndex(9);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.currentText(), "Excel");
    combo.setItemIndex(-3);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
}

TEST(TessaryCombo, DropDownItemsUseTheHighlightColours)
{
    TTessaryCombo combo;
    combo.setItems({ "a", "b" });
    combo.resize(100, 22);
    combo.show();
    // The popup is shown so its view has geometry; the grab is taken before it is hidden.
    combo.showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo.view();
    view->selectionModel()->select(combo.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    const QImage face = view->viewport()->grab().toImage();
    combo.hidePopup();
    const QRect first = view->visualRect(combo.model()->index(0, 0));
    const QRect second = view->visualRect(combo.model()->index(1, 0));
    // Each row is probed near its right end, away from the text: the selected one in the highlight
    // colour, the other in the window colour.
    EXPECT_EQ(pixelAt(face, first.right() - 2, first.center().y()), ColorToRGB(clHighlight));
    EXPECT_EQ(pixelAt(face, second.right() - 2, second.center().y()), ColorToRGB(clWindow));
}

TEST(Divider, DottedAndEtchedLines)
{
    TTessaryDivider divider;
    // A new divider is 8 × 50, vertical and dotted.
    EXPECT_EQ(divider.size(), QSize(8, 50));
    EXPECT_EQ(divider.Orientation(), doVertical);
    EXPECT_EQ(divider.Style(), dsDotted);

    divider.setOrientation(doHorizontal);
    divider.resize(10, 8);
    QImage face = divider.renderFace();
    const Color shadow = ColorToRGB(clBtnShadow), highlight = ColorToRGB(clBtnHighlight);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(pixelAt(face, x, 4) == shadow, x % 3 == 0) << x;
    EXPECT_NE(pixelAt(face, 0, 3), shadow);

    divider.setOrientation(doVertical);
    divider.resize(8, 10);
    face = divider.renderFace();
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(pixelAt(face, 4, y) == shadow, y % 3 == 0) << y;

    divider.setStyle(dsSolid);
    face = divider.renderFace();
    // Solid style is etched: a shadow line with a highlight line one pixel to its right, or for a
    // horizontal divider one pixel below it.
    EXPECT_EQ(pixelAt(face, 3, 0), shadow);
    EXPECT_EQ(pixelAt(face, 4, 9), highlight);
    EXPECT_NE(pixelAt(face, 5, 5), highlight);

    divider.setOrientation(doHorizontal);
    divider.resize(20, 8);
    face = divider.renderFace();
    EXPECT_EQ(pixelAt(face, 0, 4), shadow);
    EXPECT_EQ(pixelAt(face, 19, 5), highlight);
    divider.resize(60, 8);
    test::saveShot(divider, "divider_solid");
}

TEST(UrlCheck, OnlyWebAndMailAddressesAreOpenable)
{
    struct Case {
        const char* target;
        bool openable;
    };
    // Schemes match regardless of case and surrounding spaces are ignored; a scheme with nothing
    // after it, file paths, other schemes and scheme-less addresses are refused.
    const Case cases[] = {
        { "http://www.example.com", true },
        { "https://example.com/a?b=c", true },
        { "HTTPS://EXAMPLE.COM", true },
        { "mailto:info@example.com", true },
        { "  http://example.com  ", true },
        { "http://", false },
        { "mailto:", false },
        { "file:///etc/passwd", false },
        { "/usr/bin/xterm", false },
        { "C:\\Windows\\system32\\cmd.exe", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com", false },
        { "www.example.com", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableUrl(c.target), c.openable) << c.target;
}

class HyperlinkLabel : public ::testing::Test
{
protected:
    // OpenUrlHook is replaced by a recorder that returns openSucceeds and MessageBeepHook by a
    // counter, and both are restored in TearDown so other tests see the originals.
    void SetUp() override
    {
        m_savedOpen = OpenUrlHook;
        m_savedBeep = MessageBeepHook;
        OpenUrlHook = [this](const std::string& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        MessageBeepHook = [this] { ++beeps; };
    }
    void TearDown() override
    {
        OpenUrlHook = m_savedOpen;
        MessageBeepHook = m_savedBeep;
    }

    std::vector<std::string> opened;
    bool openSucceeds = true;
    int beeps = 0;

private:
    std::function<bool(const std::string&)> m_savedOpen;
    std::function<void()> m_savedBeep;
};

TEST_F(HyperlinkLabel, ClickOpensUrlOrCaptionThenFiresOnClick)
{
    TTessaryURL label;
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.shownColor(), clBlue);
    int clicks = 0;
    label.OnClick = [&] { ++clicks; };
    label.setCaption("https://example.com/caption");
    // With no URL, clicking opens the caption; after setURL the URL is opened instead and the
    // caption is kept.
    label.Click();
    label.setURL("http://example.com/url");
    EXPECT_EQ(label.caption(), "https://example.com/caption");
    label.resize(200, 20);
    // A real mouse click does the same as Click and also fires OnClick.
    test::click(label, QPoint(3, 3));
    EXPECT_EQ(opened,
        (std::vector<std::string> { "https://example.com/caption", "http://example.com/url" }));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(clicks, 2);
}

TEST_F(HyperlinkLabel, RefusedOrFailedTargetsBeepAndOpenNothing)
{
    TTessaryURL label;
    int clicks = 0;
    label.OnClick = [&] { ++clicks; };
    // A refused target beeps and never reaches the open hook.
    label.setURL("file:///bin/sh");
    label.Click();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(beeps, 1);

    // An accepted target is passed to the hook, and when the hook reports failure the label beeps
    // too.
    openSucceeds = false;
    label.setURL("mailto:someone@example.com");
    label.Click();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(beeps, 2);

    // Nothing to open: no beep, the click still fires.
    TTessaryURL empty;
    empty.OnClick = [&] { ++clicks; };
    empty.Click();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(clicks, 3);
}

TEST_F(HyperlinkLabel, UrlBecomesTheCaptionOnlyWhenItIsEmpty)
{
    TTessaryURL label;
    label.setURL("https://example.com");
    // The URL is copied into the caption only while the caption is empty; once a caption is set,
    // later URLs leave it alone.
    EXPECT_EQ(label.caption(), "https://example.com");
    label.setCaption("Our web site");
    label.setURL("https://example.org");
    EXPECT_EQ(label.caption(), "Our web site");
}

TEST_F(HyperlinkLabel, HoverShowsTheHighlightColourAndLeaveRestoresTheFontColour)
{
    TTessaryURL label;
    label.setFontColor(clNavy);
    label.setCaption("https://example.com");
    label.adjustSize();
    test::saveShot(label, "url");
    test::hover(label, true);
    test::saveShot(label, "url_hot");
    // Hovering shows the highlight colour, red by default, through the palette's WindowText;
    // leaving restores the font colour.
    EXPECT_EQ(label.shownColor(), clRed);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    test::hover(label, false);
    EXPECT_EQ(label.shownColor(), clNavy);

    // ColorNone turns off a separate highlight, so HighlightColor reports the font colour.
    label.setHighlightColor(ColorNone);
    EXPECT_EQ(label.HighlightColor(), clNavy);
    label.setHighlightColor(clGreen);
    test::hover(label, true);
    EXPECT_EQ(label.shownColor(), clGreen);
}

} // namespace
} // namespace omx
