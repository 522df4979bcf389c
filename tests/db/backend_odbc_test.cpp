#include "backend_suite.h"

namespace omx::db::test
{

// SQLite through its ODBC driver runs wherever the driver is installed;
// PostgreSQL needs the server that scripts/with-postgres starts and skips
// without it.
INSTANTIATE_TEST_SUITE_P(
    Odbc, BackendTest, ::testing::Values(sqliteOdbcBackend(), postgresOdbcBackend()), backendName);

} // namespace omx::db::test
