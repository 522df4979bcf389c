/*
 * Sorts a caught exception into the program's own failures by rethrowing it against their types,
 * so handlers can pass it on at once or hold the first one until a library returns.
 */
#include "base/engine_failure.h"

#include <new>
#include <utility>

namespace omx
{

bool IsEngineFailure(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is the only way to learn the type an exception_ptr holds.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::length_error&) {
        return true;
    } catch (const EngineLimitError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void RethrowEngineFailure()
{
    std::exception_ptr error = std::current_exception();
    if (IsEngineFailure(error))
        std::rethrow_exception(error);
}

void KeepEngineFailure(std::exception_ptr& kept)
{
    if (kept)
        return;
    std::exception_ptr error = std::current_exception();
    if (IsEngineFailure(error))
        kept = std::move(error);
}

void ThrowKeptFailure(std::exception_ptr& kept)
{
    // exchange empties `kept` before the throw, so a second call throws nothing.
    if (kept)
        std::rethrow_exception(std::exchange(kept, nullptr));
}

} // namespace omx
