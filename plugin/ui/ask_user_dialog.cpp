/*
 * Asks the user a question with a modal alert dialog and returns which button ended it. AskUser
 * checks first whether widgets can be shown at all; if not, it writes the prompt to standard error
 * instead and answers yes. AskYesNo and ShowAlert are fixed-caption wrappers around AskUser.
 * NormalCursor is an RAII guard that holds the arrow cursor only while exec runs.
 */
#include "plugin/ui/ask_user_dialog.h"

#include "base/string_table.h"
#include "gui/canvas.h"
#include "gui/headless.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/string_ids.h"
#include "plugin/core/ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cstdio>

using namespace omx::gui;

namespace omx::plugin
{
namespace
{

// Shows the arrow cursor while the dialog is up and restores whatever the
// screen showed before, also when the dialog fails.
class NormalCursor
{
public:
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;
};

bool widgetsAvailable()
{
    // A core application that is not a QApplication makes qobject_cast return null, so no widget
    // dialog is tried.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TAskUserDialog::TAskUserDialog(QWidget* parent)
    : TAlertDialog(parent, QStyle::SP_MessageBoxInformation)
{
    resize(224, 111);
}

void TAskUserDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier held goes to the base handler instead.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel-role button; with one button it does
        // nothing (the close box still closes the dialog).
        if (QPushButton* b = cancelRole())
            b->click();
        // Accepting keeps the key from reaching the parent widget, even when no button was
        // clicked.
        event->accept();
        return;
    }
    TAlertDialog::keyPressEvent(event);
}

int AskUser(const std::string& caption, const std::string& prompt, const std::string& yesCaption,
    const std::string& noCaption, const std::string& cancelCaption)
{
    if (isHeadless() || !widgetsAvailable()) {
        const std::string line = caption + ": " + prompt + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return TAskUserDialog::mrYes;
    }
    try {
        TAskUserDialog dialog(QApplication::activeWindow());
        dialog.Arrange(caption, prompt, yesCaption, noCaption, cancelCaption);
        // Made after Arrange and destroyed before the dialog, so the cursor comes back when exec
        // returns or throws.
        NormalCursor cursor;
        return dialog.exec();
    } catch (const std::exception& e) {
        ReportException(e);
        return TAskUserDialog::mrNo;
    }
}

bool AskYesNo(const std::string& prompt)
{
    // Any other answer, including the close box or a failure, counts as no.
    return AskUser("Ombrexa", prompt, LoadStr(sidYes), LoadStr(sidNo)) == TAskUserDialog::mrYes;
}

void ShowAlert(const std::string& prompt)
{
    AskUser("Ombrexa", prompt, LoadStr(sidOK));
}

} // namespace omx::plugin
