#pragma once

// The report preview: a prepared report's pages scaled on grey ground, with
// paging, zoom, scrolling, drag scrolling and printing through a print
// dialog. TPreviewForm is a window of its own; TfrPreview is a panel an
// application places on its own form, which borrows the form's preview
// panel. While open, the preview holds the report's prepared pages.
//
// Only the pages on screen keep their objects rebuilt: painting drops the
// rebuilt objects of every page out of sight.

#include "report/preview/page_image_cache.h"
#include "report/preview_window.h"

#include <QDialog>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QScrollBar;
class QActionGroup;

namespace omx::gui
{
class PrintTarget;
class TTessarySpeedButton;
class TTessaryTabPanel;
} // namespace omx::gui

namespace omx::report
{
class TfrEMFPages;
class TfrReport;
} // namespace omx::report

namespace omx::preview
{

class TPreviewForm;

// The zoom last chosen in any preview of the program: `LastZoom` pixels
// per point and `LastZoomMode` (0 percentage, 1 fit width, 2 fit page, 3
// facing pages). Fit page at program start.
extern double LastZoom;
extern int LastZoomMode;

// What the print dialog returns when the user confirms.
struct PreviewPrintChoice {
    int PrinterIndex = 0; // index into ReportPrinter().Printers
    bool PageRange = false; // FromPage..ToPage chosen, else all pages
    int FromPage = 1;
    int ToPage = 1;
    int Copies = 1;
    // A target of the dialog's own; null: the output file or the chosen
    // printer.
    std::shared_ptr<gui::PrintTarget> Target;
    // On opening, a PDF file the dialog offers to print into (empty: none);
    // when confirmed, the PDF file chosen (empty: the chosen printer).
    std::string OutputFile;
};

// The print dialog the preview's Print button runs; replaceable so that
// tests and headless runs never pop up a real one.
class PreviewPrintDialog
{
public:
    virtual ~PreviewPrintDialog() = default;
    // Whether the system has printers (without them Print is enabled only
    // when the preview has a PDF file to print into).
    virtual bool HasPrinters() = 0;
    // Offers pages 1..pageCount; fills `choice` and returns true when the
    // user confirms.
    virtual bool Execute(QWidget* parent, int pageCount, PreviewPrintChoice& choice) = 0;
};

// The installed dialog (not owned); the default runs the system's print
// dialog over the installed printers.
PreviewPrintDialog& PreviewPrintDialogInstance();
PreviewPrintDialog& SystemPreviewPrintDialog();
void SetPreviewPrintDialog(PreviewPrintDialog* dialog);

// The page box: paints the pages of its form; drag scrolling.
class TfrPBox : public QWidget
{
public:
    explicit TfrPBox(TPreviewForm& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPreviewForm& m_form;
    bool m_down = false;
    QPoint m_last;
    bool m_afterDoubleClick = false;
};

class TPreviewForm : public QDialog, private report::PreparedPageWatcher
{
public:
    explicit TPreviewForm(QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Takes the report's pages and shows them: modally when the report's
    // ModalPreview is set (returns after the window closed), else modeless.
    void ShowReport(report::TfrReport& report);
    // Builds the report and shows its pages while they are built: the
    // window opens as soon as the first page of the final pass is finished
    // and takes each further page as it is finished (page count and label
    // grow; Last and Print wait for the end of the build). Closing the
    // window during the build stops it (Terminated and Cancelled). Returns
    // what Prepare returned; after a failed or stopped build the window is
    // hidden and the pages stay with the report. After a good build the
    // window holds the pages as ShowReport leaves it (modal: closed again).
    bool BuildAndShow(report::TfrReport& report);
    bool Building() const { return m_building; }
    void ConnectReport(report::TfrReport& report);
    void DisconnectReport();

    // Layout and painting.
    void InitLayout();
    void FormResize();
    void PaintPages(QPainter& painter, const QRect& region);
    // The page rectangle of page `index` (0-based) in layout coordinates.
    QRect PageRect(int index) const;

    // Commands.
    void SelectZoom(int tag);
    void ZoomBtnClick();
    void FirstBtnClick();
    void PrevBtnClick();
    void NextBtnClick();
    void LastBtnClick();
    void ExitBtnClick();
    void PrintBtnClick();
    void GoToPage(int page);

    // The pages shown: while a build runs, the pages finished so far.
    int PageCount() const;
    report::TfrEMFPages* Pages() const;
    report::TfrReport* Report() const { return m_report; }

    int CurPage = 1;
    int OffsetX = 0, OffsetY = 0;
    double Zoom = 1.0;
    int ZoomMode = 2;
    bool LayoutValid = false;
    int WheelFactor = 1;

    gui::TTessaryTabPanel* TopPanel;
    QLabel* PageNum;
    gui::TTessarySpeedButton* PrintBtn;
    gui::TTessarySpeedButton* ZoomBtn;
    gui::TTessarySpeedButton* FirstBtn;
    gui::TTessarySpeedButton* PrevBtn;
    gui::TTessarySpeedButton* NextBtn;
    gui::TTessarySpeedButton* LastBtn;
    gui::TTessarySpeedButton* ExitBtn;
    QWidget* PreviewPanel;
    TfrPBox* PBox;
    QScrollBar* VScrollBar;
    QScrollBar* HScrollBar;
    QMenu* ProcMenu;
    // A menu of the panel that hosts the preview (TfrPreview), else null.
    QMenu* HostMenu = nullptr;
    // A PDF file Print may print into besides the printers (empty: none).
    std::string PdfFile;
    // The time a paint may spend drawing pages not yet drawn at the current
    // zoom (the current page is always drawn); the others follow in the
    // next paints. PaintPending: such a paint is due.
    std::chrono::milliseconds PaintBudget { 10 };
    bool PaintPending() const { return m_paintPending; }
    // While a build runs, how often the finished pages join the preview.
    std::chrono::milliseconds GrowthInterval { 50 };

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TfrPBox;
    friend class TfrPreview;
    void createControls();
    void createMenu();
    void computeLayout();
    void scrollToCurrent();
    void updatePageLabel();
    void verticalScrolled(int position);
    void horizontalScrolled(int position);
    bool handleKey(QKeyEvent* event);
    void popupZoomMenu(QPoint globalPos);
    void checkZoomItem();
    void takePages();
    void openWindow(report::TfrReport& report);
    void PageAdded(report::TfrReport& report) override;
    void paintPage(QPainter& painter, int index, const QRect& r);

    report::TfrReport* m_report = nullptr;
    std::unique_ptr<report::TfrEMFPages> m_pages;
    std::vector<QRect> m_pageRects;
    QActionGroup* m_zoomGroup = nullptr;
    bool m_scrollingToPage = false;
    // A build in progress under the preview (BuildAndShow).
    bool m_building = false;
    bool m_opened = false; // the window opened during the build
    bool m_stopped = false; // closed during the build
    int m_ready = 0; // pages finished so far
    std::chrono::steady_clock::time_point m_lastGrowth;
    PageImageCache m_cache;
    bool m_paintPending = false;
    bool m_paintScheduled = false;
};

// A panel that shows a report's preview inside an application's form: set
// as a report's Preview, it takes the pages ShowPrepared hands over.
class TfrPreview : public QWidget, public report::ReportPreviewPanel
{
public:
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    explicit TfrPreview(QWidget* parent = nullptr);
    ~TfrPreview() override;

    void Connect(report::TfrReport& report) override;
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);
    TPreviewForm& Form() { return *m_form; }
    // The panel's own popup menu (shown on a right press on the pages).
    void SetPopupMenu(QMenu* menu);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    std::unique_ptr<TPreviewForm> m_form;
    TScrollStyle m_scrollBars = ssBoth;
};

// The preview window for the engine's ShowPrepared: each request makes a
// new TPreviewForm (needs a QApplication).
class PreviewFormWindow : public report::ReportPreviewWindow
{
public:
    void ShowReport(report::TfrReport& report) override;
    bool PrepareAndShow(report::TfrReport& report) override;
};

// Installs the preview window for the engine; RemoveReportPreviewWindow
// undoes it.
void InstallReportPreviewWindow();
void RemoveReportPreviewWindow();

} // namespace omx::preview
