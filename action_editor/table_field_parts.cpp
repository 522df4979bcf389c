/*
 * Helpers for the table-field frames: editable combos that never gain typed items, hidden warning
 * icons, a case-insensitive check of a box's text against its items, a field lookup through the
 * session's connection, and icon placement beside a label's text.
 */
#include "action_editor/table_field_parts.h"

#include "action_editor/editor_frame.h"
#include "action_editor/editor_session.h"
#include "gui/list_controls.h"
#include "plugin/core/host_helpers.h"

#include <QLabel>

namespace omx::editor::tablefield
{

// NoInsert keeps typed names out of the items, which Missing relies on to flag names the database
// lacks.
gui::TTessaryCombo* MakeCombo(QWidget* parent)
{
    auto* box = new gui::TTessaryCombo(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLabel* MakeWarning(QWidget* parent, const char* hint)
{
    auto* image = new QLabel(parent);
    image->setPixmap(WarningPixmap());
    image->setToolTip(QString::fromUtf8(hint));
    image->resize(16, 16);
    image->hide();
    return image;
}

bool Missing(const QComboBox* box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

std::vector<std::string> ItemsOf(const QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

std::vector<std::string> FieldsOf(EditorSession& session, const std::string& table)
{
    if (table.empty() || plugin::ContainsVariableRef(table))
        return {};
    return session.connection().fieldNames(table, false);
}

void PlaceWarning(QLabel* image, const QLabel* label)
{
    const int w = label->fontMetrics().horizontalAdvance(label->text());
    // Example: a label at x 10 whose text is 70 pixels wide puts the icon at x 84, vertically
    // centred on the label.
    image->move(label->x() + w + 4, label->y() + (label->height() - 16) / 2);
}

} // namespace omx::editor::tablefield
