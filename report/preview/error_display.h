#pragma once

// The report engine's error display as the plug-ins have it: the text goes
// to the callback their report runner installs for a run, or to a plain
// message box.

#include <functional>
#include <string>

namespace omx::preview
{

// Makes ShowReportError show errors the plug-ins' way; unhandled errors of
// the report windows go to ShowReportError too.
void InstallReportErrorDisplay();

// The plug-ins' callback; empty when no report runs.
using ReportErrorCallbackFn = std::function<void(const std::string& text)>;
void SetReportErrorCallback(ReportErrorCallbackFn callback);
const ReportErrorCallbackFn& ReportErrorCallback();

// A plain modal message box. Headless (no QApplication, or the
// OMBREXA_HEADLESS variable set and not "0") the text goes to standard
// error. A hook, when set, receives the text instead (tests).
void PlainMessageBox(const std::string& text);
void SetPlainMessageBoxHook(std::function<void(const std::string&)> hook);
bool ReportUiHeadless();

} // namespace omx::preview
