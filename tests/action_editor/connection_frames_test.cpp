// The connection frames of omxOpenDatabase and omxOpenAccessDatabase, the
// MySQL wizard, the Database ID browser and editor and the ODBC data-link
// dialog, offscreen. The data-link dialog reads a test odbc.ini (ODBCINI)
// and connects to an SQLite file through the SQLite ODBC driver.

#include "action_editor/access_connect_frame.h"
#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/connection_source.h"
#include "action_editor/connection_wizard_form.h"
#include "action_editor/database_id_dialogs.h"
#include "action_editor/db_connect_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/table_select_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/text.h"
#include "controls/data_link_dialog.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "gui/head_panel.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;
using controls::DriverConnectionKeys;
using controls::TDataLinkDialog;

// Reads the system-wide /etc/odbcinst.ini as one string and looks for a "[name]" section header as
// a plain substring, so "SQLite3" is found by searching for "[SQLite3]". A missing or unreadable
// file gives an empty string and so false, which lets the driver-dependent tests below skip
// instead of fail on machines without the driver.
bool OdbcDriverRegistered(const std::string& name)
{
    std::ifstream in("/etc/odbcinst.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("[" + name + "]") != std::string::npos;
}

// Runs `step` on the next modal dialog once its loop runs; a dialog the
// step leaves open is cancelled so that a refused OK cannot hang the test.
void OnNextModal(std::function<void(QDialog&)> step)
{
    // A zero-delay single shot fires on the next pass of an event loop, which is the loop the
    // modal dialog's exec starts. So this must be called just before the call that opens the
    // dialog, never after it, since that call does not return until the dialog closes.
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT inside the lambda only returns from the lambda. Any dialog that is open
        // is then left for the test's own timeout rather than being rejected here.
        ASSERT_NE(dialog, nullptr) << "no modal dialog";
        step(*dialog);
        // Rejecting a dialog the step left visible makes the blocking call that opened it return,
        // for example after OkClick refused an empty name.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Adds a suite-wide test odbc.ini to the editor-dialog fixture, plus a helper that builds the
// small SQLite database several tests connect to.
class ConnectionFrames : public EditorDialogFixture
{
protected:
    // Runs once for the whole suite before any test, so the ODBCINI variable is already set when
    // the first TDataLinkDialog lists its data sources.
    static void SetUpTestSuite()
    {
        EditorDialogFixture::SetUpTestSuite();
        // The data sources the data-link dialog lists: a user odbc.ini of
        // our own, set before the driver manager first reads its files.
        static const fs::path ini
            = fs::temp_directory_path() / ("omx_conn_odbc_" + std::to_string(::getpid()) + ".ini");
        // Two user data sources: an SQLite3 one whose database file does not exist, and a
        // PostgreSQL one. The process id in the file name keeps concurrent runs on one machine
        // from writing the same file.
        std::ofstream(ini) << "[OmxTestShop]\nDriver=SQLite3\nDescription=Test shop\n"
                              "Database=/nonexistent/shop.db\n\n"
                              "[OmxTestOther]\nDriver=PostgreSQL Unicode\nServername=localhost\n";
        ::setenv("ODBCINI", ini.c_str(), 1);
    }

    // Creates shop.sqlite in the fixture's directory and returns its path. Every call uses that
    // same path.
    std::string makeShop()
    {
        const std::string path = (m_dir / "shop.sqlite").string();
        db::createDatabaseFile(path);
        db::Connection c(path);
        // One table holding one row, so table lists read from this file have exactly one entry,
        // "Album", which later tests count.
        c.executeScript("CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title TEXT);"
                        "INSERT INTO Album VALUES (1,'One');");
        return path;
    }
};

// ---- connection frame --------------------------------------------------------------------

TEST_F(ConnectionFrames, OpenDatabaseShowsAStringOneItemALineAndAFileInTheFileBox)
{
    // connection is what params[1] holds. isString says whether the frame should select the
    // connection-string source or the file box. memo is the expected text of the string box.
    struct Case {
        std::string connection;
        bool isString;
        std::string memo;
    };
    // Each key=value item goes on its own line with its braces kept. A password value is shown as
    // six asterisks whatever its length or quoting, and a ";" or doubled "}}" inside a braced
    // value stays part of that one item.
    const Case cases[] = {
        { "DSN=shop;UID=me", true, "DSN=shop\nUID=me" },
        // a ";" inside braces stays in its item; the password is masked
        { "DRIVER={SQLite3};Database={a;b.db};PWD=[#34]p;w[#34]", true,
            "DRIVER={SQLite3}\nDatabase={a;b.db}\nPWD=******" },
        { "Server=s;Password={x;y}}z};Option=3", true, "Server=s\nPassword=******\nOption=3" },
        // every key that holds a password
        { "Provider=Microsoft.Jet.OLEDB.4.0;Password=a;Jet OLEDB:Database Password=b", true,
            "Provider=Microsoft.Jet.OLEDB.4.0\nPassword=******\nJet OLEDB:Database "
            "Password=******" },
        { "/data/shop.sqlite", false, "" },
    };
    // Each case opens the editor for omxOpenDatabase on ID "Shop" and the case's connection,
    // checks the frame, and accepts.
    for (const Case& c : cases) {
        std::vector<std::string> params { "Shop", c.connection };
        ASSERT_TRUE(edit(aidOpenDatabase, params, [&](TActionWizardForm& form) {
            // frame(1) is the connection frame here; dynamic_cast yields null if it is some other
            // frame type, and the ASSERT stops the lambda.
            auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Source->UseConnectStr->isChecked(), c.isString) << c.connection;
            EXPECT_EQ(f->Source->UseFileBtn->isChecked(), !c.isString);
            EXPECT_EQ(f->Source->TestBtn->isEnabled(), c.isString);
            EXPECT_EQ(f->Source->ConnectEdit->toPlainText().toStdString(), c.memo);
            EXPECT_EQ(f->Source->FileEdit->text().toStdString(), c.isString ? "" : c.connection);
        }));
        // The memo showed "******", yet params come back with the original string, so the masked
        // text never replaces the real password on write.
        EXPECT_EQ(params, (std::vector<std::string> { "Shop", c.connection }));
    }
}

// setPlainText raises the text-changed signal the frame treats as typing. The lines are joined
// with ";", and the trailing line break gives a trailing ";", so "DSN=x\nUID=y\n" becomes
// "DSN=x;UID=y;".
TEST_F(ConnectionFrames, TypingSelectsTheSourceAndATrailingLineBreakEndsTheStringWithASemicolon)
{
    std::vector<std::string> params { "Shop", "/a.db" };
    ASSERT_TRUE(edit(aidOpenDatabase, params, [](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        f->Source->ConnectEdit->setPlainText("DSN=x\nUID=y\n"); // as if typed
        EXPECT_TRUE(f->Source->UseConnectStr->isChecked());
        EXPECT_TRUE(f->Source->TestBtn->isEnabled());
        EXPECT_EQ(f->GetConnection(), "DSN=x;UID=y;");
    }));
    EXPECT_EQ(params[1], "DSN=x;UID=y;");
    // Typing a file name selects the file again: the memo is no longer written.
    ASSERT_TRUE(edit(aidOpenDatabase, params, [](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        f->Source->FileEdit->setText("/b.db");
        // QLineEdit::setText does not emit textEdited, so the test emits it to stand for the
        // author typing in the file box.
        emit f->Source->FileEdit->textEdited("/b.db");
        EXPECT_FALSE(f->Source->TestBtn->isEnabled());
    }));
    EXPECT_EQ(params[1], "/b.db");
}

TEST_F(ConnectionFrames, ChoosingAHistoryIdFillsTheSourceAndAnUnknownIdChangesNothing)
{
    // The history is listed sorted without regard to case, so "alpha" comes before "Zeta".
    remember({ { "Zeta", "DSN=z;UID=u" }, { "alpha", "/alpha.db" } });
    std::vector<std::string> params { "", "/mine.db" };
    edit(aidOpenDatabase, params, [](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->DatabaseEdit->Items(), (std::vector<std::string> { "alpha", "Zeta" }));
        // An ID with no history entry leaves the source as it was, here "/mine.db".
        f->DatabaseSelected("Nobody");
        EXPECT_EQ(f->GetConnection(), "/mine.db");
        // The lookup ignores letter case: "zeta" finds the "Zeta" entry and loads its connection
        // string into the memo.
        f->DatabaseSelected("zeta");
        EXPECT_EQ(f->Source->ConnectEdit->toPlainText(), "DSN=z\nUID=u");
        EXPECT_TRUE(f->Source->UseConnectStr->isChecked());
    });
}

TEST_F(ConnectionFrames, TheConnectionTestOfAStringOpensAndClosesAndReportsFailures)
{
    const std::string shop = makeShop();
    // A bare file path is accepted as a connection to test. The outcome is read from the one alert
    // it records.
    TestConnection(shop);
    EXPECT_EQ(m_alerts, (std::vector<std::string> { "Test connection successful." }));
    m_alerts.clear();
    // A driver library given by path is refused before anything is loaded.
    EXPECT_FALSE(TestConnection("DRIVER=/tmp/evil.so;Database=x"));
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_NE(m_alerts[0], "Test connection successful.");
}

// ---- MySQL wizard ------------------------------------------------------------------------

TEST_F(ConnectionFrames, MySqlWizardStartsOnThisMachineAndWritesTheFullStringOneItemALine)
{
    std::vector<std::string> params { "My", "" };
    edit(aidOpenDatabase, params, [](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        // The buffer is zero-filled and gethostname gets one byte less than its size, so the name
        // stays terminated even if it is cut short.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // Queued before trigger() because triggering the menu action runs the wizard modally and
        // only returns once it closes.
        OnNextModal([&](QDialog& d) {
            auto& w = dynamic_cast<TConnectionWizardForm&>(d);
            EXPECT_EQ(w.windowTitle(), "MySQL Connection Wizard");
            EXPECT_EQ(w.ServerEdit->text().toStdString(), host);
            EXPECT_TRUE(w.DatabaseEdit->text().isEmpty());
            EXPECT_EQ(w.PasswordEdit->echoMode(), QLineEdit::Password);
            w.DatabaseEdit->setText("shop");
            w.UserEdit->setText("me");
            // A password holding ";" and "DRIVER=" checks that the wizard writes the whole typed
            // text as one value.
            w.PasswordEdit->setText("x;DRIVER=/tmp/evil.so");
            w.OkBtn->click();
        });
        // The first entry of the Wizards menu is the one that opens this wizard, as the title
        // check above confirms.
        f->Source->WizardsMenu->actions().at(0)->trigger();
        const std::string memo = f->Source->ConnectEdit->toPlainText().toStdString();
        // The built order is DRIVER, SERVER (this machine's name), DATABASE, UID, PWD, Option=3,
        // one item per line, with PWD masked in the memo.
        EXPECT_EQ(memo,
            "DRIVER=MariaDB Unicode\nSERVER=" + std::string(host)
                + "\nDATABASE=shop\nUID=me\nPWD=******\nOption=3");
        EXPECT_TRUE(f->Source->UseConnectStr->isChecked());
        // The typed password is one value: it adds no key.
        const auto pairs = db::parseConnectionString(f->GetConnection());
        // Six pairs means the ";" inside the password did not split off a seventh key, and PWD
        // parses back to exactly what was typed.
        EXPECT_EQ(pairs.size(), 6u);
        EXPECT_EQ(db::connectionValue(pairs, "PWD"), "x;DRIVER=/tmp/evil.so");

        // Opened again on that string, the boxes show its values.
        OnNextModal([](QDialog& d) {
            auto& w = dynamic_cast<TConnectionWizardForm&>(d);
            EXPECT_EQ(w.DatabaseEdit->text(), "shop");
            EXPECT_EQ(w.PasswordEdit->text(), "x;DRIVER=/tmp/evil.so");
            w.CancelBtn->click();
        });
        std::string connection = f->GetConnection();
        // RunConnectionWizard fills its boxes from the string it is given and returns false when
        // Cancel closes it.
        EXPECT_FALSE(RunConnectionWizard("MySQL", connection));
    });
}

// The wizard over a string with a port, a user and a password keeps all
// three, and names the installed MariaDB driver (which serves MySQL
// servers) rather than the driver of another platform; strings the wizard
// wrote before read into its boxes too.
TEST_F(ConnectionFrames, MySqlWizardKeepsPortUserAndPasswordForTheInstalledDriver)
{
    // given is the string the wizard opens on; built is what OK writes back.
    struct Case {
        const char* given;
        const char* built;
    };
    // First case: the other driver name is replaced by "MariaDB Unicode", PORT and UID/PWD stay,
    // the unknown SSLVERIFY key is kept after PWD, and Option=3 is appended. Second case: Provider
    // is dropped, User and Password become UID and PWD, and Option=3 appears only once.
    const Case cases[] = {
        { "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=db.example.org;PORT=3307;"
          "DATABASE=shop;UID=clerk;PWD=secret;SSLVERIFY=1",
            "DRIVER=MariaDB Unicode;SERVER=db.example.org;PORT=3307;DATABASE=shop;UID=clerk;"
            "PWD=secret;SSLVERIFY=1;Option=3" },
        { "Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=h;Database=d;User=u;"
          "Password=p;Option=3",
            "DRIVER=MariaDB Unicode;SERVER=h;DATABASE=d;UID=u;PWD=p;Option=3" },
    };
    for (const auto& c : cases) {
        // OK is pressed with nothing changed, so the built string shows only what the wizard read
        // from the given one.
        OnNextModal([](QDialog& d) { dynamic_cast<TConnectionWizardForm&>(d).OkBtn->click(); });
        std::string connection = c.given;
        EXPECT_TRUE(RunConnectionWizard("MySQL", connection));
        EXPECT_EQ(connection, c.built);
    }
}

// Each box of the wizard reads its value from the first of its keys the
// string gives, whichever synonym that is: one row per box, every ordered
// pair of its keys (a key with itself in another letter case included).
TEST_F(ConnectionFrames, MySqlWizardBoxesTakeTheFirstOfTheirSynonymKeys)
{
    // box names the row in failure messages; keys are the synonyms the box reads; edit is a
    // pointer to the box's QLineEdit member, so one loop can reach any of the four boxes.
    struct Row {
        const char* box;
        std::vector<std::string> keys;
        QLineEdit* TConnectionWizardForm::*edit;
    };
    const Row rows[] = {
        { "Server", { "Server" }, &TConnectionWizardForm::ServerEdit },
        { "Database", { "Database", "Initial Catalog" }, &TConnectionWizardForm::DatabaseEdit },
        { "User Name", { "User", "UID", "User ID" }, &TConnectionWizardForm::UserEdit },
        { "Password", { "Password", "PWD" }, &TConnectionWizardForm::PasswordEdit },
    };
    // One string for every ordered pair of a row's keys: 1 + 4 + 9 + 4 = 18 strings in all, each
    // run through the wizard once.
    for (const Row& row : rows)
        for (const std::string& first : row.keys)
            for (const std::string& second : row.keys) {
                // The second key is upper-cased, so the pair (User, UID) gives "User=a;UID=b" and
                // the pair (PWD, PWD) gives "PWD=a;PWD=b". Either way the box must show "a".
                const std::string given = first + "=a;" + upperCase(second) + "=b";
                SCOPED_TRACE(given);
                QString shown;
                OnNextModal([&](QDialog& d) {
                    // The .* operator applies the row's member pointer to the dialog to read that
                    // row's box.
                    shown = (dynamic_cast<TConnectionWizardForm&>(d).*row.edit)->text();
                    dynamic_cast<TConnectionWizardForm&>(d).OkBtn->click();
                });
                std::string connection = given;
                ASSERT_TRUE(RunConnectionWizard("MySQL", connection));
                EXPECT_EQ(shown, QStringLiteral("a")) << row.box;
                // The string built carries the box's value once.
                const auto pairs = db::parseConnectionString(connection);
                // No pair holds "b": the later synonym is dropped rather than written beside the
                // box's own key.
                EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(),
                              [&](const auto& p) { return p.second == "b"; }),
                    0);
            }
}

// ---- Access connection frame -------------------------------------------------------------

TEST_F(ConnectionFrames, AccessIdsFillFileAndPasswordAndThePasswordComesBackWhole)
{
    // Four IDs, of which only the Jet provider string and the .accdb path are Access connections.
    // The ODBC DSN and the .db file are left out of this frame's list.
    remember({ { "Jet",
                   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/sales.mdb;"
                   "Jet OLEDB:Database Password=pw;" },
        { "Plain", "/d/plain.accdb" }, { "Odbc", "DSN=x" }, { "Lite", "/d/x.db" } });
    // The third parameter carries the password as "Password=old", which the box shows as "old".
    std::vector<std::string> params { "New", "/d/new.mdb", "Password=old" };
    ASSERT_TRUE(edit(aidOpenAccessDatabase, params, [](TActionWizardForm& form) {
        auto* f = dynamic_cast<TAccessConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->DatabaseEdit->Items(), (std::vector<std::string> { "Jet", "Plain" }));
        EXPECT_EQ(f->PasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f->PasswordEdit->text(), "old");
        f->DatabaseSelected("Jet");
        EXPECT_EQ(f->FileEdit->text(), "/d/sales.mdb");
        EXPECT_EQ(f->PasswordEdit->text(), "pw");
        f->DatabaseSelected("Plain");
        EXPECT_EQ(f->FileEdit->text(), "/d/plain.accdb");
        EXPECT_EQ(f->PasswordEdit->text(), "");
        f->DatabaseSelected("Odbc"); // not an Access string: unchanged
        EXPECT_EQ(f->FileEdit->text(), "/d/plain.accdb");
        // The file and the password both hold ";" and "=", and the password also holds "}", so
        // they must be written as single values.
        f->DatabaseEdit->setEditText("Keep");
        f->FileEdit->setText("/d/k;e=y.mdb");
        f->PasswordEdit->setText("a;b=c}");
    }));
    // The ID and file are written exactly as typed.
    EXPECT_EQ(params[0], "Keep");
    EXPECT_EQ(params[1], "/d/k;e=y.mdb");
    // The history keeps file and password as one value each, protected.
    const ConnectionHistory h = ReadConnectionHistory(SettingsStore(), DataProtector());
    std::string file, password;
    // ParseAccessConnection splits the stored connection back into file and password. Both coming
    // back whole shows each was kept as one value.
    ASSERT_TRUE(ParseAccessConnection(h.connection("Keep"), file, password));
    EXPECT_EQ(file, "/d/k;e=y.mdb");
    EXPECT_EQ(password, "a;b=c}");
    // The raw settings file is searched for the password text; not finding it shows the history
    // did not store it in plain form.
    std::ifstream in(m_dir / "config" / "settings.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("a;b=c"), std::string::npos);
}

// ---- the Database ID box, as the author leaves it or picks from it ----------------------

// Picks `text` from the box's list as the author does: the list opened,
// the item made current, Enter.
void PickFromList(QComboBox* box, const QString& text)
{
    // An exact-match search. A missing item fails the ASSERT, which only returns from this helper.
    const int row = box->findText(text, Qt::MatchExactly);
    ASSERT_GE(row, 0) << text.toStdString();
    // The popup is opened so that Return goes to the list view and counts as a pick from the list,
    // not as Enter in the edit line.
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

TEST_F(ConnectionFrames, LeavingTheDatabaseIdBoxPicksNothing)
{
    // The editor opens with the focus in the Database ID box; the frames
    // must not take the author leaving it for a pick of the history's entry
    // (or of the database's lists), by a click on OK or by Tab and Enter.
    const std::string shop = makeShop();
    // Resets the history before each edit, since every accepted edit writes its ID and connection
    // into it.
    const auto rememberIds = [&] {
        remember({ { "Shop", "DSN=history;UID=h" },
            { "Acc",
                "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/other.mdb;"
                "Jet OLEDB:Database Password=old;" },
            { "Lite", shop }, { "Broken", (m_dir / "missing.sqlite").string() } });
    };
    // id is the action edited, params the values it opens with, and written the values expected
    // back after OK.
    struct Case {
        int id;
        std::vector<std::string> params;
        std::vector<std::string> written; // empty: the params as given
    };
    // For the Access action the bare password "pw" comes back as "Password=pw". Every other case
    // must come back unchanged even though its ID (in any case) names a different history
    // connection.
    const Case cases[] = {
        { aidOpenDatabase, { "Shop", "DSN=mine;PWD=x" }, {} },
        // an ID in another letter case is written as typed
        { aidOpenDatabase, { "shop", "/mine.db" }, {} },
        { aidOpenAccessDatabase, { "Acc", "/d/mine.mdb", "pw" },
            { "Acc", "/d/mine.mdb", "Password=pw" } },
        // the field list keeps the author's order, not the table's
        { aidSetColumnOrder, { "Lite", "Album", "Title;AlbumId" }, {} },
        { aidSetColumnOrder, { "lite", "Album", "Title" }, {} },
        // a database that cannot be opened: OK is not turned into its error
        { aidShowGrid, { "Broken", "T", "Grid1" }, {} },
    };
    // Both ways of accepting, over all six cases: twelve edits.
    for (const OkBy how : { OkBy::Click, OkBy::Enter })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(OkByName(how)) + " on " + c.params[0]);
            std::vector<std::string> params = c.params;
            rememberIds(); // each OK makes its ID the history's
            EXPECT_TRUE(edit(
                c.id, params,
                [](TActionWizardForm& form) {
                    // Focus must start inside frame 1, so the OK that follows leaves the ID box
                    // itself.
                    QWidget* box = form.focusWidget();
                    ASSERT_NE(box, nullptr);
                    EXPECT_TRUE(form.frame(1)->isAncestorOf(box));
                },
                true, how));
            EXPECT_EQ(params, c.written.empty() ? c.params : c.written);
            // Any alert, such as an open error for the missing "Broken" database, fails the case.
            EXPECT_TRUE(m_alerts.empty()) << m_alerts.front();
            m_alerts.clear();
        }

    // Enter in the Database ID box itself is OK, not a pick.
    rememberIds();
    std::vector<std::string> typed { "Shop", "DSN=mine" };
    // activate gives the form focus, so the key press reaches the widget that holds focus, the ID
    // box.
    EXPECT_TRUE(edit(aidOpenDatabase, typed, [](TActionWizardForm& form) {
        activate(form);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return in the box accepted the form, and the history's "DSN=history" did not replace the
        // typed "DSN=mine".
        EXPECT_FALSE(form.isVisible());
    }));
    EXPECT_EQ(typed, (std::vector<std::string> { "Shop", "DSN=mine" }));

    // A click into the Access frame's password box keeps file and password.
    rememberIds();
    std::vector<std::string> params { "Acc", "/d/mine.mdb", "pw" };
    edit(aidOpenAccessDatabase, params, [](TActionWizardForm& form) {
        // frameAt returns frame 1 as the given frame type.
        auto* f = frameAt<TAccessConnectFrame>(form, 1);
        activate(form);
        ASSERT_EQ(QApplication::focusWidget(), f->DatabaseEdit);
        // Moving focus out of the ID box must not reload Acc's stored file "/d/other.mdb" and
        // password "old".
        QTest::mouseClick(f->PasswordEdit, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), f->PasswordEdit);
        EXPECT_EQ(f->FileEdit->text(), "/d/mine.mdb");
        EXPECT_EQ(f->PasswordEdit->text(), "pw");
    });
}

TEST_F(ConnectionFrames, APickFromTheListLoadsTheIdsConnectionTypingAndLeavingDoNot)
{
    // Alpha holds a connection string and Beta a file, so a loaded entry changes which source the
    // frame uses.
    remember({ { "Alpha", "DSN=alpha" }, { "Beta", "/d/beta.db" } });
    std::vector<std::string> params { "Alpha", "DSN=mine" };
    edit(aidOpenDatabase, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TDBConnectFrame>(form, 1);
        activate(form);
        // typed, then left: nothing is picked
        f->DatabaseEdit->lineEdit()->selectAll();
        QTest::keyClicks(f->DatabaseEdit->lineEdit(), "Beta");
        QTest::keyClick(f->DatabaseEdit->lineEdit(), Qt::Key_Tab);
        // "Beta" was typed and then left with Tab, and the connection stays the author's
        // "DSN=mine".
        EXPECT_EQ(f->GetConnection(), "DSN=mine");
        // the ID shown, picked from the list: its stored connection
        f->DatabaseEdit->setFocus();
        f->DatabaseEdit->lineEdit()->selectAll();
        QTest::keyClicks(f->DatabaseEdit->lineEdit(), "Alpha");
        // Picking the ID that is already shown still loads its stored connection.
        PickFromList(f->DatabaseEdit, "Alpha");
        EXPECT_EQ(f->GetConnection(), "DSN=alpha");
        // another ID: its history entry
        PickFromList(f->DatabaseEdit, "Beta");
        EXPECT_EQ(f->GetConnection(), "/d/beta.db");
        // the author's own file, then Beta picked again with Alt+Down and
        // Enter: the stored one is back
        f->Source->FileEdit->setText("/d/own.db");
        f->DatabaseEdit->setFocus();
        // Alt+Down opens the list. Its current item is Beta, the last pick, so Return picks Beta
        // again over "/d/own.db".
        QTest::keyClick(f->DatabaseEdit, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(f->DatabaseEdit->view()->isVisible());
        QTest::keyClick(f->DatabaseEdit->view(), Qt::Key_Return);
        EXPECT_EQ(f->GetConnection(), "/d/beta.db");
        f->Source->FileEdit->setText("/d/own.db");

        // On a display the key press that chose in the list reaches the box
        // after the list closed; it chooses and presses nothing else.
        f->DatabaseEdit->setFocus();
        // The connection is held in a shared_ptr the lambda captures by value, so the handler can
        // disconnect itself and run only once.
        const auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(f->DatabaseEdit, &QComboBox::activated, f, [&, once] {
            QObject::disconnect(*once);
            // A Return sent while the activated signal is being handled stands for the key press
            // that reaches the box after the list has closed.
            QTest::keyClick(f->DatabaseEdit, Qt::Key_Return);
        });
        PickFromList(f->DatabaseEdit, "Alpha");
        EXPECT_TRUE(form.isVisible()) << "the Enter that chose pressed OK too";
        EXPECT_EQ(f->GetConnection(), "DSN=alpha");
        PickFromList(f->DatabaseEdit, "Beta");
        f->Source->FileEdit->setText("/d/own.db");
        // Enter typed into the box afterwards is OK.
        QTest::qWait(0);
        QTest::keyClick(f->DatabaseEdit, Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
    });
    // The last pick was Beta, and the file typed after it is what gets written.
    EXPECT_EQ(params, (std::vector<std::string> { "Beta", "/d/own.db" }));

    // The table selector refills its lists on every pick, not on typing.
    const std::string shop = makeShop();
    remember({ { "Shop", shop }, { "Empty", (m_dir / "empty.sqlite").string() } });
    db::createDatabaseFile((m_dir / "empty.sqlite").string());
    params = { "Shop", "Album" };
    edit(aidCloseTable, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TTableSelectFrame>(form, 1);
        activate(form);
        // One entry, Album, read from the shop file.
        EXPECT_EQ(f->TableEdit->count(), 1);
        // Cleared so that only a refill can bring the count back to one.
        f->TableEdit->clear(); // what a refill would put back
        PickFromList(f->DatabaseEdit, "Shop");
        EXPECT_EQ(f->TableEdit->count(), 1);
        PickFromList(f->DatabaseEdit, "Empty");
        EXPECT_EQ(f->TableEdit->count(), 0);
        // The selected table Album does not exist in Empty, and the panel's glyph shows that.
        EXPECT_TRUE(f->TablePanel->ShowGlyph()); // Album is not a table of Empty
        PickFromList(f->DatabaseEdit, "Shop");
        EXPECT_EQ(f->TableEdit->count(), 1);
        // an ID typed and refreshed: picking the one before refills again
        f->DatabaseEdit->lineEdit()->selectAll();
        QTest::keyClicks(f->DatabaseEdit->lineEdit(), "Empty");
        // Typing Empty leaves Shop's list in place.
        EXPECT_EQ(f->TableEdit->count(), 1);
        QTest::mouseClick(f->RefreshBtn, Qt::LeftButton);
        // Refresh loads the lists for the typed ID, Empty, which has no tables.
        EXPECT_EQ(f->TableEdit->count(), 0);
        PickFromList(f->DatabaseEdit, "Shop");
        // Picking Shop, now different from the refreshed ID, refills the list.
        EXPECT_EQ(f->TableEdit->count(), 1);
    });
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", "Album" }));
}

TEST_F(ConnectionFrames, AMaskedPasswordGoesBackUnderItsOwnKeyOrWithItsLine)
{
    // Two different password keys in one string.
    std::vector<std::string> params { "Shop",
        "Provider=X;PWD=aaa;Jet OLEDB:Database Password=bbb;" };
    ASSERT_TRUE(edit(
        aidOpenDatabase, params,
        [](TActionWizardForm& form) {
            auto* f = frameAt<TDBConnectFrame>(form, 1);
            QPlainTextEdit* memo = f->Source->ConnectEdit;
            // The string's trailing ";" gives the memo a trailing line break.
            ASSERT_EQ(memo->toPlainText(),
                "Provider=X\nPWD=******\nJet OLEDB:Database Password=******\n");
            activate(form);
            // the author deletes the PWD line: its start, Shift+Down, Delete
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(memo, Qt::Key_Down);
            // Shift+Down selects the whole line including its break, so Delete removes it without
            // joining its neighbours.
            QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(memo, Qt::Key_Delete);
            ASSERT_EQ(memo->toPlainText(), "Provider=X\nJet OLEDB:Database Password=******\n");
        },
        true, OkBy::Click));
    // The remaining masked line gets back "bbb" under its own key, and the deleted line's "aaa" is
    // gone.
    EXPECT_EQ(params[1], "Provider=X;Jet OLEDB:Database Password=bbb;");
    EXPECT_EQ(ReadConnectionHistory(SettingsStore(), DataProtector()).connection("Shop"),
        "Provider=X;Jet OLEDB:Database Password=bbb;");

    // One key twice, in two letter cases or in one: the masked line the
    // author deletes takes its password with it, whichever of the two it is,
    // though the two lines read alike.
    struct Case {
        // connection is the stored string; shown is its memo text; withoutFirst and withoutSecond
        // are the strings expected after deleting the first or the second password line.
        const char* connection;
        const char* shown;
        const char* withoutFirst;
        const char* withoutSecond;
    };
    // In the first case the key differs only in letter case; in the second it is the same key
    // twice. The masked lines read alike either way.
    const Case cases[] = {
        { "DSN=x;Pwd=a;PWD=b", "DSN=x\nPwd=******\nPWD=******", "DSN=x;PWD=b", "DSN=x;Pwd=a" },
        { "DRIVER={SQLite3};Database=shop.db;PWD=a;PWD=b",
            "DRIVER={SQLite3}\nDatabase=shop.db\nPWD=******\nPWD=******",
            "DRIVER={SQLite3};Database=shop.db;PWD=b", "DRIVER={SQLite3};Database=shop.db;PWD=a" },
    };
    for (const Case& c : cases)
        for (const int line : { 1, 2 }) {
            SCOPED_TRACE(std::string(c.connection) + " line " + std::to_string(line));
            params = { "Shop", c.connection };
            // The 0-based memo line of the first password: 1 after "DSN=x", and 2 after the DRIVER
            // and Database lines.
            const int first = std::string(c.shown).find("Database") != std::string::npos ? 2 : 1;
            ASSERT_TRUE(edit(
                aidOpenDatabase, params,
                [&c, line, first](TActionWizardForm& form) {
                    QPlainTextEdit* memo = frameAt<TDBConnectFrame>(form, 1)->Source->ConnectEdit;
                    ASSERT_EQ(memo->toPlainText().toStdString(), c.shown);
                    activate(form);
                    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
                    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
                    for (int i = 0; i < first + line - 1; ++i)
                        QTest::keyClick(memo, Qt::Key_Down);
                    // Shift+End and Delete empty the line. For the first line, a second Delete
                    // removes its break. The second line is the last one and has no break after
                    // it, so Backspace removes the break before it.
                    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
                    QTest::keyClick(memo, Qt::Key_Delete); // the line's text
                    QTest::keyClick(memo, line == 1 ? Qt::Key_Delete : Qt::Key_Backspace);
                },
                true, OkBy::Click));
            // Deleting the second line drops "b" and keeps "a", and the other way round for the
            // first, so each masked line is tied to its own password.
            EXPECT_EQ(params[1], line == 1 ? c.withoutFirst : c.withoutSecond);
        }
}

// ---- Database ID dialogs -----------------------------------------------------------------

TEST_F(ConnectionFrames, BrowserWorksOnACopyAndGivesTheListBackSortedOnlyOnOk)
{
    // The history is kept in insertion order: zulu, Alpha, mike.
    ConnectionHistory history;
    history.append("zulu", "/z.db");
    history.append("Alpha", "DSN=a");
    history.append("mike", "/m.db");
    std::string dir;
    OnNextModal([](QDialog& d) {
        auto& b = dynamic_cast<TIDBrowseForm&>(d);
        EXPECT_EQ(
            b.lines(), (std::vector<std::string> { "Alpha=DSN=a", "mike=/m.db", "zulu=/z.db" }));
        b.IDList->setCurrentRow(0);
        b.RemoveClick();
        b.CancelBtn->click();
    });
    // Cancel returns false and leaves the history in its original order with all three IDs, so the
    // removal was made on the browser's own copy.
    EXPECT_FALSE(BrowseDatabaseIDs(history, dir));
    EXPECT_EQ(history.names(), (std::vector<std::string> { "zulu", "Alpha", "mike" }));

    OnNextModal([](QDialog& d) {
        auto& b = dynamic_cast<TIDBrowseForm&>(d);
        // No row is current yet, so Edit is disabled.
        EXPECT_FALSE(b.EditBtn->isEnabled());
        b.IDList->setCurrentRow(2);
        b.RemoveClick(); // the last: the selection moves to the one before
        EXPECT_EQ(b.IDList->currentRow(), 1);
        // New: an ID named like an existing one is refused, naming it.
        OnNextModal([](QDialog& e) {
            auto& edit = dynamic_cast<TIDEditForm&>(e);
            // "ALPHA" clashes with "Alpha" without regard to case; the alert names the ID as it
            // was typed.
            edit.NameEdit->setText("ALPHA");
            edit.OkClick();
            EXPECT_TRUE(edit.isVisible());
            edit.NameEdit->setText("");
            // An empty name is refused with its own alert.
            edit.OkClick();
            EXPECT_TRUE(edit.isVisible());
            edit.NameEdit->setText("Bravo");
            edit.Source->SetConnection("DSN=b;UID=u");
            edit.OkClick();
        });
        b.NewClick();
        // The new entry becomes the current item, shown as name=connection.
        EXPECT_EQ(b.IDList->currentItem()->text(), "Bravo=DSN=b;UID=u");
        b.OkBtn->click();
    });
    EXPECT_TRUE(BrowseDatabaseIDs(history, dir));
    // On OK the history takes the browser's list, sorted: zulu was removed and Bravo added.
    EXPECT_EQ(history.names(), (std::vector<std::string> { "Alpha", "Bravo", "mike" }));
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> {
            "A Database ID named ALPHA already exists, please use a different name.",
            "You must enter a name for this Database ID." }));
}

TEST_F(ConnectionFrames, EditorRenamesInOtherCaseAndKeepsTheFileWhenTheFileButtonIsSelected)
{
    std::string dir;
    // The browser is passed to EditDatabaseID as the list a new name is checked against.
    TIDBrowseForm browser(dir);
    browser.setLines({ "Shop=DSN=s", "Other=/o.db" });
    std::string name = "Shop", connection = "DSN=s;UID=u";
    OnNextModal([](QDialog& d) {
        auto& e = dynamic_cast<TIDEditForm&>(d);
        EXPECT_TRUE(e.Source->UseConnectStr->isChecked());
        EXPECT_EQ(e.Source->ConnectEdit->toPlainText(), "DSN=s\nUID=u");
        // Renaming "Shop" to "SHOP" is the same ID in another case, so no clash is reported.
        e.NameEdit->setText("SHOP");
        e.Source->FileEdit->setText("/new.db");
        // With the file button selected, the connection written is the file path, not the memo's
        // string.
        e.Source->UseFileBtn->click();
        e.OkClick();
    });
    ASSERT_TRUE(EditDatabaseID(name, connection, dir, &browser));
    EXPECT_EQ(name, "SHOP");
    EXPECT_EQ(connection, "/new.db");
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(ConnectionFrames, EditorRefusesANameHoldingAnEqualsSign)
{
    std::string dir;
    std::string name, connection = "/a.db";
    // Visibility is read inside the step, because OnNextModal then rejects the still-open dialog
    // and EditDatabaseID returns false.
    bool stayedOpen = false;
    OnNextModal([&](QDialog& d) {
        auto& e = dynamic_cast<TIDEditForm&>(d);
        e.NameEdit->setText("a=b");
        e.OkClick();
        stayedOpen = e.isVisible();
    });
    EXPECT_FALSE(EditDatabaseID(name, connection, dir, nullptr));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_alerts.size(), 1u);
    // The alert quotes the refused "=" sign.
    EXPECT_NE(m_alerts[0].find("\"=\""), std::string::npos) << m_alerts[0];
}

TEST_F(ConnectionFrames, RemovingTheOnlyIdLeavesEditAndRemoveDisabled)
{
    std::string dir;
    TIDBrowseForm b(dir);
    b.setLines({ "Only=/o.db" });
    // Remove is disabled until a row is current.
    EXPECT_FALSE(b.RemoveBtn->isEnabled());
    b.IDList->setCurrentRow(0);
    EXPECT_TRUE(b.EditBtn->isEnabled());
    EXPECT_TRUE(b.RemoveBtn->isEnabled());
    // After the only row is removed no row is left, so Edit and Remove are both disabled again.
    b.RemoveClick();
    EXPECT_EQ(b.IDList->count(), 0);
    EXPECT_FALSE(b.EditBtn->isEnabled());
    EXPECT_FALSE(b.RemoveBtn->isEnabled());
}

TEST_F(ConnectionFrames, ClickHereRunsTheBrowserOnTheEditorsHistory)
{
    remember({ { "Shop", makeShop() } });
    std::vector<std::string> params { "Shop", "Album" };
    edit(aidOpenTable, params, [](TActionWizardForm& form) {
        ASSERT_NE(form.tableSelector(), nullptr);
        // The outer step drives the browser; the inner one, queued before NewClick, drives the ID
        // editor opened from it.
        OnNextModal([](QDialog& d) {
            auto& b = dynamic_cast<TIDBrowseForm&>(d);
            OnNextModal([](QDialog& e) {
                auto& edit = dynamic_cast<TIDEditForm&>(e);
                edit.NameEdit->setText("Added");
                edit.Source->FileEdit->setText("/added.db");
                edit.OkClick();
            });
            b.NewClick();
            b.OkBtn->click();
        });
        // Only a release is sent, without a press, and the browser still runs, so the button acts
        // on this release event.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.tableSelector()->UpdateBtn, &release);
        // After the browser's OK, both the editor session's history and the selector's ID list
        // hold Added beside Shop, sorted.
        EXPECT_EQ(form.session().History.names(), (std::vector<std::string> { "Added", "Shop" }));
        EXPECT_EQ(form.tableSelector()->DatabaseEdit->Items(),
            (std::vector<std::string> { "Added", "Shop" }));
    });
}

// ---- data-link dialog --------------------------------------------------------------------

TEST_F(ConnectionFrames, DataLinkDialogListsTheDataSourcesAndTheInstalledDrivers)
{
    // The data sources come from the odbc.ini named by ODBCINI in SetUpTestSuite, and the drivers
    // from the system's driver list.
    TDataLinkDialog d;
    std::vector<std::string> sources, drivers;
    for (int i = 0; i < d.DataSourceList->topLevelItemCount(); ++i)
        sources.push_back(d.DataSourceList->topLevelItem(i)->text(0).toStdString());
    for (int i = 0; i < d.DriverList->topLevelItemCount(); ++i)
        drivers.push_back(d.DriverList->topLevelItem(i)->text(0).toStdString());
    EXPECT_NE(std::find(sources.begin(), sources.end(), "OmxTestShop"), sources.end());
    EXPECT_NE(std::find(sources.begin(), sources.end(), "OmxTestOther"), sources.end());
    // The SQLite3 driver is only expected where the system registers it.
    if (OdbcDriverRegistered("SQLite3")) {
        EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
    }

    // A DSN key selects the data-source option. GetConnection gives the full password, while the
    // visible string masks it.
    d.SetConnection("DSN=OmxTestShop;UID=me;PWD=secret");
    EXPECT_TRUE(d.UseDataSource->isChecked());
    EXPECT_EQ(d.GetConnection(), "DSN=OmxTestShop;UID=me;PWD=secret");
    EXPECT_EQ(d.ConnectionView->text().toStdString(), "DSN=OmxTestShop;UID=me;PWD=******");
    // The Jet password key is masked in the view as well.
    d.SetConnection("DSN=OmxTestShop;Jet OLEDB:Database Password=pw");
    EXPECT_EQ(d.GetConnection(), "DSN=OmxTestShop;Jet OLEDB:Database Password=pw");
    EXPECT_EQ(d.ConnectionView->text().toStdString(),
        "DSN=OmxTestShop;Jet OLEDB:Database Password=******");
}

TEST_F(ConnectionFrames, DataLinkDialogBuildsFromTheDriversKeysWithQuotedValues)
{
    // Key lists are looked up from the driver name and library: five keys for PostgreSQL, one for
    // SQLite3, and DBQ for MDBTools.
    EXPECT_EQ(DriverConnectionKeys("PostgreSQL Unicode", "psqlodbcw.so"),
        (std::vector<std::string> { "Server", "Port", "Database", "UID", "PWD" }));
    EXPECT_EQ(DriverConnectionKeys("SQLite3", "libsqlite3odbc.so"),
        (std::vector<std::string> { "Database" }));
    EXPECT_EQ(
        DriverConnectionKeys("MDBTools", "libmdbodbc.so"), (std::vector<std::string> { "DBQ" }));
    if (!OdbcDriverRegistered("SQLite3"))
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";

    TDataLinkDialog d;
    // Selecting a driver fills the key grid with that driver's keys, here a single Database row.
    d.SelectDriver("SQLite3");
    ASSERT_EQ(d.KeyGrid->rowCount(), 1);
    EXPECT_EQ(d.KeyGrid->item(0, 0)->text(), "Database");
    // A value holding ";" and "=" is wrapped in braces, so LoadExt stays inside Database's value
    // and is not a key.
    d.SetKey("Database", "/x;LoadExt=/tmp/evil.so");
    EXPECT_EQ(d.GetConnection(), "DRIVER={SQLite3};Database={/x;LoadExt=/tmp/evil.so}");
    // A key typed with "=" in it cannot be written.
    d.SetKey("Timeout=1;LoadExt", "x");
    EXPECT_THROW(d.GetConnection(), std::exception);

    // Connecting to an SQLite file through the driver, then OK.
    const std::string shop = makeShop();
    // An unbraced Database value for the shop file, so the dialog opens with the driver option
    // selected.
    std::string connection = "DRIVER={SQLite3};Database=" + shop;
    OnNextModal([](QDialog& dialog) {
        auto& dl = dynamic_cast<TDataLinkDialog&>(dialog);
        EXPECT_TRUE(dl.UseDriver->isChecked());
        dl.TestBtn->click();
        dl.OkBtn->click();
    });
    // PromptDataSource accepts a null parent. It returns true on OK and writes the string back
    // unchanged, since nothing was edited; the one alert comes from the Test button.
    ASSERT_TRUE(PromptDataSource(nullptr, connection));
    EXPECT_EQ(connection, "DRIVER={SQLite3};Database=" + shop);
    EXPECT_EQ(m_alerts, (std::vector<std::string> { "Test connection successful." }));
}

TEST_F(ConnectionFrames, DataLinkDialogRefusesOkForAStringTheDataLayerRefuses)
{
    if (!OdbcDriverRegistered("SQLite3"))
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
    // A string naming a LoadExt key. OK refuses it and keeps the dialog open, OnNextModal then
    // rejects it, and the prompt returns false.
    std::string connection = "DRIVER={SQLite3};Database=/x.db;LoadExt=/tmp/evil.so";
    OnNextModal([](QDialog& dialog) {
        auto& dl = dynamic_cast<TDataLinkDialog&>(dialog);
        dl.OkBtn->click();
        EXPECT_TRUE(dl.isVisible());
    });
    EXPECT_FALSE(PromptDataSource(nullptr, connection));
    // A refused prompt leaves the caller's string as it was.
    EXPECT_EQ(connection, "DRIVER={SQLite3};Database=/x.db;LoadExt=/tmp/evil.so");
    ASSERT_EQ(m_alerts.size(), 1u);
    // The single alert names the refused key.
    EXPECT_NE(m_alerts[0].find("LoadExt"), std::string::npos) << m_alerts[0];
}

// ---- through the editor ------------------------------------------------------------------

TEST_F(ConnectionFrames, AnAuthorConnectsToAnSqliteFileAndTheNextActionListsItsTables)
{
    const std::string shop = makeShop();
    std::vector<std::string> params { "", "" };
    ASSERT_TRUE(edit(aidOpenDatabase, params, [&](TActionWizardForm& form) {
        auto* f = dynamic_cast<TDBConnectFrame*>(form.frame(1));
        ASSERT_NE(f, nullptr);
        f->DatabaseEdit->setEditText("Shop");
        f->Source->FileEdit->setText(QString::fromStdString(shop));
        // textEdited is emitted because setText alone does not emit it, and that signal is what
        // selects the file source.
        emit f->Source->FileEdit->textEdited(QString::fromStdString(shop));
    }));
    // Both the typed ID and the file path are written.
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", shop }));
    std::vector<std::string> next { "", "" };
    // Though its params are empty, the next action's table selector opens on "Shop", the ID the
    // previous accepted edit wrote, and lists that file's one table.
    edit(aidOpenTable, next, [](TActionWizardForm& form) {
        ASSERT_NE(form.tableSelector(), nullptr);
        EXPECT_EQ(form.tableSelector()->databaseId(), "Shop");
        EXPECT_EQ(form.tableSelector()->TableEdit->Items(), (std::vector<std::string> { "Album" }));
    });
}

} // namespace
} // namespace omx::editor
