#include "db/database_error.h"
#include "report/model.h"
#include "report/preview/ask_user_dialog.h"
#include "report/preview/error_display.h"
#include "report/preview/guarded.h"
#include "report/preview/progress_form.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

using namespace omx;
using namespace omx::gui;
using namespace omx::preview;
using namespace omx::report;

namespace
{

class QtWidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "report_preview_tests";
        static char* argv[] = { name, nullptr };
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const widgetsEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

// Runs `action` on the modal window once the event loop runs.
void whenModal(std::function<void(QWidget&)> action)
{
    QTimer::singleShot(0, [action] {
        if (QWidget* w = QApplication::activeModalWidget())
            action(*w);
    });
}

} // namespace

TEST(ProgressForm, RunsTheWorkInsideItsModalLoop)
{
    TfrReport report;
    TfrProgressForm form;
    bool ran = false;
    const int result = form.ShowProgressForm(report, [&] {
        ran = form.isVisible();
        form.SetPrompt("Printing Report");
        form.SetProgressText("Page 1");
        form.Close(ReportProgressWindow::mrOk);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, ReportProgressWindow::mrOk);
    EXPECT_EQ(form.windowTitle().toStdString(), "Preparing Report");
    EXPECT_EQ(form.CancelBtn->text().toStdString(), "Cancel");
    EXPECT_EQ(form.Progress->text().toStdString(), "Page 1");
    EXPECT_FALSE(report.Cancelled);
}

TEST(ProgressForm, AnErrorOfTheWorkStaysInsideAndCancelCloses)
{
    std::vector<std::string> shown;
    SetUnhandledErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    TfrReport report;
    TfrProgressForm form;
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(form.isVisible()); // still open after the error
        form.CancelBtn->click();
    });
    const int result = form.ShowProgressForm(report, [&] {
        form.SetProgressText("Page 3");
        throw std::runtime_error("conversion error");
    });
    SetUnhandledErrorHandler(nullptr);
    EXPECT_EQ(result, ReportProgressWindow::mrCancel);
    EXPECT_EQ(shown, std::vector<std::string> { "conversion error" });
    EXPECT_TRUE(report.Terminated);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(form.Progress->text().toStdString(), "Page 3");
}

TEST(ErrorDisplay, PlugInsUseTheCallbackElseAMessageBox)
{
    std::vector<std::string> boxes;
    std::vector<std::string> callbacks;
    SetPlainMessageBoxHook([&](const std::string& t) { boxes.push_back(t); });
    InstallReportErrorDisplay(ErrorDisplayKind::PlugIn);
    ShowReportError("first");
    SetReportErrorCallback([&](const std::string& t) { callbacks.push_back(t); });
    ShowReportError("second");
    SetReportErrorCallback(nullptr);
    ShowReportError("third");
    // Unhandled errors of the windows go the same way.
    guarded([] { throw std::runtime_error("escaped"); });
    SetPlainMessageBoxHook(nullptr);
    SetReportErrorHandler(nullptr);
    SetUnhandledErrorHandler(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string> { "first", "third", "escaped" }));
    EXPECT_EQ(callbacks, std::vector<std::string> { "second" });
}

TEST(ErrorDisplay, DatabaseErrorTexts)
{
    EXPECT_EQ(
        DatabaseErrorText(db::DatabaseError("SQLite", "no such table: x")), "no such table: x");
    EXPECT_EQ(DatabaseErrorText(db::DatabaseError("ODBC", "")), "Unknown error.");
    EXPECT_EQ(DatabaseErrorText(std::runtime_error("a: b")), "a: b");
    std::vector<std::string> shown;
    SetReportErrorHandler([&](const std::string& t) { shown.push_back(t); });
    ShowDatabaseError(std::runtime_error(""));
    ShowDatabaseError(db::DatabaseError("SQLite", "locked"));
    SetReportErrorHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string> { "locked" });
}

TEST(AskUserDialog, LayoutForOneTwoAndThreeButtons)
{
    TAskUserDialog three;
    three.Arrange("Caption", "Save the changes?", "Yes", "No", "Cancel");
    const int w = three.width();
    EXPECT_EQ(w, std::max(3 * 69 + 24, 32 + three.Prompt->width() + 24));
    EXPECT_EQ(three.NoButton->x(), (w - 69) / 2);
    EXPECT_EQ(three.YesButton->x(), three.NoButton->x() - 4 - 69);
    EXPECT_EQ(three.CancelButton->x(), three.NoButton->x() + 69 + 4);
    EXPECT_EQ(three.YesButton->y(), three.height() - 25 - 8);
    EXPECT_FALSE(three.CancelButton->isHidden());

    TAskUserDialog two;
    two.Arrange("Caption", "Line one|Line two", "OK", "Cancel", "");
    EXPECT_EQ(two.Prompt->text().toStdString(), "Line one\nLine two");
    EXPECT_EQ(two.YesButton->x() + 69, two.width() / 2 - 4);
    EXPECT_EQ(two.NoButton->x(), two.width() / 2 + 4);
    EXPECT_TRUE(two.CancelButton->isHidden());

    TAskUserDialog one;
    one.Arrange("Caption", "Done.", "OK", "", "");
    EXPECT_EQ(one.YesButton->x(), (one.width() - 69) / 2);
    EXPECT_TRUE(one.NoButton->isHidden());
    EXPECT_EQ(one.width(), std::max(69 + 16, 32 + one.Prompt->width() + 24));
    // The shorter prompt is centred on the picture.
    EXPECT_EQ(one.Prompt->y(), 8 + 16 - one.Prompt->height() / 2);
    EXPECT_GT(two.Prompt->height(), one.Prompt->height());
}

TEST(AskUserDialog, ResultsOfButtonsAndCloseBox)
{
    whenModal([](QWidget& w) { static_cast<TAskUserDialog&>(w).YesButton->click(); });
    EXPECT_TRUE(AskYesNo("Caption", "Really?"));
    whenModal([](QWidget& w) { static_cast<TAskUserDialog&>(w).NoButton->click(); });
    EXPECT_EQ(AskYesNoCancel("Caption", "Really?"), TAskUserDialog::mrNo);
    whenModal([](QWidget& w) { w.close(); });
    EXPECT_FALSE(AskYesNo("Caption", "Really?"));
    whenModal([](QWidget& w) { w.close(); });
    EXPECT_EQ(AskYesNoCancel("Caption", "Really?"), TAskUserDialog::mrCancel);
}

TEST(ReportUtils, BalanceBracketsAndFiles)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Orders.Amount", "[Orders.Amount]" },
        { "[[A]", "[[A]]" },
        { "A]]", "[[A]]" },
        { "  [x]  ", "[x]" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BalanceBrackets(in), out) << in;

    QTemporaryDir dir;
    const std::string file = dir.filePath("a.txt").toStdString();
    std::ofstream(file) << "x";
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(dir.path().toStdString()));
    EXPECT_FALSE(IsExistingFile(""));
    EXPECT_FALSE(IsExistingFile(file + ".missing"));
}

TEST(ReportUtils, EnableControlsGreysLabels)
{
    QLabel label;
    QPushButton button;
    EnableControls({ &label, &button }, false);
    EXPECT_FALSE(label.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x6D, 0x6D, 0x6D));
    EnableControls({ &label, &button }, true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 0));
}
