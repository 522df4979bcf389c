#pragma once

// The user-interface module's own routes: the actions that show or draw,
// which the core's routes (plugin/core/action_routes.h) lead to.

#include "plugin/core/action_routes.h"

#include <span>

namespace omx::plugin
{

// The module's routes, by id, and the one of `id` (null when the module
// does not serve it).
std::span<const ActionRoute> UiActionRoutes();
const ActionRoute* FindUiRoute(int id);

} // namespace omx::plugin
