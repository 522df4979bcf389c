// The action editor's Help button and F1: the action's topic in the help
// viewer from the help installed beside the plug-in, string 2198 when it is
// not installed.

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_source.h"
#include "action_editor/connection_wizard_form.h"
#include "action_editor/database_id_dialogs.h"
#include "action_editor/editor_services.h"
#include "action_editor/field_edit_form.h"
#include "base/settings_store.h"
#include "controls/data_link_dialog.h"
#include "db/connection_string.h"
#include "gui/headless.h"
#include "gui/help_viewer.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/screenshot.h"
#include "tests/gui/widgets_application.h"

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;

class EditorHelp : public EditorDialogFixture
{
protected:
    void SetUp() override
    {
        EditorDialogFixture::SetUp();
        plugin::ResetHostHelpers(); // no host
    }

    void TearDown() override
    {
        if (gui::HelpViewer::instance())
            delete gui::HelpViewer::instance();
        EditorDialogFixture::TearDown();
    }

    // The host lists the plug-in in `folder`.
    static void pluginIn(const fs::path& folder)
    {
        SettingsStore().writeString(
            "Software\\Varnel\\Tessary\\PlugIns", "Ombrexa", (folder / "Ombrexa.tqp").string());
    }

    // Opens the editor of `id`, runs `step` on it and cancels it.
    void withEditor(int id, const std::function<void(TActionWizardForm&)>& step)
    {
        SetEditorShownHook([&](TActionWizardForm& form) {
            step(form);
            form.reject();
        });
        std::vector<std::string> params(3);
        EditActionTexts(id, params);
    }
};

TEST_F(EditorHelp, F1AndHelpOpenTheActionsAnchorInTheViewer)
{
    pluginIn(OMBREXA_BIN_DIR);
    QUrl byKey;
    QUrl byButton;
    withEditor(plugin::aidSetRowHeight, [&](TActionWizardForm& form) {
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_F1);
        ASSERT_NE(gui::HelpViewer::instance(), nullptr);
        byKey = gui::HelpViewer::instance()->source();
        form.helpButton()->click();
    });
    withEditor(plugin::aidOpenDatabase, [&](TActionWizardForm& form) {
        form.helpButton()->click();
        byButton = gui::HelpViewer::instance()->source();
    });
    EXPECT_EQ(byKey.fileName(), "Grids.html");
    EXPECT_EQ(byKey.fragment(), "omxSetRowHeight");
    EXPECT_EQ(byButton.fileName(), "Database.html");
    EXPECT_EQ(byButton.fragment(), "omxOpenDatabase");
    EXPECT_TRUE(gui::HelpViewer::instance()->browser()->toPlainText().contains("omxOpenDatabase"));
    EXPECT_TRUE(m_alerts.empty());
}

// Every dialog of the editor with a Help button: F1 where the focus stands
// as the dialog opens shows what the button shows. The dialogs are found in
// the code (a Help button made by the row maker or placed by hand), so a new
// one must join the table.
TEST_F(EditorHelp, F1OpensTheHelpButtonsTopicInEveryDialog)
{
    pluginIn(OMBREXA_BIN_DIR);
    std::string dir = m_dir.string();
    struct Row {
        const char* file; // where the dialog makes its Help button
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Row rows[] = {
        { "action_editor/field_edit_form.cpp",
            [] { return std::make_unique<TFieldEditForm>(db::DatabaseKind::Sqlite); } },
        { "action_editor/database_id_dialogs.cpp",
            [&] { return std::make_unique<TIDBrowseForm>(dir); } },
        { "action_editor/database_id_dialogs.cpp",
            [&] { return std::make_unique<TIDEditForm>(dir, nullptr); } },
        { "action_editor/connection_wizard_form.cpp",
            [] { return std::make_unique<TConnectionWizardForm>(); } },
        { "controls/data_link_dialog.cpp",
            [] {
                return std::make_unique<controls::TDataLinkDialog>(
                    nullptr, EditorDataLinkServices());
            } },
    };
    auto shown = [] {
        return gui::HelpViewer::instance() ? gui::HelpViewer::instance()->source() : QUrl();
    };
    std::set<std::string> covered { "action_editor/action_wizard_form.cpp" }; // test above
    for (const Row& row : rows) {
        covered.insert(row.file);
        const std::unique_ptr<QDialog> dialog = row.make();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << row.file;
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get();
        delete gui::HelpViewer::instance();
        QTest::keyClick(focus, Qt::Key_F1);
        const QUrl byKey = shown();
        delete gui::HelpViewer::instance();
        QPushButton* help = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove('&') == QLatin1String("Help"))
                help = b;
        ASSERT_NE(help, nullptr) << row.file;
        help->click();
        EXPECT_FALSE(byKey.isEmpty()) << row.file << ": F1 opened no help";
        EXPECT_EQ(byKey, shown()) << row.file;
        test::screenshot(*gui::HelpViewer::instance(),
            "f1_" + std::string(dialog->metaObject()->className()) + "_"
                + std::to_string(&row - rows));
    }
    // Every file that makes a Help button is in the table.
    const std::regex madeHelp(R"re(MakeDialogButtonRow\([^;]*\[[^;]*ShowHelp|"Help"\))re");
    for (const char* folder : { "action_editor", "controls" })
        for (const auto& entry : fs::directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            const std::string code { std::istreambuf_iterator<char>(in), {} };
            const std::string file = std::string(folder) + "/" + entry.path().filename().string();
            if (std::regex_search(code, madeHelp)) {
                EXPECT_TRUE(covered.count(file)) << file << " makes a Help button";
            }
        }
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(EditorHelp, HelpThatIsNotInstalledIsString2198)
{
    pluginIn(m_dir);
    withEditor(
        plugin::aidSetRowHeight, [](TActionWizardForm& form) { form.helpButton()->click(); });
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> {
            "Could not find help file (Ombrexa.chm).|Please reinstall Ombrexa." }));
    EXPECT_EQ(gui::HelpViewer::instance(), nullptr);
}

} // namespace
} // namespace omx::editor
