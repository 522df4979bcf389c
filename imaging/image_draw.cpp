/*
 * Draws bitmap and metafile pictures on a QPainter at natural size or stretched, choosing between
 * an opaque draw, a blend onto read-back device pixels and a smooth scaled draw. Draw and
 * StretchDraw pick the path from the opacity and the alpha bitmap. DrawOpaque hands the wrapped
 * pixels straight to the painter. DrawBlended copies the target area out of an image device,
 * blends the picture (stretched first if sizes differ) into that copy with BlendOnto, and draws
 * the copy back. Devices that cannot be read back get the weights as an ARGB alpha channel
 * instead.
 */
#include "imaging/image_draw.h"

#include "base/engine_failure.h"
#include "imaging/blend.h"
#include "imaging/image_view.h"

#include <QColorSpace>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace omx::imaging
{

QImage imageOf(const TTQBitmap& bitmap)
{
    // The QImage borrows these bytes with the bitmap's own stride, so the bitmap must outlive the
    // returned image and stay unchanged while it is drawn.
    const uchar* bits = bitmap.bits();
    const int w = bitmap.width(), h = bitmap.height();
    const auto stride = static_cast<qsizetype>(bitmap.stride());
    switch (bitmap.pixelFormat()) {
    case TPixelFormat::pf1bit: {
        // Format_Mono reads the most significant bit first; the fixed table maps bit 0 to black
        // and bit 1 to white whatever the bitmap's palette holds.
        QImage img(bits, w, h, stride, QImage::Format_Mono);
        img.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
        return img;
    }
    case TPixelFormat::pf8bit: {
        QImage img(bits, w, h, stride, QImage::Format_Indexed8);
        QList<QRgb> table;
        // Each palette entry is rebuilt as a QRgb from its r, g and b fields, so the palette's
        // byte order does not matter here.
        for (const BgrColor& c : bitmap.palette())
            table.append(qRgb(c.r, c.g, c.b));
        img.setColorTable(table);
        return img;
    }
    case TPixelFormat::pf32bit:
        return QImage(bits, w, h, stride, QImage::Format_RGB32);
    // Every format other than 1, 8 and 32 bits is read as three bytes per pixel in blue, green,
    // red order, the layout grabArea writes.
    default:
        return QImage(bits, w, h, stride, QImage::Format_BGR888);
    }
}

QImage convertedHere(const QImage& image, QImage::Format format)
{
    // Indexed and 1-bit targets are refused before any work, because strips converted separately
    // to a palette format could each get a different palette.
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        throw std::invalid_argument("convertedHere: no indexed target");
    default:
        break;
    }
    // A null image, or one already in the target format, comes back as it is with no conversion.
    if (image.isNull() || image.format() == format)
        return image;
    const int w = image.width(), h = image.height();
    QImage out(w, h, format);
    if (out.isNull())
        throw std::bad_alloc();
    // Qt splits a conversion of width x rows into (width * rows) >> 16
    // parts: a strip under 64 K pixels (or one row) stays whole.
    const int rows = std::max(1, 0xFFFF / std::max(w, 1));
    const QList<QRgb> table = image.colorTable();
    // Example: width 1000 gives rows = 65535 / 1000 = 65, so a 200-row image converts in strips of
    // 65, 65, 65 and 5 rows; any width above 65535 gives one row per strip.
    for (int y = 0; y < h; y += rows) {
        const int n = std::min(rows, h - y);
        // The strip wraps the source rows in place with the source's bytes per line; the colour
        // table is set again so indexed sources convert with their own palette.
        QImage strip(image.constScanLine(y), w, n, image.bytesPerLine(), image.format());
        strip.setColorTable(table);
        const QImage part = strip.convertToFormat(format);
        if (part.isNull())
            throw std::bad_alloc();
        // Only the shorter line length is copied, so neither the output line nor the converted
        // strip line is overrun.
        const auto bytes = static_cast<size_t>(std::min(out.bytesPerLine(), part.bytesPerLine()));
        for (int r = 0; r < n; ++r)
            std::memcpy(out.scanLine(y + r), part.constScanLine(r), bytes);
    }
    // The output was built fresh, so resolution, offset, colour space and text keys are copied
    // over to match what convertToFormat would keep.
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.setOffset(image.offset());
    out.setColorSpace(image.colorSpace());
    for (const QString& key : image.textKeys())
        out.setText(key, image.text(key));
    return out;
}

namespace
{

// `image` as the painter's device keeps it: PDF and printer devices (one
// engine) convert every other format to 32 bits with alpha themselves.
QImage readyForDevice(const QPainter& painter, const QImage& image)
{
    const QPaintEngine* engine = painter.paintEngine();
    // Only the Pdf engine type triggers a conversion here; every other device gets the image
    // unchanged.
    if (!engine || engine->type() != QPaintEngine::Pdf)
        return image;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    case QImage::Format_Mono:
        // A mono image passes only with exactly black then white as its table; any other mono
        // table is converted to ARGB32.
        if (image.colorTable() == QList<QRgb> { qRgb(0, 0, 0), qRgb(255, 255, 255) })
            return image;
        break;
    default:
        break;
    }
    return convertedHere(image, QImage::Format_ARGB32);
}

} // namespace

void drawImageHere(QPainter& painter, const QPoint& at, const QImage& image)
{
    painter.drawImage(at, readyForDevice(painter, image));
}

void drawImageHere(QPainter& painter, const QRectF& rect, const QImage& image)
{
    painter.drawImage(rect, readyForDevice(painter, image));
}

TTQBitmap stretchBitmap(const TTQBitmap& bitmap, int width, int height)
{
    TTQBitmap out;
    // 1-bit and 8-bit bitmaps keep their format; every other format becomes 24-bit.
    const bool mono = bitmap.pixelFormat() == TPixelFormat::pf1bit;
    const bool grey = bitmap.pixelFormat() == TPixelFormat::pf8bit;
    // Negative sizes are clamped to zero for the allocation, and the loops below then run no rows
    // or columns.
    out.Allocate(std::max(width, 0), std::max(height, 0),
        mono       ? TPixelFormat::pf1bit
            : grey ? TPixelFormat::pf8bit
                   : TPixelFormat::pf24bit);
    const int sw = bitmap.width(), sh = bitmap.height();
    // An empty source leaves the output as Allocate made it, which also avoids sampling rows or
    // columns that do not exist.
    if (sw == 0 || sh == 0)
        return out;
    for (int y = 0; y < height; ++y) {
        // Nearest-neighbour with a 64-bit product against overflow: sh = 10 and height = 4 give
        // source rows 0, 2, 5 and 7.
        const int sy = static_cast<int>(int64_t(y) * sh / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(int64_t(x) * sw / width);
            // 8-bit pixels are copied as raw bytes; the other formats go through pixel and
            // setPixel.
            if (grey)
                out.scanLine(y)[x] = bitmap.scanLine(sy)[sx];
            else
                out.setPixel(x, y, bitmap.pixel(sx, sy));
        }
    }
    return out;
}

namespace
{

// The painter's device as an image we can read, with the rectangle in
// its pixel coordinates; null when the device cannot be read back.
QImage* readableDevice(QPainter& painter, QRect& rect)
{
    QPaintDevice* device = painter.device();
    // Only QImage devices can be read back; widgets, printers and PDF return null so the caller
    // composes with alpha instead.
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const QTransform t = painter.deviceTransform();
    // Scaling, rotation or shear make device pixels differ from the rectangle, so only a pure
    // translation is accepted.
    if (t.type() > QTransform::TxTranslate)
        return nullptr;
    // The rectangle is changed in place into device pixels; the caller keeps its own copy for
    // drawing.
    rect.translate(qRound(t.dx()), qRound(t.dy()));
    return static_cast<QImage*>(device);
}

TTQBitmap grabArea(const QImage& device, const QRect& area)
{
    TTQBitmap out;
    // The output always has the area's full size; parts of the area outside the device are not
    // copied and stay as Allocate left them.
    out.Allocate(area.width(), area.height(), TPixelFormat::pf24bit);
    const QRect inside = area.intersected(device.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        uint8_t* dst = out.scanLine(y - area.top());
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = device.pixel(x, y);
            uint8_t* t = dst + 3 * (x - area.left());
            // Bytes are stored blue, green, red, the order imageOf wraps for 24-bit bitmaps.
            t[0] = static_cast<uint8_t>(qBlue(p));
            t[1] = static_cast<uint8_t>(qGreen(p));
            t[2] = static_cast<uint8_t>(qRed(p));
        }
    }
    return out;
}

// Devices that cannot be read back (widgets, printers): the weights go
// into an alpha channel and the painter composes.
void composeWithAlpha(const TTQImageView& view, QPainter& painter, int opacity, const QRect& rect)
{
    const TTQBitmap& bmp = view.Bitmap();
    QImage img = convertedHere(imageOf(bmp), QImage::Format_ARGB32);
    const TTQBitmap* alpha = view.AlphaChannel();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Opacity 0..254 caps the weight; 255 and above make it 255. With a matching alpha
            // bitmap, opacity 100 and alpha 200 give 100, while opacity 255 and alpha 200 give
            // 200.
            int w = opacity <= 254 ? opacity : 255;
            // An alpha bitmap whose size differs from the picture is ignored.
            if (alpha && alpha->width() == bmp.width() && alpha->height() == bmp.height())
                w = opacity <= 254 ? std::min<int>(w, alpha->scanLine(y)[x])
                                   : alpha->scanLine(y)[x];
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), w);
        }
    }
    drawImageHere(painter, rect, img);
}

} // namespace

void DrawOpaque(const TTQImageView& view, QPainter& painter, const QRect& rect)
{
    const TTQBitmap& bmp = view.Bitmap();
    // An empty bitmap draws nothing.
    if (bmp.empty())
        return;
    const QImage img = imageOf(bmp);
    // Bad pictures always draw at natural size, so the marker is never stretched to the requested
    // rectangle.
    const bool natural
        = view.BadImage() || (rect.width() == bmp.width() && rect.height() == bmp.height());
    // save and restore give back the caller's smoothing hint after it is switched off here.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (natural)
        drawImageHere(painter, rect.topLeft(), img);
    else
        drawImageHere(painter, rect, img);
    painter.restore();
}

void DrawBlended(const TTQImageView& view, QPainter& painter, int opacity, const QRect& rect)
{
    // An empty rectangle or empty bitmap draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0 || view.Bitmap().empty())
        return;
    // A copy of the rectangle is passed, because readableDevice shifts it into device pixels while
    // the final draw uses the logical rectangle.
    QRect area = rect;
    QImage* device = readableDevice(painter, area);
    if (!device) {
        composeWithAlpha(view, painter, opacity, rect);
        return;
    }
    // temp holds the device pixels under the rectangle, the same size as the rectangle.
    TTQBitmap temp = grabArea(*device, area);
    const TTQBitmap& bmp = view.Bitmap();
    if (temp.width() == bmp.width() && temp.height() == bmp.height()) {
        BlendOnto(view, temp, 0, 0, temp.width(), temp.height(), opacity);
    } else {
        TTQImageView stretched;
        // The bitmap is set before the alpha channel, because AssignAlphaChannel resamples the
        // alpha to the view's current bitmap size.
        stretched.Bitmap() = stretchBitmap(bmp, temp.width(), temp.height());
        if (view.AlphaChannel())
            stretched.AssignAlphaChannel(*view.AlphaChannel());
        BlendOnto(stretched, temp, 0, 0, temp.width(), temp.height(), opacity);
    }
    // The blended copy is drawn at the logical top-left; the painter applies the translation
    // again, putting it back over the area it was read from.
    drawImageHere(painter, rect.topLeft(), imageOf(temp));
}

void Draw(const TTQImageView& view, QPainter& painter, int x, int y, int opacity)
{
    try {
        // A metafile view plays its records and draws no bitmap.
        if (view.IsMeta() && view.Meta()) {
            PlayMetafile(*view.Meta(), painter,
                QRect(x, y, view.Meta()->width() - 1, view.Meta()->height() - 1));
            return;
        }
        const QRect rect(x, y, view.Bitmap().width(), view.Bitmap().height());
        // Opacity below 255 always blends. 255 blends only when there is an alpha bitmap. 256
        // always draws opaque, ignoring the alpha.
        if (opacity < 255 || (view.HasAlphaChannel() && opacity != 256))
            DrawBlended(view, painter, opacity, rect);
        else
            DrawOpaque(view, painter, rect);
    } catch (...) {
        // A failed draw leaves the device as far as it got; out of memory
        // fails the drawing whole.
        RethrowEngineFailure();
    }
}

namespace
{

void drawSmooth(const TTQImageView& view, QPainter& painter, const QRect& rect, int opacity)
{
    QImage img = imageOf(view.Bitmap());
    // Alpha is applied only when there is an alpha bitmap and opacity is not 256. A bitmap of
    // another size leaves every pixel opaque after the conversion.
    if (view.HasAlphaChannel() && opacity != 256) {
        const TTQBitmap& a = *view.AlphaChannel();
        img = convertedHere(img, QImage::Format_ARGB32);
        if (a.width() == img.width() && a.height() == img.height())
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x]
                        = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a.scanLine(y)[x]);
            }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Constant opacity goes through the painter only for 0..254; negative values clamp to 0, and
    // 255 or 256 draw fully opaque.
    if (opacity <= 254)
        painter.setOpacity(std::max(opacity, 0) / 255.0);
    drawImageHere(painter, rect, img);
    painter.restore();
}

} // namespace

void StretchDraw(
    const TTQImageView& view, QPainter& painter, const QRect& rect, int opacity, bool useSmooth)
{
    try {
        // The order is metafile first, then the smooth path (never for bad pictures), then the
        // same blended-or-opaque choice as Draw, using the given rectangle.
        if (view.IsMeta() && view.Meta()) {
            PlayMetafile(*view.Meta(), painter, rect);
            return;
        }
        if (useSmooth && !view.BadImage()) {
            drawSmooth(view, painter, rect, opacity);
            return;
        }
        if (opacity < 255 || (view.HasAlphaChannel() && opacity != 256))
            DrawBlended(view, painter, opacity, rect);
        else
            DrawOpaque(view, painter, rect);
    } catch (...) {
        RethrowEngineFailure();
    }
}

} // namespace omx::imaging
