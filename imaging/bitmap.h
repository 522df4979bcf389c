#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace omx::imaging
{

// One colour as pictures store it: blue, green, red.
struct BgrColor {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    friend bool operator==(const BgrColor&, const BgrColor&) = default;
};

inline BgrColor bgrFromRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return BgrColor { b, g, r };
}

enum class TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };

// Upper bounds that every reader checks before it allocates. Process-wide;
// tools and fuzz targets may lower them. A picture is bounded by the bytes
// its pixels take, so that one of 1 bit a pixel may have 24 times the
// pixels of a colour one (300 MB: 100 million colour pixels, 2,400 million
// of 1 bit).
struct PictureLimits {
    int64_t maxDimension = 65535;
    int64_t maxBytes = 300'000'000;
};
PictureLimits& pictureLimits();
// True when a picture of w x h pixels (both >= 0) of `bitsPerPixel` is
// within the limits: its rows as a bitmap stores them take at most maxBytes.
bool pictureSizeAllowed(int64_t w, int64_t h, int bitsPerPixel);

// For tests: the next allocation of a bitmap's pixels (every reader's
// picture goes through it) throws `error` instead (null: none).
void PlantPixelAllocationFailure(std::exception_ptr error);

// Whether a header's w x h pixels can come from `available` bytes of data
// of which each fills at most `pixelsPerByte` pixels: a reader allocates
// nothing far larger than its file can fill, whatever its header claims.
// Pictures of up to 65536 pixels always can; the estimate allows a
// truncated file to fill a sixteenth of its picture.
bool pictureFitsData(int64_t w, int64_t h, int64_t available, int64_t pixelsPerByte);

// A raster picture in memory: 1, 8, 24 or 32 bits per pixel, rows stored
// top-down, each row padded to a multiple of 4 bytes. 1-bit rows hold the
// leftmost pixel in the most significant bit, and a set bit shows white.
// 24-bit pixels are blue, green, red; 32-bit pixels blue, green, red, unused.
// 8-bit bitmaps carry a 256-entry palette (grey levels unless changed).
// Freshly allocated pixels are 0 (black).
class TTQBitmap
{
public:
    TTQBitmap();
    TTQBitmap(const TTQBitmap& other);
    TTQBitmap& operator=(const TTQBitmap& other);
    TTQBitmap(TTQBitmap&&) noexcept = default;
    TTQBitmap& operator=(TTQBitmap&&) noexcept = default;
    ~TTQBitmap() = default;

    // On an alpha bitmap: at least one value is not 255.
    bool Full = false;

    int width() const { return m_width; }
    int height() const { return m_height; }
    TPixelFormat pixelFormat() const { return m_format; }
    int bitsPerPixel() const;
    size_t stride() const { return m_stride; }
    uint8_t* scanLine(int y) { return m_pixels.get() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* scanLine(int y) const
    {
        return m_pixels.get() + static_cast<size_t>(y) * m_stride;
    }
    uint8_t* bits() { return m_pixels.get(); }
    const uint8_t* bits() const { return m_pixels.get(); }
    bool empty() const { return m_width == 0 || m_height == 0; }

    // Sets the pixel format (unless pfDevice) and the size, discarding the
    // pixels (all 0 afterwards). 8-bit bitmaps get the 256 grey levels as
    // palette. Throws std::length_error beyond pictureLimits() (for the
    // pixel format set).
    void Allocate(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
    // Changes the pixel format keeping the picture (1-bit from colour by
    // nearest of black and white; 8-bit through the palette; 8-bit from
    // colour as grey).
    void setPixelFormat(TPixelFormat format);
    // 8-bit: every byte := value; others: the colour (value, value, value).
    // Sets and returns Full = (value != 255).
    bool Fill(int value);
    // Inverts every bit of a 1-bit bitmap.
    void Invert();

    const std::vector<BgrColor>& palette() const { return m_palette; }
    void setPalette(std::vector<BgrColor> palette) { m_palette = std::move(palette); }

    // The colour of a pixel whatever the format (for tests and conversions).
    BgrColor pixel(int x, int y) const;
    void setPixel(int x, int y, BgrColor c);

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };
    void allocatePixels();

    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_format = TPixelFormat::pf24bit;
    size_t m_stride = 0;
    std::unique_ptr<uint8_t[], FreeDeleter> m_pixels;
    std::vector<BgrColor> m_palette;
};

// Row size in bytes of a DIB-style row: ((width x bits + 31) div 32) x 4.
size_t dibRowSize(int64_t width, int bits);

// Bit helpers on a byte row; bit 0 is the most significant bit of byte 0.
inline bool testBit(const uint8_t* row, int n)
{
    return (row[n >> 3] & (0x80 >> (n & 7))) != 0;
}
inline void setBit(uint8_t* row, int n)
{
    row[n >> 3] |= static_cast<uint8_t>(0x80 >> (n & 7));
}
inline void clearBit(uint8_t* row, int n)
{
    row[n >> 3] &= static_cast<uint8_t>(~(0x80 >> (n & 7)));
}
// Reverses the bit order of a 32-bit word.
uint32_t ReverseBits32(uint32_t v);
// Consecutive set bits counted from the lowest set bit of `mask`.
int lowestRunWidth(uint32_t mask);
// Position of the highest set bit (0 for 0 and 1).
int highestBitPosition(uint32_t v);

} // namespace omx::imaging
