#pragma once

// Colour arithmetic and the frame, gradient and toolbar-item drawing that
// the controls, the designer and the toolbar theme share. Rectangles follow
// the platform's rule: right and bottom edges are exclusive. Drawing is
// pixel-exact (no antialiasing); routines that read pixels read them back
// from image devices.

#include "base/color.h"

#include <QRect>

#include <cstdint>
#include <optional>

class QPainter;

namespace omx::gui
{

extern const Color ThemeFaceColor;
extern const Color ThemeWhiteColor;
extern const Color ThemeLightFaceColor;
extern const Color ThemeFrameColor;
extern const Color ThemeHotFrameColor;
extern const Color ThemeDisabledFrameColor;

Color BlendColors(Color color1, Color color2, int share);
Color ShiftColor(Color color, int amount);
// Blends one pixel: alpha 0 nothing, 255 or more the colour itself.
void BlendPixel(QPainter& painter, int x, int y, Color color, int alpha);
// Direction 1 vertical (color1 on the bottom line), else horizontal (color1
// on the right column).
void FillGradient(QPainter& painter, const QRect& rect, Color color1, Color color2, int direction);
// A 3 x 3 pattern of alpha values, row by row, at (x, y).
void DrawAlphaPattern(QPainter& painter, int x, int y, Color color, const uint8_t alphas[9]);
void DrawTwoColorFrame(QPainter& painter, const QRect& rect, Color color1, Color color2);
void DrawRoundFrame(QPainter& painter, const QRect& rect, Color color);
void DrawButtonFace(
    QPainter& painter, const QRect& rect, Color frameColor, Color faceColor, bool rounded);

// What a toolbar or menu item face depends on.
struct TItemInfo {
    bool enabled = true;
    bool pushed = false;
    int hoverKind = 0; // 0 none, 1 keyboard, 2 mouse
    bool selected = false;
    int comboPart = 0; // 0 none, 1 combo, 2 left of a split item, 3 right part
    uint32_t flags = 0; // 1: square outer frame; 2: orange look under the mouse
};
void DrawItemFace(QPainter& painter, const QRect& rect, const TItemInfo& info);

// ---- helpers shared with the plug-ins' drawing unit ----

// Pixel-exact solid fills and one-pixel lines without their end point.
void fillSolid(QPainter& painter, const QRect& rect, Color color);
void lineWithoutEnd(QPainter& painter, QPoint from, QPoint to, Color color);
void rectangleOutline(QPainter& painter, const QRect& rect, Color color);
// The pixel at (x, y) of an image device, as a colour; nullopt otherwise.
std::optional<Color> readPixel(QPainter& painter, int x, int y);

// The face of an item (both the designer's items and the plug-ins' buttons).
struct FaceStyle {
    bool enabled = true;
    bool pressed = false;
    bool mouseHover = false; // hover by the mouse
    bool anyHover = false; // hover of any kind
    bool orange = false; // the orange look
    bool squareFrame = false;
};
// Draws the face inside `rect` and returns the outer frame colour.
Color drawFaceInside(QPainter& painter, const QRect& rect, const FaceStyle& style);

} // namespace omx::gui
