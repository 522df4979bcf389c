/*
 * Every call of the date selector action throws ActionNotAvailable.
 */
#include "plugin/popups.h"

#include "plugin/action_routes.h"

namespace omx
{

void PopupDateSelector(const std::string&, const std::string&)
{
    throw ActionNotAvailable();
}

} // namespace omx
