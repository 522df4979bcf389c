#pragma once

// The OK / Cancel / Help row of the dialogs: 75 x 25 push buttons side by
// side, OK the default button, Cancel rejecting the dialog; a row without a
// Help action has OK and Cancel only. One maker serves every dialog that
// shows such a row.

#include <functional>

class QAbstractButton;
class QDialog;
class QPushButton;
class QWidget;

namespace omx::gui
{

// Left edge to left edge of two neighbouring buttons of the row.
inline constexpr int kDialogButtonPitch = 81;

struct DialogButtonRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr; // null in a row without Help

    // Places the buttons with the last one's right edge at `right`, their
    // tops at `top`, `pitch` pixels apart.
    void place(int right, int top, int pitch = kDialogButtonPitch) const;
};

// F1 anywhere in `dialog` presses `help`, while the button is offered (not
// hidden, enabled): the one way every dialog with a Help button opens the
// button's topic from the keyboard. A dialog gets it once, from the maker
// of its row or, for a dialog that places its own Help button, directly.
void ConnectHelpKey(QWidget& dialog, QAbstractButton* help);

// Makes the row as children of `parent` (the dialog or a panel of it):
// Cancel rejects `dialog`; OK runs `onOk` (by default the dialog's accept)
// and Help `onHelp`, with their exceptions shown (guarded), F1 in `dialog`
// pressing Help (ConnectHelpKey). Without `onHelp` the row has no Help
// button.
DialogButtonRow MakeDialogButtonRow(QWidget* parent, QDialog& dialog,
    std::function<void()> onOk = {}, std::function<void()> onHelp = {});

} // namespace omx::gui
