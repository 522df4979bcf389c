// The action editor's Help button and F1: the action's topic in the help
// viewer from the help installed beside the plug-in, string 2198 when it is
// not installed.

#include "action_editor/action_wizard_form.h"
#include "action_editor/editor_services.h"
#include "base/settings_store.h"
#include "gui/headless.h"
#include "gui/help_viewer.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
