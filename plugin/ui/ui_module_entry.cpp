// The one exported function of the user-interface module (ui_module.h).
// This file is compiled into the module alone.

#include "plugin/core/process_state.h"
#include "plugin/ui/ui_module_impl.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{

// snprintf with "%s" writes at most errorSize bytes including the terminator, cutting longer text;
// a null buffer or zero size writes nothing.
void setError(char* error, unsigned errorSize, const std::string& text)
{
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "%s", text.c_str());
}

} // namespace

extern "C" __attribute__((visibility("default"))) omx::plugin::UiModule* omxUiModule(
    int version, omx::plugin::ProcessState* core, char* error, unsigned errorSize)
{
    using namespace omx::plugin;
    try {
        // A version mismatch or a null core is refused before anything touches the core's state.
        if (version != kUiModuleVersion || !core) {
            setError(error, errorSize, "it was built for another version of the plug-in");
            return nullptr;
        }
        std::string reason;
        // ServeLibrary accepts the same core again, so a repeated call returns the module once
        // more.
        if (!ServeLibrary(*core, reason)) {
            setError(error, errorSize, reason);
            return nullptr;
        }
        return &LinkedUiModule();
    } catch (const std::exception& e) {
        setError(error, errorSize, e.what());
    } catch (...) {
        setError(error, errorSize, "its start-up failed");
    }
    return nullptr;
}
