#pragma once

#include <functional>

// No exception crosses Qt's event loop: every event override and slot of
// the controls runs its body through guardedControl, which hands an
// exception to the handler the deliverable installs (the plug-ins report it
// to the host). Without a handler the exception is dropped.

namespace omx
{

// Called inside a catch block; must not throw.
void SetControlsExceptionHandler(std::function<void()> handler);
void HandleControlsException() noexcept;

template <class Body> void guardedControl(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        HandleControlsException();
    }
}

} // namespace omx
