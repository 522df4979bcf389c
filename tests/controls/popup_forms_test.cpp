// The popups offscreen: placement in the work area, the local loop ended by
// keys, clicks inside and outside, leaving the application and the caller;
// keys meant for other windows reach the popup's control. Also the mouse
// hook the popups watch clicks with.

#include "controls/popup_forms.h"
#include "gui/mouse_hook.h"

#include "../gui/screenshot.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace omx::controls;
using namespace omx::gui;

namespace omx
{
namespace
{

// Popup runs a local loop until it gets a result. Each test queues the steps to perform inside
// that loop, then calls Popup and checks the returned result.
class Popups : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    // Runs `step` once the popup's loop runs.
    static void whilePoppedUp(std::function<void()> step)
    {
        // A zero-delay single shot is only dispatched once an event loop runs. Queued before Popup
        // is called, the step therefore runs inside the popup's loop, while the popup shows.
        QTimer::singleShot(0, qApp, [step = std::move(step)] { step(); });
    }

    static void key(QObject* receiver, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(receiver, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QCoreApplication::sendEvent(receiver, &release);
    }

    static void press(QWidget* receiver, QPoint local, QEvent::Type type = QEvent::MouseButtonPress,
        Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF global = receiver->mapToGlobal(QPointF(local));
        // A release reports no button still held, and a press reports its button held.
        QMouseEvent e(type, QPointF(local), global, button,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
            Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &e);
    }

    void fill(TPopupValueListForm& form, int rows)
    {
        // Five items, with `rows` visible rows and the first item selected.
        form.DBListBox->SetItems({ "Apples", "Bananas", "Cherries", "Dates", "Figs" });
        form.DBListBox->SetRowCount(rows);
        form.DBListBox->SetItemIndex(0);
    }

    // A window of the "host": counts what reaches it.
    struct Elsewhere : QWidget {
        int keys = 0;
        int presses = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } m_elsewhere;
};

TEST(PlacePopup, KeepsThePopupInsideTheWorkArea)
{
    const QRect area(0, 0, 800, 600);
    const QSize size(150, 200);
    struct Case {
        QPoint asked;
        QPoint placed;
    } cases[] = {
        { { 10, 20 }, { 10, 20 } }, { { 700, 20 }, { 650, 20 } }, // past the right edge
        { { 10, 500 }, { 10, 400 } }, // past the bottom edge
        { { 790, 590 }, { 650, 400 } }, { { 650, 400 }, { 650, 400 } }, // exactly fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacePopup(area, c.asked, size), c.placed) << c.asked.x() << "," << c.asked.y();
    // A popup larger than the area keeps its left and top edges inside.
    EXPECT_EQ(PlacePopup(QRect(100, 50, 120, 100), { 150, 100 }, size), QPoint(100, 50));
}

TEST_F(Popups, KeysGoToTheListReturnChoosesEscapeCancels)
{
    TPopupValueListForm form;
    fill(form, 3);
    whilePoppedUp([&] {
        // Keys typed into another window move the popup's list.
        key(&m_elsewhere, Qt::Key_Down);
        key(&m_elsewhere, Qt::Key_Down);
        // From index 0, two Downs reach index 2, and Return ends the loop with mrPopupOk and hides
        // the popup.
        key(&m_elsewhere, Qt::Key_Return);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupOk);
    EXPECT_EQ(form.DBListBox->ItemIndex(), 2);
    EXPECT_FALSE(form.isVisible());

    whilePoppedUp([&] {
        key(&m_elsewhere, Qt::Key_Down);
        key(&m_elsewhere, Qt::Key_Escape);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupCancel);
    // Escape cancels but keeps the index moved to 3. No key reached m_elsewhere while the popup
    // was up.
    EXPECT_EQ(form.DBListBox->ItemIndex(), 3);
    EXPECT_EQ(m_elsewhere.keys, 0);

    // Keys after the popup closed reach their window again.
    key(&m_elsewhere, Qt::Key_Down);
    EXPECT_EQ(m_elsewhere.keys, 1);
}

TEST_F(Popups, ListIsAsHighAsItsRowsAndStaysOnTheScreen)
{
    TPopupValueListForm form;
    form.resize(150, 10);
    fill(form, 3);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown;
    QImage shot;
    whilePoppedUp([&] {
        shown = form.frameGeometry();
        shot = test::screenshot(form, "popup_value_list");
        form.SetModalResult(mrPopupCancel);
    });
    // The popup is asked for near the bottom-right corner: it comes out exactly three rows high
    // plus the list frames, keeps the width of 150, and is pulled in so that its right and bottom
    // edges meet the work area's.
    form.Popup(area.right() - 20, area.bottom() - 5);
    const int row = form.DBListBox->sizeHintForRow(0);
    EXPECT_EQ(shown.height(), 3 * row + 2 * form.DBListBox->frameWidth());
    EXPECT_EQ(shown.width(), 150);
    EXPECT_EQ(shown.right(), area.right());
    EXPECT_EQ(shown.bottom(), area.bottom());
    EXPECT_GT(test::colourCount(shot), 2u) << "the rows are drawn";
}

TEST_F(Popups, ClickOnARowChoosesItClickOutsideCancels)
{
    TPopupValueListForm form;
    fill(form, 5);
    whilePoppedUp([&] {
        QWidget* vp = form.DBListBox->viewport();
        const QPoint centre
            = form.DBListBox->visualRect(form.DBListBox->model()->index(3, 0)).center();
        press(vp, centre);
        // A press and release on row 3 choose that row and end the loop with mrPopupOk.
        press(vp, centre, QEvent::MouseButtonRelease);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupOk);
    EXPECT_EQ(form.DBListBox->ItemIndex(), 3);

    m_elsewhere.setGeometry(400, 300, 100, 100);
    // A press outside with any of the three buttons cancels, and the press still reaches the
    // outside widget.
    for (const Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton, Qt::MiddleButton }) {
        whilePoppedUp([&] { press(&m_elsewhere, { 5, 5 }, QEvent::MouseButtonPress, button); });
        EXPECT_EQ(form.Popup(10, 10), mrPopupCancel) << int(button);
    }
    EXPECT_EQ(m_elsewhere.presses, 3) << "the clicks outside are not consumed";

    // A right click inside the popup does not cancel it.
    whilePoppedUp([&] {
        // A right-button press inside leaves the loop running; only SetModalResult ends it.
        press(form.DBListBox->viewport(), { 2, 2 }, QEvent::MouseButtonPress, Qt::RightButton);
        form.SetModalResult(mrPopupOk);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupOk);
}

TEST_F(Popups, LeavingTheApplicationOrTheCallerCancels)
{
    TPopupValueListForm form;
    fill(form, 3);
    whilePoppedUp([&] {
        QEvent deactivate(QEvent::ApplicationDeactivate);
        // Sending ApplicationDeactivate to the application cancels the popup.
        QCoreApplication::sendEvent(qApp, &deactivate);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupCancel);

    whilePoppedUp([&] { form.CancelPopup(); });
    EXPECT_EQ(form.Popup(10, 10), mrPopupCancel);
    // With no loop running, CancelPopup changes nothing.
    form.CancelPopup(); // nothing runs: no effect
    EXPECT_FALSE(form.PoppedUp());
}

TEST_F(Popups, DatePickerChoosesByKeyAndByClick)
{
    TPopupDatePickerForm form;
    form.Calendar->setSelectedDate(QDate(2024, 12, 31));
    QImage shot;
    whilePoppedUp([&] {
        // The form is the calendar's size hint plus one pixel of frame on each side.
        EXPECT_EQ(form.size(), form.Calendar->sizeHint() + QSize(2, 2)) << "framed";
        shot = test::screenshot(form, "popup_date_selector");
        // Right moves the selection one day on, across the year's end, and Return chooses it.
        key(&m_elsewhere, Qt::Key_Right);
        key(&m_elsewhere, Qt::Key_Return);
    });
    EXPECT_EQ(form.Popup(10, 10), mrPopupOk);
    EXPECT_EQ(form.Calendar->selectedDate(), QDate(2025, 1, 1));
    EXPECT_GT(test::colourCount(shot), 2u);

    // The calendar's clicked signal alone chooses the date.
    whilePoppedUp([&] { emit form.Calendar->clicked(QDate(2025, 1, 15)); });
    EXPECT_EQ(form.Popup(10, 10), mrPopupOk);

    whilePoppedUp([&] { key(&m_elsewhere, Qt::Key_Escape); });
    EXPECT_EQ(form.Popup(10, 10), mrPopupCancel);
}

TEST_F(Popups, MouseHooksSeeClicksAndMayConsumeThem)
{
    struct Target : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } target;
    int firstSaw = 0;
    int secondSaw = 0;
    TMouseHook first;
    first.OnPreExecute = [&](TCustomHook&, THookMsg& m) {
        if (m.Code == QEvent::MouseButtonPress)
            ++firstSaw;
    };
    TMouseHook second;
    bool consume = false;
    second.OnPreExecute = [&](TCustomHook&, THookMsg& m) {
        if (m.Code == QEvent::MouseButtonPress) {
            ++secondSaw;
            // A Result of 1 keeps the event; 0 lets it go on.
            m.Result = consume ? 1 : 0;
        }
    };
    first.SetActive(true);
    second.SetActive(true);
    // With both hooks active and neither consuming, each sees the press once and the target gets
    // it.
    press(&target, { 1, 1 });
    EXPECT_EQ(firstSaw, 1);
    EXPECT_EQ(secondSaw, 1);
    EXPECT_EQ(target.presses, 1);

    // The hook activated last sees the event first and can keep it.
    consume = true;
    // The hook activated last runs first. By consuming the press it keeps it from the other hook
    // and from the target.
    press(&target, { 1, 1 });
    EXPECT_EQ(secondSaw, 2);
    EXPECT_EQ(firstSaw, 1);
    EXPECT_EQ(target.presses, 1);

    second.SetActive(false);
    // Once the second hook is inactive, presses reach the first hook and the target again.
    press(&target, { 1, 1 });
    EXPECT_EQ(secondSaw, 2);
    EXPECT_EQ(target.presses, 2);

    // Keys are no mouse events.
    key(&target, Qt::Key_A);
    // The count stays at 2, so the hook counted no press for the key.
    EXPECT_EQ(firstSaw, 2);
}

TEST_F(Popups, MouseHookForAnotherThreadCannotBeCreated)
{
    QThread other;
    TMouseHook hook;
    hook.SetThreadId(&other);
    try {
        // Activating a hook bound to another thread throws, and the hook stays inactive. Once
        // bound to the current thread, it activates.
        hook.SetActive(true);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TMouseHook CREATION FAILED!");
    }
    EXPECT_FALSE(hook.Active());
    hook.SetThreadId(QThread::currentThread());
    hook.SetActive(true);
    EXPECT_TRUE(hook.Active());
}

} // namespace
} // namespace omx
