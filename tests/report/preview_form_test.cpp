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
#include "report/progress_window.h"
#include "tests/gui/recording_printers.h"
#include "tests/report/pdf_pages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <unistd.h>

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
    // Builds the report in code; with `prepare` false the pages are left unbuilt so that
    // BuildAndShow or PrepareAndShow can build them, and with it true Prepare must give exactly
    // `pages` prepared pages, one per record.
    explicit TestReport(int pages, bool wide = false, bool prepare = true)
    {
        // The dataset is bounded by a count, so it yields exactly RangeEndCount records and needs
        // no real data behind it.
        rows.Name = "Rows";
        rows.RangeEnd = reCount;
        rows.RangeEndCount = pages;
        report.ShowProgress = false;
        report.ModalPreview = false;
        // The report asks for its datasets by name and this hands over `rows`; the lambda keeps
        // `this`, so a TestReport must stay where it was built and not be copied or moved.
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Rows")
                ds = &rows;
        };
        TfrPage& page = report.Pages->Add();
        // Page sizes are in tenths of a millimetre; the wide A3 page is what pushes the layout
        // past the box at 75% and 100% in the scrolling and dragging tests.
        if (wide)
            page.ChangePaper(8, 2970, 4200, poLandscape); // A3 landscape: 1191 points wide
        else
            page.ChangePaper(9, 2100, 2970, poPortrait); // A4: 595 x 842 points
        // The master data band is tied to the dataset through FormatText "Rows", and
        // flBandPageBreak starts a new page after each record, which is what gives one page per
        // row.
        auto band = std::make_unique<TfrBandView>();
        band->SetBandType(btMasterData);
        band->Name = "MasterData1";
        band->Top = 60;
        band->Height = 60;
        band->Width = 500;
        band->Flags = flBandPageBreak;
        band->FormatText = "Rows";
        page.Objects.push_back(std::move(band));
        // The memo sits inside the band's 60-pixel height, so it is printed once per record, and
        // [PAGE#] shows which page is which.
        auto memo = std::make_unique<TfrMemoView>();
        memo->Left = 40;
        memo->Top = 60;
        memo->Width = 400;
        memo->Height = 50;
        memo->Lines = { "Page [PAGE#]" };
        memo->Font.size = 28;
        page.Objects.push_back(std::move(memo));
        if (!prepare)
            return;
        EXPECT_TRUE(report.Prepare());
        EXPECT_EQ(report.EMFPages->Count(), pages);
    }

    TfrDataset rows;
    TfrReport report;
};

// Each test starts from the same global state, because the preview keeps the last zoom in the
// globals LastZoom and LastZoomMode across forms.
class PreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed format settings and fresh function libraries keep the text of the pages from
        // depending on earlier tests.
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        LastZoom = 1.0;
        // Mode 2 is fit page, the mode a report with the default initial zoom opens in.
        LastZoomMode = 2;
    }
    // The print dialogs are locals of the tests, so the installed pointer is cleared before the
    // next test can reach a destroyed dialog.
    void TearDown() override { SetPreviewPrintDialog(nullptr); }

    // Shows the report in `form` (modeless) and lets the layout settle.
    static void show(TPreviewForm& form, TfrReport& report)
    {
        form.ShowReport(report);
        // Processing events lets the shown form get its real size, on which the zoom and the page
        // rectangles depend.
        QApplication::processEvents();
    }
};

// Sends a key press straight to `target` and returns once it is handled, so the state can be
// checked on the next line.
void key(QWidget& target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&target, &event);
}

// The label reads "Page N/M"; the tests compare against it to see both the current page and the
// page count.
std::string pageLabel(const TPreviewForm& form)
{
    return form.PageNum->text().toStdString();
}

// A print dialog that confirms with a prepared choice.
class FakePrintDialog : public PreviewPrintDialog
{
public:
    // HasPrinters decides whether the Print button is enabled when no PDF file is set.
    bool HasPrinters() override { return printers; }
    // Fills the choice the preview passes in and keeps what the preview offered; returning false
    // stands for the user cancelling.
    bool Execute(QWidget*, int pageCount, PreviewPrintChoice& c) override
    {
        ++runs;
        offeredPages = pageCount;
        c.PageRange = range;
        c.FromPage = from;
        c.ToPage = to;
        c.Copies = copies;
        c.Target = target;
        // The output file is read before any change, so the PDF test can see which file the
        // preview offered.
        offeredFile = c.OutputFile;
        // Choosing a printer clears the output file, so the job goes to that printer and not into
        // the PDF file.
        if (choosePrinter >= 0) {
            c.PrinterIndex = choosePrinter;
            c.OutputFile.clear();
        }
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
    std::string offeredFile;
};

} // namespace

// InitialPage is clamped into the page range: 99 opens the last of five pages, 0 opens the first,
// and 3 opens page 3.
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
        // ShowReport moves the prepared pages out of the report, leaving it with none.
        EXPECT_EQ(r.report.EMFPages->Count(), 0); // the preview holds them now
        EXPECT_EQ(form.windowTitle().toStdString(), "Report Preview");
        EXPECT_EQ(form.PrintBtn->toolTip().toStdString(), "Print");
        EXPECT_EQ(form.ExitBtn->toolTip().toStdString(), "Close");
    }
}

// At 75% the 1191-point A3 page is 893 pixels wide, more than the box, so the horizontal bar is
// needed.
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
    // The bar's range reaches past the page's right edge by a 10-pixel margin; for example a page
    // ending at x 902 in a box 800 wide gives a maximum of 903 - 800 + 10 = 113.
    EXPECT_EQ(form.HScrollBar->maximum(), form.PageRect(0).right() + 1 - form.PBox->width() + 10);

    // At 25% an A4 page is about 149 pixels wide, so pages sit side by side with a 10-pixel gap
    // and nothing needs scrolling sideways.
    TestReport narrow(2);
    narrow.report.InitialZoom = TfrPreviewZoom::pz25;
    TPreviewForm small;
    show(small, narrow.report);
    EXPECT_FALSE(small.HScrollBar->isEnabled());
    // Several small pages share a row.
    EXPECT_EQ(small.PageRect(0).top(), small.PageRect(1).top());
    EXPECT_EQ(small.PageRect(1).left(), small.PageRect(0).right() + 1 + 10);
}

// With the default zoom the form opens fitting one page into the box height, leaving a 10-pixel
// margin above and below.
TEST_F(PreviewFormTest, FitModesScaleThePageToTheBox)
{
    TestReport r(3);
    TPreviewForm form;
    show(form, r.report); // pzDefault: fit page
    EXPECT_EQ(form.ZoomMode, 2);
    // For example, a box 600 pixels high gives a zoom of 580 / 842, about 0.689.
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->height() - 20) / 842.0);
    // One page per row, centred.
    const QRect first = form.PageRect(0);
    EXPECT_EQ(first.left(), (form.PBox->width() - first.width()) / 2);
    EXPECT_EQ(form.PageRect(1).top(), first.bottom() + 1 + 10);

    form.SelectZoom(1); // fit width
    // Fit width keeps the same 10-pixel margins on the left and right of a 595-point page.
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->width() - 20) / 595.0);
    EXPECT_EQ(LastZoomMode, 1);
    form.SelectZoom(3); // facing pages: two per row
    // Facing pages leave three 10-pixel gaps across the row of two pages, so the zoom is (width -
    // 30) / 1190.
    EXPECT_DOUBLE_EQ(form.Zoom, (form.PBox->width() - 30) / (2 * 595.0));
    EXPECT_EQ(form.PageRect(1).top(), form.PageRect(0).top());
    // The third page starts a new row under the first.
    EXPECT_EQ(form.PageRect(2).left(), form.PageRect(0).left());
}

// Next steps over a pair of pages, 1 to 3 to 5, and stops at the last page; Previous from page 5
// goes to page 4.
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

// At 100% an A4 page is 842 pixels high, and one 10-pixel gap lies above each page.
TEST_F(PreviewFormTest, ScrollingUpdatesTheCurrentPage)
{
    TestReport r(5);
    r.report.InitialZoom = TfrPreviewZoom::pz100;
    TPreviewForm form;
    show(form, r.report);
    ASSERT_GT(2 * 595 + 30, form.PBox->width()); // one page per row
    const int secondTop = form.PageRect(1).top();
    ASSERT_EQ(secondTop, 10 + 842 + 10);
    // A page becomes current once its top is less than 12 pixels below the visible top: at value
    // 850 page 2's top is 12 pixels down and page 1 still shows, while at 851 it is 11 pixels down
    // and page 2 takes over.
    form.VScrollBar->setValue(secondTop - 12);
    EXPECT_EQ(pageLabel(form), "Page 1/5");
    form.VScrollBar->setValue(secondTop - 11);
    EXPECT_EQ(pageLabel(form), "Page 2/5");
    // OffsetY is the negative of the vertical bar's value.
    EXPECT_EQ(form.OffsetY, -(secondTop - 11));
    // Going to a page scrolls its top to 10 pixels below the visible top.
    form.GoToPage(4);
    EXPECT_EQ(form.VScrollBar->value(), form.PageRect(3).top() - 10);
    EXPECT_EQ(pageLabel(form), "Page 4/5");
}

// Plain arrows move 10 pixels and PageDown moves 200; with Ctrl, PageDown, PageUp, End and Home
// turn pages instead.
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
    // Ctrl+Home goes back to the very top, scroll value 0, as well as to page 1.
    EXPECT_EQ(form.VScrollBar->value(), 0);
    EXPECT_EQ(pageLabel(form), "Page 1/5");
    // Home without Ctrl is not the preview's.
    form.GoToPage(3);
    key(*form.PBox, Qt::Key_Home);
    EXPECT_EQ(form.CurPage, 3);
    ASSERT_TRUE(form.isVisible());
    // Escape hides the preview window.
    key(*form.PBox, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// One notch down (a delta of -120) scrolls 10 pixels; with WheelFactor 3 the next notch scrolls
// 30, from 10 to 40.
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

// grab() forces a paint, so Draws counts the pages the paint actually reached; with fit page,
// pages 3 to 5 lie below the box and are never drawn.
TEST_F(PreviewFormTest, OnlyThePagesOnScreenAreDrawnAndNoPageKeepsItsObjects)
{
    TestReport r(5);
    TPreviewForm form;
    show(form, r.report); // fit page: one page fills the box
    form.PBox->grab();
    TfrEMFPages& pages = *form.Pages();
    EXPECT_TRUE(pages.GetPage(0).Visible);
    EXPECT_GT(pages.GetPage(0).Draws, 0);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(pages.GetPage(i).Draws, 0) << i;
    // Going to page 4 scrolls it into view, and the next paint draws it.
    form.GoToPage(4);
    form.PBox->grab();
    EXPECT_GT(pages.GetPage(3).Draws, 0);
    // Drawn from their streams one object at a time: no page holds its
    // objects rebuilt.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(pages.GetPage(i).Page) << i;
}

// The dialog picks pages 2 to 3 with two copies, which should give four pages on the recording
// target between one begin and one end.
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
    // A zoom of 50 sets a 50% zoom with mode 0; the checks after printing show the layout rebuilt
    // with this zoom.
    form.SelectZoom(50);
    form.PrintBtnClick();
    // The dialog is offered all five pages, not the chosen range.
    EXPECT_EQ(dialog.offeredPages, 5);
    EXPECT_EQ(target->calls(),
        (std::vector<std::string> {
            "begin Untitled Report", "page", "page", "page", "page", "end" }));
    EXPECT_EQ(form.PageCount(), 5);
    // The preview lends the pages back to the report for printing and takes them again afterwards,
    // leaving the report with none.
    EXPECT_EQ(r.report.EMFPages->Count(), 0);
    // The layout is made again with the zoom chosen last.
    EXPECT_EQ(form.ZoomMode, 0);
    EXPECT_DOUBLE_EQ(form.Zoom, 0.5);

    // Cancelled: nothing printed.
    dialog.confirm = false;
    // A cancelled dialog adds no calls, so the six recorded calls stay.
    form.PrintBtnClick();
    EXPECT_EQ(target->calls().size(), 6u);
    // A failing job still gives the pages back.
    dialog.confirm = true;
    target->setFailOnBegin(true);
    // When beginning the job throws, the exception reaches the caller, yet the preview still holds
    // all five pages.
    EXPECT_THROW(form.PrintBtnClick(), std::exception);
    EXPECT_EQ(form.PageCount(), 5);
}

// With no printers and no PDF file the Print button is disabled, and clicking it does not even
// open the dialog.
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

// A form that never received pages ignores paging, zoom and print, and leaves the remembered zoom
// mode alone.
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

// SelectZoom writes the chosen zoom to the globals, so a zoom of 150 is remembered as 1.5 with
// mode 0.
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
    // A panel connected to a report opens with the last remembered zoom and turns the wheel by a
    // factor of 3.
    panel.Connect(b.report);
    EXPECT_EQ(panel.Form().ZoomMode, 0);
    EXPECT_DOUBLE_EQ(panel.Form().Zoom, 1.5);
    EXPECT_EQ(panel.Form().WheelFactor, 3);

    // A window always opens with its report's own initial zoom.
    TPreviewForm second;
    // A window uses its report's own default zoom (fit page) and writes that mode back to the
    // globals.
    show(second, c.report);
    EXPECT_EQ(second.ZoomMode, 2);
    EXPECT_EQ(LastZoomMode, 2);
}

// With the preview window installed, ShowPrepared opens a visible top-level TPreviewForm holding
// the report's pages, found here by searching the application's windows.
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
    // Removing the installed window leaves the report without a preview window.
    RemoveReportPreviewWindow();
    EXPECT_EQ(ReportPreview(), nullptr);
}

// Once a panel is set as the report's preview, both ways of showing put the pages into the panel
// and open no window.
TEST_F(PreviewFormTest, AReportsPreviewPanelTakesThePagesInPlaceOfAWindow)
{
    InstallReportPreviewWindow();
    const auto windowsShown = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TPreviewForm*>(w); f && f->isVisible())
                ++n;
        return n;
    };
    // Both ways of showing a report: pages built already, and built on
    // the way.
    const std::function<void(TfrReport&)> ways[] = {
        [](TfrReport& report) {
            ASSERT_TRUE(report.Prepare());
            report.ShowPrepared();
        },
        [](TfrReport& report) { report.PrepareAndShow(); },
    };
    for (const auto& show : ways) {
        // The report is left unprepared, so each way does its own building.
        TestReport r(3, false, false);
        TfrPreview panel;
        panel.resize(500, 400);
        r.report.SetPreview(&panel);
        EXPECT_EQ(r.report.Preview(), &panel);
        show(r.report);
        QApplication::processEvents();
        EXPECT_EQ(windowsShown(), 0);
        EXPECT_EQ(panel.Form().PageCount(), 3);
        EXPECT_EQ(panel.Form().CurPage, 1);
        // The form's preview panel is reparented into the TfrPreview widget.
        EXPECT_EQ(panel.Form().PreviewPanel->parentWidget(), &panel);
        EXPECT_EQ(r.report.EMFPages->Count(), 0); // the panel holds them
    }

    // A panel that goes away is no longer the report's Preview: the next
    // ShowPrepared opens a window.
    TestReport r(2);
    {
        // Destroying the panel clears the report's Preview, so the next ShowPrepared falls back to
        // a window.
        TfrPreview panel;
        r.report.SetPreview(&panel);
    }
    EXPECT_EQ(r.report.Preview(), nullptr);
    r.report.ShowPrepared();
    QApplication::processEvents();
    EXPECT_EQ(windowsShown(), 1);
    // The window opened here is closed before the window is removed, so no visible preview remains
    // for the tests that follow.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TPreviewForm*>(w); f && f->isVisible())
            f->ExitBtnClick();
    RemoveReportPreviewWindow();

    // A report that goes first leaves the panel nothing to clear.
    TfrPreview panel;
    {
        // The report is destroyed while the panel lives on; the panel then outlives it, and its
        // destructor must not reach back into the report.
        TestReport gone(1);
        gone.report.SetPreview(&panel);
    }
}

TEST_F(PreviewFormTest, PrintingOnAnotherPrinterPreparesTheReportAgain)
{
    // The recording printers start with printer 1 selected, as the next assertion checks.
    test::RecordingPrinters printers { 1 };
    ReportPrinter().SetPrinter(&printers);
    ASSERT_EQ(ReportPrinter().PrinterIndex, 1);
    FakePrintDialog dialog;
    SetPreviewPrintDialog(&dialog);
    TestReport r(3);
    int builds = 0;
    r.report.OnBeginDoc = [&] { ++builds; };
    TPreviewForm form;
    show(form, r.report);
    // Picking printer 0 in the dialog switches the printer, so the report is built once more
    // (OnBeginDoc fires once) before all three pages are printed on that printer.
    dialog.choosePrinter = 0;
    form.PrintBtnClick();
    EXPECT_EQ(ReportPrinter().PrinterIndex, 0);
    EXPECT_EQ(builds, 1); // built again for the new printer
    EXPECT_EQ(printers.targetsFor, std::vector<int> { 0 });
    EXPECT_EQ(printers.jobs[0].calls(),
        (std::vector<std::string> { "begin Untitled Report", "page", "page", "page", "end" }));
    EXPECT_EQ(form.PageCount(), 3);
    // The printer list is a local, so it is detached from the global report printer before it goes
    // away.
    ReportPrinter().SetPrinter(nullptr);
}

// Dragging moves the view against the mouse: moving from (300, 300) to (280, 250) scrolls 20 right
// and 50 down.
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
    // After the release a move no longer changes the bars.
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

// Each scroll style shows exactly the bars it names on the panel's form, and changing the style
// keeps the form inside the panel with its pages.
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

// With ModalPreview set, ShowReport runs a modal loop and returns only after the form is closed;
// the timer fires inside that loop to look at the form and close it.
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
    // Closing with the Close button ends the dialog as Accepted.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Renders the preview for a person to look at (written to
// $OMX_PREVIEW_SHOT_DIR when set).
TEST_F(PreviewFormTest, RendersAScreenshot)
{
    TestReport r(4);
    r.report.InitialZoom = TfrPreviewZoom::pz50;
    TPreviewForm form;
    // The window is sized before showing, and after showing its state is cleared and it is resized
    // again, so the shot is 900 by 650 whatever state ShowReport gave the window.
    form.resize(900, 650);
    show(form, r.report);
    form.setWindowState(Qt::WindowNoState);
    form.resize(900, 650);
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Grey ground round a white page with its text.
    const QPoint boxOrigin = form.PBox->mapTo(&form, QPoint(0, 0));
    // The ground of the box is grey, the page's corner pixel is its black border and just inside
    // it the page is white.
    EXPECT_EQ(shot.pixel(boxOrigin + QPoint(3, 3)), qRgb(128, 128, 128));
    const QRect page = form.PageRect(0).translated(boxOrigin);
    EXPECT_EQ(shot.pixel(page.topLeft()), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(page.topLeft() + QPoint(5, 5)), qRgb(255, 255, 255));
    // The image is saved only when the variable is set, so a normal run writes no file.
    if (const char* dir = std::getenv("OMX_PREVIEW_SHOT_DIR"))
        shot.save(QString::fromStdString(std::string(dir) + "/preview.png"));
}

// ---- pages shown while the report is built ------------------------------------

namespace
{

// What the preview showed each time the final pass added a page (seen from
// the report's OnBeginPage, which runs just before the preview takes the
// page).
struct BuildWatch {
    // One snapshot of the preview: the report's prepared page count, whether the form is visible,
    // the form's page count, whether Last is enabled and whether the first page has been drawn.
    struct Moment {
        int added; // prepared pages once this one is added
        bool visible;
        int shown;
        bool lastEnabled;
        bool firstPageDrawn;
    };
    std::vector<Moment> moments;

    void attach(
        TfrReport& report, TPreviewForm& form, std::function<void(TPreviewForm&, int)> during = {})
    {
        // Snapshots are taken only in the final pass, and the hook keeps `report`, `form` and this
        // watch by reference, so all three must outlive the build.
        report.OnBeginPage = [&report, &form, this, during](int) {
            if (!report.FinalPass)
                return;
            TfrEMFPages* pages = form.Pages();
            moments.push_back({ report.EMFPages->Count(), form.isVisible(), form.PageCount(),
                form.LastBtn->isEnabled(),
                pages && pages->Count() > 0 && pages->GetPage(0).Draws > 0 });
            // The hook may act on the form mid-build, for example to turn pages, zoom or close it,
            // and is given the number of pages prepared so far.
            if (during)
                during(form, report.EMFPages->Count());
        };
    }
};

// Copies each prepared page's stream, so pages can be compared byte for byte with those of another
// build.
std::vector<std::vector<std::uint8_t>> pageBytes(TfrEMFPages& pages)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < pages.Count(); ++i) {
        const MemoryStream stream = pages.PageStream(i);
        const auto& data = stream.data();
        out.emplace_back(data.begin(), data.end());
    }
    return out;
}

} // namespace

// Twelve pages are built inside BuildAndShow; at the sixth snapshot the hook turns pages and
// presses Last while the build is still going on.
TEST_F(PreviewFormTest, ShowsTheFirstPageWhileTheRestIsBuilt)
{
    TestReport r(12, false, false);
    TPreviewForm form;
    // A zero growth interval lets the preview take up new pages with no wait between them.
    form.GrowthInterval = std::chrono::milliseconds(0);
    BuildWatch watch;
    watch.attach(r.report, form, [](TPreviewForm& f, int added) {
        if (added == 6) {
            // Turning stays within the finished pages; Last waits.
            f.NextBtnClick();
            f.NextBtnClick();
            f.LastBtnClick();
        }
    });
    EXPECT_TRUE(form.BuildAndShow(r.report));

    ASSERT_EQ(watch.moments.size(), 12u);
    // Page 2 of the final pass starts: page 1 is finished and not yet shown.
    EXPECT_FALSE(watch.moments[1].visible);
    // Page 3 starts: page 1 was shown (and drawn) as soon as page 2 began.
    EXPECT_TRUE(watch.moments[2].visible);
    // By the time page 3 begins the preview shows only page 1, already drawn, and Last stays
    // disabled while pages are still coming.
    EXPECT_EQ(watch.moments[2].shown, 1);
    EXPECT_TRUE(watch.moments[2].firstPageDrawn);
    EXPECT_FALSE(watch.moments[2].lastEnabled);
    // The count grows with the build and never runs ahead of it.
    for (const auto& m : watch.moments)
        EXPECT_LT(m.shown, m.added);
    EXPECT_GT(watch.moments.back().shown, 1);

    // Once built the preview holds every page, where the reader left it.
    EXPECT_FALSE(form.Building());
    EXPECT_EQ(form.PageCount(), 12);
    EXPECT_EQ(r.report.EMFPages->Count(), 0);
    // The two Next clicks moved to page 3 and the Last click did nothing, so the preview stays on
    // page 3 once the build ends.
    EXPECT_EQ(form.CurPage, 3);
    EXPECT_EQ(pageLabel(form), "Page 3/12");
    EXPECT_TRUE(form.LastBtn->isEnabled());
    form.LastBtnClick();
    EXPECT_EQ(pageLabel(form), "Page 12/12");
}

// Closing at the fifth snapshot, in each of three ways and in both modal and modeless modes,
// cancels the build.
TEST_F(PreviewFormTest, ClosingTheWindowDuringTheBuildStopsIt)
{
    // The close box, Esc and the Close button all end the build.
    const std::function<void(TPreviewForm&)> closers[] = {
        [](TPreviewForm& f) { f.close(); },
        [](TPreviewForm& f) { key(f, Qt::Key_Escape); },
        [](TPreviewForm& f) { f.ExitBtnClick(); },
    };
    for (bool modal : { false, true })
        for (const auto& closeIt : closers) {
            TestReport r(30, false, false);
            r.report.ModalPreview = modal;
            TPreviewForm form;
            BuildWatch watch;
            watch.attach(r.report, form, [&](TPreviewForm& f, int added) {
                if (added == 5)
                    closeIt(f);
            });
            // BuildAndShow returns false for a cancelled build, and the form is left hidden with
            // no pages.
            EXPECT_FALSE(form.BuildAndShow(r.report));
            EXPECT_TRUE(r.report.Cancelled);
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.PageCount(), 0);
            // The build stopped at once; its pages stay with the report.
            EXPECT_LE(r.report.EMFPages->Count(), 6);
            EXPECT_EQ(watch.moments.size(), 5u);
        }
}

// A report prepared the usual way gives the reference bytes; a second report built under a preview
// that zooms and repaints at every page must give the same bytes.
TEST_F(PreviewFormTest, PaintingDuringTheBuildLeavesThePagesAsTheyWouldBe)
{
    TestReport plain(8);
    const auto expected = pageBytes(*plain.report.EMFPages);

    TestReport r(8, false, false);
    TPreviewForm form;
    BuildWatch watch;
    watch.attach(r.report, form, [](TPreviewForm& f, int added) {
        // Each zoom draws the finished pages again while the build goes on.
        f.SelectZoom(added % 2 ? 25 : 150);
        f.PBox->repaint();
        // Before the window opens there is no current page to check.
        if (f.isVisible()) {
            EXPECT_GT(f.Pages()->GetPage(f.CurPage - 1).Draws, 0) << "page " << f.CurPage;
        }
    });
    ASSERT_TRUE(form.BuildAndShow(r.report));
    EXPECT_EQ(pageBytes(*form.Pages()), expected);
}

namespace
{

// Runs a pass at once and remembers how the engine closed it.
class FakeProgress : public ReportProgressWindow
{
public:
    // Runs the work at once on the caller's stack and returns the result that the engine's last
    // Close call set, or 0 if it never called Close.
    int ShowProgressForm(TfrReport&, std::function<void()> work) override
    {
        result = 0;
        work();
        return result;
    }
    void SetPrompt(const std::string&) override { }
    void SetProgressText(const std::string&) override { }
    void Close(int modalResult) override
    {
        result = modalResult;
        closes.push_back(modalResult);
    }
    int result = 0;
    std::vector<int> closes;
};

} // namespace

// With ShowProgress set and the fake progress window installed, the build runs inside
// ShowProgressForm; the preview opening closes that window as Cancel and the end of the build
// closes it as OK.
TEST_F(PreviewFormTest, ThePreviewStandsInForTheProgressWindow)
{
    FakeProgress progress;
    SetReportProgress(&progress);
    TestReport r(6, false, false);
    r.report.ShowProgress = true;
    TPreviewForm form;
    EXPECT_TRUE(form.BuildAndShow(r.report));
    // Closed as cancelled when the preview opened, then OK at the end.
    EXPECT_EQ(progress.closes,
        (std::vector<int> { ReportProgressWindow::mrCancel, ReportProgressWindow::mrOk }));
    EXPECT_EQ(form.PageCount(), 6);
    // The fake is a local, so it is uninstalled before it goes away.
    SetReportProgress(nullptr);
}

// With one page there is never a second page whose start would open the window; the form must
// still be visible once the build ends.
TEST_F(PreviewFormTest, AOnePageReportOpensWhenBuilt)
{
    TestReport r(1, false, false);
    TPreviewForm form;
    EXPECT_TRUE(form.BuildAndShow(r.report));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(pageLabel(form), "Page 1/1");
}

// PrepareAndShow through the installed window builds, shows the pages, and marks the window to be
// deleted once it is closed.
TEST_F(PreviewFormTest, InstalledWindowBuildsAndShowsForPrepareAndShow)
{
    InstallReportPreviewWindow();
    TestReport r(3, false, false);
    r.report.PrepareAndShow();
    TPreviewForm* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TPreviewForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->PageCount(), 3);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_DeleteOnClose));
    shown->ExitBtnClick();
    RemoveReportPreviewWindow();
}

// ---- printing into the PDF file of the run ------------------------------------------

TEST_F(PreviewFormTest, APdfFileEnablesPrintAndReceivesThePages)
{
    // The process id in the folder name keeps concurrent runs from sharing files.
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("omx_preview_pdf_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "out.pdf").string();
    FakePrintDialog dialog;
    dialog.printers = false;
    // No printers are offered, so the PDF file alone must be what enables the Print button.
    SetPreviewPrintDialog(&dialog);
    TestReport r(5);
    TPreviewForm form;
    form.PdfFile = file;
    show(form, r.report);
    EXPECT_TRUE(form.PrintBtn->isEnabled());

    // Pages 2 to 4, two copies each.
    dialog.range = true;
    dialog.from = 2;
    dialog.to = 4;
    dialog.copies = 2;
    form.PrintBtnClick();
    EXPECT_EQ(dialog.offeredFile, file);
    // Pages 2 to 4 in two copies give 3 × 2 = 6 pages in the file.
    EXPECT_EQ(test::pdfPageCount(file), 6);
    EXPECT_EQ(form.PageCount(), 5);

    // Cancelled in the dialog: the file stays as it was.
    dialog.confirm = false;
    dialog.range = false;
    form.PrintBtnClick();
    EXPECT_EQ(test::pdfPageCount(file), 6);
    // A range beyond the pages prints nothing and keeps the older file.
    dialog.confirm = true;
    dialog.range = true;
    dialog.from = dialog.to = 9;
    dialog.copies = 1;
    // Page 9 is beyond the five pages, so printing throws and the earlier six-page file is kept.
    EXPECT_THROW(form.PrintBtnClick(), std::runtime_error);
    EXPECT_EQ(test::pdfPageCount(file), 6);
    EXPECT_EQ(form.PageCount(), 5);
    std::filesystem::remove_all(dir);
}

// A print into the PDF file cancelled after its first page: the cancel is
// reported, the earlier file of that name stays as it was and no temporary
// file is left beside it.
TEST_F(PreviewFormTest, APdfPrintCancelledAfterItsFirstPageKeepsTheEarlierFile)
{
    // The file first holds plain text, so any rewrite of it would show.
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("omx_preview_cancel_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "out.pdf").string();
    std::ofstream(file, std::ios::binary) << "earlier file";
    FakePrintDialog dialog;
    dialog.printers = false;
    SetPreviewPrintDialog(&dialog);
    TestReport r(4);
    TPreviewForm form;
    form.PdfFile = file;
    show(form, r.report);
    int printed = 0;
    // Printing reports progress through OnProgress; the first call marks the report as terminated
    // and cancelled, so printing stops after one page.
    r.report.OnProgress = [&](int) {
        if (++printed == 1)
            r.report.Terminated = r.report.Cancelled = true;
    };
    try {
        form.PrintBtnClick();
        ADD_FAILURE() << "the cancel was not reported";
    } catch (const std::runtime_error& e) {
        // The cancel surfaces as a runtime_error whose text mentions "cancelled".
        EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
    }
    EXPECT_EQ(printed, 1);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier file");
    std::vector<std::string> names;
    // Only out.pdf may remain in the folder, so any temporary file the print used must have been
    // removed.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "out.pdf" });
    // The handler refers to locals of this test, so it is cleared before the report is destroyed.
    r.report.OnProgress = nullptr;
    std::filesystem::remove_all(dir);
}

// A value that fails from the sixth prepared page of the final pass on ends the build after the
// preview has opened; the window is hidden, the error reaches the installed handler and no pages
// remain with the report.
TEST_F(PreviewFormTest, AnErrorDuringTheBuildClosesThePreviewAndIsShown)
{
    InstallReportPreviewWindow();
    std::vector<std::string> shownErrors;
    SetReportErrorHandler([&](const std::string& text) { shownErrors.push_back(text); });
    TestReport r(20, false, false);
    // The text of the objects on page 6 of the final pass cannot be made.
    r.report.Pages->GetPage(0).Objects.back()->Lines = { "Page [PAGE#] [Boom]" };
    r.report.OnGetValue = [&](const std::string& name, Variant&) {
        // The failure is kept to the final pass and to six or more prepared pages, so the first
        // pass and the first pages build normally.
        if (name == "Boom" && r.report.FinalPass && r.report.EMFPages->Count() >= 6)
            throw std::runtime_error("no value");
    };
    bool opened = false;
    // On each new page this records whether a preview window is already visible.
    r.report.OnBeginPage = [&](int) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TPreviewForm*>(w); f && f->isVisible())
                opened = true;
    };
    r.report.PrepareAndShow();
    EXPECT_TRUE(opened); // the preview showed the first pages meanwhile
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = dynamic_cast<TPreviewForm*>(w)) {
            EXPECT_FALSE(f->isVisible());
        }
    }
    ASSERT_EQ(shownErrors.size(), 1u);
    // Only part of the shown text is checked, the part that introduces the processing error.
    EXPECT_NE(shownErrors[0].find("An error occured during processing."), std::string::npos);
    EXPECT_EQ(r.report.EMFPages->Count(), 0);
    // The error handler captures a local, so it is reset before the test ends.
    SetReportErrorHandler({});
    RemoveReportPreviewWindow();
}
