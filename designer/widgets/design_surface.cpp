/*
 * Draws the designer's page and passes the widget's mouse and key input to the surface controller.
 * drawPage draws the paper, background picture, margins, grid, column lines and objects, either
 * into an image that pageImage caches or straight onto the widget's painter; invalidatePage drops
 * the cached image. Each paint shows the page and then draws the controller's selection marks and
 * overlay on top, so overlays never enter the cache. Presses, moves and releases go to the
 * controller with their modifiers, and are followed by repaints, cursor updates and the readout,
 * move and key callbacks.
 */
#include "designer/widgets/design_surface.h"

#include "designer/core/designer_document.h"
#include "designer/widgets/designer_cursors.h"
#include "gui/canvas.h"
#include "gui/guard.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/page_limits.h"
#include "report/view_draw.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace omx::designer
{

using report::TfrView;

DesignSurface::DesignSurface(
    DesignerDocument& document, SurfaceController& controller, QWidget* parent)
    : QWidget(parent)
    , m_doc(document)
    , m_controller(controller)
{
    // Qt does not clear the widget before a paint; the page is drawn over what is there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With mouse tracking, moves with no button held still reach mouseMoveEvent for the cursor and
    // readouts.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void DesignSurface::invalidatePage()
{
    // Clearing both flags means the next paint redraws the cached image if one exists, and
    // otherwise draws straight onto the widget again.
    m_pageValid = false;
    m_pagePainted = false;
    update();
}

const QImage& DesignSurface::pageImage()
{
    // The cached image is redrawn only after invalidatePage.
    if (!m_pageValid) {
        drawPage(m_doc, m_controller, m_page);
        m_pageValid = true;
    }
    return m_page;
}

void DesignSurface::drawPage(
    const DesignerDocument& doc, const SurfaceController& controller, QImage& image)
{
    const report::TfrPage& page = doc.page();
    // The paper is at least 1 x 1, so a zero or negative page size still gives a usable image. The
    // image is reallocated only when the size changes; otherwise it is drawn over after fillRect
    // clears it.
    const int width = std::max(1, page.PrnInfo.Pgw);
    const int height = std::max(1, page.PrnInfo.Pgh);
    if (image.width() != width || image.height() != height)
        image = QImage(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    drawPage(doc, controller, painter);
}

void DesignSurface::drawPage(
    const DesignerDocument& doc, const SurfaceController& controller, QPainter& painter)
{
    const report::TfrPage& page = doc.page();
    const int width = std::max(1, page.PrnInfo.Pgw);
    const int height = std::max(1, page.PrnInfo.Pgh);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    gui::Canvas canvas(painter, 72);

    // The background picture, inside the margins or over the whole paper.
    if (page.Background && !page.Background->BadImage() && !page.Background->IsEmpty()) {
        // BackgroundMode 2 covers the whole paper. Any other mode covers the margin box, whose
        // right and bottom margins are exclusive edges.
        const QRect r = page.BackgroundMode == 2
            ? QRect(0, 0, width, height)
            : QRect(QPoint(page.LeftMargin(), page.TopMargin()),
                QPoint(page.RightMargin() - 1, page.BottomMargin() - 1));
        imaging::StretchDraw(*page.Background, painter, r, 255, true);
    }
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(page.LeftMargin(), page.TopMargin()),
        QPoint(page.RightMargin(), page.BottomMargin())));

    if (controller.showGrid) {
        // Grid dots sit at multiples of the step, starting one step in. A step of 10 on paper 95
        // wide gives 9 columns, at x 10 to 90.
        const double step = controller.rulerStep();
        const int rows = static_cast<int>(height / step);
        const int cols = static_cast<int>(width / step);
        std::vector<QPoint> dots;
        dots.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= cols; ++j)
                dots.emplace_back(static_cast<int>(step * j), static_cast<int>(step * i));
        painter.setPen(QColor(0, 0, 0));
        painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    }

    if (page.ColumnCount >= 2) {
        // Columns and places as a file may give them: as many columns as a
        // page is built with, the sums in 64 bits, lines off the paper left
        // out.
        const int columns = std::min(page.ColumnCount, report::kMaxColumns);
        // Example: margins at 20 and 520, 3 columns and a gap of 10 give a column width of 166.
        // The first pair of lines is then at 20 + 166 - 5 = 181 and 191, and the next pair at 347
        // and 357.
        const std::int64_t columnWidth
            = (std::int64_t(page.RightMargin()) - page.LeftMargin()) / columns;
        QPen pen(QColor(255, 0, 0));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        const auto onPaper = [width](std::int64_t x) { return x >= 0 && x < width; };
        // The lines run from the top margin to the bottom margin, both clamped to the paper, and a
        // line whose x is off the paper is skipped.
        const int top = std::clamp(page.TopMargin(), 0, height);
        const int bottom = std::clamp(page.BottomMargin(), 0, height);
        std::int64_t x = std::int64_t(page.LeftMargin()) + columnWidth - page.ColumnGap / 2;
        for (int c = 1; c < columns; ++c) {
            if (onPaper(x))
                painter.drawLine(int(x), top, int(x), bottom);
            if (page.ColumnGap > 0 && onPaper(x + page.ColumnGap))
                painter.drawLine(int(x + page.ColumnGap), top, int(x + page.ColumnGap), bottom);
            x += columnWidth;
        }
    }

    // Objects draw as designed, band objects across the page's paper.
    report::ViewContext context;
    context.designPage = &page;
    // Objects draw in the page's list order, so later objects paint over earlier ones.
    for (const auto& view : page.Objects) {
        view->PlaceForDrawing(1.0, 1.0, 0, 0, false);
        view->Draw(canvas, context);
    }
    // The black paper border is drawn last, over the objects.
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width - 1, height - 1);
}

namespace
{

QRect toQRect(const report::TRect& r)
{
    // The TRect's Right and Bottom become the QRect's inclusive bottom-right corner.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}

} // namespace

void DesignSurface::paintEvent(QPaintEvent*)
{
    gui::guarded([&] {
        QPainter painter(this);
        // Until the surface has a page image, its first paint draws the
        // page straight into the window; once made, the image is drawn
        // again in place after each change, as edits and clicks come
        // often. On a scaled screen the page is always the image, shown
        // scaled as every later paint shows it.
        if (m_pageValid || !m_page.isNull() || m_pagePainted || devicePixelRatioF() != 1.0) {
            painter.drawImage(0, 0, pageImage());
        } else {
            // Only what is exposed is drawn (the painter clips to it).
            painter.save();
            drawPage(m_doc, m_controller, painter);
            painter.restore();
            // The flag makes the next paint build and show the cached image.
            m_pagePainted = true;
        }
        const SurfaceOverlay o = m_controller.overlay();
        // Overlays are drawn over the page image, never into it: the next
        // paint shows the page as it is.
        // Marks and outlines go to the painter in one call each: a page of
        // thousands of selected objects paints in one pass.
        if (m_controller.marksVisible()) {
            // Each mark is a 6 x 6 square around its point: (x - 3, y - 3) covers x - 3 to x + 2.
            const auto points = m_controller.markPoints();
            std::vector<QRect> marks;
            marks.reserve(points.size());
            for (const auto& [x, y] : points)
                marks.emplace_back(x - 3, y - 3, 6, 6);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0));
            painter.drawRects(marks.data(), static_cast<int>(marks.size()));
        }
        QPen pen(QColor(0x80, 0x80, 0x80));
        // DrawRect and PartitionOutline share one rectangle, with an ellipse added inside it when
        // o.ellipse is set.
        switch (o.kind) {
        case SurfaceOverlay::Kind::None:
            break;
        case SurfaceOverlay::Kind::RubberBand:
            pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toQRect(o.rect));
            break;
        case SurfaceOverlay::Kind::Outlines: {
            std::vector<QRect> outlines;
            outlines.reserve(o.outlines.size());
            for (const auto& r : o.outlines)
                outlines.push_back(toQRect(r));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRects(outlines.data(), static_cast<int>(outlines.size()));
            break;
        }
        case SurfaceOverlay::Kind::DrawRect:
        case SurfaceOverlay::Kind::PartitionOutline:
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toQRect(o.rect));
            if (o.ellipse)
                painter.drawEllipse(toQRect(o.rect));
            break;
        case SurfaceOverlay::Kind::RubberLine:
            // The width is at least 1, and flat caps end the line exactly at its end points.
            pen.setWidth(std::max(1, o.lineWidth));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(o.x1, o.y1, o.x2, o.y2);
            break;
        }
    });
}

MouseState DesignSurface::stateOf(const QMouseEvent* event, bool doubleClick) const
{
    MouseState s;
    s.shift = event->modifiers() & Qt::ShiftModifier;
    s.ctrl = event->modifiers() & Qt::ControlModifier;
    s.doubleClick = doubleClick;
    return s;
}

void DesignSurface::press(QMouseEvent* event, bool doubleClick)
{
    gui::guarded([&] {
        const QPoint p = event->position().toPoint();
        // A left press passes the double-click flag. A right press goes to the controller as a
        // single click with the extra true argument. Other buttons reach no controller call but
        // still repaint and update the readouts.
        if (event->button() == Qt::LeftButton)
            m_controller.mouseDown(p.x(), p.y(), stateOf(event, doubleClick));
        else if (event->button() == Qt::RightButton)
            m_controller.mouseDown(p.x(), p.y(), stateOf(event), true);
        update();
        if (onReadouts)
            onReadouts();
    });
}

void DesignSurface::mousePressEvent(QMouseEvent* event)
{
    press(event, false);
}

void DesignSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, true);
}

void DesignSurface::mouseMoveEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        const QPoint p = event->position().toPoint();
        // The drag state is read before the move, so only a move made during a drag repaints.
        // Other moves just update the cursor and run the callbacks.
        const bool wasDragging = m_controller.dragging();
        m_controller.mouseMove(p.x(), p.y(), stateOf(event));
        updateCursor();
        if (wasDragging)
            update();
        if (onReadouts)
            onReadouts();
        if (onMouseMoved)
            onMouseMoved(p.x(), p.y());
    });
}

void DesignSurface::mouseReleaseEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        // Only a left release reaches the controller; a right press gets no matching release call.
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint p = event->position().toPoint();
        m_controller.mouseUp(p.x(), p.y(), stateOf(event));
        // The release may have changed objects, so the cached page is redrawn on the next paint.
        invalidatePage();
        updateCursor();
        if (onReadouts)
            onReadouts();
    });
}

void DesignSurface::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    // If onKey is unset or returns false, the key goes to QWidget's default handling.
    gui::guarded([&] { used = onKey && onKey(event); });
    if (used)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void DesignSurface::updateCursor()
{
    // Maps the controller's cursor kind to a widget cursor. Cross uses the designer's drawing
    // cursor, and Default removes any cursor set on the widget.
    switch (m_controller.cursor()) {
    case SurfaceCursor::Default:
        unsetCursor();
        break;
    case SurfaceCursor::Cross:
        setCursor(ScreenCursor(crDrawCross));
        break;
    case SurfaceCursor::SizeAll:
        setCursor(Qt::SizeAllCursor);
        break;
    case SurfaceCursor::SizeFDiag:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case SurfaceCursor::SizeVer:
        setCursor(Qt::SizeVerCursor);
        break;
    case SurfaceCursor::SizeBDiag:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case SurfaceCursor::SizeHor:
        setCursor(Qt::SizeHorCursor);
        break;
    }
}

} // namespace omx::designer
