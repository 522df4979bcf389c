// Ctrl+C in a message dialog: the beep, then the dialog's text on the
// clipboard; other modifiers do nothing. The run-time library's beep.

#include "gui/message_dialog_copy.h"
#include "runtime_patches/runtime_patches.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace omx::gui;
using namespace omx::patches;

namespace omx
{
namespace
{

// Suite setup makes sure a widgets application exists before any dialog is built, and TearDown
// clears the beep hook after each test so that a later test sees no hook installed, as the check
// at the start of the second test expects.
class MessageDialogCopy : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }
    void TearDown() override { SetMessageDialogBeep({}); }
};

TEST_F(MessageDialogCopy, CtrlCBeepsThenCopiesTheWholeText)
{
    int beeps = 0;
    QString clipboardAtBeep;
    // Recording the clipboard inside the hook shows what was on it when the beep sounded, so the
    // test can tell that the beep came before the copy.
    SetMessageDialogBeep([&] {
        ++beeps;
        clipboardAtBeep = QGuiApplication::clipboard()->text();
    });
    QMessageBox box(
        QMessageBox::Question, "Confirm", "Delete record?", QMessageBox::Ok | QMessageBox::Cancel);
    InstallMessageDialogCopy(box);
    QGuiApplication::clipboard()->setText("before");

    // Extra modifiers or another key must neither beep nor copy; all share the text "c", so only
    // the key and its modifiers decide.
    const struct {
        Qt::KeyboardModifiers mods;
        int key;
    } ignored[] = {
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C },
        { Qt::ControlModifier | Qt::AltModifier, Qt::Key_C },
        { Qt::NoModifier, Qt::Key_C },
        { Qt::ControlModifier, Qt::Key_V },
    };
    for (const auto& k : ignored) {
        QKeyEvent e(QEvent::KeyPress, k.key, k.mods, "c");
        QCoreApplication::sendEvent(&box, &e);
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
    QCoreApplication::sendEvent(&box, &copy);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(clipboardAtBeep, "before") << "the beep comes first";
    // Title, text and button row each sit between dashed rules; every button label is followed by
    // three spaces.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        "---------------------------\n"
        "Confirm\n"
        "---------------------------\n"
        "Delete record?\n"
        "---------------------------\n"
        "OK   Cancel   \n"
        "---------------------------\n");
}

TEST_F(MessageDialogCopy, TheRunTimeLibraryBeepsWithThePlatformBeep)
{
    EXPECT_FALSE(InstalledMessageDialogBeep()) << "the default sound";
    InstallRunTimePatches();
    // target yields non-null only when the stored callable is a plain function pointer, which is
    // then compared against PlatformBeep.
    const auto* installed = InstalledMessageDialogBeep().target<void (*)()>();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(*installed, &PlatformBeep);
}

} // namespace
} // namespace omx
