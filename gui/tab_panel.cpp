/*
 * Keeps the panel's contents margins in step with its border width and side margins, and paints
 * the whole face into an image first, so renderFace returns the same pixels the screen shows. Each
 * setter returns early on an unchanged value. Setters that move the client area call
 * updateClientArea before update, so child layouts see the new margins.
 */
#include "gui/tab_panel.h"

#include "gui/control_face_p.h"
#include "gui/theme_utils.h"

#include <QPainter>

namespace omx::gui
{

TTessaryTabPanel::TTessaryTabPanel(QWidget* parent)
    : QWidget(parent)
{
    // Only the height is chosen here; the width stays at whatever it already is.
    resize(width(), 30);
    // The face covers every pixel, so Qt need not erase the background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateClientArea();
}

void TTessaryTabPanel::setLeftMargin(int margin)
{
    if (margin == m_leftMargin)
        return;
    m_leftMargin = margin;
    updateClientArea();
    update();
}

void TTessaryTabPanel::setRightMargin(int margin)
{
    if (margin == m_rightMargin)
        return;
    m_rightMargin = margin;
    updateClientArea();
    update();
}

void TTessaryTabPanel::setBorderWidth(int width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    updateClientArea();
    update();
}

void TTessaryTabPanel::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TTessaryTabPanel::setWallpaper(const QImage& picture)
{
    m_wallpaper = picture;
    update();
}

// With the defaults (border 0, left 1, right 4) on a 200 by 30 panel: left 1, top 1, right 196,
// bottom 29, so the rectangle is 195 by 28 at (1, 1).
QRect TTessaryTabPanel::clientArea() const
{
    const int left = m_borderWidth + m_leftMargin;
    const int top = m_borderWidth + 1;
    const int right = width() - m_borderWidth - m_rightMargin;
    const int bottom = height() - m_borderWidth - 1;
    return QRect(left, top, right - left, bottom - top);
}

void TTessaryTabPanel::updateClientArea()
{
    // These are the same four offsets clientArea uses, so layouts and clientArea agree.
    setContentsMargins(m_borderWidth + m_leftMargin, m_borderWidth + 1,
        m_borderWidth + m_rightMargin, m_borderWidth + 1);
}

QImage TTessaryTabPanel::renderFace() const
{
    QImage face = detail::newFace(*this);
    QPainter painter(&face);
    const QRect all(0, 0, width(), height());
    if (hasWallpaper()) {
        // With smoothing off, a stretched wallpaper keeps hard pixel edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(all, m_wallpaper);
    } else {
        fillSolid(painter, all, m_color);
    }
    // The shadow row is drawn last, so it also covers the bottom row of the wallpaper.
    fillSolid(painter, QRect(0, height() - 1, width(), 1), clBtnShadow);
    return face;
}

void TTessaryTabPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

} // namespace omx::gui
