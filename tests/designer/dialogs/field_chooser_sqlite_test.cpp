/*
 * Instantiates FieldChooserSuite over the native SQLite back end, naming the run after it.
 */
#include "tests/designer/dialogs/field_chooser_suite.h"

namespace omx::designer::test
{

INSTANTIATE_TEST_SUITE_P(SQLite, FieldChooserSuite,
    ::testing::Values(db::test::sqliteNativeBackend()),
    [](const auto& info) { return info.param.name; });

} // namespace omx::designer::test
