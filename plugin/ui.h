#pragma once

#include "gui/guard.h"
#include "gui/message_box.h"

// The plug-in's user-interface layer: the one place that talks to the
// person in front of the screen, through gui's headless-aware message box,
// and the plug-in's handler of exceptions that escape Qt's event loop.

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

} // namespace omx::plugin
