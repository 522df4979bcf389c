#pragma once

// The "Add Column" dialog of the field list frame.

#include <functional>
#include <string>

class QDialog;

namespace omx::editor
{

// The "Add Column" dialog with the names of the comma list (double quotes
// protect commas and blanks); true when OK was chosen with a name, which
// `name` then holds.
bool PickColumn(std::string& name, const std::string& commaList);
// Runs `step` with the "Add Column" dialog once it is shown (tests); the
// step ends it.
void SetColumnPickerShownHook(std::function<void(QDialog&)> step);

} // namespace omx::editor
