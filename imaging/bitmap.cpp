/*
 * Holds TTQBitmap storage and conversions, together with the process-wide limits that readers
 * check before they allocate. Every pixel buffer comes from allocatePixels, which first honours a
 * failure planted by tests and leaves the bitmap at zero size when allocation fails. Allocate
 * checks the size against pictureLimits before it changes anything. pixel and setPixel dispatch on
 * the format, and setPixelFormat and Fill use them wherever a plain byte pass would not give the
 * right layout. Standalone bit helpers close the file.
 */
#include "imaging/bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace omx::imaging
{

// A function-local static: one instance per process, created on first use and changed through the
// returned reference.
PictureLimits& pictureLimits()
{
    static PictureLimits limits;
    return limits;
}

bool pictureSizeAllowed(int64_t w, int64_t h, int bitsPerPixel)
{
    const PictureLimits& l = pictureLimits();
    // For example, 10000 x 10000 at 24 bits takes 30000-byte rows, 300,000,000 bytes in all, which
    // is exactly allowed; at 32 bits it needs 400,000,000 bytes and is refused.
    if (w < 0 || h < 0 || w > l.maxDimension || h > l.maxDimension || bitsPerPixel < 1
        || bitsPerPixel > 32)
        return false;
    // At most 65535 x 65535 x 32 bits: no overflow in 64 bits.
    return static_cast<int64_t>(dibRowSize(w, bitsPerPixel)) * h <= l.maxBytes;
}

// For example, 1000 x 1000 is 1,000,000 pixels. With 1 pixel per byte and 10,000 bytes available,
// the file can fill 160,000 pixels, so the answer is false; 62,500 bytes would suffice. Negative
// available counts as 0.
bool pictureFitsData(int64_t w, int64_t h, int64_t available, int64_t pixelsPerByte)
{
    constexpr int64_t kAlwaysAllowed = 65536;
    constexpr int64_t kTruncationSlack = 16;
    const int64_t pixels = w * h;
    if (pixels <= kAlwaysAllowed)
        return true;
    const long double fillable = static_cast<long double>(std::max<int64_t>(available, 0))
        * static_cast<long double>(pixelsPerByte) * kTruncationSlack;
    return static_cast<long double>(pixels) <= fillable;
}

// Rounds bits up to whole 32-bit words. For example, width 10 at 24 bits takes 240 bits, which is
// 8 words or 32 bytes; at 1 bit it takes 4 bytes.
size_t dibRowSize(int64_t width, int bits)
{
    return static_cast<size_t>(((width * bits + 31) / 32) * 4);
}

// Pairs with the calloc in allocatePixels.
void TTQBitmap::FreeDeleter::operator()(uint8_t* p) const
{
    std::free(p);
}

static std::vector<BgrColor> greyPalette()
{
    std::vector<BgrColor> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = BgrColor { uint8_t(i), uint8_t(i), uint8_t(i) };
    return pal;
}

// A new bitmap starts as 1 x 1 at 24 bits, black.
TTQBitmap::TTQBitmap()
{
    Allocate(1, 1, TPixelFormat::pf24bit);
}

TTQBitmap::TTQBitmap(const TTQBitmap& other)
{
    *this = other;
}

// allocatePixels sizes the new buffer from the copied stride and height. If it throws, this bitmap
// is left at zero size, with the other's format and palette. The pixels are copied only when both
// buffers exist.
TTQBitmap& TTQBitmap::operator=(const TTQBitmap& other)
{
    if (this == &other)
        return *this;
    m_width = other.m_width;
    m_height = other.m_height;
    m_format = other.m_format;
    m_stride = other.m_stride;
    m_palette = other.m_palette;
    Full = other.Full;
    allocatePixels();
    if (m_pixels && other.m_pixels)
        std::memcpy(m_pixels.get(), other.m_pixels.get(), m_stride * m_height);
    return *this;
}

// pfDevice, which Allocate never stores, and pf24bit both count as 24.
int TTQBitmap::bitsPerPixel() const
{
    switch (m_format) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf8bit:
        return 8;
    case TPixelFormat::pf32bit:
        return 32;
    default:
        return 24;
    }
}

namespace
{
std::mutex plantedMutex;
std::exception_ptr plantedFailure;
// The flag lets every normal allocation skip the mutex.
std::atomic<bool> planted { false };

void checkPlantedFailure()
{
    if (!planted.load(std::memory_order_relaxed))
        return;
    std::exception_ptr error;
    {
        std::lock_guard lock(plantedMutex);
        // exchange takes the planted error and clears it, so one plant fails exactly one
        // allocation.
        error = std::exchange(plantedFailure, nullptr);
        planted = false;
    }
    if (error)
        std::rethrow_exception(error);
}
} // namespace

void PlantPixelAllocationFailure(std::exception_ptr error)
{
    std::lock_guard lock(plantedMutex);
    plantedFailure = std::move(error);
    planted = plantedFailure != nullptr;
}

void TTQBitmap::allocatePixels()
{
    // Requires m_stride and m_height to be set already. The old buffer is freed before the new one
    // is requested.
    const size_t bytes = m_stride * static_cast<size_t>(m_height);
    m_pixels.reset();
    try {
        checkPlantedFailure();
        // calloc hands out zeroed pages lazily, so big pictures cost no
        // extra pass over their memory.
        m_pixels.reset(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
        if (!m_pixels)
            throw std::bad_alloc();
    } catch (...) {
        // No size without its pixels: the bitmap is left empty.
        m_width = m_height = 0;
        m_stride = 0;
        throw;
    }
}

void TTQBitmap::Allocate(int width, int height, TPixelFormat format)
{
    // The target and its bits are worked out and checked before any member changes, so a
    // length_error leaves the bitmap untouched.
    TPixelFormat target = format != TPixelFormat::pfDevice ? format : m_format;
    if (target == TPixelFormat::pfDevice)
        target = TPixelFormat::pf24bit;
    const int bits = target == TPixelFormat::pf1bit ? 1
        : target == TPixelFormat::pf8bit            ? 8
        : target == TPixelFormat::pf32bit           ? 32
                                                    : 24;
    if (!pictureSizeAllowed(width, height, bits))
        throw std::length_error("picture size out of range");
    m_format = target;
    m_width = width;
    m_height = height;
    m_stride = dibRowSize(width, bitsPerPixel());
    allocatePixels();
    if (m_format == TPixelFormat::pf8bit)
        m_palette = greyPalette();
    else
        m_palette.clear();
}

BgrColor TTQBitmap::pixel(int x, int y) const
{
    // No bounds are checked. An 8-bit index past the palette's end reads as black, and the fourth
    // byte of 32-bit pixels is ignored.
    const uint8_t* row = scanLine(y);
    switch (m_format) {
    case TPixelFormat::pf1bit:
        return testBit(row, x) ? BgrColor { 255, 255, 255 } : BgrColor {};
    case TPixelFormat::pf8bit:
        return m_palette.size() > row[x] ? m_palette[row[x]] : BgrColor {};
    case TPixelFormat::pf32bit:
        return BgrColor { row[4 * x], row[4 * x + 1], row[4 * x + 2] };
    default:
        return BgrColor { row[3 * x], row[3 * x + 1], row[3 * x + 2] };
    }
}

// Finds the smallest squared BGR distance; ties go to the lower index, and an empty palette gives
// 0.
static int nearestPaletteIndex(const std::vector<BgrColor>& pal, BgrColor c)
{
    int best = 0;
    int bestDist = 1 << 30;
    for (size_t i = 0; i < pal.size(); ++i) {
        const int db = pal[i].b - c.b, dg = pal[i].g - c.g, dr = pal[i].r - c.r;
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void TTQBitmap::setPixel(int x, int y, BgrColor c)
{
    uint8_t* row = scanLine(y);
    switch (m_format) {
    case TPixelFormat::pf1bit:
        // The sum is compared against half of 765; for example, grey 128 sums to 384 and becomes
        // white, while grey 127 sums to 381 and becomes black.
        if (int(c.r) + c.g + c.b > 382)
            setBit(row, x);
        else
            clearBit(row, x);
        break;
    case TPixelFormat::pf8bit:
        row[x] = static_cast<uint8_t>(nearestPaletteIndex(m_palette, c));
        break;
    case TPixelFormat::pf32bit:
        row[4 * x] = c.b;
        row[4 * x + 1] = c.g;
        row[4 * x + 2] = c.r;
        break;
    default:
        row[3 * x] = c.b;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.r;
        break;
    }
}

void TTQBitmap::setPixelFormat(TPixelFormat format)
{
    if (format == TPixelFormat::pfDevice)
        format = TPixelFormat::pf24bit;
    if (format == m_format)
        return;
    // Moving the old bitmap into source keeps its pixels and palette readable while this one gets
    // a fresh buffer.
    TTQBitmap source(std::move(*this));
    m_palette.clear();
    m_format = format;
    m_width = source.m_width;
    m_height = source.m_height;
    m_stride = dibRowSize(m_width, bitsPerPixel());
    allocatePixels();
    if (m_format == TPixelFormat::pf8bit) {
        // Colour to 8 bits keeps a grey picture: luminance through the grey
        // palette.
        m_palette = greyPalette();
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const BgrColor c = source.pixel(x, y);
                // The weights sum to 256, so after >> 8 white stays 255 and black stays 0.
                scanLine(y)[x] = static_cast<uint8_t>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
            }
        return;
    }
    // Every other target goes through setPixel, so for example an 8-bit source reaches 1-bit by
    // palette colour and then the threshold.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            setPixel(x, y, source.pixel(x, y));
}

bool TTQBitmap::Fill(int value)
{
    const uint8_t v = static_cast<uint8_t>(value);
    // In 8-bit and 24-bit layouts every byte takes the value, so a memset suffices. 1-bit goes per
    // pixel (white when value ≥ 128), and so does 32-bit, which leaves its fourth byte as it was.
    if (m_format == TPixelFormat::pf8bit || m_format == TPixelFormat::pf24bit) {
        std::memset(m_pixels.get(), v, m_stride * m_height);
    } else {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                setPixel(x, y, BgrColor { v, v, v });
    }
    Full = (v != 255);
    return Full;
}

void TTQBitmap::Invert()
{
    if (m_format != TPixelFormat::pf1bit)
        return;
    uint8_t* p = m_pixels.get();
    const size_t n = m_stride * m_height;
    // Row padding bits are flipped too.
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
}

uint32_t ReverseBits32(uint32_t v)
{
    // Swaps the bytes, then swaps adjacent bits, bit pairs and nibbles; for example, 1 becomes
    // 0x80000000.
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return v;
}

// For example, 0b0111000 skips three zeros and counts three ones, giving 3.
int lowestRunWidth(uint32_t mask)
{
    if (mask == 0)
        return 0;
    while ((mask & 1u) == 0)
        mask >>= 1;
    int n = 0;
    while (mask & 1u) {
        ++n;
        mask >>= 1;
    }
    return n;
}

// Counts right shifts until at most 1 is left; for example, 0x80 gives 7.
int highestBitPosition(uint32_t v)
{
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

} // namespace omx::imaging
