/*
 * Shows the designer's question dialog and maps each kind of question onto it. AskUser builds a
 * TAskUserDialog over the active window, lays out the caption, prompt and up to three button texts
 * with Arrange, and returns the result of exec. The other helpers only pick button texts from the
 * string table, then compare that result with mrYes or pass it on.
 */
#include "designer/widgets/ask_user_dialog.h"

#include "base/string_table.h"
#include "report/preview/error_display.h"

#include <QApplication>
#include <QStyle>

#include <iostream>

namespace omx::designer
{

TAskUserDialog::TAskUserDialog(QWidget* parent)
    : TAlertDialog(parent, QStyle::SP_MessageBoxQuestion)
{
}

int AskUser(const std::string& caption, const std::string& prompt, const std::string& first,
    const std::string& second, const std::string& third)
{
    // With no interface, the prompt goes to standard error and the first button's result is
    // assumed.
    if (preview::ReportUiHeadless()) {
        std::cerr << caption << ": " << prompt << '\n';
        return TAskUserDialog::mrYes;
    }
    try {
        TAskUserDialog dialog(QApplication::activeWindow());
        dialog.Arrange(caption, prompt, first, second, third);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int result = dialog.exec();
        QApplication::restoreOverrideCursor();
        return result;
    } catch (const std::exception& e) {
        preview::PlainMessageBox(e.what());
        return TAskUserDialog::mrNo;
    }
}

bool AskYesNo(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410)) == TAskUserDialog::mrYes;
}

bool AskOkCancel(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1411), LoadStr(1412)) == TAskUserDialog::mrYes;
}

int AskYesNoCancel(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410), LoadStr(1412));
}

void ShowReportMessage(const std::string& text)
{
    AskUser("Dedodi Doderizu", text, LoadStr(1411));
}

} // namespace omx::designer
