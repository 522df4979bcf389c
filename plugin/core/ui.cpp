#include "plugin/core/ui.h"

#include "plugin/core/ui_module.h"

#include "gui/headless.h"

#include <dlfcn.h>

#include <cstdio>

using namespace omx::gui;

namespace omx::plugin
{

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

} // namespace omx::plugin
