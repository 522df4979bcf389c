/*
 * Implements the user-interface module the core calls into. LinkedUiModule hands out one static
 * UiModuleImpl, which dispatches each action through the route table and throws logic_error when
 * an id has no route or the wrong kind of route for the call. ServeLibrary binds the module to one
 * core ProcessState: the same core again is accepted, another is refused, and release clears the
 * binding so a later ServeLibrary can bind again. Editing an action installs the editor's alerts,
 * plain-text printing and position editor before the edit runs.
 */
#include "plugin/ui/ui_module_impl.h"

#include "action_editor/action_wizard_form.h"
#include "action_editor/editor_services.h"
#include "action_editor/object_pos_form.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/sql_editor_frame.h"
#include "gui/message_box.h"
#include "plugin/core/action_call.h"
#include "plugin/core/action_routes.h"
#include "plugin/core/action_table.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/process_state.h"
#include "plugin/core/ui.h"
#include "plugin/design/about_box.h"
#include "plugin/ui/ask_user_dialog.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/plain_text_print.h"
#include "plugin/ui/report_run_hooks.h"
#include "plugin/ui/ui_action_routes.h"
#include "runtime_patches/runtime_patches.h"

#include <string>

namespace omx::plugin
{
namespace
{

const ActionRoute& routeOf(int id)
{
    // An id missing from the module's table throws logic_error.
    const ActionRoute* route = FindUiRoute(id);
    if (!route)
        throw std::logic_error(
            "Action " + std::to_string(id) + " is not served by the user-interface module.");
    return *route;
}

class UiModuleImpl : public UiModule
{
public:
    bool runAction(const ActionCall& call) override
    {
        const ActionRoute& route = routeOf(call.id);
        // A route without a preLookup handler, such as the grid actions, runs only through the
        // database overload.
        if (!route.preLookup)
            throw std::logic_error("Action " + std::to_string(call.id) + " needs a database.");
        return route.preLookup(call);
    }

    void runAction(TADOForm& database, const ActionCall& call) override
    {
        const ActionRoute& route = routeOf(call.id);
        if (!route.database)
            throw std::logic_error(
                "Action " + std::to_string(call.id) + " is served without a database.");
        route.database(database, call);
    }

    gui::MessageResult showMessageBox(const std::string& text, const std::string& caption,
        gui::MessageIcon icon, gui::MessageButtons buttons,
        gui::MessageResult defaultResult) override
    {
        return gui::ShowMessageBox(text, caption, icon, buttons, defaultResult);
    }

    void hideGrid(TADOTableForm& table) override { HideGrid(table); }

    void showAboutBox() override { ShowAboutBox(); }

    bool editAction(int id, char** paramSlots, int paramCount) override
    {
        // Hints load on the first edit that finds none for aidOpenDatabase, then stay loaded.
        if (ActionHint(aidOpenDatabase).empty())
            LoadActionHints(); // this copy of the action table has its own hints
        // The editor hooks are set on every call, each time with the same functions.
        editor::InstallEditorAlerts({ [](const std::string& prompt) { ShowAlert(prompt); },
            [](const std::string& prompt) { return AskYesNo(prompt); } });
        editor::SetPlainTextPrintDialog(PlainTextPrintOutput);
        editor::SetObjectPositionEditor(editor::EditObjectPosition);
        return editor::EditAction(id, paramSlots, paramCount);
    }

    void release() override
    {
        // Detaches the process state and clears the binding, so the next ServeLibrary adopts a
        // core afresh.
        AdoptProcessState(nullptr);
        served() = nullptr;
    }

    static ProcessState*& served()
    {
        static ProcessState* state = nullptr;
        return state;
    }
};

} // namespace

UiModule& LinkedUiModule()
{
    static UiModuleImpl module;
    return module;
}

bool ServeLibrary(ProcessState& core, std::string& error)
{
    ProcessState*& served = UiModuleImpl::served();
    // The same core asking again succeeds without installing anything a second time.
    if (served == &core)
        return true;
    if (served) {
        error = "it already serves another plug-in library";
        return false;
    }
    AdoptProcessState(&core);
    SetLinkedUiModule(&LinkedUiModule());
    InstallExceptionHandler();
    // Run-time patches are skipped at design time; served is set last, so a throw during
    // installation leaves the module unbound.
    if (!core.designTime)
        patches::InstallRunTimePatches();
    InstallReportServices();
    served = &core;
    return true;
}

} // namespace omx::plugin
