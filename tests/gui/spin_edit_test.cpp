/*
 * Tests TTessarySpinEdit and TTessaryRealEdit. Cases cover clamping when the focus leaves, how
 * empty or non-numeric text reads, character filtering and stepping keys, read-only and
 * editor-disabled modes, arrow auto-repeat timing, and the real edit's decimals and locale
 * separator. BeepCounter counts refusals by replacing MessageBeepHook for its lifetime. Form gives
 * each edit a shown window and a second box, so focus-out handling can be triggered.
 */
#include "gui/spin_edit.h"

#include "base/format_settings.h"
#include "gui/hyperlink_label.h"

#include "qt_widgets_env.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace omx::gui;

namespace omx
{
namespace
{

// Counts the beeps of the controls while it lives.
struct BeepCounter {
    int count = 0;
    // Initialised from the current hook before the constructor body replaces it, so the destructor
    // puts back whatever was there.
    std::function<void()> saved = MessageBeepHook;
    BeepCounter()
    {
        MessageBeepHook = [this] { ++count; };
    }
    ~BeepCounter() { MessageBeepHook = saved; }
};

// A window with the edit under test and a second box to move the focus to.
struct Form {
    QWidget window;
    // Parented to the window, so it is deleted with it.
    QLineEdit* other = new QLineEdit(&window);
    Form() { other->move(0, 60); }
    template <typename Edit> Edit* add()
    {
        // The window is shown so that focus changes and key events reach the edit.
        auto* e = new Edit(&window);
        window.show();
        return e;
    }
    void leave(QWidget* edit)
    {
        // Focus goes in, then out, with events processed after each step so the edit's focus-out
        // handling actually runs.
        edit->setFocus();
        QApplication::processEvents();
        other->setFocus();
        QApplication::processEvents();
    }
};

TEST(SpinEdit, LeavingPutsTheTextIntoTheRange)
{
    struct Case {
        int min, max;
        bool negatives;
        const char* typed;
        const char* after;
    } cases[] = {
        { 1, 32768, true, "0", "1" }, { 1, 32768, true, "40000", "32768" },
        { 1, 32768, true, "500", "500" }, { 0, 0, false, "-5", "0" }, // no range, but no negatives
        { 0, 0, true, "-5", "-5" }, { 3, 9, true, "", "3" }, // empty becomes MinValue
        { 3, 9, true, "1-2", "3" }, // not a number shows what it counts as
        { 0, 0, true, "99999999999", "0" }, // beyond 32 bits reads as MinValue
    };
    // A fresh form per case, so no focus or value carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Form form;
        auto* edit = form.add<TTessarySpinEdit>();
        edit->MinValue = c.min;
        edit->MaxValue = c.max;
        edit->AllowNegativeNumbers = c.negatives;
        edit->setText(c.typed);
        form.leave(edit);
        EXPECT_EQ(edit->text().toStdString(), c.after);
        // After leaving, the value is already inside the range.
        EXPECT_EQ(edit->Value(), edit->ClampValue(edit->Value()));
    }
}

TEST(SpinEdit, EmptyTextReadsMinValueAndStaysEmptyForIt)
{
    TTessarySpinEdit edit;
    edit.setText("");
    // Empty text with MinValue 0 reads 0, so SetValue(0) keeps the text empty; "x7" is not a
    // number and also reads 0.
    EXPECT_EQ(edit.Value(), 0);
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), "");
    edit.SetValue(3);
    EXPECT_EQ(edit.text(), "3");
    edit.setText("x7");
    EXPECT_EQ(edit.Value(), 0);
}

TEST(SpinEdit, KeysFilterCharactersAndStepTheValue)
{
    BeepCounter beeps;
    Form form;
    auto* edit = form.add<TTessarySpinEdit>();
    edit->MinValue = 1;
    edit->MaxValue = 10;
    edit->setText("");
    edit->setFocus();
    QTest::keyClicks(edit, "4a.");
    // 'a' and '.' are refused, one beep each.
    EXPECT_EQ(edit->text(), "4");
    EXPECT_EQ(beeps.count, 2);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    // 4 plus two steps is 6, and one step down is 5.
    EXPECT_EQ(edit->Value(), 6);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->Value(), 5);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(edit, Qt::Key_Up);
    // Twenty steps up stop at MaxValue 10.
    EXPECT_EQ(edit->text(), "10");
}

TEST(SpinEdit, EditorDisabledRefusesTypingButTheArrowsStillStep)
{
    BeepCounter beeps;
    Form form;
    auto* edit = form.add<TTessarySpinEdit>();
    edit->SetEditorEnabled(false);
    edit->SetValue(5);
    edit->setFocus();
    // The cursor goes to the end so Backspace has a character to delete.
    edit->end(false);
    QTest::keyClicks(edit, "7");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QApplication::clipboard()->setText("123");
    QTest::keySequence(edit, QKeySequence::Paste);
    // All four edits are refused and the text stays "5".
    EXPECT_EQ(edit->text(), "5");
    EXPECT_EQ(beeps.count, 3);
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    // The arrows still step: 5 to 6, then two steps down to 4.
    EXPECT_EQ(edit->text(), "6");
    QTest::mouseClick(edit->Button()->DownButton(), Qt::LeftButton);
    QTest::mouseClick(edit->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "4");
}

TEST(SpinEdit, PastingTextThatIsNoNumberIsRefused)
{
    Form form;
    auto* edit = form.add<TTessarySpinEdit>();
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText("12abc");
    QTest::keySequence(edit, QKeySequence::Paste);
    // "12abc" is refused as a whole rather than cut to 12, so the earlier "0" stays.
    EXPECT_EQ(edit->text(), "0");
    QApplication::clipboard()->setText("-42");
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "-42");
}

TEST(SpinEdit, ReadOnlyArrowsBeep)
{
    BeepCounter beeps;
    TTessarySpinEdit edit;
    edit.setReadOnly(true);
    edit.SetValue(2);
    // In read-only mode each arrow beeps and leaves the value at 2.
    edit.UpClick();
    edit.DownClick();
    EXPECT_EQ(edit.Value(), 2);
    EXPECT_EQ(beeps.count, 2);
}

TEST(SpinEdit, HeldArrowStepsAtOnceThenAfter400ThenEvery100Ms)
{
    Form form;
    auto* edit = form.add<TTessarySpinEdit>();
    edit->SetValue(0);
    TTimerSpeedButton* up = edit->Button()->UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(3, 3));
    // The press steps at once and starts repeating with a 400 ms first delay.
    EXPECT_EQ(edit->Value(), 1);
    EXPECT_TRUE(up->Repeating());
    EXPECT_EQ(up->RepeatInterval(), 400);
    QTest::qWait(250);
    // At 250 ms the first delay has not passed; at 550 ms it has, and the interval drops to 100
    // ms.
    EXPECT_EQ(edit->Value(), 1);
    QTest::qWait(300); // past 400 ms
    EXPECT_GE(edit->Value(), 2);
    EXPECT_EQ(up->RepeatInterval(), 100);
    const int before = edit->Value();
    QTest::qWait(450);
    // At 100 ms a tick, 450 ms must give at least 2 more steps; the bound is loose to allow for
    // timer delays.
    EXPECT_GE(edit->Value(), before + 2);
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(3, 3));
    // Releasing stops the repeat, and no step follows in the next 250 ms.
    EXPECT_FALSE(up->Repeating());
    const int released = edit->Value();
    QTest::qWait(250);
    EXPECT_EQ(edit->Value(), released);
}

TEST(SpinEdit, ArrowsTakeTheFocusToTheEditAndFollowEnabled)
{
    Form form;
    auto* edit = form.add<TTessarySpinEdit>();
    form.other->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    // Clicking an arrow takes the focus from the other box to the edit.
    EXPECT_TRUE(edit->hasFocus());
    edit->setEnabled(false);
    EXPECT_FALSE(edit->Button()->UpButton()->isEnabled());
    EXPECT_FALSE(edit->Button()->DownButton()->isEnabled());
}

TEST(SpinEdit, SpinButtonKeysClickTheFocusedArrow)
{
    TSpinButton spin;
    int ups = 0, downs = 0;
    spin.OnUpClick = [&] { ++ups; };
    spin.OnDownClick = [&] { ++downs; };
    // Traced: Space clicks the up arrow, focused at first; Down clicks the down arrow and focuses
    // it; Space then clicks down; Up clicks up. That makes two clicks each.
    QTest::keyClick(&spin, Qt::Key_Space);
    QTest::keyClick(&spin, Qt::Key_Down);
    QTest::keyClick(&spin, Qt::Key_Space);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(downs, 2);
}

TEST(SpinEdit, HeightNeverBelowTheFontsMinimum)
{
    Form form;
    auto& edit = *form.add<TTessarySpinEdit>();
    edit.resize(80, 4);
    // A height of 4 is raised to the font's minimum.
    EXPECT_EQ(edit.height(), edit.MinimumHeight());
    edit.resize(80, 40);
    QApplication::processEvents();
    EXPECT_EQ(edit.height(), 40);
    // The arrows sit at the right and the text keeps clear of them.
    EXPECT_EQ(edit.Button()->geometry().right(), edit.width() - 3);
    EXPECT_GE(edit.textMargins().right(), edit.Button()->width());
}

TEST(RealEdit, StepsWritesAndClamps)
{
    Form form;
    auto* edit = form.add<TTessaryRealEdit>();
    edit->SetValue(0);
    // By default the value is written with two decimals and steps by 0.01, so 100 steps from 0
    // reach 1.00.
    EXPECT_EQ(edit->text(), "0.00");
    edit->UpClick();
    EXPECT_EQ(edit->text(), "0.01");
    for (int i = 0; i < 99; ++i)
        edit->UpClick();
    EXPECT_EQ(edit->text(), "1.00");
    edit->Decimals = 0;
    edit->Increment = 1;
    edit->SetValue(299.6);
    // With no decimals, 299.6 is written rounded to 300.
    EXPECT_EQ(edit->text(), "300");
    edit->MinValue = 0;
    edit->MaxValue = 10;
    edit->setText("12,5x");
    EXPECT_EQ(edit->Value(), 0); // not a number: MinValue
    form.leave(edit);
    // Leaving writes the MinValue that "12,5x" reads as; 25 is clamped to MaxValue 10.
    EXPECT_EQ(edit->text(), "0");
    edit->setText("25");
    form.leave(edit);
    EXPECT_EQ(edit->text(), "10");
}

TEST(RealEdit, AcceptsTheLocalesDecimalSeparator)
{
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    const FormatSettings saved = DefaultFormatSettings();
    SetDefaultFormatSettings(comma);
    BeepCounter beeps;
    Form form;
    auto* edit = form.add<TTessaryRealEdit>();
    edit->setText("");
    edit->setFocus();
    // With a comma separator, '+' and ',' are accepted and 'e' is refused with one beep.
    QTest::keyClicks(edit, "+1,25e");
    EXPECT_EQ(edit->text(), "+1,25");
    EXPECT_EQ(beeps.count, 1);
    EXPECT_DOUBLE_EQ(edit->Value(), 1.25);
    edit->SetValue(2.5);
    // SetValue writes with the comma and two decimals.
    EXPECT_EQ(edit->text(), "2,50");
    // Restores the saved settings so later tests see the default separator.
    SetDefaultFormatSettings(saved);
}

} // namespace
} // namespace omx
