#pragma once

#include "plugin/core/action_call.h"

namespace omx::plugin
{

// Runs one script action: empties the error variable, serves the actions
// that need no database, looks up the database named by parameter 0 for the
// others and hands the call to its handler. Never throws. False only when
// an exception escaped the handler (it has been reported).
bool ExecAction(const ActionCall& call) noexcept;

// The action call for tqExecAction's arguments: `count` texts from `params`
// (null pointers and a null array read as empty texts).
ActionCall MakeActionCall(int id, const char* const* params, int count);

} // namespace omx::plugin
