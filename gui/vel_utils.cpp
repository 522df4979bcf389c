/*
 * Small drawing and numeric helpers for the plug-ins' drawing unit. DrawThemeButtonFace maps a
 * button's states onto the shared item face. FillSteppedGradient fills a gradient one line at a
 * time. FloatMin and FloatMax pick from two doubles.
 */
#include "gui/vel_utils.h"

#include "base/string_table.h"
#include "gui/tessary_palette.h"

#include <cmath>

namespace omx::gui
{

const bool IsVistaOrLater = true;
// The default forwards to LoadStr; assigning another callable changes what every caller of the
// hook gets.
std::function<std::string(int)> LoadStringHook = [](int id) { return LoadStr(id); };

int VelScreenColorCount()
{
    return GetScreenColorCount();
}

double FloatMin(double a, double b)
{
    // With equal arguments a is returned.
    return b >= a ? a : b;
}

double FloatMax(double a, double b)
{
    // With equal arguments a is returned here too, since only a strictly greater b wins.
    return b > a ? b : a;
}

void DrawThemeButtonFace(
    QPainter& painter, const QRect& rect, bool enabled, bool pressed, bool flat, bool mouseIn)
{
    FaceStyle style;
    style.enabled = enabled;
    style.pressed = pressed;
    style.mouseHover = mouseIn;
    style.anyHover = mouseIn;
    // The orange look needs all three: enabled, mouse inside and not flat. The square frame stays
    // off, and the frame colour drawFaceInside returns is dropped.
    style.orange = enabled && mouseIn && !flat;
    drawFaceInside(painter, rect, style);
}

void FillSteppedGradient(
    QPainter& painter, const QRect& rect, Color fromColor, Color toColor, int direction)
{
    const bool horizontalLines = direction == 1;
    const int lines = horizontalLines ? rect.height() : rect.width();
    // An empty or negative rectangle draws nothing and keeps the division by lines below away from
    // zero.
    if (lines <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    fromColor = ColorToRGB(fromColor);
    toColor = ColorToRGB(toColor);
    const double target[3]
        = { double(redOf(toColor)), double(greenOf(toColor)), double(blueOf(toColor)) };
    double cur[3]
        = { double(redOf(fromColor)), double(greenOf(fromColor)), double(blueOf(fromColor)) };
    double d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(target[c] - cur[c]));
    // Equal colours would give a step of zero, so one solid fill stands in for the loop.
    if (d == 0) {
        fillSolid(painter, rect, fromColor);
        return;
    }
    const double step = d / lines;
    for (int i = 0; i < lines; ++i) {
        const Color c = rgbColor(unsigned(std::nearbyint(cur[0])), unsigned(std::nearbyint(cur[1])),
            unsigned(std::nearbyint(cur[2])));
        fillSolid(painter,
            horizontalLines ? QRect(rect.x(), rect.y() + i, rect.width(), 1)
                            : QRect(rect.x() + i, rect.y(), 1, rect.height()),
            c);
        for (int k = 0; k < 3; ++k) {
            // A channel already at its target is left alone, and the clamps keep values inside 0
            // to 255.
            if (cur[k] < target[k])
                cur[k] = std::min(cur[k] + step, 255.0);
            else if (cur[k] > target[k])
                cur[k] = std::max(cur[k] - step, 0.0);
        }
    }
}

} // namespace omx::gui
