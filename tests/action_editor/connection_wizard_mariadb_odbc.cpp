// The MySQL connection wizard against the MariaDB server of
// scripts/with-mariadb (OMBREXA_MY_DSN): the string it builds from the
// server's own string opens that server.

#include "action_editor/connection_wizard_form.h"
#include "db/connection.h"
#include "db/result.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace omx::editor
{
namespace
{

TEST(MySqlWizardOnMariaDb, TheStringItBuildsOpensTheServerItWasGiven)
{
    const char* dsn = std::getenv("OMBREXA_MY_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_MY_DSN is not set (run under scripts/with-mariadb)";
    test::ensureWidgetsApplication();
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<TConnectionWizardForm*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no wizard";
        w->OkBtn->click();
    });
    std::string connection = dsn;
    ASSERT_TRUE(RunConnectionWizard("MySQL", connection));
    std::unique_ptr<db::Connection> opened;
    ASSERT_NO_THROW(opened = std::make_unique<db::Connection>(connection)) << connection;
    const auto r = opened->execute("SELECT 41 + 1");
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->value(0).asInteger(), 42);
}

} // namespace
} // namespace omx::editor
