#include "backend_suite.h"

namespace omx::db::test
{

// SQLite through its ODBC driver runs wherever the driver is installed;
// PostgreSQL and MariaDB need the servers that scripts/with-postgres and
// scripts/with-mariadb start, and skip without them.
INSTANTIATE_TEST_SUITE_P(Odbc, BackendTest,
    ::testing::Values(sqliteOdbcBackend(), postgresOdbcBackend(), mariadbOdbcBackend()),
    backendName);

} // namespace omx::db::test
