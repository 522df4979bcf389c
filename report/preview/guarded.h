#pragma once

// No exception crosses Qt's event loop: every slot and event override of
// the report windows runs its body through guarded(), which hands an
// escaping exception to the installed handler of unhandled errors (the
// deliverable's: the designer's ShowDatabaseError, the plug-ins' report
// handler). The default handler shows the error through ShowReportError.

#include <exception>
#include <functional>

namespace omx
{

using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

void SetUnhandledErrorHandler(UnhandledErrorHandler handler);
// The handler in force (empty: the default), so that a caller that
// replaces it for a while can put it back.
const UnhandledErrorHandler& CurrentUnhandledErrorHandler();
// Hands the exception to the handler; never throws.
void HandleUnhandledError(std::exception_ptr error) noexcept;

template <typename Body> void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        HandleUnhandledError(std::current_exception());
    }
}

} // namespace omx
