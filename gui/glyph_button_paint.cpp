// Painting of the speed button and the plain button: the themed face, the
// system parts in the visual style, and the classic edges.

#include "gui/glyph_buttons.h"
#include "gui/qt_color.h"

#include "gui/tab_panel.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QPainter>

#include <algorithm>

namespace omx::gui
{

namespace
{

// One cache slot serves all speed buttons and another all plain buttons; each button's glyph takes
// its images from the slot of its class.
GlyphCacheSlot& speedButtonCache()
{
    static GlyphCacheSlot slot;
    return slot;
}

GlyphCacheSlot& buttonCache()
{
    static GlyphCacheSlot slot;
    return slot;
}

bool isPressed(TButtonState state)
{
    // Down (the mouse is held) and exclusive (latched in a group) both draw as pushed.
    return state == bsDown || state == bsExclusive;
}

// The class library's DrawEdge with one border (raised inner or sunken
// outer) round the rectangle; `middle` fills the inside with the face.
void drawEdge(QPainter& p, const QRect& r, bool sunken, bool middle)
{
    // The face fills only the inside, one pixel in from each side, so the border lines drawn next
    // are not painted over.
    if (middle)
        fillSolid(p, r.adjusted(1, 1, -1, -1), clBtnFace);
    const Color topLeft = sunken ? clBtnShadow : clBtnHighlight;
    const Color bottomRight = sunken ? clBtnHighlight : clBtnShadow;
    // Top and left take one colour, bottom and right the other; the bottom and right lines are
    // drawn last, so they own the corner pixels the two colours share.
    fillSolid(p, QRect(r.left(), r.top(), r.width(), 1), topLeft);
    fillSolid(p, QRect(r.left(), r.top(), 1, r.height()), topLeft);
    fillSolid(p, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    fillSolid(p, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

void drawFrame(QPainter& p, const QRect& r, Color topLeft, Color bottomRight)
{
    fillSolid(p, QRect(r.left(), r.top(), r.width(), 1), topLeft);
    fillSolid(p, QRect(r.left(), r.top(), 1, r.height()), topLeft);
    fillSolid(p, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    fillSolid(p, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// The system push-button frame; returns its inner rectangle.
QRect drawPushFrame(QPainter& p, const QRect& r, bool pushed)
{
    // The face goes first, then two one-pixel frames, outer and inner, so the rectangle returned
    // is 2 pixels in on every side. When pushed, the raised light and shadow pair is replaced by
    // dark and shadow outlines.
    fillSolid(p, r, clBtnFace);
    if (pushed) {
        drawFrame(p, r, systemColor(DkShadow3DIndex), systemColor(DkShadow3DIndex));
        drawFrame(p, r.adjusted(1, 1, -1, -1), clBtnShadow, clBtnShadow);
    } else {
        drawFrame(p, r, systemColor(Light3DIndex), systemColor(DkShadow3DIndex));
        drawFrame(p, r.adjusted(1, 1, -1, -1), clBtnHighlight, clBtnShadow);
    }
    return r.adjusted(2, 2, -2, -2);
}

// The checkered fill of an exclusive classic button.
void fillChecker(QPainter& p, const QRect& r)
{
    const QRgb face = toQRgb(clBtnFace);
    const QRgb light = toQRgb(clBtnHighlight);
    // A 2 x 2 tile with face and highlight on opposite diagonals, tiled from (0, 0), so the
    // pattern is fixed to the image's corner rather than to r.
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.setPixel(0, 0, face);
    pattern.setPixel(1, 1, face);
    pattern.setPixel(1, 0, light);
    pattern.setPixel(0, 1, light);
    p.save();
    p.setBrushOrigin(0, 0);
    p.fillRect(r, QBrush(pattern));
    p.restore();
}

// The classic look (step shared by both buttons); returns the rectangle
// left for glyph and caption.
QRect paintClassicFace(QPainter& p, QRect r, bool flat, TButtonState state, bool mouseIn,
    bool enabled, bool transparent, bool designTime)
{
    // A flat button draws an edge only when it is pressed, hovered while enabled, or at design
    // time, and a transparent one keeps its background inside that edge. Either way the content
    // area shrinks by one pixel.
    if (flat) {
        if (isPressed(state) || (mouseIn && enabled) || designTime)
            drawEdge(p, r, isPressed(state), !transparent);
        r.adjust(1, 1, -1, -1);
    } else {
        r = drawPushFrame(p, r, isPressed(state));
    }
    // An exclusive button gets the checker unless it is flat and under the mouse.
    if (isPressed(state) && state == bsExclusive && (!flat || !mouseIn))
        fillChecker(p, r);
    return r;
}

void drawTriangle(QPainter& p, QPoint centre, bool up, int half, Color colour)
{
    // Rows of a filled triangle, `half` rows high, widest at the base.
    for (int row = 0; row < half; ++row) {
        // Row widths are odd, 2 * (half - row) - 1: with half = 4 the rows are 7, 5, 3 and 1
        // pixels, centred on centre.x(). An up triangle puts row 0 lowest and a down one puts it
        // highest.
        const int width = 2 * (half - row) - 1;
        const int y = up ? centre.y() + half / 2 - row : centre.y() - half / 2 + row;
        fillSolid(p, QRect(centre.x() - width / 2, y, width, 1), colour);
    }
}

bool isToolbarPart(TTessaryButtonKinds kind)
{
    return kind == TTessaryButtonKinds::tqkCustom;
}

// Draws a visual-style part over the rectangle.
void drawSystemPart(QPainter& p, const QRect& r, TTessaryButtonKinds kind, SystemPartState state)
{
    FaceStyle style;
    style.enabled = state != SystemPartState::Disabled;
    style.pressed = state == SystemPartState::Pressed || state == SystemPartState::Checked
        || state == SystemPartState::HotChecked;
    style.mouseHover = state == SystemPartState::Hot || state == SystemPartState::HotChecked;
    style.anyHover = style.mouseHover;
    const bool idle = state == SystemPartState::Normal || state == SystemPartState::Disabled;
    // A toolbar (custom) part that is normal or disabled gets no face, so only the background
    // shows behind it.
    if (!(isToolbarPart(kind) && idle))
        drawFaceInside(p, r, style);
    const Color ink = style.enabled ? Color(clBtnText) : Color(clGrayText);
    // The centre rounds up: a 16-pixel-wide rectangle starting at x = 0 gives 8.
    const QPoint centre((r.left() + r.right() + 1) / 2, (r.top() + r.bottom() + 1) / 2);
    switch (kind) {
    case TTessaryButtonKinds::tqkDropDown:
        drawTriangle(p, centre, false, 4, ink);
        break;
    case TTessaryButtonKinds::tqkSpinUp:
        drawTriangle(p, centre, true, 3, ink);
        break;
    case TTessaryButtonKinds::tqkSpinDown:
        drawTriangle(p, centre, false, 3, ink);
        break;
    case TTessaryButtonKinds::tqkWinClose:
        // Two diagonals, each two pixels wide, run over seven rows from centre - 3 to centre + 3
        // and form the cross.
        for (int i = -3; i <= 3; ++i) {
            fillSolid(p, QRect(centre.x() + i, centre.y() + i, 2, 1), ink);
            fillSolid(p, QRect(centre.x() - i, centre.y() + i, 2, 1), ink);
        }
        break;
    case TTessaryButtonKinds::tqkWinHelp: {
        // A question mark of pixels: hook, stem and dot.
        const int x = centre.x() - 2, y = centre.y() - 4;
        fillSolid(p, QRect(x + 1, y, 3, 1), ink);
        fillSolid(p, QRect(x, y + 1, 1, 2), ink);
        fillSolid(p, QRect(x + 4, y + 1, 1, 2), ink);
        fillSolid(p, QRect(x + 3, y + 3, 1, 1), ink);
        fillSolid(p, QRect(x + 2, y + 4, 1, 2), ink);
        fillSolid(p, QRect(x + 2, y + 7, 1, 1), ink);
        break;
    }
    default:
        break;
    }
}

QImage newFace(const QWidget& w)
{
    // The image is at least 1 x 1, so a zero-sized button still yields a valid image to paint
    // into.
    QImage image(std::max(1, w.width()), std::max(1, w.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// Maps the button state to a visual-style part state, with disabled and down checked first. A
// custom (toolbar) kind shows exclusive as checked, and a non-flat custom button looks hot without
// the mouse and hot-checked under it. Other kinds draw exclusive as pressed, or as hot when
// hovered. For example, a flat custom button that is up with the mouse inside gives Hot.
SystemPartState SpeedButtonPartState(
    TTessaryButtonKinds kind, bool flat, TButtonState state, bool mouseIn)
{
    using S = SystemPartState;
    if (state == bsDisabled)
        return S::Disabled;
    if (state == bsDown)
        return S::Pressed;
    if (kind == TTessaryButtonKinds::tqkCustom) {
        if (state == bsExclusive)
            return mouseIn ? S::HotChecked : S::Checked;
        if (flat)
            return mouseIn ? S::Hot : S::Normal;
        return mouseIn ? S::HotChecked : S::Hot;
    }
    if (state == bsExclusive)
        return mouseIn ? S::Hot : S::Pressed;
    return mouseIn ? S::Hot : S::Normal;
}

// ---- speed button ----------------------------------------------------------

TTessarySpeedButton::TTessarySpeedButton(QWidget* parent)
    : TVelGlyphButton(speedButtonCache(), parent)
{
}

void TTessarySpeedButton::SetKind(TTessaryButtonKinds kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    update();
}

// Flat buttons, and every button while visual styles are on, repaint on hover; mouseEnter checks
// this first.
bool TTessarySpeedButton::reactsToHover() const
{
    return m_flat || VisualStylesEnabled;
}

QImage TTessarySpeedButton::PaintFace()
{
    QImage image = newFace(*this);
    QPainter painter(&image);
    // An exception from the painting is swallowed, so the paint event still gets the partly drawn
    // image.
    try {
        paintFace(painter);
    } catch (...) {
        // A failed paint leaves what was drawn so far.
    }
    return image;
}

void TTessarySpeedButton::paintFace(QPainter& painter)
{
    // The state follows the enabled flag. Disabling forces bsDisabled and stops tracking; enabling
    // again restores exclusive for a grouped button that is down, otherwise up.
    if (!isEnabled()) {
        m_state = bsDisabled;
        m_tracking = false;
    } else if (m_state == bsDisabled) {
        m_state = m_down && m_groupIndex != 0 ? bsExclusive : bsUp;
    }
    const QRect rect(0, 0, width(), height());
    paintBackground(painter, width(), height());
    // The looks are tried in order: themed for a custom kind on a high-colour display, then
    // glyph-only, then visual style, else classic.
    if (IsHiColorDisplay && m_kind == TTessaryButtonKinds::tqkCustom && UseThemedLook)
        paintThemed(painter, rect);
    else if (m_kind == TTessaryButtonKinds::tqkGlyphOnly) {
        // A glyph-only button shows the exclusive image while hovered, so its hover look comes
        // from the glyph itself; a press still shows the down image.
        const TButtonState shown = m_state == bsDown ? bsDown : (m_mouseIn ? bsExclusive : m_state);
        drawContent(painter, rect, {}, shown);
    } else if (VisualStylesEnabled)
        paintStyled(painter, rect);
    else
        paintClassic(painter, rect);
}

void TTessarySpeedButton::paintBackground(QPainter& painter, int w, int h)
{
    if (m_state == bsUp || m_state == bsDisabled) {
        // The band of the tab panel's wallpaper that lies behind a button
        // centred in it.
        if (auto* panel = dynamic_cast<TTessaryTabPanel*>(parentWidget());
            panel && panel->hasWallpaper()) {
            // The wallpaper is stretched to the button's width and the panel's height and centred
            // vertically. Only an up or disabled button shows it; any other state falls through to
            // the solid colour.
            const int p = panel->height();
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRect(0, h / 2 - p / 2, w, p), panel->Wallpaper());
            painter.restore();
            return;
        }
    }
    fillSolid(painter, QRect(0, 0, w, h), m_color);
}

void TTessarySpeedButton::paintThemed(QPainter& painter, QRect rect)
{
    TItemInfo info;
    info.enabled = m_state != bsDisabled;
    if (m_mouseIn)
        info.hoverKind = 2;
    // The flags add 1 for square corners and 2 for a non-flat button.
    info.flags = (RoundCorners ? 0 : 1) + (m_flat ? 0 : 2);
    QPoint offset;
    // A pressed state draws pushed and, with DepressEffect, shifts the content by (1, 1). A
    // latched button that is not pressed draws selected. An idle non-flat button without the mouse
    // gets hover kind 1.
    if (isPressed(m_state)) {
        info.pushed = true;
        if (DepressEffect)
            offset = { 1, 1 };
    } else if (m_down) {
        info.selected = true;
    } else if (!m_flat && !m_mouseIn) {
        info.hoverKind = 1;
    }
    DrawItemFace(painter, rect, info);
    drawContent(painter, rect, offset, m_state);
    if (DesignTime)
        rectangleOutline(painter, rect, rgbColor(44, 176, 255));
}

void TTessarySpeedButton::paintStyled(QPainter& painter, QRect rect)
{
    drawSystemPart(painter, rect, m_kind, SpeedButtonPartState(m_kind, m_flat, m_state, m_mouseIn));
    // Only the custom and button kinds carry a glyph and caption; the other system parts are
    // complete as drawn.
    if (m_kind != TTessaryButtonKinds::tqkCustom && m_kind != TTessaryButtonKinds::tqkButton)
        return;
    // In the styled look only bsDown shifts the content, not exclusive.
    const QPoint offset = m_state == bsDown && DepressEffect ? QPoint(1, 1) : QPoint();
    drawContent(painter, rect, offset, m_state);
}

void TTessarySpeedButton::paintClassic(QPainter& painter, QRect rect)
{
    rect = paintClassicFace(
        painter, rect, m_flat, m_state, m_mouseIn, isEnabled(), m_transparent, DesignTime);
    const QPoint offset = isPressed(m_state) && DepressEffect ? QPoint(1, 1) : QPoint();
    drawContent(painter, rect, offset, m_state);
}

void TTessarySpeedButton::drawContent(
    QPainter& painter, const QRect& rect, QPoint offset, TButtonState state)
{
    // The glyph lays out and draws both itself and the caption; a right-to-left widget swaps the
    // left and right layouts.
    m_glyph->Draw(painter, rect, offset, m_caption, m_layout, m_margin, m_spacing, state,
        m_transparent, m_font, layoutDirection() == Qt::RightToLeft);
}

// ---- plain button ----------------------------------------------------------

TTessaryButton::TTessaryButton(QWidget* parent)
    : TVelGlyphButton(buttonCache(), parent)
{
}

QImage TTessaryButton::PaintFace()
{
    // Same state sync as the speed button's paintFace, done before anything is drawn.
    if (!isEnabled()) {
        m_state = bsDisabled;
        m_tracking = false;
    } else if (m_state == bsDisabled) {
        m_state = m_down && m_groupIndex != 0 ? bsExclusive : bsUp;
    }
    QImage image = newFace(*this);
    QPainter painter(&image);
    QRect rect(0, 0, width(), height());
    // Drawn straight over the parent: the off-screen image starts with the
    // parent's background colour.
    fillSolid(painter, rect, m_color);
    // Unlike the speed button, the plain button always shifts its content by (1, 1) when pressed,
    // whatever DepressEffect says.
    const QPoint offset = isPressed(m_state) ? QPoint(1, 1) : QPoint();
    // At 256 colours or fewer the classic face is drawn. Otherwise the themed face is drawn,
    // except for a flat button that is not pressed, not down and not hovered, which shows only its
    // colour.
    if (VelScreenColorCount() <= 256) {
        rect = paintClassicFace(
            painter, rect, m_flat, m_state, m_mouseIn, isEnabled(), m_transparent, DesignTime);
    } else if (!m_flat || isPressed(m_state) || m_down || m_mouseIn) {
        DrawThemeButtonFace(painter, rect, isEnabled(), isPressed(m_state), m_flat, m_mouseIn);
    }
    m_glyph->Draw(painter, rect, offset, m_caption, m_layout, m_margin, m_spacing, m_state,
        m_transparent, m_font, layoutDirection() == Qt::RightToLeft);
    return image;
}

} // namespace omx::gui
