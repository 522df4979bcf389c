#pragma once

#include "gui/message_kinds.h"

#include <string>

// The plug-in in two parts. The core (the deliverables Ombrexa.tqp and
// Ombrexa.tqr) links no Qt at all, so that a script that only opens tables
// and reads them starts without loading any of it. Everything that shows
// or draws (grids and table windows, dialogs, message boxes on a display,
// popups, the report engine, preview and printing, the about box, the
// run-time patches) lives in the user-interface module, a shared library
// beside the core (kUiModuleFileName) that the core loads on first need.
//
// The module and the deliverables share the plug-in's Qt-free code, the
// shared core Ombrexa-core.so beside them, so the module works on the core's
// objects and process state directly. The core reaches it only through this
// interface.

namespace omx::plugin
{

struct ActionCall;
struct ProcessState;
class TADOForm;
class TADOTableForm;

class UiModule
{
public:
    virtual ~UiModule() = default;

    // An action served without a database lookup; false when the call must
    // go on to the database lookup after all (as PreLookupHandler).
    virtual bool runAction(const ActionCall& call) = 0;
    // An action on the open database named by parameter 0.
    virtual void runAction(TADOForm& database, const ActionCall& call) = 0;
    // A message box owned by the active window (gui::ShowMessageBox).
    virtual gui::MessageResult showMessageBox(const std::string& text, const std::string& caption,
        gui::MessageIcon icon, gui::MessageButtons buttons, gui::MessageResult defaultResult)
        = 0;
    // Takes the table's grid off the screen (HideGrid, plugin/ui/database/
    // table_grid_actions.h).
    virtual void hideGrid(TADOTableForm& table) = 0;
    // The about box of the design-time library.
    virtual void showAboutBox() = 0;
    // The action editor of the design-time library (tqEditAction): edits
    // the parameter slots of action `id`; true when the author confirmed.
    virtual bool editAction(int id, char** paramSlots, int paramCount) = 0;
    // The library that loaded the module is being unloaded (its databases
    // are closed): the module stops using its state and may serve the next
    // library that loads it.
    virtual void release() = 0;
};

// The module's file name, in the folder of the library that loads it.
inline constexpr const char* kUiModuleFileName = "Ombrexa-ui.so";
// The module's one exported function. `version` is kUiModuleVersion of the
// caller; the module answers null (with a reason in `error`, at most
// `errorSize` bytes) when it was built for another version or serves
// another library that is still loaded. The module is never unloaded (Qt
// does not survive it); a library loaded again finds it in place.
inline constexpr const char* kUiModuleEntryName = "omxUiModule";
inline constexpr int kUiModuleVersion = 2;
using UiModuleEntry
    = UiModule* (*)(int version, ProcessState* core, char* error, unsigned errorSize);

// The module, loaded on first use. Throws std::runtime_error naming the
// module's path when it is missing or cannot be loaded.
UiModule& RequireUiModule();
// A module linked into the program itself (in-process hosts and tests):
// RequireUiModule then loads nothing.
void SetLinkedUiModule(UiModule* module);
// Whether the user-interface module is in use (loaded or linked).
bool UiModuleLoaded();
// Called when the library is unloaded: a loaded module is released.
void ReleaseUiModule();

} // namespace omx::plugin
