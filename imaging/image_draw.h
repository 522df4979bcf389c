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

// Qt converts large images in parts on its global thread pool and waits
// for the parts; where no thread can be made (memory short) they never run
// and the drawing hangs. Every conversion of an image the drawing code
// makes, and every image it hands a painter, goes through these two, which
// do the work on the calling thread and never touch the pool.
//
// `image` converted to `format` exactly as QImage::convertToFormat would,
// strip by strip of rows small enough that Qt converts each on the calling
// thread. `format` must not be an indexed or 1-bit one
// (std::invalid_argument); std::bad_alloc when the result cannot be had.
QImage convertedHere(const QImage& image, QImage::Format format);
// QPainter::drawImage of `image` at `at` or stretched to `rect`, after
// converting it here to what the device would otherwise convert it to on
// the pool: PDF and printer devices keep only 32-bit and black-and-white
// pictures as they are.
void drawImageHere(QPainter& painter, const QPoint& at, const QImage& image);
void drawImageHere(QPainter& painter, const QRectF& rect, const QImage& image);

// Plays a metafile's records into the rectangle.
void PlayMetafile(const TMetafile& meta, QPainter& painter, const QRect& rect);

} // namespace omx::imaging
