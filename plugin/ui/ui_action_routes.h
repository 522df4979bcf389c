#pragma once

// The user-interface module's own routes: the actions that show or draw,
// which the core's routes (plugin/core/action_routes.h) lead to.

#include "plugin/core/action_routes.h"

namespace omx::plugin
{

// The route of `id` in the module's table; null when the module does not
// serve it.
const ActionRoute* FindUiRoute(int id);

} // namespace omx::plugin
