/*
 * Stores the one controls exception handler in a function-local static and calls it, discarding
 * anything the handler itself throws.
 */
#include "controls/controls_guard.h"

namespace omx
{

namespace
{

std::function<void()>& handlerSlot()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void SetControlsExceptionHandler(std::function<void()> handler)
{
    handlerSlot() = std::move(handler);
}

void HandleControlsException() noexcept
{
    try {
        if (handlerSlot())
            handlerSlot()();
    } catch (...) {
    }
}

} // namespace omx
