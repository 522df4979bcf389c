#pragma once

#include "plugin/core/ui_module.h"

#include <string>

// The user-interface module's side of UiModule (ui_module.h): it serves the
// actions of its route table (FindUiRoute), gui's message box and the about box.

namespace omx::plugin
{

// The one instance.
UiModule& LinkedUiModule();

// Serves the library whose state is `core` (the module's entry point): the
// module adopts the state and, the first time, puts in place what the
// library's start-up did for everything that needs Qt (the handler of
// exceptions that escape the event loop, the report engine's services and,
// for the run-time library, the run-time patches). False, with the reason,
// while another library is served.
bool ServeLibrary(ProcessState& core, std::string& error);

} // namespace omx::plugin
