/*
 * Colour arithmetic and the drawing primitives of the themed look: blending and shifting colours,
 * lines that leave out their end point, outlines, per-pixel alpha blending, gradients, and the
 * frames and button faces built from them. drawFaceInside is the centre: it paints a pressed or
 * normal face, picks the frame colour from the enabled, hover and orange states, then draws a
 * square or rounded frame. DrawItemFace maps an item's state onto that style and clips the halves
 * of combo items. Pixels can be read back only on image devices with at most a translation, so
 * readers supply fallback colours for other painters.
 */
#include "gui/theme_utils.h"

#include "gui/canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace omx::gui
{

const Color ThemeFaceColor = rgbColor(214, 214, 198);
const Color ThemeWhiteColor = rgbColor(255, 255, 255);
// Each channel is raised by 20, giving 234, 234, 218.
const Color ThemeLightFaceColor = ShiftColor(ThemeFaceColor, 20);
const Color ThemeFrameColor = rgbColor(128, 169, 211);
const Color ThemeHotFrameColor = rgbColor(160, 201, 243);
const Color ThemeDisabledFrameColor = rgbColor(189, 189, 189);

namespace
{

constexpr Color kOrange = rgbColor(230, 139, 44);

} // namespace

Color BlendColors(Color color1, Color color2, int share)
{
    color1 = ColorToRGB(color1);
    color2 = ColorToRGB(color2);
    // A share below 100 is read as a percentage of color1, otherwise as per mille. Rounding is to
    // nearest: mixing red 255 with 0 at share 50 gives (12750 + 50) / 100 = 128.
    const int scale = share < 100 ? 100 : 1000;
    auto mix = [&](unsigned a, unsigned b) {
        return static_cast<unsigned>(
                   (int(a) * share + int(b) * (scale - share) + scale / 2) / scale)
            & 0xFF;
    };
    return rgbColor(mix(redOf(color1), redOf(color2)), mix(greenOf(color1), greenOf(color2)),
        mix(blueOf(color1), blueOf(color2)));
}

Color ShiftColor(Color color, int amount)
{
    color = ColorToRGB(color);
    auto shift
        = [&](unsigned v) { return static_cast<unsigned>(std::clamp(int(v) + amount, 0, 255)); };
    return rgbColor(shift(redOf(color)), shift(greenOf(color)), shift(blueOf(color)));
}

void fillSolid(QPainter& painter, const QRect& rect, Color color)
{
    // Empty or inverted rectangles draw nothing.
    if (rect.width() > 0 && rect.height() > 0)
        painter.fillRect(rect, toQColor(color));
}

void lineWithoutEnd(QPainter& painter, QPoint from, QPoint to, Color color)
{
    // Horizontal and vertical lines only, as the frames use them.
    if (from.y() == to.y()) {
        const int step = to.x() >= from.x() ? 1 : -1;
        // The end point is left out, like a pen line: from (2, 5) to (6, 5) fills x 2 to 5. Equal
        // points draw nothing because last falls one step before first. Lines that are neither
        // horizontal nor vertical draw nothing.
        const int first = from.x(), last = to.x() - step;
        if ((last - first) * step >= 0)
            fillSolid(painter,
                QRect(QPoint(std::min(first, last), from.y()),
                    QPoint(std::max(first, last), from.y())),
                color);
    } else if (from.x() == to.x()) {
        const int step = to.y() >= from.y() ? 1 : -1;
        const int first = from.y(), last = to.y() - step;
        if ((last - first) * step >= 0)
            fillSolid(painter,
                QRect(QPoint(from.x(), std::min(first, last)),
                    QPoint(from.x(), std::max(first, last))),
                color);
    }
}

void rectangleOutline(QPainter& painter, const QRect& r, Color color)
{
    // Four one-pixel strips; each corner is painted twice, which shows only with translucent
    // colours.
    const int right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    fillSolid(painter, QRect(r.x(), r.y(), r.width(), 1), color);
    fillSolid(painter, QRect(r.x(), bottom, r.width(), 1), color);
    fillSolid(painter, QRect(r.x(), r.y(), 1, r.height()), color);
    fillSolid(painter, QRect(right, r.y(), 1, r.height()), color);
}

std::optional<Color> readPixel(QPainter& painter, int x, int y)
{
    QPaintDevice* device = painter.device();
    // Only a QImage can be read back; widgets and pixmaps give no value.
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    const QTransform t = painter.deviceTransform();
    // Under rotation or scaling the device pixel is ambiguous, so only translations are followed.
    if (t.type() > QTransform::TxTranslate)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    const int dx = x + qRound(t.dx()), dy = y + qRound(t.dy());
    if (!image->valid(dx, dy))
        return std::nullopt;
    return fromQRgb(image->pixel(dx, dy));
}

void BlendPixel(QPainter& painter, int x, int y, Color color, int alpha)
{
    if (alpha <= 0)
        return;
    if (alpha >= 255) {
        fillSolid(painter, QRect(x, y, 1, 1), color);
        return;
    }
    const std::optional<Color> pixel = readPixel(painter, x, y);
    // An alpha above 127 is raised by one so that 0..255 maps onto weights out of 256. For
    // example, 200 weighs 201/256.
    const uint32_t a = alpha > 127 ? uint32_t(alpha) + 1 : uint32_t(alpha);
    if (!pixel) {
        // A device that cannot be read back composes the colour itself.
        QColor c = toQColor(color);
        // Multiplying by 255 and dividing by 256 turns the weight back into a Qt alpha: 201
        // becomes 200.
        c.setAlpha(int(a) * 255 / 256);
        painter.fillRect(QRect(x, y, 1, 1), c);
        return;
    }
    const uint32_t c = color, p = *pixel;
    // The first and third bytes are blended in one multiply. Each 16-bit lane sums to at most 255
    // × 256 + 127, so no carry reaches the next lane. The mask keeps each lane's high byte, and
    // the shift by 8 below moves the result back into place.
    const uint32_t rb = ((c & 0xFF00FF) * a + (p & 0xFF00FF) * (256 - a) + 0x7F007F) & 0xFF00FF00u;
    const uint32_t g = ((c & 0xFF00) * a + (p & 0xFF00) * (256 - a) + 0x7F00) & 0xFF0000u;
    fillSolid(painter, QRect(x, y, 1, 1), (rb + g) >> 8);
}

void FillGradient(QPainter& painter, const QRect& rect, Color color1, Color color2, int direction)
{
    Canvas canvas(painter);
    canvas.FillGradient({ rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height() },
        color1, color2, direction);
}

void DrawAlphaPattern(QPainter& painter, int x, int y, Color color, const uint8_t alphas[9])
{
    // alphas is row-major: alphas[3 * r + c] is row r, column c of the 3 by 3 block at (x, y).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            BlendPixel(painter, x + c, y + r, color, alphas[3 * r + c]);
}

void DrawTwoColorFrame(QPainter& painter, const QRect& rect, Color color1, Color color2)
{
    const int l = rect.x(), t = rect.y();
    const int r = rect.x() + rect.width() - 1, b = rect.y() + rect.height() - 1;
    // color1 draws the left and top sides, color2 the right and bottom. Because each side leaves
    // out its end pixel, (r, t) is drawn by no side and (l, b) by two, so both corners are set
    // last to the half-way blend.
    lineWithoutEnd(painter, { l, b }, { l, t }, color1);
    lineWithoutEnd(painter, { l, t }, { r, t }, color1);
    lineWithoutEnd(painter, { l, b }, { r, b }, color2);
    lineWithoutEnd(painter, { r, b }, { r, t }, color2);
    const Color mid = BlendColors(color1, color2, 50);
    fillSolid(painter, QRect(r, t, 1, 1), mid);
    fillSolid(painter, QRect(l, b, 1, 1), mid);
}

void DrawRoundFrame(QPainter& painter, const QRect& rect, Color color)
{
    const int l = rect.x(), t = rect.y();
    const int r = rect.x() + rect.width() - 1, b = rect.y() + rect.height() - 1;
    // The straight sides stop short of the 3 by 3 corner blocks, which the alpha patterns below
    // fill to round the corners.
    lineWithoutEnd(painter, { l + 3, t }, { r - 2, t }, color);
    lineWithoutEnd(painter, { l, t + 3 }, { l, b - 2 }, color);
    lineWithoutEnd(painter, { r, t + 3 }, { r, b - 2 }, color);
    lineWithoutEnd(painter, { l + 3, b }, { r - 2, b }, color);
    // The four patterns are mirror images of one another. A 0 leaves the pixel untouched, and the
    // 200s along the diagonal are nearly opaque.
    static const uint8_t topLeft[9] = { 30, 80, 200, 80, 200, 60, 200, 60, 0 };
    static const uint8_t topRight[9] = { 200, 80, 30, 60, 200, 80, 0, 60, 200 };
    static const uint8_t bottomLeft[9] = { 200, 60, 0, 80, 200, 60, 30, 80, 200 };
    static const uint8_t bottomRight[9] = { 0, 60, 200, 60, 200, 80, 200, 80, 30 };
    DrawAlphaPattern(painter, l, t, color, topLeft);
    DrawAlphaPattern(painter, r - 2, t, color, topRight);
    DrawAlphaPattern(painter, l, b - 2, color, bottomLeft);
    DrawAlphaPattern(painter, r - 2, b - 2, color, bottomRight);
}

void DrawButtonFace(
    QPainter& painter, const QRect& rect, Color frameColor, Color faceColor, bool rounded)
{
    // The face fills the area two pixels in. The ring one pixel in gets the light two-colour
    // frame, and the outer edge gets the frame.
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    fillSolid(painter, inner, faceColor);
    if (rounded && inner.width() > 0 && inner.height() > 0) {
        const int l = inner.x(), t = inner.y();
        const int r = inner.x() + inner.width() - 1, b = inner.y() + inner.height() - 1;
        // With rounded corners, three corners of the fill are tinted 20% toward white or the frame
        // colour; the bottom-right corner stays the face colour.
        fillSolid(painter, QRect(l, t, 1, 1), BlendColors(ThemeWhiteColor, faceColor, 20));
        fillSolid(painter, QRect(r, t, 1, 1), BlendColors(frameColor, faceColor, 20));
        fillSolid(painter, QRect(l, b, 1, 1), BlendColors(frameColor, faceColor, 20));
    }
    DrawTwoColorFrame(painter, rect.adjusted(1, 1, -1, -1),
        BlendColors(ThemeWhiteColor, faceColor, 75), BlendColors(frameColor, faceColor, 50));
    if (rounded)
        DrawRoundFrame(painter, rect, frameColor);
    else
        rectangleOutline(painter, rect, frameColor);
}

namespace
{

void drawPressedFace(QPainter& painter, QRect r)
{
    // R and B lie one past the last column and row, so lineWithoutEnd stops exactly at the edge.
    r.adjust(1, 1, -1, -1);
    const int L = r.x(), T = r.y(), R = r.x() + r.width(), B = r.y() + r.height();
    const Color dark = ShiftColor(ThemeFaceColor, -20);
    const Color mid = BlendColors(dark, ThemeLightFaceColor, 50);
    lineWithoutEnd(painter, { L, T }, { R, T }, dark);
    lineWithoutEnd(painter, { L, T }, { L, B }, dark);
    lineWithoutEnd(painter, { L + 1, T + 1 }, { R, T + 1 }, mid);
    lineWithoutEnd(painter, { L + 1, T + 1 }, { L + 1, B }, mid);
    // Rows T to T+4 get a gradient from mid to dark, and rows T+5 to B-1 one from the light face
    // to mid. Both are drawn over the lines at T and T+1 drawn just before.
    FillGradient(painter, QRect(QPoint(L + 1, T), QPoint(R - 1, T + 4)), mid, dark, 1);
    FillGradient(
        painter, QRect(QPoint(L + 1, T + 5), QPoint(R - 1, B - 1)), ThemeLightFaceColor, mid, 1);
    // The two shading columns start from what the gradients left there.
    Color p = readPixel(painter, L + 1, T + 2).value_or(BlendColors(mid, dark, 50));
    FillGradient(
        painter, QRect(QPoint(L + 1, T + 2), QPoint(L + 1, B - 1)), ThemeLightFaceColor, p, 1);
    // Each shading column's gradient ends at the colour read at its top. When the painter cannot
    // be read, value_or supplies blends of mid and dark.
    p = readPixel(painter, L + 2, T + 3).value_or(BlendColors(mid, dark, 25));
    FillGradient(
        painter, QRect(QPoint(L + 2, T + 3), QPoint(L + 2, B - 1)), ThemeLightFaceColor, p, 1);
}

Color drawNormalFace(QPainter& painter, QRect r, const FaceStyle& s, Color frame)
{
    r.adjust(1, 1, -1, -1);
    // The orange look draws two orange-tinted rings and replaces the frame colour passed in with a
    // fixed darker blue.
    if (s.orange) {
        DrawTwoColorFrame(painter, r, BlendColors(ThemeWhiteColor, kOrange, 75),
            BlendColors(ThemeWhiteColor, kOrange, 25));
        r.adjust(1, 1, -1, -1);
        DrawTwoColorFrame(painter, r, BlendColors(ThemeWhiteColor, kOrange, 85),
            BlendColors(ThemeWhiteColor, kOrange, 60));
        frame = rgbColor(110, 151, 193);
    } else {
        DrawTwoColorFrame(painter, r, rgbColor(240, 240, 236), rgbColor(214, 214, 198));
        r.adjust(1, 1, -1, -1);
        DrawTwoColorFrame(painter, r, rgbColor(245, 245, 241), rgbColor(235, 235, 227));
    }
    r.adjust(1, 1, -1, -1);
    // Any hover gives a plain white centre; otherwise the centre gets a gradient between two
    // near-white greys.
    if (s.anyHover)
        fillSolid(painter, r, ThemeWhiteColor);
    else
        FillGradient(painter, r, rgbColor(233, 232, 224), rgbColor(254, 254, 253), 1);
    return frame;
}

} // namespace

Color drawFaceInside(QPainter& painter, const QRect& rect, const FaceStyle& style)
{
    // A pressed, enabled and hovered face takes the hot frame. A normal face may swap in the
    // orange frame colour. Otherwise the colour follows the enabled state.
    Color frame = style.enabled ? ThemeFrameColor : ThemeDisabledFrameColor;
    if (style.pressed) {
        drawPressedFace(painter, rect);
        if (style.enabled && style.mouseHover)
            frame = ThemeHotFrameColor;
    } else {
        frame = drawNormalFace(painter, rect, style, frame);
    }
    if (style.squareFrame)
        rectangleOutline(painter, rect, frame);
    else
        DrawRoundFrame(painter, rect, frame);
    return frame;
}

void DrawItemFace(QPainter& painter, const QRect& rect, const TItemInfo& info)
{
    QRect r = rect;
    // Parts 2 and 3 are halves of a combo. The face is drawn 3 pixels wider toward the other half
    // and clipped back to rect, so the shared edge shows no frame. When hovered, part 3 then
    // redraws its left column in the frame colour.
    if (info.comboPart != 0) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        if (info.comboPart == 3)
            r.setLeft(r.left() - 3);
        else if (info.comboPart == 2)
            r.setRight(r.right() + 3);
    }
    FaceStyle style;
    style.enabled = info.enabled;
    style.pressed = info.pushed || info.selected;
    // Only hoverKind 2 sets mouseHover and can give the orange look, but any non-zero value
    // whitens the face. Flag bit 1 selects the square frame and bit 2 allows orange.
    style.mouseHover = info.hoverKind == 2;
    style.anyHover = info.hoverKind != 0;
    style.orange = info.enabled && (info.flags & 2) && info.hoverKind == 2;
    style.squareFrame = (info.flags & 1) != 0;
    const Color frame = drawFaceInside(painter, r, style);
    if (info.comboPart != 0)
        painter.restore();
    if (info.comboPart == 3 && info.hoverKind != 0)
        fillSolid(painter, QRect(rect.x(), rect.y(), 1, rect.height()), frame);
}

} // namespace omx::gui
