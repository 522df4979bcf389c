/*
 * Connects the report engine's error hooks to the designer's displays and turns exceptions into
 * displayable text; the exception_ptr overload rethrows to recover the exception's type before
 * handing it to the text-based path.
 */
#include "designer/widgets/error_display.h"

#include "base/string_table.h"
#include "db/database_error.h"
#include "designer/widgets/ask_user_dialog.h"
#include "gui/guard.h"
#include "report/model.h"

namespace omx::designer
{

void InstallDesignerErrorDisplay()
{
    report::SetReportErrorHandler([](const std::string& text) { ShowReportMessage(text); });
    gui::SetUnhandledErrorHandler([](std::exception_ptr e) { ShowDatabaseError(e); });
}

std::string DatabaseErrorText(const std::exception& error)
{
    std::string text = error.what();
    // Only database errors are trimmed: "Query: no such table" becomes "no such table", while a
    // message without ": " is kept whole.
    if (dynamic_cast<const db::DatabaseError*>(&error)) {
        const auto pos = text.find(": ");
        if (pos != std::string::npos) {
            text = text.substr(pos + 2);
            if (text.empty())
                text = LoadStr(6038);
        }
    }
    return text;
}

void ShowDatabaseError(const std::exception& error)
{
    const std::string text = DatabaseErrorText(error);
    if (!text.empty())
        report::ShowReportError(text);
}

void ShowDatabaseError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
    } catch (...) {
        report::ShowReportError(LoadStr(6038));
    }
}

} // namespace omx::designer
