#pragma once

#include "plugin/core/action_call.h"
#include "plugin/core/action_table.h"

#include <functional>
#include <span>
#include <string>

namespace omx::plugin
{

class TADOForm;
class TADOTableForm;

// An action served without looking up a database. Returns false when the
// call must go on to the database lookup after all (a report action with a
// non-empty Database ID).
using PreLookupHandler = bool (*)(const ActionCall& call);

// An action that needs the open database named by parameter 0.
using DatabaseHandler = void (*)(TADOForm& database, const ActionCall& call);

// One action's route: a handler that serves it without a database lookup,
// a handler that serves it on the open database named by parameter 0, or
// both (the report actions run without a database when parameter 0 is
// empty). Each registered action has exactly one route.
struct ActionRoute {
    ActionId id;
    PreLookupHandler preLookup;
    DatabaseHandler database;
};

// A file name as every action takes it: without a folder, it is in the
// publication folder. An empty name stays empty for the action to refuse.
std::string ActionFilePath(const std::string& name);
// The table window named by parameter 1; reports string 108 when not open.
TADOTableForm* RouteTable(TADOForm& database, const ActionCall& call);

// Database handlers made from what serves a table window, for the core's
// and the module's tables alike. `Serve` is a member function of
// TADOTableForm or a free function taking the table first; nothing is done
// when the table is not open (RouteTable has reported it).
// OnTable: Serve(table).
template <auto Serve> void OnTable(TADOForm& database, const ActionCall& call)
{
    if (auto* table = RouteTable(database, call))
        std::invoke(Serve, *table);
}
// OnTableText: Serve(table, parameter 2).
template <auto Serve> void OnTableText(TADOForm& database, const ActionCall& call)
{
    if (auto* table = RouteTable(database, call))
        std::invoke(Serve, *table, call.param(2));
}
// OnTableFile: Serve(table, file of parameter 2 (ActionFilePath), parameter 3).
template <auto Serve> void OnTableFile(TADOForm& database, const ActionCall& call)
{
    if (auto* table = RouteTable(database, call))
        std::invoke(Serve, *table, ActionFilePath(call.param(2)), call.param(3));
}

// Every route, by id. The routes of actions that show or draw lead to the
// user-interface module, which serves them from its own table
// (plugin/ui/ui_action_routes.h).
std::span<const ActionRoute> ActionRoutes();

// The route of `id`, or null.
const ActionRoute* FindRoute(int id);

// Which halves of a core route hand the action to the user-interface module
// (the report actions' lookup-free half only when parameter 0 is blank).
struct UiForwarding {
    bool preLookup = false;
    bool database = false;
};
UiForwarding ForwardsToUiModule(const ActionRoute& route);

} // namespace omx::plugin
