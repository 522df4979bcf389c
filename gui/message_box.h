#pragma once

#include "gui/headless.h"
#include "gui/message_kinds.h"

#include <string>

// The headless-aware message box shared by the plug-ins and the designer.
// Everything that would wait for a person (message boxes, modal dialogs)
// asks isHeadless() first: a headless run writes the text to standard error
// and takes the default answer.

namespace omx::gui
{

// A modal message box owned by the active window. Headless, or without a
// QApplication, "caption: text" goes to standard error and `defaultResult`
// is returned.
MessageResult ShowMessageBox(const std::string& text, const std::string& caption,
    MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok,
    MessageResult defaultResult = MessageResult::Ok);

} // namespace omx::gui
