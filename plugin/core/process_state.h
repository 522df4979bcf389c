#pragma once

#include "plugin/core/host_helpers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The plug-in's process-wide state in one place. The plug-in's Qt-free code
// is one shared library (Ombrexa-core.so) that both deliverables and the
// user-interface module use, so a process holds one state whichever of them
// it loads. Whatever the plug-in keeps for the whole process belongs here,
// never in a file-level or function-level static of its own. In a program
// that links the plug-in whole (tests), the module's side can be made to use
// another state (AdoptProcessState).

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
    // What each running action has reported, innermost action last
    // (ActionReportScope): its error texts, and whether one of them said
    // that a database connection is gone.
    struct ActionReports {
        std::vector<std::string> texts;
        bool connectionGone = false;
        // Exceptions in flight when the action began.
        int unwinding = 0;
        // A connection found gone while a failure of the action unwound.
        std::string heldBack;
    };
    std::vector<ActionReports> actionReports;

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

// The state in force: the process's own unless another was adopted.
ProcessState& processState();

// A plug-in library starts (AttachLibrary) or is unloaded (DetachLibrary).
// The first library to attach finds a new state, as a freshly loaded library
// would, even where the core stayed loaded since an earlier one (the
// user-interface module, once loaded, keeps it); its kind sets designTime.
// Libraries loaded together share the state. DetachLibrary is true for the
// last one, which closes what is open.
void AttachLibrary(bool designTime);
bool DetachLibrary();
// Makes `core` the state in force (the module's side, when a core loads
// it); null goes back to the library's own (the core was unloaded).
void AdoptProcessState(ProcessState* core);

} // namespace omx::plugin
