#pragma once

// The plug-ins' alert dialog: a self-sizing message dialog with an icon, a
// prompt of one or more lines ("|" breaks a line) and one, two or three
// centred buttons. The action editor and its dialogs ask their questions
// and show their notices with it.
//
// The report designer has a dialog of the same name and operations
// (designer/widgets/ask_user_dialog.h); this one lives in omx::plugin so that
// a library may carry both.

#include "gui/alert_dialog.h"

#include <string>

namespace omx::plugin
{

class TAskUserDialog : public gui::TAlertDialog
{
public:
    explicit TAskUserDialog(QWidget* parent = nullptr);

protected:
    // Escape presses the cancel-role button; with one button it does
    // nothing (the close box still closes the dialog).
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the dialog modally, owned by the active window, and answers its
// modal result: 6 yes, 7 no, 2 cancel or the close box. A failure is
// reported (ReportException) and answers 7. Headless, "caption: prompt"
// goes to standard error and the answer is 6 (the default button).
int AskUser(const std::string& caption, const std::string& prompt, const std::string& yesCaption,
    const std::string& noCaption = {}, const std::string& cancelCaption = {});
// AskUser ("Ombrexa", prompt, "Yes", "No") answered yes.
bool AskYesNo(const std::string& prompt);
// AskUser ("Ombrexa", prompt, "OK").
void ShowAlert(const std::string& prompt);

} // namespace omx::plugin
