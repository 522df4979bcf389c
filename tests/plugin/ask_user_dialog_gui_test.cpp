// The plug-ins' alert dialog offscreen: its size and the place of its
// icon, prompt and buttons for one, two and three buttons, short, long and
// several-line prompts; which button Escape presses; the answers of
// AskUser, AskYesNo and ShowAlert.

#include "plugin/ui/ask_user_dialog.h"

#include "../gui/screenshot.h"
#include "gui/headless.h"
#include "plugin/core/ui.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace omx::gui;
using namespace omx::plugin;

namespace omx
{
namespace
{

using plugin::TAskUserDialog;

class AlertDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }
    void SetUp() override { setHeadless(false); }
    void TearDown() override { setHeadless(false); }

    static QRect box(const QWidget* w) { return w->geometry(); }
};

TEST_F(AlertDialog, OneTwoAndThreeButtonsBesideAShortPrompt)
{
    struct Case {
        const char* name;
        const char* no;
        const char* cancel;
        int width;
        int yesX, noX, cancelX; // -1: hidden
    } cases[] = {
        // One button: 69 + 16 wide, the button centred.
        { "alert_one_button", "", "", 85, 8, -1, -1 },
        // Two: 2 * 69 + 20, meeting 4 pixels either side of the centre.
        { "alert_two_buttons", "No", "", 158, 79 - 4 - 69, 79 + 4, -1 },
        // Three: 3 * 69 + 24, the no button centred between the others.
        { "alert_three_buttons", "No", "Cancel", 231, 81 - 4 - 69, 81, 81 + 69 + 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAskUserDialog d;
        d.Arrange("Ombrexa", "Go?", "Yes", c.no, c.cancel);
        d.show();
        // A short one-line prompt is centred on the 32-pixel icon's middle.
        EXPECT_EQ(box(d.Image), QRect(8, 8, 32, 32));
        EXPECT_EQ(d.Prompt->x(), 48);
        EXPECT_EQ(d.Prompt->y(), 8 + 16 - d.Prompt->height() / 2);
        EXPECT_LT(56 + d.Prompt->width(), c.width) << "the buttons decide the width";
        EXPECT_EQ(d.width(), c.width);
        EXPECT_EQ(d.height(), 40 + 25 + 24);
        const int top = d.height() - 25 - 8;
        EXPECT_EQ(box(d.YesButton), QRect(c.yesX, top, 69, 25));
        EXPECT_EQ(d.NoButton->isVisible(), c.noX >= 0);
        if (c.noX >= 0) {
            EXPECT_EQ(box(d.NoButton), QRect(c.noX, top, 69, 25));
        }
        EXPECT_EQ(d.CancelButton->isVisible(), c.cancelX >= 0);
        if (c.cancelX >= 0) {
            EXPECT_EQ(box(d.CancelButton), QRect(c.cancelX, top, 69, 25));
        }
        EXPECT_GT(test::colourCount(test::screenshot(d, c.name)), 2u);
    }
}

TEST_F(AlertDialog, LongAndSeveralLinePromptsSizeTheDialog)
{
    TAskUserDialog one;
    one.Arrange("Ombrexa", "Yes", "Yes", "No", "");
    TAskUserDialog d;
    d.Arrange("A caption much longer than the dialog would ever need to be for its prompt",
        "The record has been changed by another user since you began editing it.|"
        "Save your changes anyway?|(Cancel keeps editing.)",
        "Yes", "No", "Cancel");
    d.show();
    EXPECT_EQ(d.Prompt->text().count('\n'), 2);
    EXPECT_GT(d.Prompt->height(), 2 * one.Prompt->height()) << "three lines";
    // The prompt is higher than the icon: the icon is centred on it.
    EXPECT_EQ(d.Prompt->y(), 8);
    EXPECT_EQ(d.Image->y(), 8 + d.Prompt->height() / 2 - 16);
    EXPECT_EQ(d.width(), 32 + d.Prompt->width() + 24) << "the prompt, not the caption";
    EXPECT_EQ(d.height(), 8 + d.Prompt->height() + 25 + 24);
    EXPECT_EQ(d.NoButton->x(), (d.width() - 69) / 2);
    EXPECT_EQ(d.YesButton->y(), d.height() - 33);
    test::screenshot(d, "alert_long_prompt");
}

TEST_F(AlertDialog, CarriageReturnsBreakLines)
{
    // The editor's launch failure: the program, an empty line, the reason.
    TAskUserDialog bars, returns, both;
    bars.Arrange("Ombrexa", "layvane||Unable to launch this application.", "OK", "", "");
    returns.Arrange("Ombrexa", "layvane\r\rUnable to launch this application.", "OK", "", "");
    both.Arrange("Ombrexa", "layvane\r\n\r\nUnable to launch this application.", "OK", "", "");
    for (const TAskUserDialog* d : { &returns, &both }) {
        EXPECT_EQ(d->Prompt->text(), bars.Prompt->text());
        EXPECT_EQ(d->Prompt->size(), bars.Prompt->size());
    }
}

TEST_F(AlertDialog, EscapePressesTheCancelRoleButton)
{
    struct Case {
        const char* no;
        const char* cancel;
        int result; // -1: the dialog stays open
    } cases[] = {
        { "", "", -1 },
        { "No", "", TAskUserDialog::mrNo },
        { "No", "Cancel", TAskUserDialog::mrCancel },
    };
    for (const auto& c : cases) {
        TAskUserDialog d;
        d.Arrange("Ombrexa", "Go?", "Yes", c.no, c.cancel);
        d.open();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &esc);
        if (c.result < 0) {
            EXPECT_TRUE(d.isVisible());
            d.close(); // the close box cancels
            EXPECT_EQ(d.result(), TAskUserDialog::mrCancel);
        } else {
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), c.result) << c.cancel;
        }
    }
}

// Presses `button` of the dialog that AskUser shows.
void pressLater(QPushButton* TAskUserDialog::*button)
{
    QTimer::singleShot(0, qApp, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TAskUserDialog*>(w); d && d->isVisible())
                (d->*button)->click();
    });
}

TEST_F(AlertDialog, AnswersOfTheWrappers)
{
    pressLater(&TAskUserDialog::NoButton);
    EXPECT_FALSE(plugin::AskYesNo("Delete?"));
    pressLater(&TAskUserDialog::YesButton);
    EXPECT_TRUE(plugin::AskYesNo("Delete?"));
    pressLater(&TAskUserDialog::CancelButton);
    EXPECT_EQ(plugin::AskUser("Ombrexa", "Save?", "Yes", "No", "Cancel"), 2);
    pressLater(&TAskUserDialog::YesButton);
    plugin::ShowAlert("Done.");

    // Headless: the default button's answer, nothing shown.
    setHeadless(true);
    EXPECT_TRUE(plugin::AskYesNo("Delete?"));
    EXPECT_EQ(plugin::AskUser("Ombrexa", "Save?", "Yes", "No", "Cancel"), 6);
}

} // namespace
} // namespace omx
