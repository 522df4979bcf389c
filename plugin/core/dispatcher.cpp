/*
 * Builds an ActionCall from the host's id and C-string parameters and routes it. A route's
 * preLookup may handle the call alone; otherwise the first parameter must name an open database,
 * which is handed to the route's database handler. ExecAction runs this inside a report scope and
 * turns any exception into a handled failure returning false.
 */
#include "plugin/core/dispatcher.h"

#include "base/string_table.h"
#include "plugin/core/action_routes.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/string_ids.h"

namespace omx::plugin
{
namespace
{

void route(const ActionCall& call)
{
    const ActionRoute* r = FindRoute(call.id);
    // A preLookup that returns true has handled the call, so no database is looked up.
    if (r && r->preLookup && r->preLookup(call))
        return;
    TADOForm* database = FindDatabase(call.param(0));
    if (!database) {
        ReportErrorFmt(LoadStr(sidInvalidDatabaseId), call.param(0));
        return;
    }
    // An id with no route still checks the database id, then does nothing more.
    if (r && r->database)
        r->database(*database, call);
}

} // namespace

ActionCall MakeActionCall(int id, const char* const* params, int count)
{
    ActionCall call;
    call.id = id;
    if (params && count > 0) {
        call.params.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            call.params.emplace_back(params[i] ? params[i] : "");
    }
    return call;
}

bool ExecAction(const ActionCall& call) noexcept
{
    try {
        const ActionReportScope reports;
        ReportError(std::string());
        try {
            route(call);
        } catch (...) {
            TCustomExceptionHandler::HandleException();
            return false;
        }
        return true;
    } catch (...) {
        TCustomExceptionHandler::HandleException();
        return false;
    }
}

} // namespace omx::plugin
