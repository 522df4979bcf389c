/*
 * Instantiates FieldChooserSuite over the two ODBC back ends, naming each run after its back end.
 */
#include "tests/designer/dialogs/field_chooser_suite.h"

namespace omx::designer::test
{

INSTANTIATE_TEST_SUITE_P(Odbc, FieldChooserSuite,
    ::testing::Values(db::test::sqliteOdbcBackend(), db::test::postgresOdbcBackend()),
    [](const auto& info) { return info.param.name; });

} // namespace omx::designer::test
