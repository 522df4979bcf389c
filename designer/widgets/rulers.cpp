/*
 * Draws one ruler strip beside the design surface: a pale yellow field with lines along both long
 * edges, a tick at every ruler step, and a label at each whole division. setOrigin moves the ticks
 * along with the surface and repaints only when something changed. paintEvent reads the step, the
 * ticks per division and the label format from the SurfaceController on every paint, so a change
 * there shows at the next repaint.
 */
#include "designer/widgets/rulers.h"

#include "designer/core/surface_controller.h"

#include <QPainter>

namespace omx::designer
{

Ruler::Ruler(Qt::Orientation orientation, SurfaceController& controller, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_controller(controller)
{
    // paintEvent fills the whole rectangle first, so Qt is told it need not erase the background
    // before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    setFont(f);
    if (orientation == Qt::Horizontal)
        setFixedHeight(20);
    else
        setFixedWidth(20);
}

void Ruler::setOrigin(int origin, int length)
{
    // Repainting only on a real change means an unmoved surface costs no repaint.
    if (origin == m_origin && length == m_length)
        return;
    m_origin = origin;
    m_length = length;
    update();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 200));
    p.setPen(Qt::black);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int across = horizontal ? height() : width();
    if (horizontal) {
        p.drawLine(0, 0, width(), 0);
        p.drawLine(0, height() - 1, width(), height() - 1);
    } else {
        p.drawLine(0, 0, 0, height());
        p.drawLine(width() - 1, 0, width() - 1, height());
    }
    const double step = m_controller.rulerStep();
    const int ticks = m_controller.rulerTicks();
    // With no page length or a non-positive step, only the field and the edge lines are drawn; the
    // check also keeps the division by step below meaningful.
    if (m_length <= 0 || step <= 0)
        return;
    const QFontMetrics fm(font());
    // Example: length 1000 and step 12.5 give count 80, so the loop draws 81 ticks, at both ends
    // of the page.
    const int count = static_cast<int>(m_length / step);
    for (int d = 0; d <= count; ++d) {
        const int pos = static_cast<int>(d * step) + m_origin;
        // With ticks 8: d = 8, 16, ... run the full width across, d = 4, 12, ... are 7 pixels
        // long, and every other tick is 4.
        int tick = 4;
        if (d % ticks == 0)
            tick = across;
        else if (d % (ticks / 2) == 0)
            tick = 7;
        if (horizontal)
            p.drawLine(pos, across - tick, pos, across);
        else
            p.drawLine(across - tick, pos, across, pos);
        if (d % ticks != 0)
            continue;
        const int division = d / ticks;
        // Format 0 labels a division by division times m_dpi, so division 2 at 600 dpi reads
        // "1200"; any other format shows the division number.
        const QString label
            = QString::number(m_controller.rulerFormat() == 0 ? division * m_dpi : division);
        if (horizontal) {
            p.drawText(pos + 3, 1 + fm.ascent(), label);
        } else {
            // Vertical labels are rotated -90 so they read upward, their last character ending 2
            // pixels past the tick at pos.
            p.save();
            p.translate(1 + fm.ascent(), pos + 2 + fm.horizontalAdvance(label));
            p.rotate(-90);
            p.drawText(0, 0, label);
            p.restore();
        }
    }
}

} // namespace omx::designer
