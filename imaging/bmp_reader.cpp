// BMP and ICO readers.
#include "imaging/bmp_reader_p.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace omx::imaging
{

namespace
{

// Compared with the first two file-header bytes read little-endian; ReadIcoStream also uses it to
// send a plain bitmap to ReadBmpStream.
constexpr uint16_t kBmpSignature = 0x4D42;

// Resolution in dpi from pixels per metre, halves to even; 0 when unknown.
int dpiFromPixelsPerMetre(int64_t ppm)
{
    // Pixels per metre over 100 gives per centimetre, times 2.54 per inch: 2835 gives 72.009, so
    // 72. A value of 0 gives 0, which callers replace.
    return static_cast<int>(std::nearbyint(double(ppm) / 100.0 * 2.54));
}

int32_t s32(const uint8_t* p)
{
    // Reinterprets the unsigned value so that a stored negative height, which marks top-down rows,
    // stays negative.
    return static_cast<int32_t>(le32(p));
}

// Shifts right by s (left when s is negative), keeping 8 bits.
uint8_t shiftTo8(uint32_t v, int s)
{
    // Shifting a 32-bit value by 32 or more places is undefined in C++, so such counts give 0.
    if (s >= 32 || s <= -32)
        return 0;
    return static_cast<uint8_t>(s >= 0 ? (v >> s) : (v << -s));
}

// Fields gathered from either header form; the two header readers fill it, and ReadBmpStream and
// decode16 read it.
struct BmpHeader {
    // 64-bit so that negating the most negative 32-bit height cannot overflow.
    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    // Default 16-bit masks of five bits each, red highest; only compression 3 replaces them.
    uint32_t masks[3] = { 0x7C00, 0x3E0, 0x1F };
    bool haveMasks = false;
};

std::vector<BgrColor> readPalette(ImageStream& s, int64_t count, int entrySize)
{
    // At most 256 entries are read, and a negative count reads none.
    count = std::clamp<int64_t>(count, 0, 256);
    std::vector<uint8_t> raw(static_cast<size_t>(count * entrySize));
    const size_t got = s.read(raw.data(), raw.size());
    // Only entries read in full are kept, so 10 bytes of 4-byte entries give 2 colours; the fourth
    // byte of each entry is not used.
    std::vector<BgrColor> pal(got / entrySize);
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = BgrColor { raw[i * entrySize], raw[i * entrySize + 1], raw[i * entrySize + 2] };
    return pal;
}

// The 12-byte core header has 16-bit unsigned sizes, so its rows are never marked top-down, and it
// has no resolution, so the screen's is taken.
void readCoreHeader(ImageStream& s, BmpHeader& h, TIOParamsVals& params)
{
    uint8_t b[12] = {};
    s.read(b, 12);
    params.BmpVersion = 2;
    h.width = le16(b + 4);
    h.height = le16(b + 6);
    h.bits = le16(b + 10);
    params.DpiX = screenFacts().dpiX;
    params.DpiY = screenFacts().dpiY;
    // Bit counts of 8 or fewer take 2^bits palette entries of 3 bytes, e.g. 16 for 4 bits.
    if (h.bits <= 8)
        params.Palette = readPalette(s, int64_t(1) << h.bits, 3);
}

void readInfoHeader(ImageStream& s, BmpHeader& h, uint32_t size, TIOParamsVals& params)
{
    // Zeroed, so a header shorter than 64 bytes reads its absent fields as 0, e.g. compression 0
    // for a 16-byte header.
    uint8_t b[64] = {};
    const int64_t headerStart = s.position();
    s.read(b, std::min<uint32_t>(64, size));
    // Seeking to the header's own end skips bytes past the 64 read and leaves the stream on the
    // masks or the palette.
    s.seek(headerStart + size);
    params.BmpVersion = size == 64 ? 3 : size == 40 ? 1 : 0;
    h.width = s32(b + 4);
    h.height = s32(b + 8);
    h.bits = le16(b + 14);
    h.compression = le32(b + 16);
    h.imageSize = le32(b + 20);
    const int dx = dpiFromPixelsPerMetre(s32(b + 24));
    const int dy = dpiFromPixelsPerMetre(s32(b + 28));
    params.DpiX = dx ? dx : screenFacts().dpiX;
    params.DpiY = dy ? dy : screenFacts().dpiY;
    if (h.compression == 3) {
        // Version 2 and later headers carry the masks themselves; the
        // 40-byte header is followed by them, before any palette.
        uint8_t m[12] = {};
        if (size >= 52)
            std::memcpy(m, b + 40, 12);
        else
            s.read(m, 12);
        for (int i = 0; i < 3; ++i)
            h.masks[i] = le32(m + 4 * i);
        h.haveMasks = true;
    }
    // A zero colour count means a full palette only for 8 bits or fewer; a non-zero count is read
    // even for deeper pictures, whose decoders ignore the palette.
    int64_t colours = le32(b + 32);
    if (colours == 0 && h.bits <= 8)
        colours = int64_t(1) << h.bits;
    if (colours != 0)
        params.Palette = readPalette(s, colours, 4);
}

// 256 palette colours, black past the file's palette.
std::array<BgrColor, 256> paddedPalette(const std::vector<BgrColor>& pal)
{
    // Zero-initialised, so every index 0..255 is valid and indexes past the file's palette read
    // black.
    std::array<BgrColor, 256> out {};
    std::copy_n(pal.begin(), std::min<size_t>(pal.size(), 256), out.begin());
    return out;
}

// Reads the rows bottom-up (or top-down) and hands each to `put`.
template <typename Put>
void readRows(ImageStream& s, TTQBitmap& bitmap, bool topDown, size_t rowSize, bool& abort, Put put)
{
    // One reused buffer holds a file row, padding included; `put` converts it into the bitmap row.
    std::vector<uint8_t> row(rowSize);
    const int h = bitmap.height();
    for (int i = 0; i < h; ++i) {
        if (abort)
            return;
        const size_t got = s.read(row.data(), rowSize);
        // A short last row is zero-padded and still converted, so its absent pixels take palette
        // entry 0 or black; reading then stops.
        if (got < rowSize)
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 0);
        // Row i of the file lands on bitmap row h - 1 - i unless topDown, as the first stored row
        // of a bottom-up file is the bottom one.
        put(bitmap.scanLine(topDown ? i : h - 1 - i), row.data());
        if (got < rowSize)
            return; // the stream ended: the rest keeps its blank rows
    }
}

// Reads copyBytes straight into each bitmap row and skips the rest of the file row: 24-bit rows
// copy width * 3 bytes and skip the padding, 1-bit rows copy the whole file row.
void readStraightRows(
    ImageStream& s, TTQBitmap& bitmap, bool topDown, size_t rowSize, size_t copyBytes, bool& abort)
{
    const int h = bitmap.height();
    for (int i = 0; i < h; ++i) {
        if (abort)
            return;
        uint8_t* dst = bitmap.scanLine(topDown ? i : h - 1 - i);
        const size_t got = s.read(dst, copyBytes);
        // A short read stops here, leaving this row partly written and later rows as allocated.
        if (got < copyBytes)
            return;
        if (rowSize > copyBytes)
            s.skip(static_cast<int64_t>(rowSize - copyBytes));
    }
}

void decodeIndexed(ImageStream& s, TTQBitmap& bitmap, const BmpHeader& h, bool topDown,
    size_t rowSize, const std::array<BgrColor, 256>& pal, bool& abort)
{
    const int w = bitmap.width();
    const int bits = h.bits;
    readRows(s, bitmap, topDown, rowSize, abort, [&](uint8_t* dst, const uint8_t* src) {
        for (int x = 0; x < w; ++x) {
            // With 4 bits the high nibble is the left pixel: a byte 0x3A gives index 3, then 10.
            // Only 4 and 8 bits reach here.
            const int idx = bits == 8 ? src[x] : (x & 1 ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
            const BgrColor c = pal[idx];
            // Bitmap bytes are stored blue, green, red.
            dst[3 * x] = c.b;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.r;
        }
    });
}

void decode16(ImageStream& s, TTQBitmap& bitmap, const BmpHeader& h, bool topDown, size_t rowSize,
    bool& abort)
{
    const uint32_t rm = h.masks[0], gm = h.masks[1], bm = h.masks[2];
    // The shifts take blue as the lowest field, green right above it and red above green, moving
    // each field's top bit to bit 7. When lowestRunWidth gives 5, 5 and 5 they are 7, 2 and -3;
    // with 5, 6 and 5 they are 8, 3 and -3.
    const int wr = lowestRunWidth(rm), wg = lowestRunWidth(gm), wb = lowestRunWidth(bm);
    const int rs = wr + wg + wb - 8, gs = wb + wg - 8, bs = wb - 8;
    const int w = bitmap.width();
    readRows(s, bitmap, topDown, rowSize, abort, [&](uint8_t* dst, const uint8_t* src) {
        for (int x = 0; x < w; ++x) {
            // Each pixel is two little-endian bytes; the low bits of each 8-bit result stay zero,
            // so a blue of 0x1F becomes 0xF8.
            const uint32_t p = le16(src + 2 * x);
            dst[3 * x + 2] = shiftTo8(p & rm, rs);
            dst[3 * x + 1] = shiftTo8(p & gm, gs);
            dst[3 * x] = shiftTo8(p & bm, bs);
        }
    });
}

void decode32(ImageStream& s, TTQBitmap& bitmap, bool topDown, size_t rowSize, bool& abort)
{
    const int w = bitmap.width();
    readRows(s, bitmap, topDown, rowSize, abort, [&](uint8_t* dst, const uint8_t* src) {
        for (int x = 0; x < w; ++x) {
            // The fourth byte of each pixel is dropped and no masks are applied.
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
    });
}

bool isWhiteBlackPalette(const std::vector<BgrColor>& pal)
{
    // Only exactly white then black qualifies; any other two-colour palette keeps its bits as
    // stored.
    return pal.size() == 2 && pal[0] == BgrColor { 255, 255, 255 } && pal[1] == BgrColor {};
}

std::vector<uint8_t> readRleData(ImageStream& s, int64_t size)
{
    // Clamped to what the stream still holds, and a negative size reads nothing; the vector then
    // shrinks to the bytes actually read.
    size = std::clamp<int64_t>(size, 0, s.remaining());
    std::vector<uint8_t> data(static_cast<size_t>(size));
    data.resize(s.read(data.data(), data.size()));
    return data;
}

} // namespace

void DecodeBmpRle(TTQBitmap& bitmap, const uint8_t* data, size_t size,
    const std::vector<BgrColor>& palette, int bits)
{
    const auto pal = paddedPalette(palette);
    const int w = bitmap.width(), h = bitmap.height();
    // Decoding starts at the left end of the bottom row, and rows are filled upwards as y falls.
    int64_t x = 0, y = h - 1;
    size_t i = 0;
    auto put = [&](int idx) {
        // Positions outside the picture are skipped but still advance x, so a run past the right
        // edge is clipped, not wrapped.
        if (x >= 0 && x < w && y >= 0 && y < h) {
            uint8_t* p = bitmap.scanLine(static_cast<int>(y)) + 3 * x;
            const BgrColor c = pal[idx & 0xFF];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
        ++x;
    };
    // Each step takes a two-byte pair; fewer than two bytes left, or y below 0, ends the decoding.
    while (i + 1 < size && y >= 0) {
        const int n = data[i], v = data[i + 1];
        i += 2;
        // An encoded run of n pixels: 8 bits repeat v, while 4 bits alternate its high and low
        // nibble, so n = 5, v = 0x12 gives 1, 2, 1, 2, 1.
        if (n != 0) {
            for (int k = 0; k < n; ++k)
                put(bits == 8 ? v : (k & 1 ? v & 0x0F : v >> 4));
            continue;
        }
        // A zero count starts an escape: 0 ends the line, 1 ends the picture, 2 moves by the next
        // two bytes, and any higher value is an absolute run of that many pixels.
        if (v == 0) {
            x = 0;
            --y;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            if (i + 1 >= size)
                return;
            x += data[i];
            // dx and dy are unsigned bytes, so a move only goes right and up the picture.
            y -= data[i + 1];
            i += 2;
        } else {
            // Absolute run of v pixels from the following bytes, one per pixel at 8 bits and two
            // per byte at 4; the loop stops at the end of the data.
            const size_t bytes = bits == 8 ? size_t(v) : (size_t(v) + 1) / 2;
            for (int k = 0; k < v && i + (bits == 8 ? k : k / 2) < size; ++k) {
                const int b = data[i + (bits == 8 ? k : k / 2)];
                put(bits == 8 ? b : (k & 1 ? b & 0x0F : b >> 4));
            }
            // The run's bytes are rounded up to an even count: v = 3 at 8 bits skips 4 bytes, and
            // v = 5 at 4 bits uses 3 bytes and skips 4.
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

void DecodeBmpRle8(
    TTQBitmap& bitmap, const uint8_t* data, size_t size, const std::vector<BgrColor>& palette)
{
    DecodeBmpRle(bitmap, data, size, palette, 8);
}

void DecodeBmpRle4(
    TTQBitmap& bitmap, const uint8_t* data, size_t size, const std::vector<BgrColor>& palette)
{
    DecodeBmpRle(bitmap, data, size, palette, 4);
}

void ReadBmpStream(
    ImageStream& s, TTQBitmap& bitmap, int64_t dataSize, TIOParamsVals& params, bool& abort)
{
    // Offsets in the file header are taken relative to this position.
    const int64_t start = s.position();
    uint8_t fh[14] = {};
    if (!s.readExact(fh, 14) || le16(fh) != kBmpSignature) {
        refuse(abort, params.Refusal, ImageRefusal::BadSignature);
        return;
    }
    // When the caller passes no size (below 1), the header's file-size field is used if it is
    // non-zero.
    if (le32(fh + 2) != 0 && dataSize < 1)
        dataSize = le32(fh + 2);
    const uint32_t offset = le32(fh + 10);

    // The header's size field is peeked and the stream stepped back, so each header reader starts
    // at that field.
    uint8_t sizeBytes[4] = {};
    s.read(sizeBytes, 4);
    s.skip(-4);
    const uint32_t headerSize = le32(sizeBytes);
    params.Palette.clear();
    BmpHeader h;
    // 12 bytes marks the core header and 16 or more the info header; anything smaller is refused.
    if (headerSize == 12)
        readCoreHeader(s, h, params);
    else if (headerSize >= 16)
        readInfoHeader(s, h, headerSize, params);
    else {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    // Compression codes 1 and 2 are run-length; every other code is reported as 0.
    params.BmpCompression = (h.compression == 1 || h.compression == 2) ? 1 : 0;

    // An offset of 0 leaves the stream right after the header and palette.
    if (offset != 0)
        s.seek(start + offset);
    // Example: dataSize 5000 with pixels at offset 1078 leaves 3922 bytes of run-length data; with
    // no size at all, the header's image size is used.
    const int64_t rleSize = dataSize > 0 ? dataSize - (s.position() - start) : h.imageSize;

    // A negative height marks rows stored top-down.
    const bool topDown = h.height < 0;
    const int64_t height = topDown ? -h.height : h.height;
    // A bit count no bitmap has cannot describe the pixels that follow.
    static const int kBitCounts[] = { 1, 4, 8, 16, 24, 32 };
    const bool knownBits
        = std::find(std::begin(kBitCounts), std::end(kBitCounts), h.bits) != std::end(kBitCounts);
    if (h.width <= 0 || height <= 0 || !knownBits) {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    // Run-length data fills at most 255 pixels from two bytes.
    const bool runLength = h.compression == 1 || h.compression == 2;
    // Two bytes giving up to 255 pixels round to 128 pixels a byte; otherwise 8 / bits, at least
    // 1: 8 for 1 bit, 2 for 4 bits, 1 for 8 bits and above.
    const int64_t pixelsPerByte = runLength ? 128 : std::max(1, 8 / h.bits);
    // 1-bit pictures stay one bit deep while every other depth is decoded into 24 bits, so that is
    // the depth checked.
    if (!pictureSizeAllowed(h.width, height, h.bits == 1 ? 1 : 24)
        || !pictureFitsData(h.width, height, s.remaining(), pixelsPerByte)) {
        refuse(abort, params.Refusal, ImageRefusal::TooLarge);
        return;
    }
    params.Width = static_cast<int>(h.width);
    params.Height = static_cast<int>(height);
    bitmap.Allocate(1, 1, h.bits == 1 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    bitmap.Allocate(params.Width, params.Height);
    // One stored row, padding included, as counted by dibRowSize; the decoders step through the
    // file by it.
    const size_t rowSize = dibRowSize(h.width, h.bits);
    const auto pal = paddedPalette(params.Palette);

    switch (h.bits) {
    case 1:
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        // Compressed 1-bit data is not decoded, leaving the allocated bitmap as it is.
        if (h.compression == 0) {
            readStraightRows(s, bitmap, topDown, rowSize, rowSize, abort);
            // Inverting makes the bits of a white-then-black palette match those of a
            // black-then-white one.
            if (isWhiteBlackPalette(params.Palette))
                bitmap.Invert();
        }
        break;
    case 4:
    case 8:
        params.BitsPerSample = h.bits;
        params.SamplesPerPixel = 1;
        // Uncompressed rows go through the palette; run-length data is decoded only bottom-up,
        // with code 2 for 4 bits or code 1 for 8 bits, and any other pairing leaves the bitmap as
        // allocated.
        if (h.compression == 0)
            decodeIndexed(s, bitmap, h, topDown, rowSize, pal, abort);
        else if (!topDown
            && ((h.bits == 4 && h.compression == 2) || (h.bits == 8 && h.compression == 1))) {
            const auto data = readRleData(s, rleSize);
            DecodeBmpRle(bitmap, data.data(), data.size(), params.Palette, h.bits);
        }
        break;
    case 16:
        // Reported as 5 bits per sample whatever the masks are.
        params.BitsPerSample = 5;
        params.SamplesPerPixel = 3;
        // Decoded for any compression code, with the default masks unless code 3 supplied others.
        decode16(s, bitmap, h, topDown, rowSize, abort);
        break;
    case 24:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        // Only width * 3 bytes of each row are pixels; readStraightRows skips the rest.
        readStraightRows(s, bitmap, topDown, rowSize, size_t(h.width) * 3, abort);
        break;
    case 32:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        decode32(s, bitmap, topDown, rowSize, abort);
        break;
    default:
        break;
    }
}

// ---- ICO -----------------------------------------------------------------

bool IsIcoStream(ImageStream& s)
{
    // The position is restored on every path, so the check leaves the stream where it was.
    const int64_t start = s.position();
    bool ok = false;
    if (s.remaining() >= 23) {
        uint8_t hdr[6];
        // Requires a reserved field of 0, a type of 1 and a non-zero image count.
        if (s.readExact(hdr, 6) && le16(hdr) == 0 && le16(hdr + 2) == 1 && le16(hdr + 4) != 0) {
            ok = true;
            const int count = le16(hdr + 4);
            for (int i = 0; i < count && ok; ++i) {
                uint8_t e[16];
                // Each directory entry needs byte 3 zero, a non-zero data size and a data offset
                // past the entries read so far: at least 22 for the first, 38 for the second.
                ok = s.readExact(e, 16) && e[3] == 0 && le32(e + 8) != 0
                    && le32(e + 12) >= uint32_t(6 + 16 * (i + 1));
            }
        }
    }
    s.seek(start);
    return ok;
}

namespace
{

// One directory entry; a width or height of 0 defers to the bitmap header's value in
// ReadIcoStream.
struct IcoEntry {
    int width, height, colours, bits;
    uint32_t offset;
};

IcoEntry parseEntry(const uint8_t* e)
{
    // Width, height and colour count are single bytes, so at most 255; bits come from offset 6 and
    // the image offset from offset 12.
    return IcoEntry { e[0], e[1], e[2], le16(e + 6), le32(e + 12) };
}

int chooseIcoEntry(const std::vector<IcoEntry>& entries, int index)
{
    // With one entry or none, the requested index stands.
    if (entries.size() <= 1)
        return index;
    const int displayColours = screenFacts().colorCount;
    // Otherwise the last 32x32 entry wins, unless an earlier 32x32 entry's colour count equals the
    // display's; with no 32x32 entry the request stands. Example: 16x16, then 32x32 of 16 colours,
    // then 32x32 of 0 colours, on a 16-colour display gives 1.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].width == 32 && entries[i].height == 32) {
            index = static_cast<int>(i);
            if (entries[i].colours == displayColours)
                break;
        }
    }
    return index;
}

bool isPngAt(ImageStream& s)
{
    // The eight-byte signature that opens a PNG stream; the position is restored either way.
    static const uint8_t sig[8] = { 0x89, 'P', 'N', 'G', 13, 10, 26, 10 };
    const int64_t pos = s.position();
    uint8_t b[8] = {};
    const bool png = s.readExact(b, 8) && std::memcmp(b, sig, 8) == 0;
    s.seek(pos);
    return png;
}

// Reads the AND mask: a set bit makes the alpha value 0.
void readIcoMask(ImageStream& s, TTQBitmap& alpha, std::vector<uint8_t>& mask)
{
    const int w = alpha.width(), h = alpha.height();
    const size_t maskRow = dibRowSize(w, 1);
    // Zero-filled first, so a mask cut short by the end of the stream masks nothing further.
    mask.assign(maskRow * h, 0);
    s.read(mask.data(), mask.size());
    for (int i = 0; i < h; ++i) {
        const uint8_t* m = mask.data() + maskRow * i;
        // Mask rows are stored bottom-up, like the pixel rows.
        uint8_t* a = alpha.scanLine(h - 1 - i);
        for (int x = 0; x < w; ++x)
            if (testBit(m, x))
                a[x] = 0;
    }
}

void decodeIcoPixels(
    ImageStream& s, TTQBitmap& bitmap, TTQBitmap& alpha, int bits, const TIOParamsVals& params)
{
    const int w = bitmap.width(), h = bitmap.height();
    const size_t xorRow = dibRowSize(w, bits);
    std::vector<uint8_t> xorData(xorRow * h, 0);
    // Pixel data cut short stays zero, giving index 0 or black.
    s.read(xorData.data(), xorData.size());
    std::vector<uint8_t> mask;
    // 24- and 32-bit icons read no mask here: 32-bit ones take alpha from each pixel's fourth
    // byte, and 24-bit ones keep the 255 the caller filled in.
    if (bits == 24 || bits == 32) {
        for (int i = 0; i < h; ++i) {
            const uint8_t* src = xorData.data() + xorRow * i;
            uint8_t* dst = bitmap.scanLine(h - 1 - i);
            uint8_t* a = alpha.scanLine(h - 1 - i);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src + x * (bits / 8);
                dst[3 * x] = p[0];
                dst[3 * x + 1] = p[1];
                dst[3 * x + 2] = p[2];
                if (bits == 32)
                    a[x] = p[3];
            }
        }
        return;
    }
    readIcoMask(s, alpha, mask);
    const size_t maskRow = dibRowSize(w, 1);
    if (bits == 1) {
        const bool whiteBackground = params.IcoBackground == BgrColor { 255, 255, 255 };
        for (int i = 0; i < h; ++i) {
            const uint8_t* src = xorData.data() + xorRow * i;
            const uint8_t* m = mask.data() + maskRow * i;
            uint8_t* dst = bitmap.scanLine(h - 1 - i);
            std::memcpy(dst, src, std::min(xorRow, bitmap.stride()));
            // A masked pixel is set when its stored bit differs from whether the background is
            // white: on white the stored bit is flipped, on any other background it is kept.
            for (int x = 0; x < w; ++x)
                if (testBit(m, x) && (testBit(src, x) != whiteBackground))
                    setBit(dst, x);
                else if (testBit(m, x))
                    clearBit(dst, x);
        }
        return;
    }
    // Other depths, such as 16 bits, get only the mask applied to alpha, and the bitmap keeps its
    // allocated content.
    if (bits != 4 && bits != 8)
        return;
    const auto pal = paddedPalette(params.Palette);
    for (int i = 0; i < h; ++i) {
        const uint8_t* src = xorData.data() + xorRow * i;
        const uint8_t* m = mask.data() + maskRow * i;
        uint8_t* dst = bitmap.scanLine(h - 1 - i);
        for (int x = 0; x < w; ++x) {
            const int idx = bits == 8 ? src[x] : (x & 1 ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
            // Masked pixels take IcoBackground, so the mask shows in the colour as well as in the
            // alpha.
            const BgrColor c = testBit(m, x) ? params.IcoBackground : pal[idx];
            dst[3 * x] = c.b;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.r;
        }
    }
}

} // namespace

void ReadIcoStream(ImageStream& s, TTQBitmap& bitmap, TIOParamsVals& params,
    std::unique_ptr<TTQBitmap>& alphaChannel, bool& abort)
{
    const int64_t start = s.position();
    uint8_t hdr[6] = {};
    s.read(hdr, 6);
    // A stream that starts as a plain bitmap is read as one, with the whole stream size as its
    // data size.
    if (le16(hdr) == kBmpSignature) {
        s.seek(start);
        ReadBmpStream(s, bitmap, s.size(), params, abort);
        return;
    }
    const int count = le16(hdr + 4);
    // A requested index outside the directory returns with no refusal and nothing decoded.
    if (params.IcoImageIndex < 0 || params.IcoImageIndex >= count)
        return;
    std::vector<IcoEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        uint8_t e[16] = {};
        if (!s.readExact(e, 16)) {
            refuse(abort, params.Refusal, ImageRefusal::DamagedData);
            return;
        }
        entries.push_back(parseEntry(e));
    }
    // The chosen entry may differ from the request, so it is written back for the caller to see
    // which one was read.
    const int index = chooseIcoEntry(entries, params.IcoImageIndex);
    params.IcoImageIndex = index;
    const IcoEntry& entry = entries[index];
    s.seek(start + entry.offset);
    // Entries may hold PNG data, which is handed with the alpha pointer to ReadPngStream.
    if (isPngAt(s)) {
        ReadPngStream(s, bitmap, params, alphaChannel, abort);
        return;
    }

    uint8_t ih[40] = {};
    if (!s.readExact(ih, 40)) {
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
        return;
    }
    const uint32_t ihSize = le32(ih);
    // Header sizes from 41 to 4096 have their extra bytes skipped; any other size is read as if it
    // were 40.
    if (ihSize > 40 && ihSize <= 4096)
        s.skip(ihSize - 40);
    const int dx = dpiFromPixelsPerMetre(s32(ih + 24)), dy = dpiFromPixelsPerMetre(s32(ih + 28));
    // Resolutions below 1 dpi become 300, not the screen's.
    params.DpiX = dx < 1 ? 300 : dx;
    params.DpiY = dy < 1 ? 300 : dy;

    int bits = entry.bits;
    // A non-zero bit count in the bitmap header overrides the directory's.
    if (le16(ih + 14) != 0)
        bits = le16(ih + 14);
    if (bits == 0) {
        if (entry.colours == 0) {
            refuse(abort, params.Refusal, ImageRefusal::BadHeader);
            return;
        }
        // When neither header gives bits, highestBitPosition derives them from the colour count.
        bits = highestBitPosition(entry.colours);
    }
    // A colour count of 1 gives no bit at all: no pixels can be read.
    if (bits == 0) {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    params.BitsPerSample = bits <= 8 ? bits : 8;
    params.SamplesPerPixel = bits <= 8 ? 1 : bits == 32 ? 4 : 3;

    // The stored height covers the pixel rows and the mask rows together, so it is halved: 64
    // gives 32.
    const int64_t headerW = s32(ih + 4), headerH = s32(ih + 8) / 2;
    int64_t w = entry.width ? entry.width : headerW;
    int64_t h = entry.height ? entry.height : headerH;
    // When a non-zero entry width disagrees with a plausible header (width and stored height under
    // 2048), the header's size wins: entry width 48 with a header of 64 by 128 gives 64 by 64.
    if (entry.width != headerW && entry.width != 0 && headerW != 0 && headerW < 2048
        && s32(ih + 8) < 2048) {
        w = headerW;
        h = headerH;
    }
    if (w <= 0 || h <= 0 || bits > 32) {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    // An icon of 1 bit a pixel may be read into 24 bits (a palette of other
    // than two colours), and comes with an alpha bitmap of 8.
    if (!pictureSizeAllowed(w, h, 24)
        || !pictureFitsData(w, h, s.remaining(), std::max(1, 8 / bits))) {
        refuse(abort, params.Refusal, ImageRefusal::TooLarge);
        return;
    }
    // The palette follows the header, as 2^bits entries of four bytes.
    if (bits <= 8)
        params.Palette = readPalette(s, int64_t(1) << bits, 4);
    params.Width = static_cast<int>(w);
    params.Height = static_cast<int>(h);

    // One bit per pixel with its two palette entries; a short palette of a
    // deeper picture must not make its rows one bit deep.
    bitmap.Allocate(params.Width, params.Height,
        bits == 1 && params.Palette.size() == 2 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    // The alpha bitmap starts opaque at 255; decodeIcoPixels lowers it from the mask or from each
    // pixel's fourth byte.
    alphaChannel = std::make_unique<TTQBitmap>();
    alphaChannel->Allocate(params.Width, params.Height, TPixelFormat::pf8bit);
    alphaChannel->Fill(255);
    alphaChannel->Full = false;
    decodeIcoPixels(s, bitmap, *alphaChannel, bits, params);
}

} // namespace omx::imaging
