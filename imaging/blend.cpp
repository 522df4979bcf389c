/*
 * Mixes a 1-bit or 24-bit picture into a 24-bit target of the same size, inside a rectangle
 * clipped to the target. BlendOnto checks formats and sizes, clips the rectangle, builds a row of
 * fixed opacity weights, and passes the work to the row loop for the picture's format. Both loops
 * read the picture and alpha at the target position minus the rectangle origin, and both weigh
 * each pixel the same way.
 */
#include "imaging/blend.h"

#include "imaging/image_view.h"

#include <algorithm>
#include <vector>

namespace omx::imaging
{

namespace
{

// Each row: the picture row, its weights, the target row part.
void BlendMonoRows(const TTQBitmap& picture, TTQBitmap& target, int x, int y, int lastCol,
    int lastRow, const std::vector<uint8_t>& fixed, const TTQBitmap* alpha, int opacity)
{
    for (int ty = y; ty <= lastRow; ++ty) {
        const int r = ty - y;
        const uint8_t* src = picture.scanLine(r);
        const uint8_t* a = alpha ? alpha->scanLine(r) : nullptr;
        uint8_t* dst = target.scanLine(ty);
        for (int tx = x; tx <= lastCol; ++tx) {
            const int c = tx - x;
            // The weight w is 0..255: the alpha byte capped by the opacity when that is 254 or
            // less, or the fixed opacity when there is no alpha. Opacity 100 over alpha 200 gives
            // 100.
            const int w = a ? (opacity <= 254 ? std::min<int>(opacity, a[c]) : a[c]) : fixed[c];
            uint8_t* t = dst + 3 * tx;
            const bool set = testBit(src, c);
            // Worked: t = 100, w = 128; a set bit gives 100 + (155 * 128 >> 8) = 177, a clear bit
            // gives 100 - ((12800 + 255) >> 8) = 50, the added 255 rounding the darkening up.
            for (int k = 0; k < 3; ++k)
                t[k] = static_cast<uint8_t>(
                    set ? t[k] + ((255 - t[k]) * w >> 8) : t[k] - ((t[k] * w + 255) >> 8));
        }
    }
}

void BlendColorRows(const TTQBitmap& picture, TTQBitmap& target, int x, int y, int lastCol,
    int lastRow, const std::vector<uint8_t>& fixed, const TTQBitmap* alpha, int opacity)
{
    for (int ty = y; ty <= lastRow; ++ty) {
        const int r = ty - y;
        const uint8_t* src = picture.scanLine(r);
        const uint8_t* a = alpha ? alpha->scanLine(r) : nullptr;
        uint8_t* dst = target.scanLine(ty);
        for (int tx = x; tx <= lastCol; ++tx) {
            const int c = tx - x;
            const int w = a ? (opacity <= 254 ? std::min<int>(opacity, a[c]) : a[c]) : fixed[c];
            uint8_t* t = dst + 3 * tx;
            // Worked: s = 200, t = 100, w = 128 gives 100 + 50 = 150; as w is below 256 the result
            // stays between s and t, so the cast never wraps.
            const uint8_t* s = src + 3 * c;
            // Arithmetic right shift: the division rounds towards minus infinity.
            for (int k = 0; k < 3; ++k)
                t[k] = static_cast<uint8_t>(t[k] + ((w * (s[k] - t[k])) >> 8));
        }
    }
}

} // namespace

void BlendOnto(
    const TTQImageView& view, TTQBitmap& target, int x, int y, int width, int height, int opacity)
{
    const TTQBitmap& picture = view.Bitmap();
    const TTQBitmap* alpha = view.AlphaChannel();
    const int tw = target.width(), th = target.height();
    if (target.pixelFormat() != TPixelFormat::pf24bit || tw != picture.width()
        || th != picture.height() || tw == 0 || th == 0)
        return;
    // An alpha bitmap of another size is dropped, so every pixel then takes the fixed opacity
    // weight.
    if (alpha && (alpha->width() != tw || alpha->height() != th))
        alpha = nullptr;
    x = std::clamp(x, 0, tw - 1);
    y = std::clamp(y, 0, th - 1);
    width = std::clamp(width, 0, tw);
    height = std::clamp(height, 0, th);
    if (width == 0 || height == 0)
        return;
    // Example: target width 100, x = 90, width 50 gives lastCol = min(139, 99) = 99.
    const int lastCol = std::clamp(std::min(x + width - 1, tw - 1), 0, tw - 1);
    const int lastRow = std::clamp(std::min(y + height - 1, th - 1), 0, th - 1);
    if (opacity > 254 && !alpha)
        return;
    // The weight row: one value per column, used when there is no alpha.
    const std::vector<uint8_t> fixed(size_t(tw), static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
    // A picture in any other pixel format leaves the target untouched.
    if (picture.pixelFormat() == TPixelFormat::pf1bit)
        BlendMonoRows(picture, target, x, y, lastCol, lastRow, fixed, alpha, opacity);
    else if (picture.pixelFormat() == TPixelFormat::pf24bit)
        BlendColorRows(picture, target, x, y, lastCol, lastRow, fixed, alpha, opacity);
}

} // namespace omx::imaging
