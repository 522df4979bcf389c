/*
 * Shows the modal "Add Column" dialog: an editable combo box filled from a comma list, with OK and
 * Cancel buttons, and returns the name that was typed or chosen. A hook set through
 * SetColumnPickerShownHook is kept in a function-local static and, when set, runs once the
 * dialog's event loop has started, so tests can drive the dialog and end it.
 */
#include "action_editor/column_picker.h"

#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "base/option_text.h"
#include "base/text.h"
#include "gui/dialog_button_row.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QTimer>

namespace omx::editor
{

namespace
{

// The hook lives in a function-local static, so it exists on first use from either function; an
// empty function means no hook is set.
std::function<void(QDialog&)>& columnPickerHook()
{
    static std::function<void(QDialog&)> hook;
    return hook;
}

} // namespace

void SetColumnPickerShownHook(std::function<void(QDialog&)> step)
{
    columnPickerHook() = std::move(step);
}

bool PickColumn(std::string& name, const std::string& commaList)
{
    try {
        // The dialog lives on the stack, so every way out of this function, whether a return or an
        // exception, destroys it together with its child controls.
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("Add Column"));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        dialog.setFont(f);
        dialog.setFixedSize(274, 109);
        auto* header = MakeHeader(&dialog, "&Field Name:", {});
        header->setGeometry(8, 8, 258, 56);
        auto* combo = new gui::TTessaryCombo(header);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(10);
        std::vector<std::string> items;
        // Blank items are dropped and the rest are added trimmed: "a, ,b " gives the two items "a"
        // and "b".
        SplitQuotedList(commaList, ',', items);
        for (const auto& item : items)
            if (!trim(item).empty())
                combo->addItem(QString::fromStdString(trim(item)));
        // Nothing is preselected and the edit text starts empty, so pressing OK without typing or
        // choosing answers false.
        combo->setCurrentIndex(-1);
        combo->setEditText({});
        header->setFocusControl(combo);
        const QRect a = header->clientArea();
        combo->setGeometry(a.left(), a.top() + 2, 258 - a.left() - 8, 24);
        gui::MakeDialogButtonRow(&dialog, dialog).place(274 - 8, 109 - 8 - 25);
        // Centred on the screen.
        if (QScreen* screen = QApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
        combo->setFocus();
        // singleShot(0) runs the hook from inside exec's event loop, after the dialog is shown;
        // the lambda holds its own copy of the hook.
        if (auto hook = columnPickerHook())
            QTimer::singleShot(0, &dialog, [&dialog, hook] { hook(dialog); });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const std::string chosen = combo->currentText().toStdString();
        // An empty name counts as a cancel; on every false path `name` is left as it was.
        if (chosen.empty())
            return false;
        name = chosen;
        return true;
    } catch (const std::exception& e) {
        // Errors raised while building or running the dialog are shown to the author and answer
        // false.
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
