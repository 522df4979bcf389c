/*
 * Implements the "Varnel3" look as a QProxyStyle over Fusion. Free functions compute theme
 * colours, borders, margins, image looks and item state indexes, and draw check marks, arrows,
 * frames, dock bands and menu shadows. VarnelTheme3 routes Qt's primitives, controls, complex
 * controls, metrics and icons to them, handing anything else to Fusion. Its colour table comes
 * from BuildVarnelColors at construction and again on an application palette change, and ItemState
 * and MenuItemState pick its rows. Shadowed menus are polished with shadow margins, their screen
 * backdrop is grabbed in the event filter when they show, and drawPopup paints the stored shadow
 * strips.
 */
#include "designer/widgets/varnel_theme.h"

#include "gui/qt_color.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace omx::designer
{

using gui::BlendColors;

// The name the theme is known by.
const char* const VarnelTheme3::Name = "Varnel3";

namespace
{

// Channel differences weighted 0.30, 0.59 and 0.11 before the square root. Example: black against
// white gives sqrt(65025) = 255.
int weightedDistance(Color a, Color b)
{
    const int dr = int(redOf(a)) - int(redOf(b));
    const int dg = int(greenOf(a)) - int(greenOf(b));
    const int db = int(blueOf(a)) - int(blueOf(b));
    return static_cast<int>(std::sqrt(0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db));
}

Color luminanceShift(Color c, int amount)
{
    // Each channel moves by amount and is clamped to 0..255 on its own.
    auto ch = [amount](unsigned v) { return unsigned(std::clamp(int(v) + amount, 0, 255)); };
    return rgbColor(ch(redOf(c)), ch(greenOf(c)), ch(blueOf(c)));
}

const Color kLight = rgbColor(210, 210, 210);
const Color kWhite = rgbColor(255, 255, 255);
const Color kHotMenuFrame = rgbColor(149, 197, 236);
const Color kHotMenuTop = rgbColor(232, 240, 244);
const Color kHotMenuBottom = rgbColor(207, 224, 243);

} // namespace

// Returns color unchanged when it is already far enough from background; otherwise steps it 2 per
// channel per pass, darker on a light background and lighter on a dark one, until the distance is
// reached. Example: white on white with distance 100 darkens 50 times to 155, 155, 155, at
// distance 100.
Color ContrastColor(Color color, Color background, int distance)
{
    // Both colours go through ColorToRGB before their channels are read.
    color = ColorToRGB(color);
    background = ColorToRGB(background);
    if (weightedDistance(color, background) >= distance)
        return color;
    // Integer luminance with 30, 59 and 11 percent weights; 128 and above counts as light.
    const int bl
        = int(redOf(background) * 30 + greenOf(background) * 59 + blueOf(background) * 11) / 100;
    const int direction = bl >= 128 ? -1 : 1;
    Color c = color;
    for (int i = 0; i < 255 && weightedDistance(c, background) < distance; ++i) {
        const Color next = luminanceShift(c, direction * 2);
        // An unchanged result means every channel is pinned at 0 or 255, so no further pass can
        // help.
        if (next == c)
            break;
        c = next;
    }
    return c;
}

Color NearestDisplayColor(Color color, int bitsPerPixel)
{
    // ColorNone and depths of 24 bits or more come back as given.
    if (color == ColorNone || bitsPerPixel >= 24)
        return color;
    color = ColorToRGB(color);
    const int r = int(redOf(color)), g = int(greenOf(color)), b = int(blueOf(color));
    if (bitsPerPixel >= 15) {
        // Each channel to the nearest level of its 5 or 6 bits, as the
        // display widens it back to 8.
        auto level = [](int v, int bits) {
            const int top = (1 << bits) - 1;
            // Example for 5 bits: 200 maps to level 24 of 31, which widens back to 197.
            const int q = (v * top + 127) / 255;
            return unsigned((q * 255 + top / 2) / top);
        };
        // Green keeps 6 bits only at exactly 16 bits per pixel; at 15 every channel has 5.
        return rgbColor(level(r, 5), level(g, bitsPerPixel == 16 ? 6 : 5), level(b, 5));
    }
    // Depths from 8 to 14 bits search the 256-entry table and lower ones the 16-entry table.
    const auto& entries = bitsPerPixel >= 8 ? gui::Standard256Entries : gui::Standard16Entries;
    const int count = bitsPerPixel >= 8 ? 256 : 16;
    long best = -1;
    Color nearest = color;
    for (int i = 0; i < count; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i)];
        const long dr = r - e.red, dg = g - e.green, db = b - e.blue;
        const long d = dr * dr + dg * dg + db * db;
        // The first entry always sets best; later ones replace it only when strictly nearer, so
        // ties keep the earlier entry.
        if (best < 0 || d < best) {
            best = d;
            nearest = rgbColor(e.red, e.green, e.blue);
        }
    }
    return nearest;
}

QSize VarnelViewBorder(int viewType, int resizeFrame, int dialogFrame)
{
    // Popups that are not toolbars get a 2-pixel height, with a 1-pixel width only when every
    // vtMenuPopup bit is set.
    if ((viewType & vtPopup) && !(viewType & vtToolbar))
        return QSize((viewType & vtMenuPopup) == vtMenuPopup ? 1 : 2, 2);
    // Docked toolbars and dock panels get 2 x 2; floating ones get the window frame minus one
    // pixel, the resize frame when sizeable and the dialog frame otherwise.
    if (viewType & (vtToolbar | vtDockPanel)) {
        if (!(viewType & vtFloating))
            return QSize(2, 2);
        const int frame = ((viewType & vtSizeable) ? resizeFrame : dialogFrame) - 1;
        return QSize(frame, frame);
    }
    return QSize(0, 0);
}

QMargins VarnelViewMargins(int viewType)
{
    // Floating views get 4 pixels on every side; a toolbar bar that is also a menu bar gets 2
    // left, 2 top, 1 right and 2 bottom.
    if (viewType & vtFloating)
        return QMargins(4, 4, 4, 4);
    if ((viewType & vtToolbarBar) == vtToolbarBar && (viewType & vtMenuBar))
        return QMargins(2, 2, 1, 2);
    return QMargins();
}

QImage CastVarnelShadow(const QImage& backdrop, int depth)
{
    // The image is converted first, so even the early return hands back RGB32.
    QImage out = backdrop.convertToFormat(QImage::Format_RGB32);
    const int w = out.width(), h = out.height();
    // No shadow is cast when depth is not positive or the image is no more than twice depth in
    // either direction.
    if (depth <= 0 || w <= 2 * depth || h <= 2 * depth)
        return out;
    // How much of the shadow falls on a pixel: most at the popup's edge,
    // fading to nothing at the band's outer edge.
    auto strength = [depth](int into) { return depth - into; };
    // Rows and columns start at depth, so the right band begins depth below the top and the bottom
    // band depth in from the left.
    for (int y = depth; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = depth; x < w; ++x) {
            const bool right = x >= w - depth, below = y >= h - depth;
            if (!right && !below)
                continue;
            // Inside the bottom band only, s starts at depth and becomes the row's strength; in
            // the corner the two strengths multiply and are scaled back by depth.
            int s = depth;
            if (right)
                s = strength(x - (w - depth));
            if (below)
                s = s * strength(y - (h - depth)) / depth;
            // Example with depth 4: s 4, 3, 2, 1 across the band keep 155, 180, 205 and 230 of
            // 255.
            const int keep = 255 - 100 * s / depth; // of 255
            const QRgb c = line[x];
            line[x] = qRgb(qRed(c) * keep / 255, qGreen(c) * keep / 255, qBlue(c) * keep / 255);
        }
    }
    return out;
}

int ImageBrightness(Color color)
{
    color = ColorToRGB(color);
    // The weights 76, 150 and 30 add up to 256, so the shift by 8 gives 0..255; white gives 255.
    return int(redOf(color) * 76 + greenOf(color) * 150 + blueOf(color) * 30) >> 8;
}

ImageLook VarnelImageLook(
    bool enabled, bool hot, bool pushed, bool selected, Color background, bool fadeAllowed)
{
    // Disabled images are grey on a background darker than 80 and embossed otherwise; pushed or
    // selected ones are offset; hot ones are normal; any other is faded on a background brighter
    // than 79 when fading is allowed.
    const int brightness = ImageBrightness(background);
    if (!enabled)
        return brightness < 80 ? ImageLook::Grey : ImageLook::Disabled;
    if (pushed || selected)
        return ImageLook::Offset;
    if (hot)
        return ImageLook::Normal;
    return brightness > 79 && fadeAllowed ? ImageLook::Faded : ImageLook::Normal;
}

QPoint VarnelImageOffset(bool enabled, bool hot, bool pushed, bool selected, bool popupParent)
{
    // A hot, enabled, unselected image moves up and left by a pixel, and when pushed only if it
    // opens a popup.
    if (enabled && hot && !selected && (!pushed || popupParent))
        return QPoint(-1, -1);
    return QPoint(0, 0);
}

QImage FadedImage(const QImage& image, Color window)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    window = ColorToRGB(window);
    const int wr = int(redOf(window)), wg = int(greenOf(window)), wb = int(blueOf(window));
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            // Each channel moves a third of the way towards the window colour, with integer
            // division; alpha is kept. Example: 0 towards 255 becomes 85.
            line[x] = qRgba(qRed(c) + (wr - qRed(c)) / 3, qGreen(c) + (wg - qGreen(c)) / 3,
                qBlue(c) + (wb - qBlue(c)) / 3, qAlpha(c));
        }
    }
    return out;
}

QImage GreyImage(const QImage& image, Color color)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    color = ColorToRGB(color);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgba(int(redOf(color)), int(greenOf(color)), int(blueOf(color)),
                qAlpha(line[x]) >= 128 ? 255 : 0);
    }
    return out;
}

QImage DisabledImage(const QImage& image)
{
    const QImage shadow = GreyImage(image, clBtnShadow);
    const QImage light = GreyImage(image, clWhite);
    QImage out(image.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The white silhouette is drawn one pixel down and right, then the shadow one over it, so
    // white shows only along the lower-right edges; the output keeps the image's size, so the
    // white copy's last row and column are cut off.
    p.drawImage(1, 1, light);
    p.drawImage(0, 0, shadow);
    return out;
}

ButtonGradient VarnelButtonGradient(bool enabled, bool pushed, bool selected, int hoverKind)
{
    ButtonGradient g;
    // Enabled items count as hot on any hover kind; disabled ones only on hover kind 1.
    const bool hot = enabled ? hoverKind != 0 : hoverKind == 1;
    // A gradient is drawn for enabled pushed or selected items and for hot ones: highlight at the
    // frame and bottom, highlight shifted by 50 at the top. Otherwise drawn stays at its default.
    if (((pushed || selected) && enabled) || hot) {
        const Color highlight = ColorToRGB(clHighlight);
        g.drawn = true;
        g.frame = highlight;
        g.bottom = highlight;
        g.top = gui::ShiftColor(highlight, 50);
    }
    return g;
}

int DockBandHeight(int height)
{
    // A tenth of the height, at least 20 but at most half minus 2, never below 0. Examples: 300
    // gives 30, 30 gives 13, 3 gives 0.
    return std::max(0, std::min(std::max(20, height / 10), height / 2 - 2));
}

int SizeGripKind(int size)
{
    // Sizes below 9 give 0, below 12 give 1, below 15 give 2, and larger give 3.
    return size < 9 ? 0 : size < 12 ? 1 : size < 15 ? 2 : 3;
}

namespace
{

int screenBits()
{
    // Without a GUI application or primary screen the depth is taken as 24, which leaves every
    // colour unsnapped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen())
            return screen->depth();
    return 24;
}

} // namespace

VarnelColors BuildVarnelColors(int bitsPerPixel)
{
    // itemFill, itemText and itemFrame are indexed by ItemState 0 to 7, and menuFill, menuText and
    // menuFrame by MenuItemState 0 to 3.
    VarnelColors v {};
    const Color btnFace = ColorToRGB(clBtnFace), window = ColorToRGB(clWindow),
                btnShadow = ColorToRGB(clBtnShadow), btnText = ColorToRGB(clBtnText),
                highlight = ColorToRGB(clHighlight), highlightText = ColorToRGB(clHighlightText),
                menuText = ColorToRGB(systemColor(MenuTextIndex)),
                windowText = ColorToRGB(clWindowText), grayText = ColorToRGB(clGrayText);
    v.toolbarFace = BlendColors(kLight, kWhite, 50);
    v.popupFace = BlendColors(btnFace, window, 143);
    v.dockPanelFace = rgbColor(211, 218, 237);
    v.dockPanelLight = rgbColor(225, 230, 246);
    v.popupFrame = ContrastColor(BlendColors(btnText, btnShadow, 20), v.popupFace, 100);
    v.separator = rgbColor(225, 225, 225);
    v.disabledText = BlendColors(btnText, kWhite, 50);
    v.hotFill = BlendColors(highlight, window, 20);
    v.menuLines = ContrastColor(BlendColors(btnShadow, window, 70), v.popupFace, 50);

    // Black pushed until it lies 180 away from the toolbar face; the normal, selected, pushed-free
    // and popup-parent rows share it.
    const Color normalText = ContrastColor(clBlack, v.toolbarFace, 180);
    // Rows 0 and 1, normal and disabled, have no fill or frame, only text.
    v.itemFill[0] = ColorNone;
    v.itemText[0] = normalText;
    v.itemFrame[0] = ColorNone;
    v.itemFill[1] = ColorNone;
    v.itemText[1] = v.disabledText;
    v.itemFrame[1] = ColorNone;
    // Row 2 is selected, row 3 pushed, row 4 hot, row 5 disabled but hot, row 6 selected and hot,
    // and row 7 the item whose popup is open.
    v.itemFill[2] = ContrastColor(
        BlendColors(highlight, BlendColors(btnFace, window, 50), 10), v.toolbarFace, 5);
    v.itemText[2] = normalText;
    v.itemFrame[2] = highlight;
    v.itemFill[3] = BlendColors(highlight, window, 50);
    v.itemText[3] = ContrastColor(clBlack, gui::ThemeLightFaceColor, 180);
    v.itemFrame[3] = ContrastColor(highlight, v.toolbarFace, 80);
    v.itemFill[4] = v.hotFill;
    v.itemText[4] = ContrastColor(menuText, v.hotFill, 180);
    v.itemFrame[4] = ContrastColor(highlight, v.toolbarFace, 100);
    v.itemFill[5] = v.hotFill;
    v.itemText[5] = v.disabledText;
    v.itemFrame[5] = highlight;
    v.itemFill[6] = ContrastColor(BlendColors(highlight, window, 40), v.toolbarFace, 30);
    // Row 6's text and frame are contrasted against row 6's own fill, so that fill must be set
    // first.
    v.itemText[6] = ContrastColor(highlightText, v.itemFill[6], 180);
    v.itemFrame[6] = ContrastColor(highlight, v.itemFill[6], 100);
    v.itemFill[7] = BlendColors(btnFace, window, 183);
    v.itemText[7] = normalText;
    v.itemFrame[7] = v.popupFrame;

    // Menu rows: 0 normal, 1 disabled, 2 hot, taking toolbar row 4's colours, and 3 disabled but
    // hot.
    v.menuFill[0] = ColorNone;
    v.menuText[0] = ContrastColor(windowText, v.popupFace, 180);
    v.menuFrame[0] = ColorNone;
    v.menuFill[1] = ColorNone;
    v.menuText[1] = v.disabledText;
    v.menuFrame[1] = ColorNone;
    v.menuFill[2] = v.itemFill[4];
    v.menuText[2] = v.itemText[4];
    v.menuFrame[2] = v.itemFrame[4];
    v.menuFill[3] = v.popupFace;
    v.menuText[3] = BlendColors(grayText, window, 70);
    v.menuFrame[3] = highlight;

    // A depth of 0 or less means the primary screen's depth.
    const int bits = bitsPerPixel > 0 ? bitsPerPixel : screenBits();
    // Snapping comes after every contrast adjustment, so the contrast checks work on unsnapped
    // colours; ColorNone entries pass through NearestDisplayColor unchanged.
    for (Color* c : { &v.toolbarFace, &v.popupFace, &v.dockPanelFace, &v.dockPanelLight,
             &v.popupFrame, &v.separator, &v.disabledText, &v.hotFill, &v.menuLines })
        *c = NearestDisplayColor(*c, bits);
    for (int i = 0; i < 8; ++i)
        for (Color* c : { &v.itemFill[i], &v.itemText[i], &v.itemFrame[i] })
            *c = NearestDisplayColor(*c, bits);
    for (int i = 0; i < 4; ++i)
        for (Color* c : { &v.menuFill[i], &v.menuText[i], &v.menuFrame[i] })
            *c = NearestDisplayColor(*c, bits);
    return v;
}

int ItemState(bool enabled, bool popupParent, bool pushed, bool selected, int hoverKind)
{
    // Checks run in order: disabled first, then popup parent, pushed, selected, and hover last.
    // Example: enabled, pushed and selected gives 3.
    if (!enabled)
        return hoverKind == 1 ? 5 : 1;
    if (popupParent)
        return 7;
    if (pushed)
        return 3;
    if (selected)
        return hoverKind ? 6 : 2;
    return hoverKind ? 4 : 0;
}

int MenuItemState(bool enabled, int hoverKind)
{
    // A disabled item counts as hot only with hover kind 1.
    if (enabled)
        return hoverKind ? 2 : 0;
    return hoverKind == 1 ? 3 : 1;
}

int VarnelIntegerMetric(int id)
{
    // Fixed values for the ids listed; any other id answers -1.
    switch (id) {
    case 10:
        return 12;
    case 20:
    case 33:
        return 8;
    case 21:
    case 32:
    case 34:
    case 35:
        return 3;
    case 36:
    case 37:
    case 61:
    case 62:
        return 2;
    case 60:
    case 66:
        return 1;
    case 65:
        return 14;
    default:
        return -1;
    }
}

bool VarnelBooleanMetric(int id)
{
    // True only for ids 1, 5, 6 and 7.
    return id == 1 || id == 5 || id == 6 || id == 7;
}

// ---- drawing operations -----------------------------------------------------

namespace
{

void pixel(QPainter& p, int x, int y, Color c)
{
    gui::fillSolid(p, QRect(x, y, 1, 1), c);
}

// Rows of a bit pattern, most significant bit at the left.
void drawBits(QPainter& p, int x, int y, const uint8_t* rows, int count, Color c)
{
    // Bit 7 of each row is its leftmost pixel, and each set bit fills one pixel.
    for (int r = 0; r < count; ++r)
        for (int b = 0; b < 8; ++b)
            if (rows[r] & (0x80 >> b))
                pixel(p, x + b, y + r, c);
}

void filledTriangle(QPainter& p, const QRect& r, int direction, int size, Color c)
{
    // Lines of growing length from the point to the base.
    const int cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2;
    // Line i is 2i + 1 pixels long, so the base spans 2 x size - 1. Direction 0 points up, 1 down,
    // 2 left, and any other value right. Example: size 3 upwards draws lines of 1, 3 and 5 pixels
    // on rows cy - 1 to cy + 1.
    for (int i = 0; i < size; ++i) {
        switch (direction) {
        case 0: // up: the point at the top
            gui::fillSolid(p, QRect(cx - i, cy - size / 2 + i, 2 * i + 1, 1), c);
            break;
        case 1:
            gui::fillSolid(p, QRect(cx - i, cy + size / 2 - i, 2 * i + 1, 1), c);
            break;
        case 2:
            gui::fillSolid(p, QRect(cx - size / 2 + i, cy - i, 1, 2 * i + 1), c);
            break;
        default:
            gui::fillSolid(p, QRect(cx + size / 2 - i, cy - i, 1, 2 * i + 1), c);
            break;
        }
    }
}

} // namespace

void DrawVarnelCheckMark(QPainter& painter, int left, int top, Color color)
{
    // The check mark bitmap: 7 x 7.
    static const uint8_t rows[7] = { 0x02, 0x06, 0x8E, 0xDC, 0xF8, 0x70, 0x20 };
    // The bitmap is drawn 4 pixels right of left.
    drawBits(painter, left + 4, top, rows, 7, color);
}

void DrawVarnelChevron(QPainter& painter, const QRect& rect, bool vertical, Color color)
{
    static const uint8_t horizontal[5] = { 0xCC, 0x66, 0x33, 0x66, 0xCC };
    static const uint8_t verticalRows[8] = { 0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20 };
    // The vertical chevron starts 9 pixels in from the right edge and 2 down; the horizontal one 2
    // in and 4 down.
    if (vertical)
        drawBits(painter, rect.x() + rect.width() - 9, rect.y() + 2, verticalRows, 8, color);
    else
        drawBits(painter, rect.x() + 2, rect.y() + 4, horizontal, 5, color);
}

void DrawVarnelDropDownArrow(QPainter& painter, const QRect& rect, bool vertical, Color color)
{
    const int cx = rect.x() + rect.width() / 2, cy = rect.y() + rect.height() / 2;
    // Three lines of 5, 3 and 1 pixels starting one before the centre: a downward arrow, or a
    // rightward one when vertical is set.
    for (int i = 0; i < 3; ++i) {
        const int w = 5 - 2 * i;
        if (vertical)
            gui::fillSolid(painter, QRect(cx - 1 + i, cy - w / 2, 1, w), color);
        else
            gui::fillSolid(painter, QRect(cx - w / 2, cy - 1 + i, w, 1), color);
    }
}

void DrawVarnelEditFrame(QPainter& painter, const QRect& rect, bool enabled, bool hot)
{
    // Disabled wins over hot; the inside is filled with the window colour under a one-pixel
    // outline.
    const Color frame = !enabled ? gui::ThemeDisabledFrameColor
        : hot                    ? gui::ThemeHotFrameColor
                                 : gui::ThemeFrameColor;
    gui::fillSolid(painter, rect.adjusted(1, 1, -1, -1), clWindow);
    gui::rectangleOutline(painter, rect, frame);
}

void DrawVarnelSpinButtons(QPainter& painter, const QRect& rect, bool enabled, bool upHot,
    bool upPushed, bool downHot, bool downPushed, const VarnelColors& colors)
{
    // The upper half gets the floor of the split; height 21 gives 10 up and 11 down.
    const int half = rect.height() / 2;
    const QRect halves[2] = { QRect(rect.x(), rect.y(), rect.width(), half),
        QRect(rect.x(), rect.y() + half, rect.width(), rect.height() - half) };
    const bool hot[2] = { upHot, downHot }, pushed[2] = { upPushed, downPushed };
    for (int i = 0; i < 2; ++i) {
        const QRect r = halves[i];
        if (enabled && (hot[i] || pushed[i])) {
            // Hover kind 2 makes VarnelButtonGradient treat the half as hot; a pushed half is
            // drawn even when not hot.
            const ButtonGradient g = VarnelButtonGradient(true, pushed[i], false, hot[i] ? 2 : 0);
            gui::FillGradient(painter, r, g.bottom, g.top, 1);
        }
        gui::rectangleOutline(
            painter, r, hot[i] || pushed[i] ? gui::ThemeHotFrameColor : rgbColor(208, 208, 208));
        // The arrow takes item text rows 1, 3, 4 or 0, the rows ItemState gives to disabled,
        // pushed, hot and normal items.
        const Color text = !enabled ? colors.itemText[1]
            : pushed[i]             ? colors.itemText[3]
            : hot[i]                ? colors.itemText[4]
                                    : colors.itemText[0];
        // The upper half's triangle points up and the lower one's down, size 3.
        filledTriangle(painter, r, i == 0 ? 0 : 1, 3, text);
    }
}

void DrawVarnelDock(QPainter& painter, const QRect& rect, const VarnelColors& colors)
{
    // The whole dock is filled flat first, so a band of 0 leaves just the face.
    gui::fillSolid(painter, rect, colors.dockPanelFace);
    const int band = DockBandHeight(rect.height());
    if (band <= 0)
        return;
    // The top band runs from face to light and the bottom band back from light to face.
    gui::FillGradient(painter, QRect(rect.x(), rect.y(), rect.width(), band), colors.dockPanelFace,
        colors.dockPanelLight, 1);
    gui::FillGradient(painter, QRect(rect.x(), rect.y() + rect.height() - band, rect.width(), band),
        colors.dockPanelLight, colors.dockPanelFace, 1);
}

void DrawVarnelCloseButton(QPainter& painter, const QRect& rect, int state)
{
    // The close button bitmaps: a cross, on a hot or pressed face.
    const QRect box(
        rect.x() + (rect.width() - 11) / 2, rect.y() + (rect.height() - 11) / 2, 11, 11);
    // State 0 draws only the cross, 1 adds a lighter highlight box and 2 a stronger one.
    if (state == 1) {
        gui::fillSolid(painter, box, BlendColors(clHighlight, clWindow, 20));
        gui::rectangleOutline(painter, box, clHighlight);
    } else if (state == 2) {
        gui::fillSolid(painter, box, BlendColors(clHighlight, clWindow, 50));
        gui::rectangleOutline(painter, box, clHighlight);
    }
    // The cross is black on a hot or pressed box and button text otherwise.
    const Color ink = state == 0 ? ColorToRGB(clBtnText) : rgbColor(0, 0, 0);
    // Two 5-pixel diagonals from 3 to 7 inside the 11 x 11 box, crossing at its centre.
    for (int i = 0; i < 5; ++i) {
        gui::fillSolid(painter, QRect(box.x() + 3 + i, box.y() + 3 + i, 1, 1), ink);
        gui::fillSolid(painter, QRect(box.x() + 7 - i, box.y() + 3 + i, 1, 1), ink);
    }
}

void DrawVarnelDockPanelFrame(QPainter& painter, const QRect& rect, int captionHeight,
    bool verticalCaption, const QString& caption, int closeState)
{
    const Color face = ColorToRGB(clBtnFace);
    gui::rectangleOutline(painter, rect, face);
    gui::rectangleOutline(painter, rect.adjusted(1, 1, -1, -1), rgbColor(211, 218, 237));
    // The inner outline's two top corners are reset to the face colour, rounding the top.
    pixel(painter, rect.x() + 1, rect.y() + 1, face);
    pixel(painter, rect.x() + rect.width() - 2, rect.y() + 1, face);
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    // The caption band runs down the left side when vertical and across the top otherwise; the
    // close button is the band's end square, at the top or at the right.
    QRect band = verticalCaption ? QRect(inner.x(), inner.y(), captionHeight, inner.height())
                                 : QRect(inner.x(), inner.y(), inner.width(), captionHeight);
    gui::FillGradient(painter, band, clWhite, face, verticalCaption ? 1 : 0);
    const QRect close = verticalCaption
        ? QRect(band.x(), band.y(), band.width(), band.width())
        : QRect(band.x() + band.width() - band.height(), band.y(), band.height(), band.height());
    DrawVarnelCloseButton(painter, close, closeState);
    painter.save();
    painter.setPen(gui::toQColor(clBtnText));
    if (verticalCaption) {
        // The painter is moved to the band's bottom-left and rotated so the caption reads upward,
        // elided to fit its rectangle.
        painter.translate(band.x(), band.y() + band.height());
        painter.rotate(-90);
        const QRect text(2 + close.height(), 0, band.height() - 4 - close.height(), band.width());
        painter.drawText(text, Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    } else {
        const QRect text = band.adjusted(4, 0, -close.width() - 2, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

void DrawVarnelFloatingFrame(QPainter& painter, const QRect& rect, int captionHeight,
    const QString& caption, bool active, int closeState, const VarnelColors& colors)
{
    const Color activeCaption = ColorToRGB(systemColor(ActiveCaptionIndex));
    // An active frame uses a contrast-adjusted dark border and the active caption colours; an
    // inactive one the button shadow and face.
    const Color border = active
        ? ContrastColor(BlendColors(clBtnText, clBtnShadow, 15), colors.toolbarFace, 120)
        : ColorToRGB(clBtnShadow);
    const Color captionFill = active ? activeCaption : ColorToRGB(clBtnFace);
    const Color captionText = active
        ? ContrastColor(systemColor(CaptionTextIndex), activeCaption, 180)
        : ColorToRGB(clBtnText);
    // The border with cut corners.
    const int l = rect.x(), t = rect.y(), r = rect.x() + rect.width() - 1,
              b = rect.y() + rect.height() - 1;
    // The outer border's four lines each stop a pixel short of the corners, and a full rectangle
    // is drawn just inside them.
    gui::fillSolid(painter, QRect(l + 1, t, rect.width() - 2, 1), border);
    gui::fillSolid(painter, QRect(l + 1, b, rect.width() - 2, 1), border);
    gui::fillSolid(painter, QRect(l, t + 1, 1, rect.height() - 2), border);
    gui::fillSolid(painter, QRect(r, t + 1, 1, rect.height() - 2), border);
    gui::rectangleOutline(painter, rect.adjusted(1, 1, -1, -1), border);
    if (captionHeight <= 0)
        return; // a frame without a caption bar (a floating toolbar's)
    // The caption bar sits 2 pixels inside the border with a shadow line along its bottom and the
    // close button as its right square.
    const QRect bar(l + 2, t + 2, rect.width() - 4, captionHeight);
    gui::fillSolid(painter, bar, captionFill);
    gui::fillSolid(
        painter, QRect(bar.x(), bar.y() + bar.height() - 1, bar.width(), 1), clBtnShadow);
    const QRect close(
        bar.x() + bar.width() - bar.height(), bar.y(), bar.height(), bar.height() - 1);
    DrawVarnelCloseButton(painter, close, closeState);
    painter.save();
    painter.setPen(gui::toQColor(captionText));
    // The caption runs from 4 pixels in up to 2 pixels before the close button, elided to fit.
    const QRect text = bar.adjusted(4, 0, -close.width() - 2, -1);
    painter.drawText(text, Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    painter.restore();
}

void DrawVarnelPageScrollButton(
    QPainter& painter, const QRect& rect, int direction, bool hot, const VarnelColors& colors)
{
    gui::fillSolid(painter, rect.adjusted(1, 1, -1, -1), hot ? colors.hotFill : clBtnFace);
    gui::rectangleOutline(painter, rect, hot ? gui::ThemeHotFrameColor : clBtnShadow);
    // Half the shorter side times 3/4, in integers; 12 x 12 gives 4, and at least 1 is drawn.
    const int size = std::min(rect.width(), rect.height()) / 2 * 3 / 4;
    filledTriangle(painter, rect, direction, std::max(1, size), colors.itemText[hot ? 4 : 0]);
}

void DrawVarnelCheckBox(QPainter& painter, const QRect& rect, int checkState, bool enabled,
    bool hot, bool pushed, const VarnelColors& colors)
{
    Color frame = gui::ThemeFrameColor;
    // Disabled boxes take the shadow frame; hot or pushed ones a hot fill and frame; only an unhot
    // partial box gets the window and face checkerboard.
    if (!enabled) {
        frame = clBtnShadow;
    } else if (hot || pushed) {
        frame = gui::ThemeHotFrameColor;
        gui::fillSolid(painter, rect.adjusted(1, 1, -1, -1), colors.hotFill);
    } else if (checkState == 2) {
        const QRect in = rect.adjusted(1, 1, -1, -1);
        for (int y = in.y(); y < in.y() + in.height(); ++y)
            for (int x = in.x(); x < in.x() + in.width(); ++x)
                pixel(painter, x, y, (x + y) % 2 ? clWindow : clBtnFace);
    }
    gui::rectangleOutline(painter, rect, frame);
    // State 0 draws the frame only; states 1 and 2 both get the mark.
    if (checkState == 0)
        return;
    // The six-point check mark, centred.
    const Color ink = enabled ? colors.itemText[0] : colors.disabledText;
    // The six rows are placed as a centred 7 x 7 mark shifted down a pixel.
    const int x = rect.x() + (rect.width() - 7) / 2, y = rect.y() + (rect.height() - 7) / 2;
    static const uint8_t rows[6] = { 0x02, 0x06, 0x8E, 0xDC, 0xF8, 0x70 };
    drawBits(painter, x, y + 1, rows, 6, ink);
}

void DrawVarnelRadioButton(QPainter& painter, const QRect& rect, bool checked, bool enabled,
    bool hot, bool pushed, const VarnelColors& colors)
{
    const Color frame = !enabled ? ColorToRGB(clBtnShadow)
        : hot || pushed          ? gui::ThemeHotFrameColor
                                 : gui::ThemeFrameColor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(gui::toQColor(frame));
    painter.setBrush(
        enabled && (hot || pushed) ? QBrush(gui::toQColor(colors.hotFill)) : QBrush(Qt::NoBrush));
    // Half-pixel insets keep the antialiased outline inside the box; the dot is inset 3.5 on every
    // side.
    painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    if (checked) {
        const Color ink = enabled ? colors.itemText[0] : colors.disabledText;
        painter.setPen(Qt::NoPen);
        painter.setBrush(gui::toQColor(ink));
        painter.drawEllipse(QRectF(rect).adjusted(3.5, 3.5, -3.5, -3.5));
    }
    painter.restore();
}

void DrawVarnelSizeGrip(QPainter& painter, const QRect& rect)
{
    const int size = std::min(rect.width(), rect.height());
    // Line groups sit 3, 7, 11 and 15 pixels from the corner, each three adjacent diagonals: two
    // shadow, then one highlight.
    const int lines = SizeGripKind(size) + 1;
    const int r = rect.x() + rect.width() - 1, b = rect.y() + rect.height() - 1;
    painter.save();
    for (int i = 0; i < lines; ++i) {
        const int d = 3 + 4 * i;
        const Color pens[3] = { clBtnShadow, clBtnShadow, clBtnHighlight };
        for (int k = 0; k < 3; ++k) {
            const int o = d - k;
            // Diagonals longer than the grip's shorter side are skipped. Example: size 10 gives
            // kind 1, groups at 3 and 7, diagonals 3, 2, 1 and 7, 6, 5.
            if (o <= 0 || o > size)
                continue;
            painter.setPen(gui::toQColor(pens[k]));
            painter.drawLine(r - o + 1, b, r, b - o + 1);
        }
    }
    painter.restore();
}

void DrawVarnelMenuItemFrame(QPainter& painter, const QRect& rect, int imageWidth, bool hot,
    bool plain, const VarnelColors& colors)
{
    const QRect strip(rect.x(), rect.y(), imageWidth + 2, rect.height());
    // The image strip's gradient is drawn for every item; a hot item is drawn over it.
    gui::FillGradient(painter, strip, rgbColor(225, 225, 225), colors.popupFace, 0);
    if (!hot)
        return;
    // Plain frames are inset 1 pixel and get a square outline; others are inset 2 and get a
    // rounded frame, an inner two-colour frame and a light line at the image strip's edge.
    const int inset = plain ? 1 : 2;
    const QRect r = rect.adjusted(inset, 1, -inset, -1);
    gui::FillGradient(painter, r, kHotMenuBottom, kHotMenuTop, 1);
    const QRect image(r.x(), r.y(), imageWidth + 2 - inset, r.height());
    gui::FillGradient(painter, image, BlendColors(kHotMenuBottom, kLight, 50),
        BlendColors(kHotMenuTop, kWhite, 50), 1);
    if (!plain) {
        gui::DrawTwoColorFrame(
            painter, r.adjusted(1, 1, -1, -1), rgbColor(235, 242, 245), rgbColor(228, 240, 245));
        gui::fillSolid(
            painter, QRect(image.x() + image.width() - 1, r.y() + 1, 1, r.height() - 2), kLight);
        gui::DrawRoundFrame(painter, r, kHotMenuFrame);
    } else {
        gui::rectangleOutline(painter, r, kHotMenuFrame);
    }
}

VarnelTheme3::VarnelTheme3()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_colors(BuildVarnelColors())
{
}

bool VarnelTheme3::event(QEvent* event)
{
    // The table is rebuilt when this style gets an application palette change, since it is derived
    // from the system colours.
    if (event->type() == QEvent::ApplicationPaletteChange)
        m_colors = BuildVarnelColors();
    return QProxyStyle::event(event);
}

void VarnelTheme3::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    // Window and button roles are set to a fixed light grey; tooltips take the info colours.
    palette.setColor(QPalette::Window, gui::toQColor(rgbColor(240, 240, 240)));
    palette.setColor(QPalette::Button, gui::toQColor(rgbColor(240, 240, 240)));
    palette.setColor(QPalette::ToolTipBase, gui::toQColor(clInfoBk));
    palette.setColor(QPalette::ToolTipText, gui::toQColor(clInfoText));
}

namespace
{

// The two vertical gradients of a toolbar's background and its bottom line:
// the view background (menu bar) or the toolbar frame, whose upper half ends
// a pixel higher and whose lower half starts lighter.
void toolbarBackground(QPainter& p, const QRect& r, bool frame)
{
    // Example: height 24 puts the split at 12 for the view background and 11 for the toolbar
    // frame.
    const int half = r.height() / 2 - (frame ? 1 : 0);
    gui::FillGradient(p, QRect(r.left(), r.top(), r.width(), half), rgbColor(254, 254, 255),
        rgbColor(229, 234, 245), 1);
    gui::FillGradient(p, QRect(r.left(), r.top() + half, r.width(), r.height() - half),
        rgbColor(212, 219, 237), frame ? rgbColor(225, 230, 246) : rgbColor(234, 239, 255), 1);
    p.setPen(gui::toQColor(rgbColor(182, 188, 204)));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// The window frames of the desktop, which floating views are sized by.
constexpr int kResizeFrame = 4, kDialogFrame = 3;

// The property of a popup menu holding what lies under it and its shadow.
const char* const kBackdrop = "varnelBackdrop";

bool castsShadow(const QWidget* widget)
{
    // Only menus that are top-level windows get the shadow.
    return qobject_cast<const QMenu*>(widget) && widget->isWindow();
}

// The pack's view type of a toolbar or dock panel widget.
int viewTypeOf(const QWidget* widget)
{
    int type = 0;
    // Menus answer vtMenuPopup without the floating bit; other recognised widgets add vtFloating
    // when top-level, and unrecognised ones give 0.
    if (qobject_cast<const QToolBar*>(widget))
        type = vtToolbarBar;
    else if (qobject_cast<const QMenuBar*>(widget))
        type = vtToolbarBar | vtMenuBar;
    else if (qobject_cast<const QMenu*>(widget))
        return vtMenuPopup;
    else if (widget && widget->inherits("QDockWidget"))
        type = vtDockPanel | vtSizeable;
    if (type && widget->isWindow())
        type |= vtFloating;
    return type;
}

bool onToolBar(const QWidget* widget)
{
    // True only when the widget's direct parent is a QToolBar.
    return widget && qobject_cast<const QToolBar*>(widget->parentWidget());
}

QPixmap toPixmap(const QImage& image, qreal dpr)
{
    QPixmap pm = QPixmap::fromImage(image);
    // The pixmap keeps the ratio it was rendered at, so it draws at its logical size.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

} // namespace

void VarnelTheme3::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    const bool enabled = option->state & State_Enabled;
    const bool hover = option->state & State_MouseOver;
    const bool pushed = option->state & State_Sunken;
    const bool selected = option->state & State_On;
    switch (element) {
    case PE_PanelButtonTool: {
        const QRect r = option->rect;
        // A toolbar button gets a gradient and frame only when VarnelButtonGradient draws one;
        // otherwise the toolbar background shows through.
        if (onToolBar(widget)) {
            // The toolbar's button: a highlight frame over its gradient.
            const ButtonGradient g = VarnelButtonGradient(enabled, pushed, selected, hover ? 2 : 0);
            if (g.drawn) {
                gui::FillGradient(*painter, r.adjusted(1, 1, -1, -1), g.bottom, g.top, 1);
                gui::rectangleOutline(*painter, r, g.frame);
            }
            return;
        }
        // Tool buttons off toolbars draw an item face only while selected, pushed or hovered.
        if (selected || pushed || hover) {
            gui::TItemInfo info;
            info.enabled = enabled;
            info.pushed = pushed;
            info.selected = selected;
            info.hoverKind = hover ? 2 : 0;
            gui::DrawItemFace(*painter, r, info);
        }
        return;
    }
    case PE_IndicatorButtonDropDown: {
        // The right part of a split item: the button look of its own.
        const ButtonGradient g = VarnelButtonGradient(enabled, pushed, selected, hover ? 2 : 0);
        if (g.drawn) {
            gui::FillGradient(*painter, option->rect.adjusted(1, 1, -1, -1), g.bottom, g.top, 1);
            gui::rectangleOutline(*painter, option->rect, g.frame);
        }
        return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight: {
        // Arrows are drawn here only for tool buttons; others go to Fusion.
        if (!qobject_cast<const QToolButton*>(widget))
            break;
        // The arrow's colour is the item text row that ItemState picks.
        const int state = ItemState(enabled, false, pushed, selected, hover ? 2 : 0);
        const bool vertical = element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight;
        DrawVarnelDropDownArrow(*painter, option->rect, vertical, m_colors.itemText[state]);
        return;
    }
    case PE_PanelLineEdit:
        // Only framed line edits, with a line width above 0, get the edit frame; others go to
        // Fusion.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame && frame->lineWidth > 0) {
            DrawVarnelEditFrame(
                *painter, option->rect, enabled, hover || (option->state & State_HasFocus));
            return;
        }
        break;
    case PE_FrameLineEdit:
        DrawVarnelEditFrame(
            *painter, option->rect, enabled, hover || (option->state & State_HasFocus));
        return;
    case PE_IndicatorCheckBox: {
        // The partial state takes precedence over checked.
        const int check = (option->state & State_NoChange) ? 2 : (option->state & State_On) ? 1 : 0;
        DrawVarnelCheckBox(*painter, option->rect, check, enabled, hover, pushed, m_colors);
        return;
    }
    case PE_IndicatorRadioButton:
        DrawVarnelRadioButton(
            *painter, option->rect, option->state & State_On, enabled, hover, pushed, m_colors);
        return;
    case PE_IndicatorMenuCheckMark:
        DrawVarnelCheckMark(*painter, option->rect.x(),
            option->rect.y() + (option->rect.height() - 7) / 2, m_colors.menuText[0]);
        return;
    case PE_PanelToolBar:
        toolbarBackground(*painter, option->rect, true);
        return;
    case PE_FrameMenu:
        // A floating toolbar gets the floating frame's border alone, with caption height 0.
        if (qobject_cast<const QToolBar*>(widget) && widget->isWindow()) {
            // A floating toolbar: the floating window's border.
            DrawVarnelFloatingFrame(
                *painter, option->rect, 0, QString(), widget->isActiveWindow(), 0, m_colors);
            return;
        }
        [[fallthrough]];
    case PE_PanelMenu:
        // Shadowed menus are painted whole by drawPopup; others get the popup face and a one-pixel
        // frame.
        if (castsShadow(widget)) {
            drawPopup(*painter, widget);
            return;
        }
        painter->fillRect(option->rect, gui::toQColor(m_colors.popupFace));
        painter->setPen(gui::toQColor(m_colors.popupFrame));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_FrameStatusBarItem:
        gui::fillSolid(*painter, option->rect, clBtnFace);
        painter->setPen(gui::toQColor(rgbColor(145, 155, 156)));
        painter->drawLine(option->rect.topLeft(), option->rect.bottomLeft());
        painter->drawLine(option->rect.topRight(), option->rect.bottomRight());
        // The separator goes between this panel and the visible sibling whose right edge is
        // largest among those ending left of it.
        if (widget && qobject_cast<const QStatusBar*>(widget->parentWidget())) {
            // The separator between this panel and the one before it,
            // midway in the gap between them.
            int before = -1;
            for (const QObject* child : widget->parentWidget()->children()) {
                const auto* item = qobject_cast<const QWidget*>(child);
                if (item && item != widget && !item->isWindow() && item->isVisible()
                    && item->geometry().right() < widget->x())
                    before = std::max(before, item->geometry().right());
            }
            // Example: a sibling ending at 100 and this panel starting at 110 give x 105.
            const int x = (before + widget->x()) / 2;
            if (before >= 0 && x > before + 2 && x < option->rect.left())
                gui::fillSolid(*painter, QRect(x, option->rect.top(), 1, option->rect.height()),
                    gui::ShiftColor(ColorToRGB(clBtnFace), -25));
        }
        return;
    case PE_PanelMenuBar:
        toolbarBackground(*painter, option->rect, false);
        return;
    case PE_FrameDockWidget:
        if (widget && widget->isWindow()) {
            DrawVarnelFloatingFrame(
                *painter, option->rect, 0, QString(), widget->isActiveWindow(), 0, m_colors);
            return;
        }
        DrawVarnelDockPanelFrame(*painter, option->rect, 0, false, QString(), 0);
        return;
    case PE_IndicatorToolBarHandle: {
        const QRect r = option->rect;
        const bool horizontal = option->state & State_Horizontal;
        // A dot every 4 pixels along the handle from 3 in: a white 2 x 2 square one pixel down and
        // right, under a dark one.
        for (int i = 3; i + 3 < (horizontal ? r.height() : r.width()); i += 4) {
            const QPoint at = horizontal ? QPoint(r.center().x() - 1, r.top() + i)
                                         : QPoint(r.left() + i, r.center().y() - 1);
            painter->fillRect(QRect(at + QPoint(1, 1), QSize(2, 2)), Qt::white);
            painter->fillRect(QRect(at, QSize(2, 2)), gui::toQColor(rgbColor(145, 155, 156)));
        }
        return;
    }
    case PE_IndicatorToolBarSeparator: {
        const QRect r = option->rect;
        painter->setPen(gui::toQColor(m_colors.menuLines));
        // Single dots every 3 pixels along the separator's centre line.
        if (option->state & State_Horizontal)
            for (int y = r.top() + 2; y < r.bottom() - 1; y += 3)
                painter->drawPoint(r.center().x(), y);
        else
            for (int x = r.left() + 2; x < r.right() - 1; x += 3)
                painter->drawPoint(x, r.center().y());
        return;
    }
    default:
        break;
    }
    // Every element not handled above is drawn by Fusion.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void VarnelTheme3::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_ToolBar:
        toolbarBackground(*painter, option->rect, true);
        return;
    case CE_MenuBarEmptyArea:
        toolbarBackground(*painter, option->rect, false);
        return;
    case CE_ToolButtonLabel: {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // Only toolbar tool buttons with an icon are restyled; the rest go to Fusion.
        if (!tool || tool->icon.isNull() || !onToolBar(widget))
            break;
        // The image by the brightness of what lies behind it: faded on a
        // light face, shifted by a pixel while pushed or checked.
        const bool enabled = option->state & State_Enabled;
        const bool hot = option->state & State_MouseOver;
        const bool pushed = option->state & State_Sunken;
        const bool selected = option->state & State_On;
        const ImageLook look
            = VarnelImageLook(enabled, hot, pushed, selected, m_colors.toolbarFace);
        // The option is const, so the icon and palette are changed on a copy.
        QStyleOptionToolButton copy(*tool);
        if (look == ImageLook::Faded) {
            // The icon is rendered at the widget's device pixel ratio before fading so it stays
            // sharp.
            const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
            const QImage image = tool->icon.pixmap(tool->iconSize, dpr).toImage();
            copy.icon = QIcon(toPixmap(FadedImage(image, m_colors.toolbarFace), dpr));
        }
        // Active enabled buttons draw their text in the highlight text colour.
        if (enabled && (hot || pushed || selected))
            copy.palette.setColor(QPalette::ButtonText, gui::toQColor(clHighlightText));
        // The offset look moves the label down and right by a pixel; otherwise VarnelImageOffset's
        // up-left pixel or none applies, to both icon and text.
        const QPoint offset = look == ImageLook::Offset
            ? QPoint(1, 1)
            : VarnelImageOffset(enabled, hot, pushed, selected, false);
        painter->save();
        painter->translate(offset);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        painter->restore();
        return;
    }
    case CE_MenuEmptyArea:
        // A shadowed menu's empty area is painted the same way as its panel.
        if (castsShadow(widget)) {
            drawPopup(*painter, widget);
            return;
        }
        break;
    case CE_SizeGrip:
        DrawVarnelSizeGrip(*painter, option->rect);
        return;
    case CE_MenuScroller: {
        const bool down = option->state & State_DownArrow;
        // The down-arrow state picks direction 1, down; otherwise the button points up.
        DrawVarnelPageScrollButton(
            *painter, option->rect, down ? 1 : 0, option->state & State_MouseOver, m_colors);
        return;
    }
    case CE_DockWidgetTitle: {
        const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
        if (!dock)
            break;
        const QRect r = option->rect;
        const bool vertical = dock->verticalTitleBar;
        const QRect band = r;
        gui::FillGradient(*painter, band, clWhite, clBtnFace, vertical ? 1 : 0);
        painter->save();
        painter->setPen(gui::toQColor(clBtnText));
        // The title text rectangle comes from the style's own title rectangle, moved 2 pixels
        // right, and is elided to fit.
        const QRect text
            = subElementRect(SE_DockWidgetTitleBarText, option, widget).adjusted(2, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::TextSingleLine,
            painter->fontMetrics().elidedText(dock->title, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        toolbarBackground(*painter, option->rect, false);
        // A selected or sunken title counts as hot; sunken is passed as popup parent, so an open
        // menu title gets row 7's solid fill rather than a gradient.
        const bool hot = option->state & (State_Selected | State_Sunken);
        const bool enabled = option->state & State_Enabled;
        const int state
            = ItemState(enabled, option->state & State_Sunken, false, false, hot ? 2 : 0);
        if (hot && enabled) {
            const QRect r = option->rect.adjusted(0, 1, -1, -2);
            // Row 7 is filled flat; any other hot row fades from its fill towards white.
            if (state == 7) {
                painter->fillRect(r, gui::toQColor(m_colors.itemFill[7]));
            } else {
                gui::FillGradient(*painter, r, m_colors.itemFill[state], kWhite, 1);
            }
            painter->setPen(gui::toQColor(m_colors.itemFrame[state]));
            painter->drawRect(r);
        }
        painter->setPen(gui::toQColor(m_colors.itemText[state]));
        painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, item->text);
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        const QRect r = option->rect;
        // The 22-pixel image strip is shared by separators and items, so the strip lines up down
        // the menu.
        const int imageWidth = 22;
        painter->fillRect(r, gui::toQColor(m_colors.popupFace));
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // The image strip, then a line in two halves fading out.
            DrawVarnelMenuItemFrame(*painter, r, imageWidth, false, false, m_colors);
            const int y = r.top() + r.height() / 2;
            // Example: left 0 and right 200 put the line's start at 28 and its middle at 114.
            const int left = r.left() + imageWidth + 6, mid = left + (r.right() - left) / 2;
            gui::FillGradient(*painter, QRect(left, y, mid - left, 1), rgbColor(225, 225, 225),
                gui::ShiftColor(rgbColor(225, 225, 225), 10), 0);
            gui::FillGradient(*painter, QRect(mid, y, r.right() - mid, 1), m_colors.popupFace,
                rgbColor(225, 225, 225), 0);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool hot = option->state & State_Selected;
        const int state = MenuItemState(enabled, hot ? 2 : 0);
        DrawVarnelMenuItemFrame(*painter, r, imageWidth, hot && enabled, false, m_colors);
        // Enabled items use menu text row 0 whether hot or not, and disabled ones row 1, since
        // MenuItemState gives 3 only for hover kind 1.
        const Color text = hot && enabled ? m_colors.menuText[0] : m_colors.menuText[state];
        // A check mark takes the icon's place when the item is checked.
        if (item->checked) {
            DrawVarnelCheckMark(*painter, r.left() + 3, r.top() + (r.height() - 7) / 2, text);
        } else if (!item->icon.isNull()) {
            item->icon.paint(painter, QRect(r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16),
                Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        }
        painter->setPen(gui::toQColor(text));
        QString caption = item->text;
        QString shortcut;
        // Text after the first tab is the shortcut, drawn right-aligned in the same rectangle.
        if (const int tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = caption.mid(tab + 1);
            caption = caption.left(tab);
        }
        const QRect textRect = r.adjusted(imageWidth + 10, 0, -8, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::TextShowMnemonic, caption);
        if (!shortcut.isEmpty())
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shortcut);
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // A line left of the arrow area and the 4 x 7 triangle.
            const int arrowArea = 13;
            const int lineX = r.right() - arrowArea;
            gui::fillSolid(*painter, QRect(lineX, r.top() + 3, 1, r.height() - 6),
                hot && enabled ? kHotMenuFrame : m_colors.menuLines);
            const int x = r.right() - 8, y = r.top() + r.height() / 2;
            for (int i = 0; i < 4; ++i)
                gui::fillSolid(*painter, QRect(x + i, y - 3 + i, 1, 7 - 2 * i), text);
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void VarnelTheme3::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    const bool enabled = option->state & State_Enabled;
    switch (control) {
    case CC_ComboBox: {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // Only combo boxes on toolbars are drawn here; others go to Fusion.
        if (!combo || !onToolBar(widget))
            break;
        // An edit item of a toolbar: the edit frame and its drop-down button.
        const bool hot = option->state & (State_MouseOver | State_HasFocus);
        DrawVarnelEditFrame(*painter, option->rect, enabled, hot);
        // The arrow button is clipped to inside the frame's one-pixel border.
        const QRect button = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget)
                                 .intersected(option->rect.adjusted(1, 1, -1, -1));
        if (hot && enabled) {
            gui::TItemInfo info;
            info.hoverKind = 2;
            info.pushed = option->state & State_Sunken;
            info.comboPart = 3;
            gui::DrawItemFace(*painter, button, info);
        }
        DrawVarnelDropDownArrow(*painter, button, false,
            m_colors.itemText[ItemState(enabled, false, false, false, hot ? 2 : 0)]);
        return;
    }
    case CC_SpinBox: {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if (!spin)
            break;
        const bool hot = option->state & State_MouseOver;
        if (spin->frame)
            DrawVarnelEditFrame(
                *painter, option->rect, enabled, hot || (option->state & State_HasFocus));
        const QRect up = subControlRect(CC_SpinBox, option, SC_SpinBoxUp, widget);
        const QRect down = subControlRect(CC_SpinBox, option, SC_SpinBoxDown, widget);
        // The buttons' union is split again by DrawVarnelSpinButtons into upper and lower halves
        // by height.
        const QRect buttons = up.united(down);
        const bool sunken = option->state & State_Sunken;
        // activeSubControls decides which half is hot or pushed.
        DrawVarnelSpinButtons(*painter, buttons, enabled,
            hot && spin->activeSubControls == SC_SpinBoxUp,
            sunken && spin->activeSubControls == SC_SpinBoxUp,
            hot && spin->activeSubControls == SC_SpinBoxDown,
            sunken && spin->activeSubControls == SC_SpinBoxDown, m_colors);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int VarnelTheme3::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth:
        // Menu and dock metrics come from VarnelViewBorder with the desktop frame sizes above.
        return VarnelViewBorder(vtMenuPopup, kResizeFrame, kDialogFrame).width();
    case PM_MenuVMargin: {
        // The menus' border is a pixel higher than it is wide.
        const QSize border = VarnelViewBorder(vtMenuPopup, kResizeFrame, kDialogFrame);
        return border.height() - border.width();
    }
    case PM_MenuBarHMargin:
        return VarnelViewMargins(vtToolbarBar | vtMenuBar).left();
    case PM_MenuBarVMargin:
        return VarnelViewMargins(vtToolbarBar | vtMenuBar).top();
    case PM_ToolBarFrameWidth:
        // Toolbars, menu bars, menus and dock widgets use their own view type; any other widget,
        // or none, is measured as a docked toolbar bar.
        if (const int type = viewTypeOf(widget))
            return VarnelViewBorder(type, kResizeFrame, kDialogFrame).width();
        return VarnelViewBorder(vtToolbarBar, kResizeFrame, kDialogFrame).width();
    case PM_DockWidgetFrameWidth:
        return VarnelViewBorder(vtDockPanel | vtFloating | vtSizeable, kResizeFrame, kDialogFrame)
            .width();
    case PM_ToolBarItemMargin:
        // A top-level toolbar takes its floating margin; docked ones get 1.
        if (widget && widget->isWindow())
            return VarnelViewMargins(viewTypeOf(widget)).left();
        return 1;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_ToolBarIconSize:
        return 16;
    case PM_ToolBarExtensionExtent:
        return 12;
    case PM_MenuScrollerHeight:
        return 12;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return 13;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int VarnelTheme3::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
    QStyleHintReturn* returnData) const
{
    // Long popups scroll a page at a time with their scroll buttons.
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon VarnelTheme3::standardIcon(
    StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // The chevron is drawn into a transparent image, 10 x 12 or 12 x 10, in item text row 0's
    // colour.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        // The chevron's double arrow.
        const bool vertical = icon == SP_ToolBarVerticalExtensionButton;
        QImage image(vertical ? 12 : 10, vertical ? 10 : 12, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        DrawVarnelChevron(
            p, QRect(0, 0, image.width(), image.height()), vertical, m_colors.itemText[0]);
        p.end();
        return QIcon(QPixmap::fromImage(image));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

QPixmap VarnelTheme3::generatedIconPixmap(
    QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const
{
    if (mode != QIcon::Disabled)
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    // Disabled images: grey in the button shadow on dark faces, embossed on
    // light ones.
    const QImage image = pixmap.toImage();
    // On a dark toolbar face disabled icons become a grey silhouette; on a light one they are
    // embossed.
    const QImage out
        = VarnelImageLook(false, false, false, false, m_colors.toolbarFace) == ImageLook::Grey
        ? GreyImage(image, clBtnShadow)
        : DisabledImage(image);
    // The result keeps the source pixmap's device pixel ratio.
    return toPixmap(out, pixmap.devicePixelRatio());
}

void VarnelTheme3::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Main windows are filtered so their toolbar areas can be painted.
    if (qobject_cast<QMainWindow*>(widget))
        widget->installEventFilter(this);
    if (castsShadow(widget)) {
        // Room for the shadow at the right and bottom, filled when shown.
        widget->setContentsMargins(0, 0, VarnelShadowDepth, VarnelShadowDepth);
        widget->installEventFilter(this);
    }
}

void VarnelTheme3::unpolish(QWidget* widget)
{
    if (qobject_cast<QMainWindow*>(widget))
        widget->removeEventFilter(this);
    if (castsShadow(widget)) {
        widget->removeEventFilter(this);
        widget->setContentsMargins(0, 0, 0, 0);
        // The stored backdrop is dropped with the rest of the shadow setup.
        widget->setProperty(kBackdrop, QVariant());
    }
    QProxyStyle::unpolish(widget);
}

void VarnelTheme3::drawPopup(QPainter& painter, const QWidget* menu) const
{
    const QRect all = menu->rect();
    // The face excludes the shadow strips along the right and bottom.
    const QRect face = all.adjusted(0, 0, -VarnelShadowDepth, -VarnelShadowDepth);
    painter.fillRect(face, gui::toQColor(m_colors.popupFace));
    gui::rectangleOutline(painter, face, m_colors.popupFrame);
    // The shadow over what lay under the popup when it opened; over the
    // button face where the screen cannot be read.
    QImage shadow = menu->property(kBackdrop).value<QImage>();
    // A missing backdrop, or one whose size no longer matches the menu, is replaced by a shadow
    // over plain button face.
    if (shadow.size() != all.size()) {
        QImage plain(all.size(), QImage::Format_RGB32);
        plain.fill(gui::toQColor(clBtnFace));
        shadow = CastVarnelShadow(plain, VarnelShadowDepth);
    }
    const QRect right(face.right() + 1, 0, VarnelShadowDepth, all.height());
    // The bottom strip stops at the face's width, so the corner comes from the right strip alone.
    const QRect below(0, face.bottom() + 1, face.width(), VarnelShadowDepth);
    // Source and target rectangles are the same, so each strip is copied from the same place in
    // the shadow image.
    painter.drawImage(right, shadow, right);
    painter.drawImage(below, shadow, below);
}

bool VarnelTheme3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && castsShadow(menu)) {
            // Shown but not yet on the screen: what lies under it now is
            // what its shadow falls on.
            QImage backdrop;
            if (QScreen* screen = menu->screen())
                backdrop
                    = screen->grabWindow(0, menu->x(), menu->y(), menu->width(), menu->height())
                          .toImage();
            // The grab is scaled when its pixel size differs from the menu's; a failed grab stores
            // an empty image, which drawPopup replaces.
            if (!backdrop.isNull() && backdrop.size() != menu->size())
                backdrop = backdrop.scaled(menu->size()); // a scaled screen
            menu->setProperty(kBackdrop,
                backdrop.size() == menu->size() ? CastVarnelShadow(backdrop, VarnelShadowDepth)
                                                : QImage());
        }
    // The docks: the areas of a main window that hold its toolbars.
    if (event->type() == QEvent::Paint)
        if (auto* window = qobject_cast<QMainWindow*>(watched)) {
            // One union of docked, visible toolbars per area: 0 top, 1 bottom, 2 left and 3 right;
            // floating toolbars are skipped.
            QRect areas[4];
            for (QToolBar* bar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
                if (!bar->isVisible() || bar->isFloating())
                    continue;
                const Qt::ToolBarArea area = window->toolBarArea(bar);
                const int k = area == Qt::TopToolBarArea ? 0
                    : area == Qt::BottomToolBarArea      ? 1
                    : area == Qt::LeftToolBarArea        ? 2
                                                         : 3;
                areas[k] = areas[k].united(bar->geometry());
            }
            QPainter p(window);
            for (int k = 0; k < 4; ++k) {
                if (areas[k].isEmpty())
                    continue;
                QRect r = areas[k];
                // Top and bottom areas are widened to the window's full width; side areas keep
                // their union.
                if (k < 2)
                    r = QRect(0, r.top(), window->width(), r.height());
                DrawVarnelDock(p, r, m_colors);
            }
        }
    // The event is then passed to the base filter in every case.
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace omx::designer
