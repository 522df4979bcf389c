#pragma once

// The self-sizing alert dialog the plug-ins and the report designer share:
// an icon, a prompt of one or more lines ("|" breaks a line) and one, two
// or three centred buttons. Each deliverable derives its own dialog
// (plugin/ui/ask_user_dialog.h, designer/widgets/ask_user_dialog.h) for its
// keys, caption and error handling; the layout is this one.

#include <QDialog>
#include <QStyle>

#include <string>

class QLabel;
class QPushButton;

namespace omx::gui
{

class TAlertDialog : public QDialog
{
public:
    // Modal results, as the class library numbers them.
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    TAlertDialog(QWidget* parent, QStyle::StandardPixmap icon);

    // Sets the caption, the prompt and the button captions and lays the
    // dialog out: an empty `second` leaves one button, an empty `third` two
    // (`third` counts only with a second caption).
    void Arrange(const std::string& caption, const std::string& prompt, const std::string& first,
        const std::string& second, const std::string& third);

    // The button that cancels (the second with two buttons, the third with
    // three); null with one button.
    QPushButton* cancelRole() const;

    QLabel* Prompt;
    QLabel* Image;
    QPushButton* YesButton;
    QPushButton* NoButton;
    QPushButton* CancelButton;

protected:
    // The close box gives the cancel result.
    void reject() override;

private:
    bool m_noIsCancel = true;
};

} // namespace omx::gui
