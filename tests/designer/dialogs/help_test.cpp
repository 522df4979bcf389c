// The designer's help: F1 and the Help buttons of the dialogs open their
// topics, the installed pages hold every topic, and missing help is said.

#include "controls/data_link_dialog.h"
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/designer_help.h"
#include "gui/guard.h"
#include "gui/help_viewer.h"
#include "report/model.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>

namespace omx::designer::test
{
namespace
{

using namespace report;

std::string InstalledHelp()
{
    return std::string(OMBREXA_BIN_DIR) + "/layvane.help";
}

// F1 in the dialog as the author has it (shown and active), then Cancel.
int PressF1(QDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    dialog.hide();
    return QDialog::Rejected;
}

int ClickHelp(QDialog& dialog)
{
    child<QPushButton>(dialog, "Help")->click();
    return QDialog::Rejected;
}

struct HelpRecorder {
    std::vector<std::string> topics;
    HelpRecorder()
    {
        DialogServices().ShowHelp = [this](const std::string& t) { topics.push_back(t); };
    }
    ~HelpRecorder() { DialogServices().ShowHelp = nullptr; }
};

TEST(DesignerHelp, F1AndHelpButtonsOpenTheDialogsTopics)
{
    HelpRecorder help;
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    TfrMemoView memo;
    TfrBandView band;
    band.SetBandType(btMasterData);
    ReportPropertiesSettings settings;
    {
        DialogScript script { PressF1, ClickHelp, PressF1, ClickHelp, PressF1 };
        EditPageProperties(page, 2);
        EditTextObject(memo, true);
        EditFormulaObject(memo, true);
        EditDataPartition(band, true);
        ShowReportProperties(settings);
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(help.topics,
        (std::vector<std::string> { "ThePageMenu.html#PageProperties", "TextFieldTool.html",
            "FormulaTool.html", "PartitionTool.html", "TheFilemenu.html#ReportProperties" }));
}

// Every topic the window and the dialogs open is a page of the installed
// help, and the anchors are on their pages.
TEST(DesignerHelp, InstalledPagesHoldEveryTopic)
{
    ASSERT_TRUE(gui::HelpInstalled(InstalledHelp())) << InstalledHelp();
    for (const char* topic :
        { "Contents.html", "TheFilemenu.html#ReportProperties", "ThePageMenu.html#PageProperties",
            "PartitionTool.html", "TextFieldTool.html", "FormulaTool.html", "PictureTool.html" }) {
        const QUrl url = gui::HelpTopicUrl(InstalledHelp(), topic);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << topic;
        if (url.hasFragment()) {
            EXPECT_TRUE(page.readAll().contains(
                QStringLiteral("<a name=\"%1\">").arg(url.fragment()).toUtf8()))
                << topic;
        }
    }
    // The contents list leads only to pages that exist.
    for (const auto& entry : gui::ReadHelpContents(InstalledHelp()).entries) {
        EXPECT_TRUE(std::filesystem::exists(
            gui::HelpTopicUrl(InstalledHelp(), entry.topic).toLocalFile().toStdString()))
            << entry.topic;
    }
}

TEST(DesignerHelp, OpensTheViewerAtTheTopicOrSaysTheHelpIsMissing)
{
    SetDesignerHelpFolder(InstalledHelp());
    ASSERT_TRUE(ShowDesignerHelp("ThePageMenu.html#PageProperties"));
    gui::HelpViewer* viewer = gui::HelpViewer::instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->source().fileName(), "ThePageMenu.html");
    EXPECT_EQ(viewer->source().fragment(), "PageProperties");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Page Background"));

    SetDesignerHelpFolder("/nonexistent/layvane.help");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ShowDesignerHelp("Contents.html"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
        "Dedodi Doderizu: Could not find the help pages (layvane.help).|Please reinstall "
        "Dedodi Doderizu.\n");
    SetDesignerHelpFolder({});
    viewer->close();
}

} // namespace
} // namespace omx::designer::test

namespace omx::designer::test
{
namespace
{

// F1 in a dialog whose help is not there (its Help button hidden) does
// nothing: no topic, no error. The data-link dialog without help, and a
// designer dialog while no help is installed.
TEST(DesignerHelp, F1WithoutHelpDoesNothing)
{
    std::vector<std::string> errors;
    gui::SetUnhandledErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errors.push_back(x.what());
        }
    });
    DialogServices().ShowHelp = nullptr;
    {
        controls::TDataLinkDialog dialog(nullptr, controls::DataLinkServices {});
        PressF1(dialog);
    }
    report::TfrReport r;
    report::TfrPage& page = r.Pages->Add();
    DialogScript script { [](QDialog& d) { return PressF1(d); } };
    EditPageProperties(page, 2);
    gui::SetUnhandledErrorHandler(nullptr);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors.front());
}

} // namespace
} // namespace omx::designer::test
