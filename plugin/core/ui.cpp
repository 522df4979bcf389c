#include "plugin/core/ui.h"

#include "plugin/core/host_helpers.h"
#include "plugin/core/ui_module.h"

#include <dlfcn.h>

#include <cstdio>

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

namespace
{

// Widgets can only be on screen when the process holds Qt Widgets: either
// our module is in use, or the host itself links them.
bool widgetsInProcess()
{
    if (UiModuleLoaded())
        return true;
    void* widgets = dlopen(OMBREXA_QT_WIDGETS_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    if (!widgets)
        return false;
    dlclose(widgets);
    return true;
}

void toStandardError(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
    MessageButtons buttons, MessageResult defaultResult)
{
    if (!isHeadless() && widgetsInProcess()) {
        try {
            return RequireUiModule().showMessageBox(text, caption, icon, buttons, defaultResult);
        } catch (const std::exception& e) {
            toStandardError(e.what());
        }
    }
    toStandardError(caption + ": " + text);
    return defaultResult;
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
