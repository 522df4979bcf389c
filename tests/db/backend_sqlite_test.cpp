/*
 * Runs every BackendTest case once, with the single setup that sqliteNativeBackend returns.
 */
#include "backend_suite.h"

namespace omx::db::test
{

INSTANTIATE_TEST_SUITE_P(
    Sqlite, BackendTest, ::testing::Values(sqliteNativeBackend()), backendName);

} // namespace omx::db::test
