// A reader's walk through the preview of the sample report over the Chinook
// database, offscreen: omxPreviewReport opens the real preview window, and
// key presses and clicks turn a page, pick a zoom from the zoom menu, go to
// the last page and print through the print dialog into the PDF file the
// script named. Screenshots of each step go to $OMX_PREVIEW_SHOT_DIR when
// it is set.

#include "database_fake_host.h"

#include "gui/glyph_buttons.h"
#include "gui/message_box.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/ui/database/report_runner.h"
#include "plugin/ui/report_run_hooks.h"
#include "report/preview/preview_form.h"
#include "report/preview_window.h"
#include "tests/gui/widgets_application.h"
#include "tests/report/pdf_pages.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace omx::gui;
using namespace omx::plugin;
using namespace omx::preview;
using namespace omx::report;

namespace omx
{
namespace
{

namespace fs = std::filesystem;

class PreviewWalk : public test::DatabaseTest
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        setHeadless(false);
        InstallReportServices();
        const std::string data = OMBREXA_DATA_DIR;
        fs::copy_file(data + "/chinook/Chinook_Sqlite.sqlite", m_dir / "chinook.sqlite");
        fs::copy_file(data + "/reports/invoices.omr", m_dir / "invoices.omr");
        OpenDatabase("Music", "chinook.sqlite");
        music = FindDatabase("Music");
        ASSERT_NE(music, nullptr) << error();
        InstallReportPreviewWindow();
    }
    void TearDown() override
    {
        RemoveReportPreviewWindow();
        DatabaseTest::TearDown();
    }

    // Runs `walk` on the preview once its report is built and it waits for
    // the reader, while `run` previews the report.
    static void walkWhileShown(
        const std::function<void(TPreviewForm&)>& walk, const std::function<void()>& run)
    {
        QTimer poll;
        bool walked = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = dynamic_cast<TPreviewForm*>(QApplication::activeModalWidget());
            if (walked || !form || form->Building())
                return;
            walked = true;
            poll.stop();
            walk(*form);
        });
        poll.start(10);
        run();
        EXPECT_TRUE(walked) << "the preview never waited for the reader";
    }

    static void shot(TPreviewForm& form, const std::string& name)
    {
        const char* dir = std::getenv("OMX_PREVIEW_SHOT_DIR");
        if (!dir)
            return;
        // Pages left for the next paints are drawn first.
        while (form.PaintPending())
            QApplication::processEvents();
        form.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    TADOForm* music = nullptr;
};

std::string label(const TPreviewForm& form)
{
    return form.PageNum->text().toStdString();
}

QAction* zoomItem(TPreviewForm& form, const QString& text)
{
    for (QAction* a : form.ProcMenu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(PreviewWalk, TurnsZoomsGoesToTheLastPageAndPrintsToPdf)
{
    const fs::path pdf = m_dir / "walk.pdf";
    int pages = 0;
    std::vector<std::string> labels;
    bool printedAll = false;
    walkWhileShown(
        [&](TPreviewForm& form) {
            pages = form.PageCount();
            const std::string of = "/" + std::to_string(pages);
            form.resize(1000, 750);
            QApplication::processEvents();
            labels.push_back(label(form));
            EXPECT_EQ(form.ZoomMode, 2); // DisplayMode=FitPage
            shot(form, "walk1_opened");

            QTest::keyClick(&form, Qt::Key_PageDown, Qt::ControlModifier);
            labels.push_back(label(form));
            shot(form, "walk2_next_page");

            QTest::mouseClick(form.ZoomBtn, Qt::LeftButton);
            ASSERT_TRUE(form.ProcMenu->isVisible());
            QAction* half = zoomItem(form, "50%");
            ASSERT_NE(half, nullptr);
            QTest::mouseClick(
                form.ProcMenu, Qt::LeftButton, {}, form.ProcMenu->actionGeometry(half).center());
            EXPECT_FALSE(form.ProcMenu->isVisible());
            EXPECT_EQ(form.ZoomMode, 0);
            EXPECT_DOUBLE_EQ(form.Zoom, 0.5);
            EXPECT_TRUE(half->isChecked());
            labels.push_back(label(form));
            shot(form, "walk3_zoom_50");

            QTest::mouseClick(form.LastBtn, Qt::LeftButton);
            labels.push_back(label(form));
            shot(form, "walk4_last_page");

            // Print opens the print dialog with the script's PDF file as its
            // output; Enter confirms all pages, one copy.
            ASSERT_TRUE(form.PrintBtn->isEnabled());
            QTimer::singleShot(0, [&] {
                auto* dialog
                    = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                printedAll = dialog->printRange() == QAbstractPrintDialog::AllPages;
                QTest::keyClick(dialog, Qt::Key_Return);
            });
            QTest::mouseClick(form.PrintBtn, Qt::LeftButton);
            QApplication::processEvents();
            shot(form, "walk5_printed");

            QTest::keyClick(&form, Qt::Key_Escape);
            EXPECT_EQ(labels,
                (std::vector<std::string> { "Page 1" + of, "Page 2" + of, "Page 2" + of,
                    "Page " + std::to_string(pages) + of }));
        },
        [&] {
            RunReport(*music, (m_dir / "invoices.omr").string(),
                "DisplayMode=FitPage;PdfFile=walk.pdf", true, true);
        });
    EXPECT_EQ(error(), "<unset>"); // no error was reported
    EXPECT_TRUE(test::fakeHost().shownErrors.empty());
    EXPECT_GE(pages, 8);
    EXPECT_TRUE(printedAll);
    EXPECT_EQ(test::pdfPageCount(pdf), pages);
    // The run put its hooks back: the window no longer names the file.
    ASSERT_NE(ReportPreview(), nullptr);
    EXPECT_EQ(ReportPreview()->PdfFile, "");
}

} // namespace
} // namespace omx
