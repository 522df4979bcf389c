#pragma once

// The plug-ins' alert dialog: a self-sizing message dialog with an icon, a
// prompt of one or more lines ("|" breaks a line) and one, two or three
// centred buttons. The action editor and its dialogs ask their questions
// and show their notices with it.
//
// The report designer has a dialog of the same name and operations
// (report/preview/ask_user_dialog.h); this one lives in omx::plugin so that
// a library may carry both.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace omx::plugin
{

class TAskUserDialog : public QDialog
{
public:
    // Modal results, as the class library numbers them.
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TAskUserDialog(QWidget* parent = nullptr);

    // Sets the caption, the prompt and the button captions and lays the
    // dialog out: an empty `noCaption` leaves one button, an empty
    // `cancelCaption` two (`cancelCaption` counts only with a no caption).
    void Arrange(const std::string& caption, const std::string& prompt,
        const std::string& yesCaption, const std::string& noCaption,
        const std::string& cancelCaption);

    // The button Escape presses (the no button with two buttons, the cancel
    // button with three); null with one button.
    QPushButton* cancelRole() const;

    QLabel* Prompt;
    QLabel* Image;
    QPushButton* YesButton;
    QPushButton* NoButton;
    QPushButton* CancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    bool m_noIsCancel = true;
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
