/*
 * Checks the check box, radio button and radio group widgets through what can be observed: the
 * size after caption and font changes, pixels of the rendered face, checked state after clicks,
 * and button geometry inside a group. Each face is probed at fixed points: the glyph's frame on
 * the middle row, the pixel under its centre, and the caption area right of x = 16. The radio
 * group fixture sizes the group to 200 x 90 with two columns and five items before each test, and
 * the expected rectangles follow from that.
 */
#include "gui/check_controls.h"

#include "widget_test_util.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

using test::pixelAt;

// With AutoSize on, the width is the check-mark width plus the caption's advance plus 3, and the
// height is the font height plus 2.
TEST(CheckBox, AutoSizeFollowsTheCaption)
{
    TVelCheckBox box;
    EXPECT_TRUE(box.AutoSize());
    // An empty caption: exactly the check-mark width wide.
    EXPECT_EQ(box.width(), MenuCheckMarkWidth);
    EXPECT_EQ(box.height(), box.fontMetrics().height() + 2);

    box.setCaption("Show grid lines");
    const int textWidth = box.fontMetrics().horizontalAdvance("Show grid lines");
    EXPECT_EQ(box.width(), MenuCheckMarkWidth + textWidth + 3);
    // The accelerator marker is not measured, so "&Grid" is as wide as "Grid".
    box.setCaption("&Grid");
    EXPECT_EQ(box.width(), MenuCheckMarkWidth + box.fontMetrics().horizontalAdvance("Grid") + 3);

    QFont big = box.font();
    big.setPointSize(20);
    box.setFont(big);
    EXPECT_EQ(box.height(), QFontMetrics(big).height() + 2);

    // Once AutoSize is off, a new caption leaves the size set by hand alone.
    box.setAutoSize(false);
    box.resize(300, 40);
    box.setCaption("x");
    EXPECT_EQ(box.size(), QSize(300, 40));
}

// The face by state: the glyph's frame (at the box's left edge, middle row)
// and whether the inside of the box carries a mark.
TEST(CheckBox, FaceFollowsCheckedGrayedHoverAndDisabled)
{
    struct Case {
        Qt::CheckState state;
        bool enabled;
        bool hover;
        Color frame;
        bool marked;
    };
    // normal is the idle frame colour, hot the frame under the mouse, and off the frame of a
    // disabled box.
    const Color normal = rgbColor(51, 51, 51), hot = rgbColor(0, 120, 215),
                off = rgbColor(204, 204, 204);
    // The last case shows that hover is ignored while the box is disabled.
    const Case cases[] = {
        { Qt::Unchecked, true, false, normal, false }, { Qt::Checked, true, false, normal, true },
        { Qt::PartiallyChecked, true, false, normal, true },
        { Qt::Unchecked, true, true, hot, false }, { Qt::Checked, true, true, hot, true },
        { Qt::Checked, false, false, off, true },
        { Qt::Unchecked, false, true, off, false }, // no hover while disabled
    };
    for (const Case& c : cases) {
        TVelCheckBox box;
        box.setTristate(true);
        box.setCaption("Caption");
        box.setCheckState(c.state);
        box.setEnabled(c.enabled);
        test::hover(box, c.hover);
        const QImage face = box.renderFace();
        // The glyph is centred vertically, so top + 6 is its middle row, and x = 0 and x = 12 are
        // its left and right frame edges.
        const int top = box.height() / 2 - 6;
        SCOPED_TRACE(testing::Message()
            << "state " << c.state << " enabled " << c.enabled << " hover " << c.hover);
        EXPECT_EQ(pixelAt(face, 0, top + 6), c.frame);
        EXPECT_EQ(pixelAt(face, 12, top + 6), c.frame);
        // (6, 6) lies under the tick and inside the grayed square.
        EXPECT_EQ(pixelAt(face, 6, top + 6) != rgbColor(255, 255, 255), c.marked);
        // The top row at x = 14, between the glyph and the caption, shows the button face colour.
        EXPECT_EQ(pixelAt(face, 14, 0), ColorToRGB(clBtnFace));
        test::saveShot(box,
            "check_" + std::to_string(c.state) + (c.enabled ? "_on" : "_off")
                + (c.hover ? "_hot" : ""));
    }
    // Grayed and checked look different.
    TVelCheckBox a, b;
    a.setTristate(true);
    b.setTristate(true);
    a.setCheckState(Qt::Checked);
    b.setCheckState(Qt::PartiallyChecked);
    EXPECT_NE(a.renderFace(), b.renderFace());
}

TEST(CheckBox, HoverComesAndGoesWithEnterAndLeave)
{
    TVelCheckBox box;
    box.setCaption("x");
    test::hover(box, true);
    EXPECT_TRUE(box.faceState().hot);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    test::hover(box, false);
    EXPECT_FALSE(box.faceState().hot);
}

TEST(CheckBox, CaptionIsGrayWhenDisabledAndClickOnItToggles)
{
    TVelCheckBox box;
    box.setCaption("WWWW");
    // Scans only the caption area, right of x = 16, and returns the pixel with the smallest
    // channel sum; it returns 0 when every pixel is white, because 765 is never below the starting
    // best.
    auto darkest = [](const QImage& face) {
        int best = 255 * 3;
        Color found = 0;
        for (int x = 16; x < face.width(); ++x)
            for (int y = 0; y < face.height(); ++y) {
                const Color c = pixelAt(face, x, y);
                const int sum = int(redOf(c) + greenOf(c) + blueOf(c));
                if (sum < best) {
                    best = sum;
                    found = c;
                }
            }
        return found;
    };
    EXPECT_EQ(darkest(box.renderFace()), rgbColor(0, 0, 0));
    box.setEnabled(false);
    EXPECT_EQ(darkest(box.renderFace()), ColorToRGB(clGrayText));
    box.setEnabled(true);
    // Clicking near the right edge lands on the caption, not the glyph, and still toggles the box.
    test::click(box, QPoint(box.width() - 2, box.height() / 2));
    EXPECT_TRUE(box.isChecked());
}

TEST(RadioButton, FaceShowsTheDotWhenChecked)
{
    TVelRadioButton radio;
    radio.setCaption("One");
    const int middle = radio.height() / 2;
    const QImage off = radio.renderFace();
    // The glyph's centre is white when unchecked, black with the dot, and the hot colour when
    // checked and hovered.
    EXPECT_EQ(pixelAt(off, 6, middle), rgbColor(255, 255, 255));
    radio.setChecked(true);
    EXPECT_EQ(pixelAt(radio.renderFace(), 6, middle), rgbColor(0, 0, 0));
    test::hover(radio, true);
    EXPECT_EQ(pixelAt(radio.renderFace(), 6, middle), rgbColor(0, 120, 215));
    test::saveShot(radio, "radio_checked_hot");
}

class RadioGroup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group.resize(200, 90);
        group.setColumns(2);
        group.setItems({ "A", "B", "C", "D", "E" });
    }
    TVelRadioGroup group;
};

TEST_F(RadioGroup, ButtonsFillColumnByColumn)
{
    ASSERT_EQ(group.buttonCount(), 5);
    // Five items in two columns give three rows per column: each button is 200 / 2 = 100 wide and
    // 90 / 3 = 30 tall, and the buttons fill the left column top-down before the right one.
    const QRect expected[] = { { 0, 0, 100, 30 }, { 0, 30, 100, 30 }, { 0, 60, 100, 30 },
        { 100, 0, 100, 30 }, { 100, 30, 100, 30 } };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(group.button(i)->geometry(), expected[i]) << i;
        EXPECT_EQ(group.button(i)->text().toStdString(), group.Items()[size_t(i)]);
    }
    // Setting the column count away and back makes the group lay its buttons out again, now
    // mirrored: button 0 moves to x = 100 and button 4 to x = 0.
    group.setLayoutDirection(Qt::RightToLeft);
    group.resize(200, 90);
    group.setColumns(1);
    group.setColumns(2);
    EXPECT_EQ(group.button(0)->geometry(), QRect(100, 0, 100, 30));
    EXPECT_EQ(group.button(4)->geometry(), QRect(0, 30, 100, 30));
}

TEST_F(RadioGroup, ColumnsAndItemIndexAreClamped)
{
    // Columns are held to 1..16. An index past the end becomes the last index (7 becomes 2 for
    // three items), and anything below -1 becomes -1, which leaves no button checked.
    group.setColumns(0);
    EXPECT_EQ(group.Columns(), 1);
    group.setColumns(20);
    EXPECT_EQ(group.Columns(), 16);
    group.setItems({ "A", "B", "C" });
    group.setItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), 2);
    group.setItemIndex(-5);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(group.button(i)->isChecked());
}

TEST_F(RadioGroup, OnlyTheButtonAtItemIndexIsChecked)
{
    // Setting ItemIndex in code does not fire OnClick; a click on a button fires it once and moves
    // ItemIndex to that button.
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    group.setItemIndex(1);
    EXPECT_EQ(clicks, 0);
    group.show();
    group.button(3)->click();
    EXPECT_EQ(group.ItemIndex(), 3);
    EXPECT_EQ(clicks, 1);
    // Clicking the checked button keeps it checked.
    group.button(3)->click();
    EXPECT_TRUE(group.button(3)->isChecked());
    test::saveShot(group, "radio_group");
    for (int i = 0; i < group.buttonCount(); ++i)
        EXPECT_EQ(group.button(i)->isChecked(), i == 3) << i;
}

TEST_F(RadioGroup, DeletingItemsMovesItemIndexToTheLastAndFreesButtons)
{
    // Deleting the checked last item and then another moves ItemIndex to the new last item, 2,
    // which stays checked and keeps its caption "C"; an empty list gives -1 and no buttons.
    group.setItemIndex(4);
    group.deleteItem(4);
    group.deleteItem(3);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(group.buttonCount(), 3);
    EXPECT_TRUE(group.button(2)->isChecked());
    EXPECT_EQ(group.button(2)->text(), "C");
    group.setItems({});
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.buttonCount(), 0);
}

TEST_F(RadioGroup, EnablingTheGroupEnablesItsButtons)
{
    // A disabled group passes its state to every button, including one added later, and enabling
    // the group turns that button on too.
    group.setEnabled(false);
    for (int i = 0; i < group.buttonCount(); ++i)
        EXPECT_FALSE(group.button(i)->isEnabled());
    group.addItem("F");
    EXPECT_FALSE(group.button(5)->isEnabled());
    group.setEnabled(true);
    EXPECT_TRUE(group.button(5)->isEnabled());
}

} // namespace
} // namespace omx
