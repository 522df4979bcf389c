#pragma once

#include "gui/guard.h"
#include "gui/message_box.h"

#include <string>

// The plug-in's user-interface layer: the one place that talks to the
// person in front of the screen, through gui's headless-aware message box,
// and the plug-in's handler of exceptions that escape Qt's event loop.
// Nothing here needs Qt: a message box that must show is shown by the
// user-interface module (ui_module.h).

namespace omx::plugin
{

// The library-wide handler of exceptions that escape a dialog, a grid event
// or any other code that Qt's event loop calls: the exception reaches the
// error variable and the host's error display like an action error.
class TCustomExceptionHandler
{
public:
    // Reports the exception being handled (call inside a catch block).
    // Never throws.
    static void HandleException() noexcept;
};

// Makes HandleException the handler of exceptions that escape Qt's event
// loop (gui/guard.h). Called when the library starts and when a grid window
// is made; installing again changes nothing.
void InstallExceptionHandler();

// The plug-in's message box (gui::ShowMessageBox). Headless, or when the
// process has no widgets at all, "caption: text" goes to standard error and
// `defaultResult` is returned without loading the user-interface module;
// so it is when the module cannot be loaded (with the reason).
gui::MessageResult ShowMessage(const std::string& text, const std::string& caption,
    gui::MessageIcon icon = gui::MessageIcon::None,
    gui::MessageButtons buttons = gui::MessageButtons::Ok,
    gui::MessageResult defaultResult = gui::MessageResult::Ok);

} // namespace omx::plugin
