#pragma once

// The grid's own pictures and text placement, drawn through the Canvas: the
// glyphs of non-text fields and sort markers, the indicator images, and
// where titles and cells put their text (DrawText's flags and offsets).
// Each routine leaves the canvas's pen, brush and font as it found them,
// except the text routines, which draw in the canvas's current font.

#include "gui/canvas.h"

#include <QFont>

#include <string>

namespace omx::controls
{

// The QFont the grid's canvas draws `font` with (96 pixels per inch), for
// the editors placed over cells.
QFont GridQFont(const FontSpec& font);

// Glyphs are drawn in a square of this size.
constexpr int kGlyphSize = 9;

// DT_LEFT, DT_RIGHT or DT_CENTER for a column alignment.
unsigned GridAlignmentFlags(int alignment);
// Glyph `index` of the grid's glyph set (0 blob ... 7 sort down, 8 sort
// up, 9 checked, 10 unchecked, 11 popup arrow) with its top left at (x, y), in `color`
// where the glyph has a drawn colour.
void GridDrawGlyph(gui::Canvas& canvas, int x, int y, int index, Color color);
// The indicator image in the cell `r`: 0 browse (arrow), 1 edit (I-beam),
// 2 insert (star), its right edge a few pixels inside the cell's; black,
// or white where `background` (the cell's fill) is too dark for black.
void GridDrawIndicator(gui::Canvas& canvas, const gui::CanvasRect& r, int image, Color background);
// A title caption in the title rectangle `r`: one line with an end
// ellipsis, moved down by half of what the height leaves beside the text
// "^g" (at least 1 pixel); with word wrap, wrapped and centred when the
// wrapped text fits the height.
void GridDrawTitleText(gui::Canvas& canvas, const gui::CanvasRect& r, const std::string& text,
    int alignment, bool wordWrap);
// A cell's text at offsets 2, 2 in (left + 2, top + 2, right - 2,
// bottom - 1), clipped there; wrapped at blanks with word wrap.
void GridDrawCellText(gui::Canvas& canvas, const gui::CanvasRect& r, const std::string& text,
    int alignment, bool wordWrap);

} // namespace omx::controls
