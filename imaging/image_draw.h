#pragma once

// Drawing of pictures on QPainter: natural size or stretched, with a
// constant opacity (0..254 blended with weight opacity/256, 255 opaque but
// honouring the alpha bitmap, 256 opaque ignoring it) and per-pixel alpha.

#include "imaging/bitmap.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace omx::imaging
{

class TTQImageView;
class TMetafile;

void Draw(const TTQImageView& view, QPainter& painter, int x, int y, int opacity);
// `useSmooth` allows the smooth-scaling path (the stand-in for the
// platform's high-quality drawing); bad pictures never take it.
void StretchDraw(
    const TTQImageView& view, QPainter& painter, const QRect& rect, int opacity, bool useSmooth);

void DrawOpaque(const TTQImageView& view, QPainter& painter, const QRect& rect);
void DrawBlended(const TTQImageView& view, QPainter& painter, int opacity, const QRect& rect);

// A QImage over the bitmap's own pixels (no copy; valid while the bitmap
// lives unchanged). 1-bit bitmaps show black and white.
QImage imageOf(const TTQBitmap& bitmap);
// A nearest-neighbour copy of the bitmap at another size.
TTQBitmap stretchBitmap(const TTQBitmap& bitmap, int width, int height);

// Plays a metafile's records into the rectangle.
void PlayMetafile(const TMetafile& meta, QPainter& painter, const QRect& rect);

} // namespace omx::imaging
