#pragma once

// The plug-ins' drawing unit and Windows helpers: the shared theme routines
// (see theme_utils.h) plus the button face, the stepped gradient and small
// numeric helpers.

#include "base/rounding.h"
#include "gui/theme_utils.h"

#include <functional>
#include <string>

namespace omx::gui
{

// GetScreenColorCount at start-up; controls compare it with 256.
int VelScreenColorCount();

void DrawThemeButtonFace(
    QPainter& painter, const QRect& rect, bool enabled, bool pressed, bool flat, bool mouseIn);
// Direction 1: horizontal lines from top to bottom; else vertical lines
// from left to right. Channels move at the pace of the one that changes most.
void FillSteppedGradient(
    QPainter& painter, const QRect& rect, Color fromColor, Color toColor, int direction);

double FloatMin(double a, double b);
double FloatMax(double a, double b);

// The system is of the newer family (always so here: the modern look).
extern const bool IsVistaOrLater;
// Loads a built-in text by string id; replaceable.
extern std::function<std::string(int)> LoadStringHook;

} // namespace omx::gui
