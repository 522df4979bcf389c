#pragma once

#include "plugin/action_call.h"
#include "plugin/action_table.h"

#include <span>
#include <stdexcept>

namespace omx::plugin
{

class TADOForm;

// Raised by actions whose handler is not part of this build yet; reported
// to the publication through the normal error path.
class ActionNotAvailable : public std::runtime_error
{
public:
    ActionNotAvailable();
};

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

// Every route, by id.
std::span<const ActionRoute> ActionRoutes();

// The route of `id`, or null.
const ActionRoute* FindRoute(int id);

} // namespace omx::plugin
