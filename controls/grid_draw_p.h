#pragma once

// The grid's drawing primitives over QPainter: colours and fonts of the
// class library resolved for Qt, fills, 3D edges, the glyphs and the text
// layout of titles and cells (GDI's DrawText rules for the cases the grid
// uses).

#include "base/color.h"
#include "base/font_spec.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <string>

class QPainter;

namespace omx::controls
{

// Glyphs are drawn in a square of this size.
constexpr int kGlyphSize = 9;

QColor GridQColor(Color color);
// The installed font for a FontSpec at 96 pixels per inch; "Arial",
// "Times New Roman" and "Courier New" map to their metric twins.
QFont GridQFont(const FontSpec& font);
// Vertical gradient, `top` on the first line and `bottom` on the last.
void GridFillGradient(QPainter& p, const QRect& r, Color top, Color bottom);
// The raised (or, held down, sunken) inner edge of a fixed cell.
void GridDrawEdge(QPainter& p, const QRect& r, bool down);
// Glyph `index` of the grid's glyph set (0 blob ... 8 sort up, 9 checked,
// 10 unchecked), centred in `r`.
void GridDrawGlyph(QPainter& p, const QRect& r, int index, const QColor& color);
// The indicator image: 0 browse (arrow), 1 edit (I-beam), 2 insert (star).
void GridDrawIndicator(QPainter& p, const QRect& r, int image);
// A title caption: one line with an end ellipsis, vertically centred (at
// least 1 pixel down); with word wrap, wrapped when it fits.
void GridDrawTitleText(
    QPainter& p, const QRect& r, const std::string& text, int alignment, bool wordWrap);
// A cell's text at offsets 2, 2 in (left + 2, top + 2, right - 2,
// bottom - 1), clipped, wrapped with word wrap.
void GridDrawCellText(
    QPainter& p, const QRect& r, const std::string& text, int alignment, bool wordWrap);

} // namespace omx::controls
