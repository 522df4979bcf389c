/*
 * Draws the divider's lines through drawLines, which both the transparent on-screen paint and the
 * opaque renderFace use, so the two differ only in what lies behind the lines.
 */
#include "gui/divider.h"

#include "gui/control_face_p.h"
#include "gui/theme_utils.h"

#include <QPainter>

namespace omx::gui
{

TTessaryDivider::TTessaryDivider(QWidget* parent)
    : QWidget(parent)
{
    resize(8, 50);
}

void TTessaryDivider::setOrientation(TDividerOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    update();
}

void TTessaryDivider::setStyle(TDividerStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TTessaryDivider::drawLines(QImage& face) const
{
    QPainter painter(&face);
    const int w = width(), h = height();
    if (m_style == dsDotted) {
        const bool horizontal = m_orientation == doHorizontal;
        const int length = horizontal ? w : h;
        // Dotted style: one shadow pixel every third pixel along the middle row or column, so a
        // 10-pixel horizontal divider gets dots at x = 0, 3, 6 and 9.
        for (int i = 0; i < length; i += 3) {
            const QPoint at = horizontal ? QPoint(i, h / 2) : QPoint(w / 2, i);
            fillSolid(painter, QRect(at, QSize(1, 1)), clBtnShadow);
        }
    } else if (m_orientation == doVertical) {
        // Etched style: a shadow line and a highlight line side by side; at the default width of 8
        // they fall on columns 3 and 4.
        fillSolid(painter, QRect(w / 2 - 1, 0, 1, h), clBtnShadow);
        fillSolid(painter, QRect(w / 2, 0, 1, h), clBtnHighlight);
    } else {
        fillSolid(painter, QRect(0, h / 2, w, 1), clBtnShadow);
        fillSolid(painter, QRect(0, h / 2 + 1, w, 1), clBtnHighlight);
    }
}

QImage TTessaryDivider::renderFace() const
{
    QImage face = detail::newFace(*this);
    // The button face stands in for the parent's background that paintEvent leaves showing.
    face.fill(toQColor(clBtnFace));
    drawLines(face);
    return face;
}

void TTessaryDivider::paintEvent(QPaintEvent*)
{
    // A graphic control: only the lines are drawn over the parent.
    QImage lines(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    lines.fill(Qt::transparent);
    drawLines(lines);
    QPainter(this).drawImage(0, 0, lines);
}

} // namespace omx::gui
