#pragma once

// The designer's alert dialog: a self-sizing message box with one to three
// buttons.

#include "gui/alert_dialog.h"

#include <string>

class QWidget;

namespace omx::designer
{

class TAskUserDialog : public gui::TAlertDialog
{
public:
    explicit TAskUserDialog(QWidget* parent = nullptr);
};

// Shows the dialog; the result is the modal result (6 first button, 7
// second, 2 third or the close box). Headless: the prompt goes to standard
// error and the result is 6.
int AskUser(const std::string& caption, const std::string& prompt, const std::string& first,
    const std::string& second = {}, const std::string& third = {});
bool AskYesNo(const std::string& caption, const std::string& prompt);
bool AskOkCancel(const std::string& caption, const std::string& prompt);
int AskYesNoCancel(const std::string& caption, const std::string& prompt);
// The designer's message: caption "Dedodi Doderizu", one "OK" button.
void ShowReportMessage(const std::string& text);

} // namespace omx::designer
