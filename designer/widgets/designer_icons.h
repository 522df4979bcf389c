#pragma once

#include "base/color.h"

#include <QIcon>

// The designer's toolbar and tool glyphs, drawn at 16 x 16.

namespace omx::designer
{

QIcon DesignerIcon(const QString& kind);
// A colour item's face: a glyph over a bar of the colour (none: hollow).
QIcon ColorItemIcon(const QString& kind, Color color);
// The line width item's face: a black bar of the width.
QIcon LineWidthIcon(int width);

} // namespace omx::designer
