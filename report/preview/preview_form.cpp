/*
 * The report preview window: a bar of buttons, a page box drawn through TfrPBox and two scroll
 * bars, showing a report's prepared pages, plus TfrPreview, a panel that borrows the form's page
 * area so it can be embedded. The form takes the report's EMFPages, leaving the report a fresh
 * empty set, and lends them back while printing. During BuildAndShow it watches the build, opening
 * on the first finished page and growing its layout as more arrive. computeLayout turns the zoom
 * into m_pageRects, scroll values become OffsetX/OffsetY, and PaintPages draws the visible pages
 * through a PageImageCache within a time budget. Handler bodies run under guarded.
 */
#include "report/preview/preview_form.h"

#include "base/rounding.h"
#include "gui/canvas.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/print_target.h"
#include "gui/tab_panel.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/preview/page_sketch.h"
#include "report/preview/preview_glyphs_p.h"
#include "report/print_pdf_file.h"
#include "report/printer.h"
#include "report/progress_window.h"
#include "report/text_utils.h"

#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace omx::gui;
using namespace omx::imaging;
using namespace omx::report;

namespace omx::preview
{

// The zoom carried from one preview to the next. SelectZoom stores it, InitLayout starts from it,
// and the fit modes recompute Zoom from the box size.
double LastZoom = 1.0;
// 2 is kFitPage.
int LastZoomMode = 2;

namespace
{

// ZoomMode values besides 0, which means a fixed percentage held in Zoom. They share the menu
// actions' data with the percentage tags, none of which is 1, 2 or 3.
constexpr int kFitWidth = 1, kFitPage = 2, kFacingPages = 3;

// The top panel's wallpaper: the palette's face colour fading into its
// light face toward the top.
QImage topPanelWallpaper()
{
    // 30 pixels high, the panel's fixed height.
    QImage image(1, 30, QImage::Format_RGB32);
    QPainter p(&image);
    FillGradient(p, image.rect(), ThemeFaceColor, ThemeLightFaceColor, 1);
    return image;
}

// An 8-pixel gap between button groups.
QWidget* separator(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedWidth(8);
    return w;
}

QString label(int index)
{
    return QString::fromStdString(ReportUiLabels()[std::size_t(index)]);
}

// The initial zoom of a report as (mode, zoom).
std::pair<int, double> initialZoom(TfrPreviewZoom zoom)
{
    switch (zoom) {
    case TfrPreviewZoom::pz200:
        return { 0, 2.0 };
    case TfrPreviewZoom::pz150:
        return { 0, 1.5 };
    case TfrPreviewZoom::pz100:
        return { 0, 1.0 };
    case TfrPreviewZoom::pz75:
        return { 0, 0.75 };
    case TfrPreviewZoom::pz50:
        return { 0, 0.5 };
    case TfrPreviewZoom::pz25:
        return { 0, 0.25 };
    case TfrPreviewZoom::pz10:
        return { 0, 0.1 };
    case TfrPreviewZoom::pzPageWidth:
        // A fit mode keeps the previous zoom only as a starting value; computeLayout replaces it
        // from the box size.
        return { kFitWidth, LastZoom };
    case TfrPreviewZoom::pzTwoPages:
        return { kFacingPages, LastZoom };
    case TfrPreviewZoom::pzDefault:
    case TfrPreviewZoom::pzOnePage:
        break;
    }
    // pzDefault, pzOnePage and any value not listed fit the whole page.
    return { kFitPage, LastZoom };
}

int roundInt(double v)
{
    return static_cast<int>(Round(v));
}

PreviewPrintDialog*& installedDialog()
{
    // Null until SetPreviewPrintDialog installs a dialog. While it is null,
    // PreviewPrintDialogInstance uses the system dialog.
    static PreviewPrintDialog* dialog = nullptr;
    return dialog;
}

// Print is offered with an installed printer or a PDF file to print into.
bool canPrint(const TPreviewForm& form)
{
    // Print is offered with no printer at all when a PDF output file is set.
    return !form.PdfFile.empty() || PreviewPrintDialogInstance().HasPrinters();
}

} // namespace

PreviewPrintDialog& PreviewPrintDialogInstance()
{
    PreviewPrintDialog* d = installedDialog();
    return d ? *d : SystemPreviewPrintDialog();
}

void SetPreviewPrintDialog(PreviewPrintDialog* dialog)
{
    installedDialog() = dialog;
}

// ---- page box --------------------------------------------------------------

TfrPBox::TfrPBox(TPreviewForm& form, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
{
    // PaintPages fills the ground and the pages itself, so Qt is not asked to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent); // no background erase
    setFocusPolicy(Qt::ClickFocus);
}

void TfrPBox::paintEvent(QPaintEvent* event)
{
    guarded([&] {
        QPainter painter(this);
        m_form.PaintPages(painter, event->rect());
    });
}

void TfrPBox::resizeEvent(QResizeEvent*)
{
    guarded([&] { m_form.FormResize(); });
}

void TfrPBox::mousePressEvent(QMouseEvent* event)
{
    guarded([&] {
        if (event->button() == Qt::LeftButton) {
            // m_afterDoubleClick, set by mouseDoubleClickEvent, stops the press that follows a
            // double click from starting a drag. It is cleared on that press.
            if (!m_afterDoubleClick) {
                m_down = true;
                m_last = event->position().toPoint();
            }
            m_afterDoubleClick = false;
            m_form.updatePageLabel();
        } else if (event->button() == Qt::RightButton) {
            // A menu set through TfrPreview::SetPopupMenu replaces the zoom menu.
            QMenu* menu = m_form.HostMenu ? m_form.HostMenu : m_form.ProcMenu;
            menu->popup(event->globalPosition().toPoint());
        }
    });
}

void TfrPBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press that follows a double click does not start dragging.
    m_afterDoubleClick = true;
    QWidget::mouseDoubleClickEvent(event);
}

void TfrPBox::mouseMoveEvent(QMouseEvent* event)
{
    guarded([&] {
        if (!m_down)
            return;
        const QPoint pos = event->position().toPoint();
        // Dragging moves the pages with the pointer, so the scroll values move opposite to the
        // pointer's delta. Dragging down 15 pixels lowers the vertical value by 15. Each move
        // measures from the last position, so deltas are not counted twice.
        const QPoint d = pos - m_last;
        m_last = pos;
        m_form.HScrollBar->setValue(m_form.HScrollBar->value() - d.x());
        m_form.VScrollBar->setValue(m_form.VScrollBar->value() - d.y());
    });
}

void TfrPBox::mouseReleaseEvent(QMouseEvent*)
{
    m_down = false;
}

// ---- form ------------------------------------------------------------------

TPreviewForm::TPreviewForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(label(0));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(350, 350);
    // The window is never larger than the primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setMaximumSize(screen->size());
    createControls();
    createMenu();
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::createControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    TopPanel = new TTessaryTabPanel(this);
    TopPanel->setWallpaper(topPanelWallpaper());
    TopPanel->setFixedHeight(30);
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(2, 2, 4, 2);
    top->setSpacing(0);
    auto button = [&](int hint, const char* glyph) {
        auto* b = new TTessarySpeedButton(TopPanel);
        b->SetFlat(true);
        b->SetGlyph(PreviewGlyph(glyph));
        b->setToolTip(label(hint));
        b->setFixedSize(24, 24);
        // The form filters every button, so keys pressed while a button has focus still reach
        // handleKey.
        b->installEventFilter(this);
        top->addWidget(b);
        return b;
    };
    PrintBtn = button(1, "print");
    top->addWidget(separator(TopPanel));
    ZoomBtn = button(2, "zoom");
    top->addWidget(separator(TopPanel));
    FirstBtn = button(3, "first");
    PrevBtn = button(4, "prev");
    NextBtn = button(5, "next");
    LastBtn = button(6, "last");
    top->addWidget(separator(TopPanel));
    ExitBtn = button(7, "exit");
    top->addStretch(1);
    PageNum = new QLabel(TopPanel);
    PageNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(PageNum);
    outer->addWidget(TopPanel);

    // OnClick runs from the button's own event handling, so each click body goes through guarded.
    PrintBtn->OnClick = [this] { guarded([this] { PrintBtnClick(); }); };
    ZoomBtn->OnClick = [this] { guarded([this] { ZoomBtnClick(); }); };
    FirstBtn->OnClick = [this] { guarded([this] { FirstBtnClick(); }); };
    PrevBtn->OnClick = [this] { guarded([this] { PrevBtnClick(); }); };
    NextBtn->OnClick = [this] { guarded([this] { NextBtnClick(); }); };
    LastBtn->OnClick = [this] { guarded([this] { LastBtnClick(); }); };
    ExitBtn->OnClick = [this] { guarded([this] { ExitBtnClick(); }); };

    PreviewPanel = new QWidget(this);
    auto* grid = new QGridLayout(PreviewPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    PBox = new TfrPBox(*this, PreviewPanel);
    // The page box is filtered for keys and the wheel.
    PBox->installEventFilter(this);
    VScrollBar = new QScrollBar(Qt::Vertical, PreviewPanel);
    HScrollBar = new QScrollBar(Qt::Horizontal, PreviewPanel);
    for (QScrollBar* bar : { VScrollBar, HScrollBar }) {
        // The maximum is provisional; computeLayout sets it from the laid-out pages, and the
        // minimum stays 0.
        bar->setRange(0, 32000);
        bar->setSingleStep(10);
        bar->setPageStep(200);
        // The bars are filtered too, so arrow keys on a focused bar go through handleKey.
        bar->installEventFilter(this);
    }
    auto* corner = new QSizeGrip(PreviewPanel);
    grid->addWidget(PBox, 0, 0);
    grid->addWidget(VScrollBar, 0, 1);
    grid->addWidget(HScrollBar, 1, 0);
    grid->addWidget(corner, 1, 1);
    outer->addWidget(PreviewPanel, 1);

    connect(VScrollBar, &QScrollBar::valueChanged, this,
        [this](int v) { guarded([&] { verticalScrolled(v); }); });
    connect(HScrollBar, &QScrollBar::valueChanged, this,
        [this](int v) { guarded([&] { horizontalScrolled(v); }); });
}

void TPreviewForm::createMenu()
{
    ProcMenu = new QMenu(this);
    // Actions in a QActionGroup are exclusive by default, so checking one zoom item unchecks the
    // others.
    m_zoomGroup = new QActionGroup(ProcMenu);
    auto item = [&](const QString& text, int tag) {
        QAction* a = ProcMenu->addAction(text);
        a->setCheckable(true);
        a->setData(tag);
        m_zoomGroup->addAction(a);
        // The tag in the action's data is what checkZoomItem compares.
        connect(a, &QAction::triggered, this, [this, tag] { guarded([&] { SelectZoom(tag); }); });
        return a;
    };
    for (int tag : { 200, 150, 100, 75, 50, 25, 10 })
        item(QString::number(tag) + "%", tag)->setChecked(tag == 100);
    ProcMenu->addSeparator();
    item(label(8), kFitPage);
    item(label(9), kFitWidth);
    item(label(10), kFacingPages);
}

int TPreviewForm::PageCount() const
{
    // While building, only the pages PageAdded has reported count. The page still being made, the
    // last one in the report's set, is left out.
    if (m_building)
        return m_ready;
    return m_pages ? m_pages->Count() : 0;
}

TfrEMFPages* TPreviewForm::Pages() const
{
    // During a build the pages still belong to the report; takePages moves them to the form only
    // when the build ends.
    if (m_building)
        return m_report ? m_report->EMFPages.get() : nullptr;
    return m_pages.get();
}

void TPreviewForm::ConnectReport(TfrReport& report)
{
    // Pages from an earlier report are dropped before the new ones are taken.
    m_pages.reset();
    m_report = &report;
    takePages();
}

void TPreviewForm::takePages()
{
    // Cached pictures belong to the old pages, so they go before the new set arrives.
    m_cache.clear();
    m_pages = std::move(m_report->EMFPages);
    // The report gets a fresh empty set, so its EMFPages is not left empty while the form owns the
    // prepared pages.
    m_report->EMFPages = std::make_unique<TfrEMFPages>(m_report);
}

void TPreviewForm::DisconnectReport()
{
    // Nothing to give back without a report, or when the pages are already lent. After the move
    // m_pages is empty until takePages runs.
    if (!m_report || !m_pages)
        return;
    m_report->EMFPages = std::move(m_pages);
}

void TPreviewForm::ShowReport(TfrReport& report)
{
    ConnectReport(report);
    PrintBtn->setEnabled(canPrint(*this));
    openWindow(report);
    if (report.ModalPreview)
        exec();
    else
        show();
}

void TPreviewForm::openWindow(TfrReport& report)
{
    const auto [mode, zoom] = initialZoom(report.InitialZoom);
    LastZoomMode = mode;
    LastZoom = zoom;
    InitLayout();
    VScrollBar->setValue(0);
    HScrollBar->setValue(0);
    // InitialPage is clamped to 1..PageCount, and to 1 when there are no pages.
    CurPage = std::clamp(report.InitialPage, 1, std::max(1, PageCount()));
    updatePageLabel();
    scrollToCurrent();
    // The window opens maximized. Without a window manager (a bare X
    // server) the state alone changes nothing, so the window also takes
    // the screen's free area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TPreviewForm::BuildAndShow(TfrReport& report)
{
    // Starts with no pages of its own; until the build ends, Pages() reads the report's set.
    m_pages.reset();
    m_report = &report;
    m_ready = 0;
    m_opened = m_stopped = false;
    // Modality is set beforehand because PageAdded may show the window mid-build with show()
    // rather than exec().
    if (report.ModalPreview)
        setWindowModality(Qt::ApplicationModal);
    bool built = false;
    {
        // For as long as Prepare runs, the form is the page watcher and m_building is set. The
        // destructor clears m_building and restores the previous watcher, also when Prepare
        // throws.
        struct Watching {
            TPreviewForm& form;
            PreparedPageWatcher* previous = PageWatcher();
            explicit Watching(TPreviewForm& f)
                : form(f)
            {
                SetPageWatcher(&form);
                form.m_building = true;
            }
            ~Watching()
            {
                form.m_building = false;
                SetPageWatcher(previous);
            }
        } watching(*this);
        built = report.Prepare();
    }
    // A failed, stopped or empty build leaves the window hidden. The result is true only for an
    // empty build that was not stopped.
    if (!built || m_stopped || report.EMFPages->Count() == 0) {
        // The pages stay with the report for the caller to drop.
        hide();
        m_pageRects.clear();
        // PaintPages draws nothing while LayoutValid is false, so a paint still queued does not
        // read pages the form no longer holds.
        LayoutValid = false;
        return built && !m_stopped;
    }
    takePages();
    // Opened mid-build: the layout is rebuilt for the full page count, and the reader's place is
    // kept.
    if (m_opened) {
        // A reader still on the first page is taken to the report's initial
        // page, which may not have been built when the window opened.
        const int page = CurPage == 1 ? report.InitialPage : CurPage;
        FormResize();
        GoToPage(std::clamp(page, 1, PageCount()));
    } else {
        openWindow(report);
    }
    // Last and Print were disabled while the window showed a build in progress.
    LastBtn->setEnabled(true);
    PrintBtn->setEnabled(canPrint(*this));
    if (report.ModalPreview)
        exec();
    else
        show();
    return true;
}

void TPreviewForm::PageAdded(TfrReport& report)
{
    // Only the final pass of this form's report counts, and nothing more is done once the reader
    // has closed the window.
    if (!m_building || m_stopped || &report != m_report || !report.FinalPass)
        return;
    // The last page in the set is still being built, so one fewer is ready: a set of 5 pages means
    // 4 are ready.
    const int ready = report.EMFPages->Count() - 1;
    // A call that brings no newly finished page does nothing.
    if (ready <= m_ready)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!m_opened) {
        m_opened = true;
        m_ready = ready;
        // From here the preview stands in for the progress window: its
        // label shows how far the build is and closing it cancels the
        // build. The progress window's result stays Cancel unless the build
        // ends well, so that an error escaping the build ends it as a
        // cancelled one.
        if (ReportProgressWindow* progress = ReportProgress();
            progress && report.ShowProgress && !report.OnProgress)
            progress->Close(ReportProgressWindow::mrCancel);
        PrintBtn->setEnabled(false);
        LastBtn->setEnabled(false);
        openWindow(report);
        show();
        // The window is exposed and page 1 painted before the build goes on.
        QCoreApplication::processEvents();
        // repaint draws at once, where update would wait for the event loop.
        PBox->repaint();
        m_lastGrowth = now;
        return;
    }
    // The finished pages join the layout, the label and the screen often
    // enough to look alive and rarely enough not to slow the build down.
    if (now - m_lastGrowth < GrowthInterval)
        return;
    m_lastGrowth = now;
    // Pages finished within the interval wait; a later call, or takePages at the end of the build,
    // catches up.
    m_ready = ready;
    computeLayout();
    updatePageLabel();
    PBox->update();
    QCoreApplication::processEvents();
}

void TPreviewForm::done(int result)
{
    // Closing the window mid-build stops the build. The report is flagged terminated and
    // cancelled, PageAdded ignores later pages, and BuildAndShow hides the window and returns
    // false.
    if (m_building && m_report) {
        m_stopped = true;
        m_report->Terminated = true;
        m_report->Cancelled = true;
    }
    QDialog::done(result);
}

void TPreviewForm::checkZoomItem()
{
    for (QAction* a : m_zoomGroup->actions()) {
        const int tag = a->data().toInt();
        // A fixed zoom checks the item whose tag equals Zoom×100 rounded: 0.75 gives 75. A zoom
        // such as 0.6 matches no item, and the previous check stays.
        if (ZoomMode == 0 ? tag == roundInt(Zoom * 100) : tag == ZoomMode)
            a->setChecked(true);
    }
}

void TPreviewForm::InitLayout()
{
    // With no pages nothing is laid out, and LastZoom is not applied.
    if (PageCount() == 0)
        return;
    Zoom = LastZoom;
    ZoomMode = LastZoomMode;
    m_cache.clear();
    checkZoomItem();
    CurPage = 1;
    updatePageLabel();
    OffsetX = OffsetY = 0;
    {
        // Signals are blocked so that resetting the bars does not run verticalScrolled, which
        // would choose CurPage from the layout as it was before FormResize.
        const QSignalBlocker bv(VScrollBar), bh(HScrollBar);
        VScrollBar->setValue(0);
        HScrollBar->setValue(0);
    }
    FormResize();
    // Every page starts out of sight, its rebuilt objects dropped.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    Canvas canvas(painter);
    for (int i = 0; i < PageCount(); ++i) {
        Pages()->GetPage(i).Visible = false;
        // Off-screen drawing through an empty rect with Visible false drops the page's rebuilt
        // objects. The scratch painter only gives Draw a canvas, and nothing of it is shown.
        Pages()->Draw(i, canvas, TRect {});
    }
    PBox->update();
}

void TPreviewForm::FormResize()
{
    if (PageCount() == 0)
        return;
    // PaintPages draws nothing while LayoutValid is false.
    LayoutValid = false;
    computeLayout();
    scrollToCurrent();
    LayoutValid = true;
    PBox->update();
}

QRect TPreviewForm::PageRect(int index) const
{
    return index >= 0 && std::size_t(index) < m_pageRects.size() ? m_pageRects[std::size_t(index)]
                                                                 : QRect();
}

void TPreviewForm::computeLayout()
{
    const int boxWidth = PBox->width(), boxHeight = PBox->height();
    const int count = PageCount();
    TfrEMFPages& pages = *Pages();
    // Fit zooms come from the current page's size, and pages of another size are scaled by the
    // same zoom. Sides below 1 count as 1, so the divisions never divide by zero.
    const TfrPreparedPage& current = pages.GetPage(std::clamp(CurPage, 1, count) - 1);
    const double w0 = std::max(1, current.PrnInfo.Pgw), h0 = std::max(1, current.PrnInfo.Pgh);
    // Fit width with a 1020-pixel box and a page 1000 units wide gives (1020−20)/1000 = 1.0.
    // Facing pages leave 30 pixels for two pages side by side.
    if (ZoomMode == kFitWidth)
        Zoom = (boxWidth - 20) / w0;
    else if (ZoomMode == kFitPage)
        Zoom = (boxHeight - 20) / h0;
    else if (ZoomMode == kFacingPages)
        Zoom = (boxWidth - 30) / (2 * w0);
    // The 0.01 floor keeps a tiny box from giving a zero or negative zoom.
    Zoom = std::max(Zoom, 0.01);

    auto width = [&](int i) { return roundInt(pages.GetPage(i).PrnInfo.Pgw * Zoom); };
    auto height = [&](int i) { return roundInt(pages.GetPage(i).PrnInfo.Pgh * Zoom); };
    int perRow = 1;
    if (ZoomMode == kFacingPages) {
        perRow = 2;
    } else if (ZoomMode != kFitPage) {
        // perRow is the most pages that fit side by side, with 10-pixel margins and gaps. With a
        // 500-pixel box and 200-pixel pages, 10+210+210 = 430 fits two and a third reaches 640, so
        // perRow is 2. A page wider than the box gives 1.
        int sum = 10, inRow = 0, most = 0;
        for (int i = 0; i < count; ++i) {
            sum += width(i) + 10;
            if (sum > boxWidth) {
                most = std::max(most, inRow);
                inRow = 0;
                sum = 10;
            } else {
                ++inRow;
            }
            if (i == count - 1)
                most = std::max(most, inRow);
        }
        perRow = std::max(most, 1);
    }

    m_pageRects.assign(std::size_t(count), QRect());
    int y = 10, right = 0, bottom = 0;
    for (int first = 0; first < count; first += perRow) {
        int x = 10, rowHeight = 0;
        for (int i = first; i < std::min(count, first + perRow); ++i) {
            const int w = width(i), h = height(i);
            // A lone page narrower than the box is centred: a 600-pixel page in an 800-pixel box
            // starts at 100. In rows of several pages, the first starts at 10.
            const int left = perRow == 1 && w < boxWidth ? (boxWidth - w) / 2 : x;
            m_pageRects[std::size_t(i)] = QRect(left, y, w, h);
            right = std::max(right, left + w);
            rowHeight = std::max(rowHeight, h);
            x += w + 10;
        }
        bottom = y + rowHeight;
        y += rowHeight + 10;
    }
    // The scroll maxima leave a 10-pixel margin past the last page, and a bar with nothing to
    // scroll is disabled.
    const int hMax = std::max(0, right - boxWidth + 10);
    const int vMax = std::max(0, bottom - boxHeight + 10);
    HScrollBar->setMaximum(hMax);
    VScrollBar->setMaximum(vMax);
    HScrollBar->setEnabled(hMax != 0);
    VScrollBar->setEnabled(vMax != 0);
}

void TPreviewForm::scrollToCurrent()
{
    if (PageCount() == 0 || m_pageRects.empty())
        return;
    const QRect r = PageRect(CurPage - 1);
    // The view scrolls only when the current page's top is not already 10 pixels below the view's
    // top. m_scrollingToPage stops verticalScrolled from choosing CurPage again from the new
    // position.
    if (r.top() - 10 != -OffsetY) {
        m_scrollingToPage = true;
        VScrollBar->setValue(r.top() - 10);
        m_scrollingToPage = false;
    }
    updatePageLabel();
}

void TPreviewForm::updatePageLabel()
{
    PageNum->setText(
        label(11) + " " + QString::number(CurPage) + "/" + QString::number(PageCount()));
}

void TPreviewForm::verticalScrolled(int position)
{
    OffsetY = -position;
    if (!m_scrollingToPage && PageCount() > 0) {
        const int line = position + 11;
        for (int i = 0; i < PageCount(); ++i) {
            const QRect r = PageRect(i);
            if (line >= r.top() && line <= r.bottom()) {
                CurPage = i + 1;
                break;
            }
        }
        updatePageLabel();
    }
    PBox->update();
}

void TPreviewForm::horizontalScrolled(int position)
{
    OffsetX = -position;
    PBox->update();
}

void TPreviewForm::PaintPages(QPainter& painter, const QRect& region)
{
    // Cleared first, so a paint that draws everything leaves no work pending.
    m_paintPending = false;
    if (!LayoutValid)
        return;
    if (PageCount() == 0) {
        fillSolid(painter, PBox->rect(), clBtnFace);
        return;
    }
    TfrEMFPages& pages = *Pages();
    const QRegion paintRegion(region);
    QRegion ground(region);
    for (int i = 0; i < PageCount(); ++i) {
        TfrPreparedPage& page = pages.GetPage(i);
        const QRect r = PageRect(i).translated(OffsetX, OffsetY);
        // A page whose top is more than 2000 pixels down counts as not visible, even if the paint
        // region reaches it.
        if (r.top() > 2000 || r.bottom() < 0)
            page.Visible = false;
        else
            page.Visible = paintRegion.intersects(r);
        // The grey ground is clipped to what no visible page covers, shrunk by one pixel on each
        // side, so the page's outline lies over it.
        if (page.Visible)
            ground -= QRegion(r.adjusted(1, 1, -1, -1));
    }
    painter.save();
    painter.setClipRegion(ground);
    fillSolid(painter, PBox->rect(), clGray);
    painter.restore();

    m_cache.keepOnly(Zoom, [&](int i) {
        return i < PageCount() && PageRect(i).translated(OffsetX, OffsetY).intersects(PBox->rect());
    });
    Canvas canvas(painter);
    std::vector<int> toDraw;
    // Pages off screen are drawn through an empty rect with Visible false, which drops their
    // rebuilt objects. Visible pages are collected to be drawn below.
    for (int i = 0; i < PageCount(); ++i) {
        if (pages.GetPage(i).Visible)
            toDraw.push_back(i);
        else
            pages.Draw(i, canvas, TRect {});
    }
    // The current page first; a paint draws pages not yet drawn at this
    // zoom (at least one) until its time is up, shows the rest as blank
    // paper and comes back for them at once, so that no frame takes long
    // however many pages are on screen.
    std::stable_partition(toDraw.begin(), toDraw.end(), [this](int i) { return i == CurPage - 1; });
    // The current page is drawn first, and the budget runs from here.
    const auto deadline = std::chrono::steady_clock::now() + PaintBudget;
    bool pending = false;
    int drawn = 0; // every paint draws at least one page
    for (int i : toDraw) {
        const QRect r = PageRect(i).translated(OffsetX, OffsetY);
        // A cached picture of the same size is only copied. It does not count as drawn and ignores
        // the deadline.
        if (const QImage* image = m_cache.find(i, r.size())) {
            painter.drawImage(r.topLeft(), *image);
            continue;
        }
        // A page larger than the box is drawn where it shows, never kept.
        if (r.width() * r.height() > PBox->width() * PBox->height() || !m_cache.fits(r.size())) {
            paintPage(painter, i, r);
            continue;
        }
        // Once one page has been drawn, any other page past the deadline shows as blank paper, but
        // the current page is always drawn.
        if (drawn > 0 && i != CurPage - 1 && std::chrono::steady_clock::now() >= deadline) {
            fillSolid(painter, r, clWhite);
            rectangleOutline(painter, r, clBlack);
            pending = true;
            continue;
        }
        // The page is drawn into an image at the origin, copied to the screen and kept, so the
        // next paint at this zoom and size only copies it.
        QImage image(r.size(), QImage::Format_RGB32);
        QPainter imagePainter(&image);
        paintPage(imagePainter, i, QRect(QPoint(0, 0), r.size()));
        imagePainter.end();
        painter.drawImage(r.topLeft(), image);
        m_cache.add(i, std::move(image));
        ++drawn;
    }
    m_paintPending = pending;
    // At most one zero-delay timer is pending. It asks for another paint, which goes on with the
    // pages still blank. If the box is hidden by then, the pending flag is dropped instead.
    if (pending && !m_paintScheduled) {
        m_paintScheduled = true;
        // With PBox as the context object, Qt skips the call if the box is destroyed first.
        QTimer::singleShot(0, PBox, [this] {
            m_paintScheduled = false;
            if (PBox->isVisible())
                PBox->update();
            else
                m_paintPending = false;
        });
    }
}

// One page in `r`: white paper with a black border, the background and the
// objects.
void TPreviewForm::paintPage(QPainter& painter, int index, const QRect& r)
{
    TfrEMFPages& pages = *Pages();
    const TfrPreparedPage& page = pages.GetPage(index);
    fillSolid(painter, r, clWhite);
    rectangleOutline(painter, r, clBlack);
    if (page.Background && !page.Background->BadImage() && !page.Background->IsEmpty()) {
        QRect target = r;
        // Modes 0 and 1 fit the background inside the page margins scaled by Zoom, and other modes
        // cover the whole paper. A left margin of 50 at zoom 0.5 starts the background 25 pixels
        // in.
        if (page.BackgroundMode == 0 || page.BackgroundMode == 1)
            target = QRect(r.left() + roundInt(page.Margins[0] * Zoom),
                r.top() + roundInt(page.Margins[1] * Zoom),
                r.width() - roundInt((page.Margins[0] + page.Margins[2]) * Zoom),
                r.height() - roundInt((page.Margins[1] + page.Margins[3]) * Zoom));
        StretchDraw(*page.Background, painter, target, 255, true);
    }
    painter.save();
    // The clip keeps objects outside the paper from spilling onto neighbouring pages or the
    // ground.
    painter.setClipRect(r);
    Canvas canvas(painter);
    try {
        DrawPreviewPage(pages, index, canvas, painter,
            TRect { r.left(), r.top(), r.right() + 1, r.bottom() + 1 });
    } catch (const std::exception& e) {
        // A page that cannot be read back shows why on its paper, not as a
        // page with nothing on it (a print of it fails with the same error).
        const std::exception_ptr error = std::current_exception();
        pages.GetPage(index).Page.reset();
        painter.setPen(Qt::red);
        painter.drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
            QString::fromStdString(IsEngineFailure(error) ? EngineFailureText(error) : e.what()));
    }
    painter.restore();
}

// ---- commands ----------------------------------------------------------------

void TPreviewForm::SelectZoom(int tag)
{
    if (PageCount() == 0)
        return;
    // A zoom change restarts at the left edge. The bar's signal is blocked because OffsetX is
    // already set.
    OffsetX = 0;
    if (tag == kFitWidth || tag == kFitPage || tag == kFacingPages) {
        ZoomMode = tag;
    } else {
        ZoomMode = 0;
        // A percentage tag becomes the zoom: 75 gives 0.75.
        Zoom = tag / 100.0;
    }
    checkZoomItem();
    {
        const QSignalBlocker block(HScrollBar);
        HScrollBar->setValue(0);
    }
    FormResize();
    // Stored after FormResize, so a fit mode stores the zoom it computed.
    LastZoom = Zoom;
    LastZoomMode = ZoomMode;
    PBox->update();
}

void TPreviewForm::popupZoomMenu(QPoint globalPos)
{
    ProcMenu->popup(globalPos);
}

void TPreviewForm::ZoomBtnClick()
{
    if (PageCount() == 0)
        return;
    // The menu opens just below the zoom button.
    popupZoomMenu(ZoomBtn->mapToGlobal(QPoint(0, ZoomBtn->height())));
}

void TPreviewForm::GoToPage(int page)
{
    if (PageCount() == 0)
        return;
    CurPage = std::clamp(page, 1, PageCount());
    updatePageLabel();
    scrollToCurrent();
}

void TPreviewForm::FirstBtnClick()
{
    GoToPage(1);
}

void TPreviewForm::LastBtnClick()
{
    // The last page is not known before the build has ended.
    if (m_building)
        return;
    GoToPage(PageCount());
}

void TPreviewForm::PrevBtnClick()
{
    if (CurPage > 1)
        GoToPage(CurPage - 1);
}

void TPreviewForm::NextBtnClick()
{
    if (PageCount() == 0 || CurPage >= PageCount())
        return;
    int page = CurPage + 1;
    // In facing-pages mode, Next skips the facing page but never goes past the last page. From
    // page 1 of 5 it goes to 3; from page 3 of 4 it goes to 4.
    if (LastZoomMode == kFacingPages && page < PageCount())
        ++page;
    GoToPage(page);
}

void TPreviewForm::ExitBtnClick()
{
    // A modal form ends through done, which also stops a build in progress; a modeless form
    // closes.
    if (isModal())
        done(QDialog::Accepted);
    else
        close();
}

void TPreviewForm::PrintBtnClick()
{
    // Print is refused with no pages or report, during a build, or when there is nothing to print
    // to.
    if (PageCount() == 0 || !m_report || m_building || !canPrint(*this))
        return;
    PreviewPrintDialog& dialog = PreviewPrintDialogInstance();
    PreviewPrintChoice choice;
    m_report->SelectPrinter();
    choice.PrinterIndex = ReportPrinter().PrinterIndex;
    choice.ToPage = PageCount();
    choice.OutputFile = PdfFile;
    if (!dialog.Execute(this, PageCount(), choice))
        return;
    // The output file is used only when no Target was chosen.
    const bool toFile = !choice.Target && !choice.OutputFile.empty();
    TfrPrinter& printer = ReportPrinter();
    const int oldIndex = printer.PrinterIndex;
    // Choosing another system printer for a prepared report rebuilds it for that printer: the old
    // pages are dropped, the report is prepared again and the new pages are taken. If the change
    // fails, nothing is printed.
    if (!choice.Target && !toFile && choice.PrinterIndex != oldIndex && m_report->Prepared) {
        if (!m_report->ChangePrinter(oldIndex, choice.PrinterIndex))
            return;
        m_pages.reset();
        m_report->Prepare();
        takePages();
    }
    // An empty list prints every page; a range gives, for example, "2-5".
    const std::string list = choice.PageRange
        ? std::to_string(choice.FromPage) + "-" + std::to_string(choice.ToPage)
        : std::string();
    // The report prints from its own EMFPages, so the form lends them back for the job.
    DisconnectReport();
    // The pages come back to the preview whatever the print job does.
    struct TakeBack {
        TPreviewForm& form;
        ~TakeBack()
        {
            form.takePages();
            form.InitLayout();
        }
    } takeBack { *this };
    if (choice.Target)
        m_report->PrintPreparedTo(*choice.Target, list, choice.Copies);
    else if (toFile)
        PrintPreparedToPdfFile(*m_report, choice.OutputFile, list, choice.Copies);
    else
        m_report->PrintPrepared(list, choice.Copies);
}

// ---- keys, wheel and window events --------------------------------------------

bool TPreviewForm::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    auto step = [](QScrollBar* bar, int delta) {
        // Keys move the view through the scroll bars, whose valueChanged updates the offsets and
        // the current page. Focus moves only to a bar that is enabled.
        if (bar->isEnabled())
            bar->setFocus();
        bar->setValue(bar->value() + delta);
    };
    switch (event->key()) {
    case Qt::Key_Up:
        step(VScrollBar, -VScrollBar->singleStep());
        return true;
    case Qt::Key_Down:
        step(VScrollBar, VScrollBar->singleStep());
        return true;
    case Qt::Key_Left:
        step(HScrollBar, -HScrollBar->singleStep());
        return true;
    case Qt::Key_Right:
        step(HScrollBar, HScrollBar->singleStep());
        return true;
    case Qt::Key_PageUp:
        // Ctrl+PageUp and Ctrl+PageDown turn pages; without Ctrl the keys scroll by a page step.
        if (ctrl)
            PrevBtnClick();
        else
            step(VScrollBar, -VScrollBar->pageStep());
        return true;
    case Qt::Key_PageDown:
        if (ctrl)
            NextBtnClick();
        else
            step(VScrollBar, VScrollBar->pageStep());
        return true;
    case Qt::Key_Home:
        // Home and End without Ctrl return false, so the focused widget handles them.
        if (!ctrl)
            return false;
        VScrollBar->setValue(0);
        return true;
    case Qt::Key_End:
        if (!ctrl)
            return false;
        LastBtnClick();
        return true;
    case Qt::Key_Space:
        if (PageCount() > 0)
            popupZoomMenu(ZoomBtn->mapToGlobal(QPoint(0, ZoomBtn->height())));
        return true;
    case Qt::Key_Escape:
        ExitBtnClick();
        return true;
    default:
        return false;
    }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses from any filtered widget (buttons, bars, page box, embedding panel) go to
    // handleKey. Only the page box's wheel is taken here, and unhandled events go on as usual.
    bool handled = false;
    if (event->type() == QEvent::KeyPress)
        guarded([&] { handled = handleKey(static_cast<QKeyEvent*>(event)); });
    else if (event->type() == QEvent::Wheel && watched == PBox) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // The event is marked handled, so the page box does not receive the wheel a second time.
        handled = true;
    }
    return handled || QDialog::eventFilter(watched, event);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    guarded([&] { handled = handleKey(event); });
    if (!handled)
        QDialog::keyPressEvent(event);
}

void TPreviewForm::wheelEvent(QWheelEvent* event)
{
    guarded([&] {
        // Each 120-unit notch scrolls singleStep × WheelFactor pixels, and a delta under one notch
        // still scrolls one notch's worth in its direction. With a delta of 240, a step of 10 and
        // a factor of 3, the view moves up by 60.
        const int notches = event->angleDelta().y() / 120;
        const int direction = notches != 0 ? notches : (event->angleDelta().y() > 0 ? 1 : -1);
        if (event->angleDelta().y() == 0)
            return;
        VScrollBar->setValue(
            VScrollBar->value() - direction * VScrollBar->singleStep() * WheelFactor);
    });
    // The event is always accepted, so the wheel does not travel on to the parent.
    event->accept();
}

// ---- panel -----------------------------------------------------------------

TfrPreview::TfrPreview(QWidget* parent)
    : QWidget(parent)
    , m_form(std::make_unique<TPreviewForm>())
{
    // The layout stays empty until Connect moves the form's preview panel into it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TfrPreview::~TfrPreview()
{
    // The borrowed panel goes back to its form before either is destroyed.
    if (m_form && m_form->PreviewPanel->parentWidget() == this) {
        layout()->removeWidget(m_form->PreviewPanel);
        m_form->PreviewPanel->setParent(m_form.get());
    }
}

void TfrPreview::Connect(TfrReport& report)
{
    TPreviewForm& form = *m_form;
    // The panel is moved only on the first Connect; later calls reuse it.
    if (form.PreviewPanel->parentWidget() != this) {
        form.PreviewPanel->setParent(this);
        layout()->addWidget(form.PreviewPanel);
        form.PreviewPanel->show();
    }
    form.ConnectReport(report);
    form.CurPage = 1;
    form.InitLayout();
    form.WheelFactor = 3;
    // The panel now sits outside the form, so the form filters the page box and this widget to
    // keep receiving keys and the wheel.
    form.PBox->installEventFilter(&form);
    installEventFilter(&form);
}

void TfrPreview::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const bool vertical = style == ssBoth || style == ssVertical;
    const bool horizontal = style == ssBoth || style == ssHorizontal;
    m_form->VScrollBar->setVisible(vertical);
    m_form->HScrollBar->setVisible(horizontal);
    // The size grip follows the vertical bar.
    if (auto* grip = m_form->PreviewPanel->findChild<QSizeGrip*>())
        grip->setVisible(vertical);
}

void TfrPreview::SetPopupMenu(QMenu* menu)
{
    m_form->HostMenu = menu;
}

void TfrPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizing or moving the panel recomputes the layout and scrolls back to the current page.
    guarded([&] { m_form->FormResize(); });
}

void TfrPreview::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    guarded([&] { m_form->FormResize(); });
}

// ---- the engine's preview window ------------------------------------------------

void PreviewFormWindow::ShowReport(TfrReport& report)
{
    // Each call makes a new form that deletes itself when closed.
    auto* form = new TPreviewForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->PdfFile = PdfFile;
    form->ShowReport(report);
}

bool PreviewFormWindow::PrepareAndShow(TfrReport& report)
{
    // The form is owned here until it is known to stay open. A modal preview has finished exec by
    // the time BuildAndShow returns, and a failed or empty build leaves the window hidden; either
    // way the form is destroyed on return.
    auto form = std::make_unique<TPreviewForm>();
    form->PdfFile = PdfFile;
    const bool built = form->BuildAndShow(report);
    // A modeless preview stays open and frees itself when closed.
    if (built && !report.ModalPreview && form->isVisible()) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form.release();
    }
    return built;
}

namespace
{

PreviewFormWindow& previewWindow()
{
    // One static window object serves as the engine's preview.
    static PreviewFormWindow window;
    return window;
}

} // namespace

void InstallReportPreviewWindow()
{
    SetReportPreview(&previewWindow());
}

void RemoveReportPreviewWindow()
{
    // The preview is cleared only while it is still this one, so a preview installed by someone
    // else stays in place.
    if (ReportPreview() == &previewWindow())
        SetReportPreview(nullptr);
}

} // namespace omx::preview
