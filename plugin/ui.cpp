#include "plugin/ui.h"

#include "plugin/host_helpers.h"

using namespace omx::gui;

namespace omx::plugin
{

void TCustomExceptionHandler::HandleException() noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportUnknownException();
        }
    } catch (...) {
        // Reporting itself failed (the host went away); nothing is left
        // that could tell the author.
    }
}

void InstallExceptionHandler()
{
    SetUnhandledErrorHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            TCustomExceptionHandler::HandleException();
        }
    });
}

} // namespace omx::plugin
