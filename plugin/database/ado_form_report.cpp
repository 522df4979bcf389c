// Placeholder until the report runner lands.
#include "plugin/database/ado_form.h"

#include "plugin/action_routes.h"

namespace omx
{

void TADOForm::RunReport(const std::string&, const std::string&, bool, bool)
{
    throw ActionNotAvailable();
}

} // namespace omx
