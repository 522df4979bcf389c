#pragma once

// What the table-field frames share (table_field_selector_frame,
// master_detail_frame): their boxes, the warning marks for names the
// database lacks, and the fields of a table.

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class EditorSession;

namespace tablefield
{

inline constexpr const char* kNoTable = "Table does not exist in selected database.";
inline constexpr const char* kNoField = "Field does not exist in selected table.";

// An editable box to which typing adds no item.
gui::TTessaryCombo* MakeCombo(QWidget* parent);
// The hidden warning mark with `hint`.
QLabel* MakeWarning(QWidget* parent, const char* hint);
// A text that is not empty and not among the box's items (without case).
bool Missing(const QComboBox* box);
std::vector<std::string> ItemsOf(const QComboBox* box);
// The fields of `table` through the editor's connection; none for an empty
// table or a variable reference.
std::vector<std::string> FieldsOf(EditorSession& session, const std::string& table);
// Places a warning image 4 pixels right of its label's text.
void PlaceWarning(QLabel* image, const QLabel* label);

} // namespace tablefield

} // namespace omx::editor
