#pragma once

#include "plugin/ui_module.h"

// The user-interface module's side of UiModule (ui_module.h): it serves the
// actions of UiActionRoutes(), gui's message box and the about box.

namespace omx::plugin
{

// The one instance.
UiModule& LinkedUiModule();

// What the module puts in place when a deliverable loads it (the library's
// start-up, for everything that needs Qt): the handler of exceptions that
// escape the event loop, the report engine's services and, in the run-time
// library, the run-time patches.
void StartUiModule(bool designTime);

} // namespace omx::plugin
