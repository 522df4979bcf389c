// The exported entry points of the plug-in libraries. This file is compiled
// once into each library: with OMBREXA_DESIGN_TIME=1 into the design-time
// library Ombrexa.tqp (action hints, tqEditAction, tqAbout), with 0 into the
// run-time library Ombrexa.tqr. Every entry point catches everything: no
// exception reaches the host.

#include "plugin/core/tq_abi.h"

#include "base/string_table.h"
#include "gui/guard.h"
#include "plugin/core/action_table.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/dispatcher.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/process_state.h"
#include "plugin/core/string_ids.h"
#include "plugin/core/ui_module.h"

#include <cstdlib>
#include <string>

#ifndef OMBREXA_DESIGN_TIME
#error "OMBREXA_DESIGN_TIME must be defined to 0 or 1"
#endif

#ifndef OMBREXA_WEB_ADDRESS
#define OMBREXA_WEB_ADDRESS "www.varnel.example"
#endif

#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace omx::plugin
{
using gui::guarded;

namespace
{

// Library start-up and detach: the library attaches to the core's process
// state (process_state.h), the design-time library loads the action hints,
// both load the navigator hints and create the list of open databases; the
// detach of the last library closes whatever databases are still open. What needs Qt
// (the run-time patches, the report engine's services) is put in place by
// the user-interface module when it is loaded (ui_module.h).
//
// Everything detach uses is created here, while this object is being
// constructed, so that it is destroyed only after this object's destructor
// has run (statics die in the reverse order of their construction).
struct LibraryLifetime {
    LibraryLifetime()
    {
        AttachLibrary(OMBREXA_DESIGN_TIME != 0);
        InstallExceptionHandler();
        guarded([] {
            hostCallbacks();
            ShowErrorsCounter();
#if OMBREXA_DESIGN_TIME
            LoadActionHints();
#endif
            NavigatorHintText();
            FindDatabase(std::string());
        });
    }
    ~LibraryLifetime()
    {
        // Another plug-in library of this process still uses the core.
        if (!DetachLibrary())
            return;
        guarded([] { CloseAllDatabases(); });
        ReleaseUiModule();
        ClearActionHints();
    }
};

LibraryLifetime g_lifetime;

} // namespace
} // namespace omx::plugin

using namespace omx;
using namespace omx::plugin;

TQ_EXPORT void tqInitPlugIn(
    uintptr_t hostWindow, char** titleSlot, char** publisherSlot, char** hintSlot)
{
    guarded([&] {
        hostCallbacks().hostMainWindow = hostWindow;
        AssignHostString(titleSlot, "Ombrexa");
        AssignHostString(publisherSlot, std::string("Varnel Corp. - ") + OMBREXA_WEB_ADDRESS);
        AssignHostString(hintSlot, "v1.6a - " + LoadStr(sidPluginHint));
    });
}

TQ_EXPORT void tqRegisterPlugIn(TqRegisterActionFn registerAction, TqReservedFn reserved,
    TqGetVariableFn getVariable, TqSetVariableFn setVariable)
{
    guarded([&] {
        auto& cb = hostCallbacks();
        cb.HostRegisterAction = registerAction;
        cb.HostReservedCallback = reserved;
        cb.HostGetVariable = getVariable;
        cb.HostSetVariable = setVariable;
        RegisterActions(registerAction, OMBREXA_DESIGN_TIME != 0);
    });
}

TQ_EXPORT void tqRegisterScriptProcessor(TqRunScriptFn runScript)
{
    hostCallbacks().HostRunScript = runScript;
}

TQ_EXPORT void tqRegisterInterfaceAccess(TqQueryFn query)
{
    hostCallbacks().HostQuery = query;
}

TQ_EXPORT void tqRegisterStreamAccess(TqStreamAccessFn streamAccess)
{
    hostCallbacks().HostStreamAccess = streamAccess;
}

TQ_EXPORT bool tqExecAction(int id, const char* const* params, int paramCount)
{
    try {
        return ExecAction(MakeActionCall(id, params, paramCount));
    } catch (...) {
        TCustomExceptionHandler::HandleException();
        return false;
    }
}

TQ_EXPORT void tqMessage(int code)
{
    guarded([code] {
        switch (code) {
        case TQ_MESSAGE_SHOW_ERRORS:
            ShowErrorsCounter() = 0;
            break;
        case TQ_MESSAGE_CLOSE:
            CloseAllDatabases();
            break;
        default:
            break;
        }
    });
}

TQ_EXPORT char* tqAllocText(const char* text)
{
    try {
        return NewHostString(text ? text : "");
    } catch (...) {
        return nullptr;
    }
}

TQ_EXPORT void tqFreeText(char* block)
{
    std::free(block);
}

#if OMBREXA_DESIGN_TIME

// The action editor lives in the user-interface module; an error on the
// way is reported and the slots keep what was written before it.
TQ_EXPORT bool tqEditAction(int id, char** paramSlots, int paramCount)
{
    bool confirmed = false;
    guarded([&] { confirmed = RequireUiModule().editAction(id, paramSlots, paramCount); });
    return confirmed;
}

TQ_EXPORT void tqAbout(void)
{
    guarded([] { RequireUiModule().showAboutBox(); });
}

#endif
