/*
 * Keeps the process-wide handler for exceptions that escape a guarded body in a function-local
 * static and hands each error to it, or prints the error on standard error when no handler is
 * installed.
 */
#include "gui/guard.h"

#include <cstdio>

namespace omx::gui
{

namespace
{

UnhandledErrorHandler& handler()
{
    static UnhandledErrorHandler h;
    return h;
}

// Rethrows the stored exception only to read its message; an error not derived from std::exception
// is reported without one.
void writeToStandardError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhandled error: %s\n", e.what());
    } catch (...) {
        std::fputs("unhandled error\n", stderr);
    }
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
        if (handler())
            handler()(error);
        else
            writeToStandardError(error);
    } catch (...) {
        // A failing handler must not let the exception into the event loop.
        std::fputs("unhandled error in the error handler\n", stderr);
    }
}

} // namespace omx::gui
