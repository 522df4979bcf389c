// The data-link dialog and the connection frame against the PostgreSQL
// server of scripts/with-postgres (OMBREXA_PG_DSN): a data source of a test
// odbc.ini and the installed driver both connect, and an author who builds
// the connection in the editor gets a Database ID whose tables the next
// action lists.

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_source.h"
#include "action_editor/db_connect_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/table_select_frame.h"
#include "controls/data_link_dialog.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;
using controls::TDataLinkDialog;

// Reads one key of the connection string in OMBREXA_PG_DSN, or gives an empty string when the
// variable is unset, so that server, port, database, user and password all come from the
// environment the script sets.
std::string PgValue(const char* key)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    return dsn ? db::connectionValue(db::parseConnectionString(dsn), key) : std::string();
}

class PostgresConnection : public ::testing::Test
{
protected:
    // Runs once for the suite, before any SetUp: the widgets application is made even when the DSN
    // is missing, and SetUp then skips each test instead of anything failing here.
    static void SetUpTestSuite()
    {
        test::ensureWidgetsApplication();
        const char* dsn = std::getenv("OMBREXA_PG_DSN");
        if (!dsn || !*dsn)
            return;
        // The process ID keeps runs side by side on separate files, and the static path is
        // computed once; the section defines the data source OmxTestPg that both tests open, and
        // ODBCINI points the ODBC driver manager at this file.
        static const fs::path ini
            = fs::temp_directory_path() / ("omx_conn_pg_" + std::to_string(::getpid()) + ".ini");
        std::ofstream(ini) << "[OmxTestPg]\nDriver=PostgreSQL Unicode\nDescription=Test server\n"
                           << "Servername=" << PgValue("SERVER") << "\nPort=" << PgValue("PORT")
                           << "\nDatabase=" << PgValue("DATABASE") << "\n";
        ::setenv("ODBCINI", ini.c_str(), 1);
        // Dropped and made again so that every run starts from the same schema, and the second
        // test can look for omx_conn_frames in the table list.
        db::Connection c(dsn);
        c.executeScript("DROP TABLE IF EXISTS omx_conn_frames;"
                        "CREATE TABLE omx_conn_frames (id integer PRIMARY KEY, name text);");
    }

    void SetUp() override
    {
        const char* dsn = std::getenv("OMBREXA_PG_DSN");
        if (!dsn || !*dsn)
            GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
        m_dir = fs::temp_directory_path() / ("omx_conn_pg_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("OMBREXA_CONFIG_DIR", (m_dir / "config").c_str(), 1);
        gui::setHeadless(false);
        ResetEditorServices();
        ResetHostHelpers();
        // Only the version query is answered, with 552; the slot is freed before anything is
        // written to it, and every other query is refused.
        hostCallbacks().HostQuery = [](int code, char** slot) {
            FreeHostString(slot);
            if (code != hqHostVersion)
                return false;
            *slot = NewHostString("552");
            return true;
        };
        // Alerts land in m_alerts in the order shown; every question is answered No.
        InstallEditorAlerts({ [this](const std::string& p) { m_alerts.push_back(p); },
            [](const std::string&) { return false; } });
        LoadActionHints();
    }

    void TearDown() override
    {
        // The hook goes first, since a hook left in place would still capture the finished test's
        // locals.
        SetEditorShownHook({});
        ResetEditorServices();
        ResetHostHelpers();
        ::unsetenv("OMBREXA_CONFIG_DIR");
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    std::vector<std::string> m_alerts;
};

TEST_F(PostgresConnection, DataSourceAndDriverOfTheDataLinkDialogBothConnect)
{
    TDataLinkDialog d(nullptr, EditorDataLinkServices());
    d.SetConnection("DSN=OmxTestPg");
    d.SetKey("UID", PgValue("UID"));
    d.SetKey("PWD", PgValue("PWD"));
    // The keys follow the data source in the order they were set, joined by semicolons.
    EXPECT_EQ(d.GetConnection(), "DSN=OmxTestPg;UID=" + PgValue("UID") + ";PWD=" + PgValue("PWD"));
    d.Test();

    // The installed driver, with server, port and database given as keys, must connect as well as
    // the data source did.
    d.SelectDriver("PostgreSQL Unicode");
    for (const char* key : { "Server", "Port", "Database" })
        d.SetKey(key, PgValue(key));
    d.Test();
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> {
            "Test connection successful.", "Test connection successful." }));

    // Cleared so that only the failing test's alert is counted: a wrong password yields exactly
    // one alert, and it is not the success text.
    m_alerts.clear();
    d.SetKey("PWD", "wrong");
    d.Test();
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_NE(m_alerts[0], "Test connection successful.");
}

TEST_F(PostgresConnection, AnAuthorBuildsTheConnectionInTheEditorAndTheNextActionListsTheTables)
{
    // Database ID Pg with an empty connection; EditActionTexts fills the second entry on OK.
    std::vector<std::string> params { "Pg", "" };
    std::string built;
    SetEditorShownHook([&](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        // Queued with zero delay so that it runs inside the modal loop of the data-link dialog the
        // menu action opens; called directly it would run before that dialog exists. Rejecting a
        // dialog that OK left open keeps the test from hanging.
        QTimer::singleShot(0, [] {
            auto* d = dynamic_cast<TDataLinkDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->SelectDataSource("OmxTestPg");
            d->SetKey("UID", PgValue("UID"));
            d->SetKey("PWD", PgValue("PWD"));
            d->OkBtn->click();
            if (d->isVisible())
                d->reject();
        });
        f->Source->WizardsMenu->actions().at(1)->trigger(); // "Advanced Connection Wizard..."
        EXPECT_TRUE(f->Source->UseConnectStr->isChecked());
        // One key per line, the password masked.
        EXPECT_EQ(f->Source->ConnectEdit->toPlainText().toStdString(),
            "DSN=OmxTestPg\nUID=" + PgValue("UID") + "\nPWD=******");
        // This click gives the single success alert checked after the editor closes.
        f->Source->TestBtn->click();
        built = f->GetConnection();
        form.accept();
    });
    ASSERT_TRUE(EditActionTexts(aidOpenDatabase, params));
    EXPECT_EQ(params, (std::vector<std::string> { "Pg", built }));
    EXPECT_EQ(m_alerts, (std::vector<std::string> { "Test connection successful." }));

    std::vector<std::string> next { "", "" };
    // Empty parameters, so the table selector starts from the Pg ID the previous write-back left
    // and lists the tables of that connection.
    SetEditorShownHook([](TActionWizardForm& form) {
        ASSERT_NE(form.tableSelector(), nullptr);
        EXPECT_EQ(form.tableSelector()->databaseId(), "Pg");
        const auto tables = form.tableSelector()->TableEdit->Items();
        EXPECT_NE(std::find(tables.begin(), tables.end(), "omx_conn_frames"), tables.end());
        form.reject();
    });
    EditActionTexts(aidOpenTable, next);
}

} // namespace
} // namespace omx::editor
