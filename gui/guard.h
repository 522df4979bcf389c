#pragma once

#include <exception>
#include <functional>

// No exception crosses Qt's event loop: every slot and event override of
// ours runs its body through guarded(), which hands an escaping exception to
// the handler the deliverable installs (the plug-ins report it to the host
// like an action error; the designer shows it). Without a handler the
// error's message goes to standard error.

namespace omx::gui
{

using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

// Installs the process-wide handler; an empty one restores the default.
void SetUnhandledErrorHandler(UnhandledErrorHandler handler);
// The handler in force (empty: the default), so that a caller that
// replaces it for a while can put it back.
const UnhandledErrorHandler& CurrentUnhandledErrorHandler();
// Hands `error` to the handler. Never throws: a handler that throws is
// caught here.
void HandleUnhandledError(std::exception_ptr error) noexcept;

template <typename Body> void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        HandleUnhandledError(std::current_exception());
    }
}

} // namespace omx::gui
