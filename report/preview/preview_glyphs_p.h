#pragma once

// The preview toolbar's glyphs, drawn in code: 16 x 16 pictures on an
// olive ground (the mask colour), one cell each.

#include <QImage>

namespace omx::preview
{

// "print", "zoom", "first", "prev", "next", "last" or "exit"; an empty
// image for any other name.
QImage PreviewGlyph(const char* name);

} // namespace omx::preview
