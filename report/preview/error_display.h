#pragma once

// The report engine's error display as each deliverable has it: the
// designer shows its alert dialog, the plug-ins hand the text to the
// callback their report runner installs for a run, or show a plain message
// box. Also the designer's ShowDatabaseError.

#include <exception>
#include <functional>
#include <string>

namespace omx::preview
{

enum class ErrorDisplayKind { Designer, PlugIn };

// Makes ShowReportError show errors the way of `kind`, and unhandled
// errors of the report windows go to ShowDatabaseError (designer) or
// ShowReportError (plug-ins).
void InstallReportErrorDisplay(ErrorDisplayKind kind);

// The plug-ins' callback; empty when no report runs.
using ReportErrorCallbackFn = std::function<void(const std::string& text)>;
void SetReportErrorCallback(ReportErrorCallbackFn callback);
const ReportErrorCallbackFn& ReportErrorCallback();

// The error's message; for a database error everything up to and including
// the first ": " is removed, an empty rest becoming "Unknown error.". A
// non-empty text goes to ShowReportError.
void ShowDatabaseError(const std::exception& error);
void ShowDatabaseError(std::exception_ptr error);
// The text ShowDatabaseError shows (empty: nothing).
std::string DatabaseErrorText(const std::exception& error);

// A plain modal message box. Headless (no QApplication, or the
// OMBREXA_HEADLESS variable set and not "0") the text goes to standard
// error. A hook, when set, receives the text instead (tests).
void PlainMessageBox(const std::string& text);
void SetPlainMessageBoxHook(std::function<void(const std::string&)> hook);
bool ReportUiHeadless();

} // namespace omx::preview
