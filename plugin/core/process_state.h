#pragma once

#include "plugin/core/host_helpers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The plug-in's process-wide state in one place. The user-interface module
// (ui_module.h) carries its own copy of the plug-in's Qt-free code; when the
// core loads it, the module adopts the core's state, so that both copies see
// the same host callbacks, open databases and error settings. Whatever the
// plug-in keeps for the whole process and both sides may touch belongs here,
// never in a file-level or function-level static of its own.

namespace omx::plugin
{

class TADOForm;

struct ProcessState {
    ProcessState();
    ~ProcessState();
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    HostCallbacks callbacks;
    // The design-time library (Ombrexa.tqp) rather than the run-time one.
    bool designTime = false;

    // The error channel (host_helpers).
    enum class Subroutine { Unknown, Present, Absent };
    int showErrorsCounter = 0;
    Subroutine errorSubroutine = Subroutine::Unknown;
    bool insideErrorSubroutine = false;
    double hostVersion = 0;

    // The open databases by Database ID, in the order they were opened.
    std::vector<std::pair<std::string, std::unique_ptr<TADOForm>>> databases;
    // The navigator's hints and the delete confirmation (omxTranslateHints).
    std::string navigatorHints;
    std::string deletePrompt = "Delete record?";
    std::string deleteTitle = "Confirm";

    // True while a record-change subroutine runs, in any table of any
    // database.
    bool inRecordChange = false;
};

// The state in force: the library's own unless another was adopted.
ProcessState& processState();
// Makes `core` the state in force (the module's side, when a core loads
// it); null goes back to the library's own (the core was unloaded).
void AdoptProcessState(ProcessState* core);

} // namespace omx::plugin
