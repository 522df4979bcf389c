#pragma once

// The popup actions: omxPopupValueList (PopupValueList) and
// omxPopupDateSelector. A popup shows over the page without a frame and
// runs its own event loop until the user chooses or cancels; the choice
// goes to the script's variable, a cancel leaves the variable as it was.
//
// Options (untrimmed values): Left, Top (in the client coordinates of the
// active floating host window, else of the host's main window, else of the
// active window, else of the screen; 0 when unreadable). The value list:
// Width (150) and RowCount (10). The date selector: DateFormat ("Default":
// the locale's short date format) and InitialDate (read in that format;
// today when unreadable).
//
// In a headless run, or without a QApplication, a popup cannot show: the
// action still reports a table that is not open or a field that does not
// exist, then writes a note to standard error and leaves the variable
// unchanged, as if the user had pressed Escape. The note says why:
// "<action>: the run is headless, so the popup is not shown; the variable
// is unchanged." in a headless run, else "<action>: no display to show the
// popup on; the variable is unchanged.".

#include <QPoint>

#include <string>

namespace omx::plugin
{

class TADOTableForm;

// omxPopupValueList: a popup list of `displayField` of the table's records;
// the `keyField` text of the chosen record goes to `variable`. The record
// whose key the variable holds is chosen when the list opens. A table
// closed while the popup shows (TADOTableForm::WatchClose) cancels it.
void PopupValueList(TADOTableForm& table, const std::string& keyField,
    const std::string& displayField, const std::string& options, const std::string& variable);

// omxPopupDateSelector: a popup calendar; the chosen date, formatted with
// DateFormat, goes to `variable`.
void PopupDateSelector(const std::string& options, const std::string& variable);

// The screen point of a popup asked at (left, top) by a script (see above).
QPoint PopupScreenPoint(int left, int top);

// False when a popup cannot show (see above); the note has then been written.
bool PopupCanShow(const char* actionName);

} // namespace omx::plugin
