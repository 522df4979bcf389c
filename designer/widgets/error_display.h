#pragma once

// The designer's error display: the report engine's errors in the
// designer's alert dialog, and the designer's ShowDatabaseError.

#include <exception>
#include <string>

namespace omx::designer
{

// Makes ShowReportError show the designer's alert dialog, and sends
// unhandled errors of the report windows to ShowDatabaseError.
void InstallDesignerErrorDisplay();

// The error's message; for a database error everything up to and including
// the first ": " is removed, an empty rest becoming "Unknown error.". A
// non-empty text goes to ShowReportError.
void ShowDatabaseError(const std::exception& error);
void ShowDatabaseError(std::exception_ptr error);
// The text ShowDatabaseError shows (empty: nothing).
std::string DatabaseErrorText(const std::exception& error);

} // namespace omx::designer
