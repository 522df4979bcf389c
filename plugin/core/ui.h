#pragma once

#include "gui/message_kinds.h"

#include <string>

// The plug-in's user-interface layer: the one place that talks to the
// person in front of the screen, through gui's headless-aware message box.
// Nothing here needs Qt: a message box that must show is shown by the
// user-interface module (ui_module.h). The handler of exceptions that
// escape Qt's event loop belongs to the error channel (host_helpers.h).

namespace omx::plugin
{

// The plug-in's message box (gui::ShowMessageBox). Headless, or when the
// process has no widgets at all, "caption: text" goes to standard error and
// `defaultResult` is returned without loading the user-interface module;
// so it is when the module cannot be loaded (with the reason).
gui::MessageResult ShowMessage(const std::string& text, const std::string& caption,
    gui::MessageIcon icon = gui::MessageIcon::None,
    gui::MessageButtons buttons = gui::MessageButtons::Ok,
    gui::MessageResult defaultResult = gui::MessageResult::Ok);

} // namespace omx::plugin
