/*
 * Builds the dialogs' OK / Cancel / Help buttons, wires their clicks and binds F1 to Help; place
 * then lays out whichever buttons the maker created.
 */
#include "gui/dialog_button_row.h"

#include "gui/guard.h"

#include <QDialog>
#include <QPushButton>
#include <QShortcut>

namespace omx::gui
{

void DialogButtonRow::place(int right, int top, int pitch) const
{
    constexpr int width = 75, height = 25;
    int left = right - width;
    // Help, Cancel and OK are laid from the right, so OK ends leftmost: with right = 400 and pitch
    // 81, Help sits at 325, Cancel at 244 and OK at 163; without Help, Cancel takes 325.
    for (QPushButton* b : { help, cancel, ok }) {
        if (!b)
            continue;
        b->setGeometry(left, top, width, height);
        left -= pitch;
    }
}

void ConnectHelpKey(QWidget& dialog, QAbstractButton* help)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
    QObject::connect(key, &QShortcut::activated, help, [help] {
        if (!help->isHidden() && help->isEnabled())
            help->click();
    });
}

DialogButtonRow MakeDialogButtonRow(
    QWidget* parent, QDialog& dialog, std::function<void()> onOk, std::function<void()> onHelp)
{
    DialogButtonRow row;
    row.ok = new QPushButton(QStringLiteral("OK"), parent);
    row.cancel = new QPushButton(QStringLiteral("Cancel"), parent);
    if (!onOk)
        onOk = [&dialog] { dialog.accept(); };
    QObject::connect(row.ok, &QPushButton::clicked, &dialog,
        [onOk = std::move(onOk)] { guarded([&] { onOk(); }); });
    QObject::connect(row.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (onHelp) {
        row.help = new QPushButton(QStringLiteral("Help"), parent);
        QObject::connect(row.help, &QPushButton::clicked, &dialog,
            [onHelp = std::move(onHelp)] { guarded([&] { onHelp(); }); });
        ConnectHelpKey(dialog, row.help);
    }
    // Only OK is made the default button, so Enter in the dialog presses it.
    row.ok->setDefault(true);
    return row;
}

} // namespace omx::gui
