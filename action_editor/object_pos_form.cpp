/*
 * Runs the popup-position dialog: a scroll area holds a fixed square work area showing the host's
 * page picture, or a blank 640x480 page, centred, with the popup's rectangle drawn over it in page
 * coordinates. Mouse events from the work area go to the form's MouseDown, MouseMove and MouseUp.
 * These use PosHitTest to choose a move (DragState 1) or a resize by one of eight handles
 * (DragState 2), then apply each step directly or through ResizeByHandle. The nudge buttons shift
 * the rectangle by one pixel, and each mouse step and nudge ends in UpdateValues, which rewrites
 * the four value labels and repaints. EditObjectPosition builds the form, loads ObjectRect from
 * left/top/width/height and sets Shown so the rectangle is drawn; on OK it converts the rectangle
 * back.
 */
#include "action_editor/object_pos_form.h"

#include "action_editor/editor_frame.h"
#include "base/byte_stream.h"
#include "gui/dialog_button_row.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/property_panel.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace omx::editor
{

namespace
{

// Side of the square work area in pixels; the page and the initial scroll position are both
// centred on its midpoint, 1250.
constexpr int kWorkSize = 2500;
// Grab tolerance in pixels: a point within 5 of an edge or handle still hits it. ResizeByHandle
// also uses it to keep the left and top edges at least 6 before the right and bottom ones.
constexpr int kNear = 5;

// The handle points, 1 to 8 clockwise from the top-left corner.
QPoint HandlePoint(const PosRect& r, int handle)
{
    // Midpoints use integer division, so for left 100 and right 201 the middle handles sit at x
    // 150.
    const int mx = (r.left + r.right) / 2;
    const int my = (r.top + r.bottom) / 2;
    switch (handle) {
    case 1:
        return { r.left, r.top };
    case 2:
        return { mx, r.top };
    case 3:
        return { r.right, r.top };
    case 4:
        return { r.right, my };
    case 5:
        return { r.right, r.bottom };
    case 6:
        return { mx, r.bottom };
    case 7:
        return { r.left, r.bottom };
    default:
        return { r.left, my };
    }
}

// Swaps crossed edges so hit testing works even when right or bottom has ended up before left or
// top; ObjectRect itself is not changed by this.
PosRect Normalised(PosRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The work area: paints the page and the rectangle, passes the mouse on.
class WorkAreaWidget : public QWidget
{
public:
    // The fixed size makes the scroll area show scroll bars. Mouse tracking delivers moves without
    // a button held, so the cursor can follow the handles. The opaque flag is valid because
    // paintEvent fills the whole exposed rectangle before drawing.
    WorkAreaWidget(TObjectPosForm& form, QWidget* parent)
        : QWidget(parent)
        , m_form(form)
    {
        setFixedSize(kWorkSize, kWorkSize);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(192, 192, 192));
        const QRect page = m_form.PageRect;
        const QColor shadow(160, 160, 160);
        // Two 5-pixel strips, offset by 5 below and to the right of the page, give it a drop
        // shadow.
        p.fillRect(QRect(page.left() + 5, page.bottom() + 2, page.width(), 5), shadow);
        p.fillRect(QRect(page.right() + 2, page.top() + 5, 5, page.height()), shadow);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(-1, -1, 0, 0));
        // PageRect has the picture's own size (see loadPage), so the image covers the page
        // exactly.
        if (!m_form.PageBitmap.isNull())
            p.drawImage(page.topLeft(), m_form.PageBitmap);
        else
            p.fillRect(page, Qt::white);
        // Shown is set only by EditObjectPosition; a form shown any other way draws the page
        // alone.
        if (!m_form.Shown)
            return;
        // The rectangle inverts what lies under it, so it shows on any
        // picture.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        // ObjectRect is in page coordinates, so it is shifted by the page's top-left corner; right
        // and bottom are exclusive, hence the -1 before drawing.
        const PosRect r = m_form.ObjectRect;
        const QPoint origin = page.topLeft();
        const QRect frame(
            QPoint(r.left, r.top) + origin, QPoint(r.right - 1, r.bottom - 1) + origin);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(frame.normalized().adjusted(0, 0, -1, -1));
        // Handles are 10x10 squares centred on the eight points, drawn only while idle, so they
        // vanish during a move or resize.
        if (m_form.DragState == 0)
            for (int h = 1; h <= 8; ++h) {
                const QPoint c = HandlePoint(r, h) + origin;
                p.fillRect(QRect(c.x() - 5, c.y() - 5, 10, 10), Qt::black);
            }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only the left button starts a drag; the form's handlers run inside gui::guarded.
        if (e->button() == Qt::LeftButton)
            gui::guarded([&] { m_form.MouseDown(e->position().toPoint()); });
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        gui::guarded([&] {
            const QPoint p = e->position().toPoint();
            // The cursor follows the hit test only while idle, so the shape chosen at the press
            // stays for the whole drag.
            if (m_form.DragState == 0)
                setCursor(m_form.CursorAt(p));
            m_form.MouseMove(p);
        });
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            gui::guarded([&] { m_form.MouseUp(); });
    }

private:
    TObjectPosForm& m_form;
};

// Draws a 9x9 right-pointing triangle rotated about the image centre: tag 0 by 180 (left), 1 by
// 270 (up), 2 by 0 (right) and 3 by 90 (down), the same tags Nudge reads.
QImage ArrowGlyph(int tag)
{
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    QPolygonF tri({ QPointF(2, 1), QPointF(7, 4.5), QPointF(2, 8) }); // right
    QTransform t;
    t.translate(4.5, 4.5);
    t.rotate(tag == 0 ? 180 : tag == 1 ? 270 : tag == 2 ? 0 : 90);
    t.translate(-4.5, -4.5);
    p.drawPolygon(t.map(tri));
    return img;
}

// Function-local static holding the hook; SetObjectPosShownHook replaces it, and
// EditObjectPosition copies it for each dialog.
std::function<void(TObjectPosForm&)>& shownHook()
{
    static std::function<void(TObjectPosForm&)> hook;
    return hook;
}

} // namespace

// Works on the normalised rectangle, and points more than kNear outside it give -1. In the top and
// bottom bands, x picks a corner or middle handle; between the bands only a point near the
// vertical middle of the left or right edge picks 8 or 4. For left 100, right 200, top 50, bottom
// 150: (103,52) gives 1, (150,52) gives 2, (130,52) falls through to the inside test and gives 0,
// (97,100) gives 8, and (97,70) is not inside and gives -1.
int PosHitTest(const PosRect& rect, QPoint point)
{
    const PosRect r = Normalised(rect);
    const int x = point.x();
    const int y = point.y();
    if (x < r.left - kNear || x > r.right + kNear || y < r.top - kNear || y > r.bottom + kNear)
        return -1;
    const int mx = (r.left + r.right) / 2;
    const int my = (r.top + r.bottom) / 2;
    int handle = 0;
    auto row = [&](int left, int middle, int right) {
        if (x <= r.left + kNear)
            handle = left;
        else if (x >= r.right - kNear)
            handle = right;
        else if (std::abs(x - mx) <= kNear)
            handle = middle;
    };
    if (y <= r.top + kNear) {
        row(1, 2, 3);
    } else if (y < r.bottom - kNear) {
        if (std::abs(y - my) <= kNear) {
            if (x <= r.left + kNear)
                handle = 8;
            else if (x >= r.right - kNear)
                handle = 4;
        }
    } else {
        row(7, 6, 5);
    }
    if (handle != 0)
        return handle;
    // Right and bottom are exclusive, as in PosRect.
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return inside ? 0 : -1;
}

// Handles 1, 7 and 8 move left; 3, 4 and 5 move right; 1, 2 and 3 move top; 5, 6 and 7 move
// bottom; 0 or any other value changes nothing. With left 100 and right 200, handle 1 with dx +150
// gives left min(250, 194) = 194, and handle 4 with dx -150 gives right max(50, 101) = 101.
PosRect ResizeByHandle(PosRect r, int handle, int dx, int dy)
{
    // An edge dragged past its limit stops at it.
    if (handle == 1 || handle == 7 || handle == 8)
        r.left = std::min(r.left + dx, r.right - kNear - 1);
    if (handle == 3 || handle == 4 || handle == 5)
        r.right = std::max(r.right + dx, r.left + 1);
    if (handle == 1 || handle == 2 || handle == 3)
        r.top = std::min(r.top + dy, r.bottom - kNear - 1);
    if (handle == 5 || handle == 6 || handle == 7)
        r.bottom = std::max(r.bottom + dy, r.top + 1);
    return r;
}

// Builds the scroll area over the work area, then a 51-pixel bottom strip with four value cells,
// the nudge pad and OK/Cancel; loadPage runs last, and the dialog asks to open maximised.
TObjectPosForm::TObjectPosForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Position"));
    resize(600, 380);
    setMinimumSize(600, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setBackgroundRole(QPalette::Mid);
    ScrollBox->setStyleSheet(QStringLiteral("QScrollArea { background: #c0c0c0; }"));
    WorkArea = new WorkAreaWidget(*this, ScrollBox);
    ScrollBox->setWidget(WorkArea);
    layout->addWidget(ScrollBox, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(51);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    // Each cell is a 96x24 captioned panel whose value label starts at "0" and sits 4 pixels into
    // the panel's client area; UpdateValues rewrites these labels.
    auto cell = [&](const char* caption) {
        auto* panel = new gui::TTessaryPropertyPanel(bottom);
        panel->setCaption(caption);
        panel->setFixedSize(96, 24);
        panel->setDividerPos(56);
        auto* value = new QLabel(QStringLiteral("0"), panel);
        value->setGeometry(panel->clientArea().adjusted(4, 0, 0, 0));
        row->addWidget(panel);
        return value;
    };
    LeftValue = cell("Left:");
    TopValue = cell("Top:");
    WidthValue = cell("Width:");
    HeightValue = cell("Height:");
    row->addStretch(1);

    auto* pad = new QWidget(bottom);
    pad->setFixedSize(39, 39);
    const char* hints[] = { "Nudge Left", "Nudge up", "Nudge right", "Nudge down" };
    // The four 13x13 buttons form a cross inside the 39x39 pad; the hints and places are indexed
    // by the same tag that Nudge reads.
    const QPoint places[] = { { 0, 13 }, { 13, 0 }, { 26, 13 }, { 13, 26 } };
    for (int tag = 0; tag < 4; ++tag) {
        auto* b = new gui::TTessarySpeedButton(pad);
        b->SetKind(gui::TTessaryButtonKinds::tqkGlyphOnly);
        b->SetGlyph(ButtonGlyphBitmap(ArrowGlyph(tag)));
        b->setToolTip(QString::fromUtf8(hints[tag]));
        b->setGeometry(QRect(places[tag], QSize(13, 13)));
        // The tag is captured by value, so each button nudges in its own direction.
        b->OnClick = [this, tag] { gui::guarded([&] { Nudge(tag); }); };
        NudgeButtons[tag] = b;
    }
    row->addWidget(pad);
    row->addSpacing(4);
    const gui::DialogButtonRow buttons = gui::MakeDialogButtonRow(bottom, *this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    for (QPushButton* b : { buttons.ok, buttons.cancel }) {
        b->setFixedSize(75, 25);
        row->addWidget(b);
    }
    layout->addWidget(bottom);

    loadPage();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TObjectPosForm::loadPage()
{
    // Clearing first means any failure (no query callback, no answer, a file that is not regular,
    // an image that will not load) leaves a blank page.
    PageBitmap = QImage();
    // The host answers with a picture file of the page; the file is the
    // host's and stays.
    const std::string title = plugin::GetHostVariable("[PageTitle]");
    std::string answer;
    if (plugin::hostCallbacks().HostQuery && plugin::AskHost(plugin::hqPageImage, title, answer)
        && !answer.empty()) {
        // Only a regular file is opened (base's file rule): a pipe would
        // keep the loader waiting.
        QImage picture;
        if (fileKind(answer) == FileKind::Regular && picture.load(QString::fromStdString(answer))
            && !picture.isNull())
            PageBitmap = picture.convertToFormat(QImage::Format_RGB32);
    }
    // The page is centred in the work area: an 800x600 picture lands at (850, 950), and the
    // 640x480 fallback at (930, 1010) is centred the same way.
    if (!PageBitmap.isNull())
        PageRect = QRect(kWorkSize / 2 - PageBitmap.width() / 2,
            kWorkSize / 2 - PageBitmap.height() / 2, PageBitmap.width(), PageBitmap.height());
    else
        PageRect = QRect(930, 1010, 640, 480);
}

void TObjectPosForm::CenterView()
{
    // Scrolls so the work area's centre is mid-view; a 600x329 viewport gets horizontal value 950
    // and vertical value 1086.
    const QSize view = ScrollBox->viewport()->size();
    ScrollBox->horizontalScrollBar()->setValue(kWorkSize / 2 - view.width() / 2);
    ScrollBox->verticalScrollBar()->setValue(kWorkSize / 2 - view.height() / 2);
}

void TObjectPosForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Recentres after every resize, including the maximise the constructor requests.
    CenterView();
}

void TObjectPosForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Values and centring wait for the show, by which time EditObjectPosition has set ObjectRect
    // and the viewport has its real size.
    UpdateValues();
    CenterView();
}

void TObjectPosForm::UpdateValues()
{
    LeftValue->setText(QString::number(ObjectRect.left));
    TopValue->setText(QString::number(ObjectRect.top));
    // Width and height come from the exclusive right and bottom edges.
    WidthValue->setText(QString::number(ObjectRect.right - ObjectRect.left));
    HeightValue->setText(QString::number(ObjectRect.bottom - ObjectRect.top));
    WorkArea->update();
}

void TObjectPosForm::Nudge(int tag)
{
    // Tag 0 gives dx -1, 2 gives +1, 1 gives dy -1 and 3 gives +1; all four edges shift, so the
    // size is kept, and any other tag leaves the rectangle as it is.
    const int dx = tag == 0 ? -1 : tag == 2 ? 1 : 0;
    const int dy = tag == 1 ? -1 : tag == 3 ? 1 : 0;
    ObjectRect.left += dx;
    ObjectRect.right += dx;
    ObjectRect.top += dy;
    ObjectRect.bottom += dy;
    UpdateValues();
}

Qt::CursorShape TObjectPosForm::CursorAt(QPoint p) const
{
    // The work-area point is made page-relative; opposite corners share a diagonal cursor,
    // opposite middles a straight one, and the inside shows the move cursor.
    switch (PosHitTest(ObjectRect, p - PageRect.topLeft())) {
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 4:
    case 8:
        return Qt::SizeHorCursor;
    case 0:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void TObjectPosForm::MouseDown(QPoint p)
{
    // A press outside the grab area starts nothing. Inside the rectangle it starts a move (1); on
    // a handle it starts a resize (2) and remembers which handle; the repaint then hides the
    // handles.
    const int hit = PosHitTest(ObjectRect, p - PageRect.topLeft());
    if (hit < 0)
        return;
    LastPoint = p;
    DragState = hit == 0 ? 1 : 2;
    DragHandle = hit;
    UpdateValues();
}

void TObjectPosForm::MouseMove(QPoint p)
{
    if (DragState == 0)
        return;
    // Deltas are taken from the previous event, not the press point, so each step applies to the
    // rectangle as it is now; the page offset cancels out of the difference.
    const int dx = p.x() - LastPoint.x();
    const int dy = p.y() - LastPoint.y();
    if (DragState == 1) {
        ObjectRect.left += dx;
        ObjectRect.right += dx;
        ObjectRect.top += dy;
        ObjectRect.bottom += dy;
    } else {
        ObjectRect = ResizeByHandle(ObjectRect, DragHandle, dx, dy);
    }
    LastPoint = p;
    UpdateValues();
}

void TObjectPosForm::MouseUp()
{
    if (DragState == 0)
        return;
    // Back to idle; the repaint brings the handles back.
    DragState = 0;
    DragHandle = 0;
    UpdateValues();
}

void SetObjectPosShownHook(std::function<void(TObjectPosForm&)> hook)
{
    shownHook() = std::move(hook);
}

bool EditObjectPosition(const std::string& caption, int& left, int& top, int& width, int& height)
{
    try {
        TObjectPosForm form(QApplication::activeWindow());
        form.setWindowTitle(QString::fromStdString(caption + " Position"));
        // Left 10, top 20, width 150 and height 120 become {10, 20, 160, 140}.
        form.ObjectRect = { left, top, left + width, top + height };
        form.Shown = true;
        if (shownHook()) {
            auto hook = shownHook();
            // The hook is copied and queued with a zero timer on the form, so it runs from exec's
            // event loop once the dialog is running.
            QTimer::singleShot(0, &form, [&form, hook] { hook(form); });
        }
        if (form.exec() != QDialog::Accepted)
            return false;
        // The caller's values are written only on OK; width and height are read back as right
        // minus left and bottom minus top.
        left = form.ObjectRect.left;
        top = form.ObjectRect.top;
        width = form.ObjectRect.right - form.ObjectRect.left;
        height = form.ObjectRect.bottom - form.ObjectRect.top;
        return true;
    } catch (const std::exception& e) {
        // An exception from building or running the dialog is reported and the answer is false,
        // leaving the four values untouched.
        plugin::ReportException(e);
        return false;
    }
}

} // namespace omx::editor
