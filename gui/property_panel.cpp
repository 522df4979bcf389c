/*
 * The panel paints a framed caption cell next to or above a value area, and keeps its contents
 * margins on that value area so laid-out children stay inside it. Each setter returns early on an
 * unchanged value; when the change moves geometry it calls realign to recompute the margins, and
 * then it repaints. The caption, the accelerator flag and the focus control also rebuild the
 * window shortcut through updateShortcut. Painting renders the whole face into an image in one of
 * two layouts, chosen by orientation, and copies it onto the widget.
 */
#include "gui/property_panel.h"

#include "gui/control_face_p.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace omx::gui
{

namespace
{

// The class library's rectangle with an inside-frame pen of `width`: the
// outline lies inside `r`; the rest is filled when `fill` is given.
void insideFrame(QPainter& painter, const QRect& r, int width, Color pen, const Color* fill)
{
    // An empty rectangle draws nothing, so a collapsed cell leaves no stray pen strips.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The fill is inset by `width` on every side, so the four strips drawn after it form the
    // border; for example, a 100x20 rectangle at width 2 gets a 96x16 fill.
    if (fill)
        fillSolid(painter, r.adjusted(width, width, -width, -width), *fill);
    // Top, bottom, left and right strips, each `width` thick; the corners are painted twice in the
    // pen colour.
    fillSolid(painter, QRect(r.x(), r.y(), r.width(), width), pen);
    fillSolid(painter, QRect(r.x(), r.y() + r.height() - width, r.width(), width), pen);
    fillSolid(painter, QRect(r.x(), r.y(), width, r.height()), pen);
    fillSolid(painter, QRect(r.x() + r.width() - width, r.y(), width, r.height()), pen);
}

} // namespace

TTessaryPropertyPanel::TTessaryPropertyPanel(QWidget* parent)
    : QWidget(parent)
    , m_captionColor(IsHiColorDisplay ? rgbColor(230, 230, 230) : clBtnFace)
{
    // paintEvent covers every pixel with the face image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keeps the width, sets the default height, then realign sets the margins for the default
    // settings.
    resize(width(), 39);
    realign();
}

// The accelerator comes from the caption text, so a new caption also rebuilds the shortcut.
void TTessaryPropertyPanel::setCaption(const std::string& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateShortcut();
    update();
}

void TTessaryPropertyPanel::setSubCaption(const std::string& text)
{
    if (text == m_subCaption)
        return;
    m_subCaption = text;
    update();
}

void TTessaryPropertyPanel::setShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    updateShortcut();
    update();
}

void TTessaryPropertyPanel::setDividerPos(int pos)
{
    if (pos == m_dividerPos)
        return;
    m_dividerPos = pos;
    realign();
    update();
}

void TTessaryPropertyPanel::setDrawTopLine(bool on)
{
    if (on == m_drawTopLine)
        return;
    m_drawTopLine = on;
    realign();
    update();
}

void TTessaryPropertyPanel::setDrawRightLine(bool on)
{
    if (on == m_drawRightLine)
        return;
    m_drawRightLine = on;
    realign();
    update();
}

void TTessaryPropertyPanel::setCaptionPos(int pos)
{
    if (pos == m_captionPos)
        return;
    m_captionPos = pos;
    realign();
    update();
}

void TTessaryPropertyPanel::setOrientation(TPropertyPanelOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    realign();
    update();
}

// A negative width is ignored and the old width stays.
void TTessaryPropertyPanel::setBorderWidth(int width)
{
    if (width == m_borderWidth || width < 0)
        return;
    m_borderWidth = width;
    realign();
    update();
}

void TTessaryPropertyPanel::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TTessaryPropertyPanel::setFontColor(Color color)
{
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    update();
}

// There is no early return here, so the shortcut is rebuilt even for the same control; there is no
// repaint because the control does not affect drawing.
void TTessaryPropertyPanel::setFocusControl(QWidget* control)
{
    m_focusControl = control;
    updateShortcut();
}

void TTessaryPropertyPanel::updateShortcut()
{
    // The helper gets the current shortcut, and what it returns replaces it.
    m_shortcut = detail::acceleratorShortcut(
        *this, m_shortcut, m_caption, m_focusControl, m_showAccelChar);
}

bool TTessaryPropertyPanel::DialogChar(QChar key)
{
    return detail::focusByAccelerator(*this, m_caption, m_showAccelChar, m_focusControl, key);
}

// Worked example: 300x39 widget, defaults (border 2, both lines on, horizontal, divider 125): left
// 127, top 2, right 298, bottom 37, giving 171x35. In poVertical with a font height of 16, top
// becomes 2+16+2+4=24 and left stays 2. The bottom border is always excluded; the top and right
// only while their lines are drawn.
QRect TTessaryPropertyPanel::clientArea() const
{
    const int bw = m_borderWidth;
    int left = bw, top = m_drawTopLine ? bw : 0;
    int right = width() - (m_drawRightLine ? bw : 0), bottom = height() - bw;
    if (m_orientation == poVertical)
        top += fontMetrics().height() + bw + 4;
    else
        left += m_dividerPos;
    return QRect(left, top, right - left, bottom - top);
}

void TTessaryPropertyPanel::realign()
{
    const QRect area = clientArea();
    // QRect::right() is left+width-1, hence the extra -1; for the example above, area.right() is
    // 297 and the right margin is 300-297-1=2.
    setContentsMargins(
        area.left(), area.top(), width() - area.right() - 1, height() - area.bottom() - 1);
}

// When a line is off, the frame reaches one border width past the widget on that side, so that
// side's frame strip falls outside the widget.
QRect TTessaryPropertyPanel::frameRect() const
{
    QRect r(0, 0, width(), height());
    if (!m_drawTopLine)
        r.setTop(r.top() - m_borderWidth);
    if (!m_drawRightLine)
        r.setRight(r.right() + m_borderWidth);
    return r;
}

int TTessaryPropertyPanel::textFlags() const
{
    return int(Qt::TextExpandTabs) | detail::prefixFlag(m_showAccelChar);
}

Color TTessaryPropertyPanel::textColor() const
{
    if (isEnabled())
        return m_fontColor;
    // Disabled text is grey, whatever the font colour.
    return IsHiColorDisplay ? rgbColor(128, 128, 128) : clGrayText;
}

// With a 39-high frame and 16-high text: a centred caption starts at 11; with a sub-caption it
// starts at 19-16=3, so the caption ends at mid-height and the sub-caption starts there. Positions
// count from the frame's top, which is -border when the top line is off.
QRect TTessaryPropertyPanel::captionRect() const
{
    const QRect r = frameRect();
    const int textHeight
        = detail::captionSize(fontMetrics(), QString::fromStdString(m_caption), m_showAccelChar)
              .height();
    int top = 0;
    if (m_captionPos >= 0)
        top = r.top() + m_captionPos;
    else if (m_subCaption.empty())
        top = r.top() + (r.height() - textHeight) / 2;
    else
        top = r.top() + r.height() / 2 - textHeight;
    // An 8-pixel inset on the left; the right edge stops one border width short of the divider.
    const int left = r.left() + 8, right = r.left() + m_dividerPos - m_borderWidth;
    return QRect(left, top, right - left, textHeight);
}

QRect TTessaryPropertyPanel::subCaptionRect() const
{
    const QRect r = frameRect();
    const QRect caption = captionRect();
    const int top = caption.y() + caption.height();
    // From the caption's bottom down to the frame's bottom, with the same left and width.
    return QRect(caption.x(), top, caption.width(), r.y() + r.height() - top);
}

void TTessaryPropertyPanel::paintVertical(QPainter& painter, const QRect& r) const
{
    const int bw = m_borderWidth;
    // The whole frame is filled with the value colour; the caption band is then drawn at its
    // top-left corner, inside the border.
    insideFrame(painter, r, bw, clBtnShadow, &m_color);
    const QSize text
        = detail::captionSize(fontMetrics(), QString::fromStdString(m_caption), m_showAccelChar);
    // The text size is padded by 8 in width and 4 in height; the band runs 20 pixels past it but
    // never past the frame's right.
    const QRect caption(r.x() + bw, r.y() + bw, text.width() + 8, text.height() + 4);
    const int bandRight = std::min(caption.x() + caption.width() + 20, r.x() + r.width());
    const QRect band(caption.x(), caption.y(), bandRight - caption.x(), caption.height());
    const QRect line(band.x(), band.y() + band.height(), band.width(), bw);
    // On hi-colour displays the band and its underline shade into the value colour; otherwise they
    // are solid.
    if (IsHiColorDisplay) {
        FillSteppedGradient(painter, band, m_captionColor, m_color, 0);
        FillSteppedGradient(painter, line, clBtnShadow, m_color, 0);
    } else {
        fillSolid(painter, band, m_captionColor);
        fillSolid(painter, line, clBtnShadow);
    }
    painter.setPen(toQColor(textColor()));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | textFlags(),
        QString::fromStdString(m_caption));
}

void TTessaryPropertyPanel::paintHorizontal(QPainter& painter, const QRect& r) const
{
    const int bw = m_borderWidth;
    // The value cell starts one border width left of the divider, so the two frames overlap and
    // share a single-thickness line; with divider 125 and border 2, the caption cell covers x
    // 0..124 and the value cell starts at 123.
    insideFrame(
        painter, QRect(r.x(), r.y(), m_dividerPos, r.height()), bw, clBtnShadow, &m_captionColor);
    const int valueLeft = r.x() + m_dividerPos - bw;
    insideFrame(painter, QRect(valueLeft, r.y(), r.x() + r.width() - valueLeft, r.height()), bw,
        clBtnShadow, &m_color);
    painter.setPen(toQColor(textColor()));
    // TextDontClip lets a long caption run past its rectangle.
    painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | textFlags(),
        QString::fromStdString(m_caption));
    // The sub-caption gets no prefix flag, so its '&' characters are drawn as written.
    if (!m_subCaption.empty())
        painter.drawText(subCaptionRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
            QString::fromStdString(m_subCaption));
}

QImage TTessaryPropertyPanel::renderFace() const
{
    QImage face = detail::newFace(*this);
    QPainter painter(&face);
    // A painter on an image does not take the widget's font, so it is set here.
    painter.setFont(font());
    if (m_orientation == poVertical)
        paintVertical(painter, frameRect());
    else
        paintHorizontal(painter, frameRect());
    return face;
}

void TTessaryPropertyPanel::paintEvent(QPaintEvent*)
{
    // The full face is drawn on every paint, whatever region the event asks for.
    QPainter(this).drawImage(0, 0, renderFace());
}

void TTessaryPropertyPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The margins depend on the width and height, so they follow every resize.
    realign();
}

void TTessaryPropertyPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The font height sets the vertical layout's top margin; the enabled state only changes the
    // text colour.
    if (event->type() == QEvent::FontChange)
        realign();
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace omx::gui
