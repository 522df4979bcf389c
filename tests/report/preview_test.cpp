/*
 * Tests the report progress window and how report errors are routed, all under one QApplication
 * that a global gtest environment creates before the first test. The progress form runs its work
 * inside its own modal loop. Errors thrown there, and errors thrown inside guarded, reach the
 * unhandled-error handler. The error display sends that handler's errors to a callback if one is
 * set, else to a message box.
 */
#include "gui/guard.h"
#include "report/model.h"
#include "report/preview/error_display.h"
#include "report/preview/progress_form.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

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
        // Qt requires argc and argv to outlive the QApplication, so they are statics rather than
        // locals of SetUp.
        static int argc = 1;
        static char name[] = "report_preview_tests";
        static char* argv[] = { name, nullptr };
        // When a QApplication already exists none is made, m_app stays empty, and TearDown
        // destroys nothing.
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const widgetsEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

} // namespace

TEST(ProgressForm, RunsTheWorkInsideItsModalLoop)
{
    TfrReport report;
    TfrProgressForm form;
    bool ran = false;
    // The work runs while the form is shown, so ran is true only if the form was visible then.
    // Close ends the modal loop, and the code it is given becomes the result.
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
    // The handler captures the local shown by reference, which is why it is cleared before the
    // test returns.
    SetUnhandledErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    TfrReport report;
    TfrProgressForm form;
    // The work throws at once and the form stays open, so this timer is what ends the loop. It
    // clicks Cancel, which the checks below see as mrCancel with Terminated and Cancelled set.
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
    InstallReportErrorDisplay();
    // The first and third texts go to the message box hook; the second, sent while a callback is
    // set, goes only to the callback.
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
