#pragma once

// Small routines of the designer's property dialogs.

#include <string>
#include <vector>

class QWidget;

namespace omx::designer
{

// Whether `name` is an existing file (not a folder).
bool IsExistingFile(const std::string& name);
// The text trimmed and held in square brackets, one bracket added on the
// side that lacks one ("" stays "").
std::string BalanceBrackets(const std::string& text);
// Enables or disables each control; labels also turn grey when disabled.
void EnableControls(const std::vector<QWidget*>& controls, bool enabled);
// Records the undo entry once, before the first change of an existing
// object (DialogServices().NoteObjectsChanging).
void noteChanging(bool isNew);

// The step between the rows of check boxes and choices the partition
// dialogs place by hand.
constexpr int kBoxStep = 20;

} // namespace omx::designer
