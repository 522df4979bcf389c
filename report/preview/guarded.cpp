/*
 * Keeps the process-wide handler for exceptions escaping report-window event code and passes each
 * exception to it, falling back to ShowReportError when none is set.
 */
#include "report/preview/guarded.h"

#include "report/model.h"

#include <iostream>

namespace omx
{

namespace
{

UnhandledErrorHandler& handler()
{
    static UnhandledErrorHandler h;
    return h;
}

} // namespace

void SetUnhandledErrorHandler(UnhandledErrorHandler h)
{
    handler() = std::move(h);
}

const UnhandledErrorHandler& CurrentUnhandledErrorHandler()
{
    return handler();
}

void HandleUnhandledError(std::exception_ptr error) noexcept
{
    try {
        // With no handler, a std::exception shows its what(). Any other type reaches the outer
        // catch and only goes to standard error.
        if (handler()) {
            handler()(error);
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ShowReportError(e.what());
        }
    } catch (...) {
        // A failing handler must not let the exception into the event loop.
        std::cerr << "unhandled error in the report window\n";
    }
}

} // namespace omx
