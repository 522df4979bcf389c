#pragma once

#include "plugin/action_call.h"

#include <stdexcept>

namespace omx {

class TADOForm;

// Raised by actions whose handler is not part of this build yet; reported
// to the publication through the normal error path.
class ActionNotAvailable : public std::runtime_error {
public:
    ActionNotAvailable();
};

// An action served without looking up a database. Returns false when the
// call must go on to the database lookup after all (a report action with a
// non-empty Database ID).
using PreLookupHandler = bool (*)(const ActionCall& call);

// An action that needs the open database named by parameter 0.
using DatabaseHandler = void (*)(TADOForm& database, const ActionCall& call);

// Null when `id` has no such handler.
PreLookupHandler findPreLookupHandler(int id);
DatabaseHandler findDatabaseHandler(int id);

} // namespace omx
