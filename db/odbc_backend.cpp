#include "db/connection_backend_p.h"
#include "db/database_error.h"

namespace omx::db
{

std::unique_ptr<ConnectionBackend> openOdbcBackend(const ConnectionTarget&)
{
    throw DatabaseError("ODBC", "the ODBC back end is not built yet");
}

} // namespace omx::db
