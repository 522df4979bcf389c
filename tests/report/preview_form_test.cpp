// The preview window over small reports built in code: layout and zoom,
// paging, scrolling, keys, the pages kept rebuilt, printing through an
// installed print dialog, and the zoom remembered across previews.

#include "report/preview/preview_form.h"

#include "base/format_settings.h"
#include "gui/glyph_buttons.h"
#include "gui/print_recording.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/printer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace omx;
using namespace omx::gui;
using namespace omx::preview;
using namespace omx::report;

namespace
{

// A report of `pages` pages: one record per page, each page showing its
// number in large type.
class TestReport
{
public:
    explicit TestReport(int pages, bool wide = false)
    {
        rows.Name = "Rows";
        rows.RangeEnd = reCount;
        rows.RangeEndCount = pages;
        report.ShowProgress = false;
        report.ModalPreview = false;
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Rows")
                ds = &rows;
        };
        TfrPage& page = report.Pages->Add();
        if (wide)
            page.ChangePaper(8, 2970, 4200, poLandscape); // A3 landscape: 1191 points wide
        else
            page.ChangePaper(9, 2100, 2970, poPortrait); // A4: 595 x 842 points
        auto band = std::make_unique<TfrBandView>();
        band->SetBandType(btMasterData);
        band->Name = "MasterData1";
        band->Top = 60;
        band->Height = 60;
        band->Width = 500;
        band->Flags = flBandPageBreak;
        band->FormatText = "Rows";
        page.Objects.push_back(std::move(band));
        auto memo = std::make_unique<TfrMemoView>();
        memo->Left = 40;
        memo->Top = 60;
        memo->Width = 400;
        memo->Height = 50;
        memo->Lines = { "Page [PAGE#]" };
        memo->Font.size = 28;
        page.Objects.push_back(std::move(memo));
        EXPECT_TRUE(report.Prepare());
        EXPECT_EQ(report.EMFPages->Count(), pages);
    }

    TfrDataset rows;
    TfrReport report;
};

class PreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        LastZoom = 1.0;
        LastZoomMode = 2;
    }
    void TearDown() override { SetPreviewPrintDialog(nullptr); }

    // Shows the report in `form` (modeless) and lets the layout settle.
    static void show(TPreviewForm& form, TfrReport& report)
    {
        form.ShowReport(report);
        QApplication::processEvents();
    }
};

void key(QWidget& target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&target, &event);
}

std::string pageLabel(const TPreviewForm& form)
{
    return form.PageNum->text().toStdString();
}

// A print dialog that confirms with a prepared choice.
class FakePrintDialog : public PreviewPrintDialog
{
public:
    bool HasPrinters() override { return printers; }
    bool Execute(QWidget*, int pageCount, PreviewPrintChoice& c) override
    {
        ++runs;
        offeredPages = pageCount;
        c.PageRange = range;
        c.FromPage = from;
        c.ToPage = to;
        c.Copies = copies;
        c.Target = target;
        if (choosePrinter >= 0)
            c.PrinterIndex = choosePrinter;
        return confirm;
    }

    bool printers = true;
    bool confirm = true;
    bool range = false;
    int from = 1, to = 1, copies = 1;
    std::shared_ptr<PrintTarget> target;
    int choosePrinter = -1;
    int runs = 0;
    int offeredPages = 0;
};

} // namespace

TEST_F(PreviewFormTest, TakesThePagesAndOpensOnTheInitialPage)
{
    struct Case {
        int initialPage;
        std::string label;
    } cases[] = { { 99, "Page 5/5" }, { 0, "Page 1/5" }, { 3, "Page 3/5" } };
    for (const auto& c : cases) {
        TestReport r(5);
        r.report.InitialPage = c.initialPage;
        TPreviewForm form;
        show(form, r.report);
        EXPECT_EQ(pageLabel(form), c.label) << c.initialPage;
        EXPECT_EQ(form.PageCount(), 5);
        EXPECT_EQ(r.report.EMFPages->Count(), 0); // the preview holds them now
        EXPECT_EQ(form.windowTitle().toStdString(), "Report Preview");
        EXPECT_EQ(form.PrintBtn->toolTip().toStdString(), "Print");
        EXPECT_EQ(form.ExitBtn->toolTip().toStdString(), "Close");
    }
}

TEST_F(PreviewFormTest, WidePageAtSeventyFivePercentNeedsTheHorizontalBar)
{
    TestReport wide(2, true);
    wide.report.InitialZoom = TfrPreviewZoom::pz75;
    TPreviewForm form;
    show(form, wide.report);
    ASSERT_GT(1191 * 0.75, form.PBox->width());
    EXPECT_EQ(form.ZoomMode, 0);
    EXPECT_DOUBLE_EQ(form.Zoom, 0.75);
    EXPECT_TRUE(form.HScrollBar->isEnabled());
    EXPECT_EQ(form.HScrollBar->maximum(), form.PageRect(0).right() + 1 - form.PBox->width() + 10);

    TestReport narrow(2);
    narrow.report.InitialZoom = TfrPreviewZoom::pz25;
    TPreviewForm small;
    show(small, narrow.report);
    EXPECT_FALSE(small.HScrollBar->isEnabled());
    // Several small pages share a row.
    EXPECT_EQ(small.PageRect(0).top(), small.PageRect(1).top());
    EXPECT_EQ(small.PageRect(1).left(), small.PageRect(0).right() + 1 + 10);
}

TEST_F(PreviewFormTest, FitModesScaleThePageToTheBox)
{
    TestReport r(3);
    TPreviewForm form;
    show(form, r.report); // pzDefault: fit page
    EXPECT_EQ(form.ZoomMode, 2);
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->height() - 20) / 842.0);
    // One page per row, centred.
    const QRect first = form.PageRect(0);
    EXPECT_EQ(first.left(), (form.PBox->width() - first.width()) / 2);
    EXPECT_EQ(form.PageRect(1).top(), first.bottom() + 1 + 10);

    form.SelectZoom(1); // fit width
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->width() - 20) / 595.0);
    EXPECT_EQ(LastZoomMode, 1);
    form.SelectZoom(3); // facing pages: two per row
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->width() - 30) / (2 * 595.0));
    EXPECT_EQ(form.PageRect(1).top(), form.PageRect(0).top());
    EXPECT_EQ(form.PageRect(2).left(), form.PageRect(0).left());
}

TEST_F(PreviewFormTest, FacingPagesTurnTwoPagesAtATime)
{
    TestReport r(5);
    r.report.InitialZoom = TfrPreviewZoom::pzTwoPages;
    TPreviewForm form;
    show(form, r.report);
    ASSERT_EQ(form.CurPage, 1);
    form.NextBtnClick();
    EXPECT_EQ(form.CurPage, 3);
    form.NextBtnClick();
    EXPECT_EQ(form.CurPage, 5);
    form.NextBtnClick(); // the last page: stays
    EXPECT_EQ(form.CurPage, 5);
    form.PrevBtnClick();
    EXPECT_EQ(form.CurPage, 4);
    form.FirstBtnClick();
    EXPECT_EQ(pageLabel(form), "Page 1/5");
    form.LastBtnClick();
    EXPECT_EQ(pageLabel(form), "Page 5/5");
}

TEST_F(PreviewFormTest, ScrollingUpdatesTheCurrentPage)
{
    TestReport r(5);
    r.report.InitialZoom = TfrPreviewZoom::pz100;
    TPreviewForm form;
    show(form, r.report);
    ASSERT_GT(2 * 595 + 30, form.PBox->width()); // one page per row
    const int secondTop = form.PageRect(1).top();
    ASSERT_EQ(secondTop, 10 + 842 + 10);
    form.VScrollBar->setValue(secondTop - 12);
    EXPECT_EQ(pageLabel(form), "Page 1/5");
    form.VScrollBar->setValue(secondTop - 11);
    EXPECT_EQ(pageLabel(form), "Page 2/5");
    EXPECT_EQ(form.OffsetY, -(secondTop - 11));
    // Going to a page scrolls its top to 10 pixels below the visible top.
    form.GoToPage(4);
    EXPECT_EQ(form.VScrollBar->value(), form.PageRect(3).top() - 10);
    EXPECT_EQ(pageLabel(form), "Page 4/5");
}

TEST_F(PreviewFormTest, KeysPageScrollAndClose)
{
    TestReport r(5);
    r.report.InitialZoom = TfrPreviewZoom::pz100;
    TPreviewForm form;
    show(form, r.report);
    key(*form.PBox, Qt::Key_Down);
    EXPECT_EQ(form.VScrollBar->value(), 10);
    key(*form.PBox, Qt::Key_PageDown);
    EXPECT_EQ(form.VScrollBar->value(), 210);
    key(*form.PBox, Qt::Key_Up);
    EXPECT_EQ(form.VScrollBar->value(), 200);
    key(*form.PBox, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form.CurPage, 2);
    key(*form.PBox, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form.CurPage, 5);
    key(*form.PBox, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(form.CurPage, 4);
    key(*form.PBox, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form.VScrollBar->value(), 0);
    EXPECT_EQ(pageLabel(form), "Page 1/5");
    // Home without Ctrl is not the preview's.
    form.GoToPage(3);
    key(*form.PBox, Qt::Key_Home);
    EXPECT_EQ(form.CurPage, 3);
    ASSERT_TRUE(form.isVisible());
    key(*form.PBox, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PreviewFormTest, WheelMovesBySmallStepsTimesTheFactor)
{
    TestReport r(3);
    r.report.InitialZoom = TfrPreviewZoom::pz100;
    TPreviewForm form;
    show(form, r.report);
    QWheelEvent down(QPointF(50, 50), form.PBox->mapToGlobal(QPointF(50, 50)), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.PBox, &down);
    EXPECT_EQ(form.VScrollBar->value(), 10);
    form.WheelFactor = 3;
    QApplication::sendEvent(form.PBox, &down);
    EXPECT_EQ(form.VScrollBar->value(), 40);
}

TEST_F(PreviewFormTest, OnlyThePagesOnScreenKeepTheirObjects)
{
    TestReport r(5);
    TPreviewForm form;
    show(form, r.report); // fit page: one page fills the box
    form.PBox->grab();
    TfrEMFPages& pages = *form.Pages();
    EXPECT_TRUE(pages.GetPage(0).Visible);
    EXPECT_TRUE(pages.GetPage(0).Page);
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(pages.GetPage(i).Page) << i;
    form.GoToPage(4);
    form.PBox->grab();
    EXPECT_FALSE(pages.GetPage(0).Page);
    EXPECT_TRUE(pages.GetPage(3).Page);
}

TEST_F(PreviewFormTest, PrintGoesThroughTheDialogAndThePagesComeBack)
{
    FakePrintDialog dialog;
    SetPreviewPrintDialog(&dialog);
    auto target = std::make_shared<RecordingPrintTarget>();
    dialog.target = target;
    dialog.range = true;
    dialog.from = 2;
    dialog.to = 3;
    dialog.copies = 2;
    TestReport r(5);
    TPreviewForm form;
    show(form, r.report);
    EXPECT_TRUE(form.PrintBtn->isEnabled());
    form.SelectZoom(50);
    form.PrintBtnClick();
    EXPECT_EQ(dialog.offeredPages, 5);
    EXPECT_EQ(target->calls(),
        (std::vector<std::string> {
            "begin Untitled Report", "page", "page", "page", "page", "end" }));
    EXPECT_EQ(form.PageCount(), 5);
    EXPECT_EQ(r.report.EMFPages->Count(), 0);
    // The layout is made again with the zoom chosen last.
    EXPECT_EQ(form.ZoomMode, 0);
    EXPECT_DOUBLE_EQ(form.Zoom, 0.5);

    // Cancelled: nothing printed.
    dialog.confirm = false;
    form.PrintBtnClick();
    EXPECT_EQ(target->calls().size(), 6u);
    // A failing job still gives the pages back.
    dialog.confirm = true;
    target->setFailOnBegin(true);
    EXPECT_THROW(form.PrintBtnClick(), std::exception);
    EXPECT_EQ(form.PageCount(), 5);
}

TEST_F(PreviewFormTest, WithoutPrintersPrintIsDisabledAndDoesNothing)
{
    FakePrintDialog dialog;
    dialog.printers = false;
    SetPreviewPrintDialog(&dialog);
    TestReport r(2);
    TPreviewForm form;
    show(form, r.report);
    EXPECT_FALSE(form.PrintBtn->isEnabled());
    form.PrintBtnClick();
    EXPECT_EQ(dialog.runs, 0);
}

TEST_F(PreviewFormTest, WithoutPagesCommandsAreIgnored)
{
    TPreviewForm form;
    form.NextBtnClick();
    form.LastBtnClick();
    form.SelectZoom(200);
    form.PrintBtnClick();
    EXPECT_EQ(form.PageCount(), 0);
    EXPECT_EQ(form.CurPage, 1);
    EXPECT_EQ(LastZoomMode, 2);
}

TEST_F(PreviewFormTest, ZoomIsRememberedAcrossPreviews)
{
    TestReport a(3), b(3), c(3);
    a.report.InitialZoom = TfrPreviewZoom::pz50;
    TPreviewForm first;
    show(first, a.report);
    first.SelectZoom(150);
    EXPECT_DOUBLE_EQ(LastZoom, 1.5);
    EXPECT_EQ(LastZoomMode, 0);

    // A panel takes the zoom chosen last in any preview.
    TfrPreview panel;
    panel.resize(600, 400);
    panel.Connect(b.report);
    EXPECT_EQ(panel.Form().ZoomMode, 0);
    EXPECT_DOUBLE_EQ(panel.Form().Zoom, 1.5);
    EXPECT_EQ(panel.Form().WheelFactor, 3);

    // A window always opens with its report's own initial zoom.
    TPreviewForm second;
    show(second, c.report);
    EXPECT_EQ(second.ZoomMode, 2);
    EXPECT_EQ(LastZoomMode, 2);
}

TEST_F(PreviewFormTest, InstalledWindowServesShowPrepared)
{
    InstallReportPreviewWindow();
    TestReport r(2);
    r.report.ShowPrepared();
    QApplication::processEvents();
    TPreviewForm* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TPreviewForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->PageCount(), 2);
    shown->ExitBtnClick();
    RemoveReportPreviewWindow();
    EXPECT_EQ(ReportPreview(), nullptr);
}

namespace
{

// Two installed printers whose jobs all go to one recording.
class TwoPrinters : public PrinterSystem
{
public:
    std::vector<std::string> printerNames() const override { return { "Laser", "Inkjet" }; }
    int defaultPrinter() const override { return 1; }
    std::vector<PrinterPaperEntry> papers(int) const override { return { { 9, "A4" } }; }
    bool currentSettings(int, PrintPaper& paper, PrintDeviceMetrics& metrics) override
    {
        paper = PrintPaper {};
        metrics = plainMetrics(paper, 72);
        return true;
    }
    bool applySettings(int, const PrintPaper&) override { return true; }
    std::unique_ptr<PrintTarget> createTarget(int printer) override
    {
        targetsFor.push_back(printer);
        return std::make_unique<Forward>(recording);
    }

    // Hands every call to the shared recording.
    class Forward : public PrintTarget
    {
    public:
        explicit Forward(RecordingPrintTarget& to)
            : m_to(to)
        {
        }
        PrintDeviceMetrics metrics(const PrintPaper& p) const override { return m_to.metrics(p); }
        void BeginJob(const std::string& t, const PrintPaper& p) override { m_to.BeginJob(t, p); }
        void NewPage(const PrintPaper& p) override { m_to.NewPage(p); }
        void EndJob() override { m_to.EndJob(); }
        void AbortJob() override { m_to.AbortJob(); }
        bool printing() const override { return m_to.printing(); }
        Canvas& canvas() override { return m_to.canvas(); }
        PrintPaper currentPaper() const override { return m_to.currentPaper(); }
        PrintDeviceMetrics currentMetrics() const override { return m_to.currentMetrics(); }

    private:
        RecordingPrintTarget& m_to;
    };

    RecordingPrintTarget recording;
    std::vector<int> targetsFor;
};

} // namespace

TEST_F(PreviewFormTest, PrintingOnAnotherPrinterPreparesTheReportAgain)
{
    TwoPrinters printers;
    ReportPrinter().SetPrinter(&printers);
    ASSERT_EQ(ReportPrinter().PrinterIndex, 1);
    FakePrintDialog dialog;
    SetPreviewPrintDialog(&dialog);
    TestReport r(3);
    int builds = 0;
    r.report.OnBeginDoc = [&] { ++builds; };
    TPreviewForm form;
    show(form, r.report);
    dialog.choosePrinter = 0;
    form.PrintBtnClick();
    EXPECT_EQ(ReportPrinter().PrinterIndex, 0);
    EXPECT_EQ(builds, 1); // built again for the new printer
    EXPECT_EQ(printers.targetsFor, std::vector<int> { 0 });
    EXPECT_EQ(printers.recording.calls(),
        (std::vector<std::string> { "begin Untitled Report", "page", "page", "page", "end" }));
    EXPECT_EQ(form.PageCount(), 3);
    ReportPrinter().SetPrinter(nullptr);
}

TEST_F(PreviewFormTest, DraggingThePagesMovesBothBars)
{
    TestReport r(3, true);
    r.report.InitialZoom = TfrPreviewZoom::pz100;
    TPreviewForm form;
    show(form, r.report);
    ASSERT_TRUE(form.HScrollBar->isEnabled());
    auto mouse = [&](QEvent::Type type, QPoint pos) {
        QMouseEvent e(type, QPointF(pos), form.PBox->mapToGlobal(QPointF(pos)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.PBox, &e);
    };
    mouse(QEvent::MouseButtonPress, { 300, 300 });
    mouse(QEvent::MouseMove, { 280, 250 });
    EXPECT_EQ(form.HScrollBar->value(), 20);
    EXPECT_EQ(form.VScrollBar->value(), 50);
    mouse(QEvent::MouseButtonRelease, { 280, 250 });
    mouse(QEvent::MouseMove, { 200, 200 }); // released: no more dragging
    EXPECT_EQ(form.HScrollBar->value(), 20);
    // The press of a double click does not drag; the next one does.
    mouse(QEvent::MouseButtonDblClick, { 200, 200 });
    mouse(QEvent::MouseMove, { 150, 150 });
    EXPECT_EQ(form.VScrollBar->value(), 50);
    mouse(QEvent::MouseButtonRelease, { 150, 150 });
    mouse(QEvent::MouseButtonPress, { 150, 150 });
    mouse(QEvent::MouseMove, { 150, 140 });
    EXPECT_EQ(form.VScrollBar->value(), 60);
}

TEST_F(PreviewFormTest, PanelScrollBarsFollowItsStyle)
{
    TestReport r(2);
    TfrPreview panel;
    panel.resize(500, 400);
    panel.Connect(r.report);
    panel.show();
    struct Case {
        TfrPreview::TScrollStyle style;
        bool vertical, horizontal;
    } cases[] = { { TfrPreview::ssNone, false, false }, { TfrPreview::ssVertical, true, false },
        { TfrPreview::ssHorizontal, false, true }, { TfrPreview::ssBoth, true, true } };
    for (const auto& c : cases) {
        panel.SetScrollBars(c.style);
        EXPECT_EQ(panel.Form().VScrollBar->isVisible(), c.vertical) << c.style;
        EXPECT_EQ(panel.Form().HScrollBar->isVisible(), c.horizontal) << c.style;
    }
    EXPECT_EQ(panel.Form().PreviewPanel->parentWidget(), &panel);
    EXPECT_EQ(panel.Form().PageCount(), 2);
}

TEST_F(PreviewFormTest, AModalPreviewReturnsWhenClosed)
{
    TestReport r(2);
    r.report.ModalPreview = true;
    TPreviewForm form;
    int pagesShown = 0;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        pagesShown = form.PageCount();
        modal = form.isModal() && QApplication::activeModalWidget() == &form;
        form.ExitBtnClick();
    });
    form.ShowReport(r.report);
    EXPECT_EQ(pagesShown, 2);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Renders the preview for a person to look at (written to
// $OMX_PREVIEW_SHOT_DIR when set).
TEST_F(PreviewFormTest, RendersAScreenshot)
{
    TestReport r(4);
    r.report.InitialZoom = TfrPreviewZoom::pz50;
    TPreviewForm form;
    form.resize(900, 650);
    show(form, r.report);
    form.setWindowState(Qt::WindowNoState);
    form.resize(900, 650);
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Grey ground round a white page with its text.
    const QPoint boxOrigin = form.PBox->mapTo(&form, QPoint(0, 0));
    EXPECT_EQ(shot.pixel(boxOrigin + QPoint(3, 3)), qRgb(128, 128, 128));
    const QRect page = form.PageRect(0).translated(boxOrigin);
    EXPECT_EQ(shot.pixel(page.topLeft()), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(page.topLeft() + QPoint(5, 5)), qRgb(255, 255, 255));
    if (const char* dir = std::getenv("OMX_PREVIEW_SHOT_DIR"))
        shot.save(QString::fromStdString(std::string(dir) + "/preview.png"));
}
