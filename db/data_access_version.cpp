/*
 * Reports the linked SQLite library's version text, or "0.0" when it is null or empty.
 */
#include "db/data_access_version.h"

#include <sqlite3.h>

namespace omx::db
{

std::string DataAccessVersion()
{
    const char* v = sqlite3_libversion();
    return v && *v ? v : "0.0";
}

} // namespace omx::db
