// PCX reader.
#include "base/engine_failure.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace omx::imaging
{

namespace
{

struct PcxHeader {
    int version, encoding, bits, planes, bytesPerLine;
    int64_t width, height;
    int dpiX, dpiY;
    std::array<BgrColor, 16> palette16;
};

// Reads the fixed 128-byte header. Extents are inclusive corners, so xmin 0 and xmax 639 give
// width 640; int64_t keeps an inverted pair negative for the caller's check.
PcxHeader parseHeader(const uint8_t* h)
{
    PcxHeader p {};
    p.version = h[1];
    p.encoding = h[2];
    p.bits = h[3];
    p.width = int64_t(le16(h + 8)) - le16(h + 4) + 1;
    p.height = int64_t(le16(h + 10)) - le16(h + 6) + 1;
    p.dpiX = le16(h + 12);
    p.dpiY = le16(h + 14);
    for (int i = 0; i < 16; ++i)
        p.palette16[i] = bgrFromRgb(h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]);
    p.planes = h[65];
    p.bytesPerLine = le16(h + 66);
    return p;
}

// Produces plane lines from the picture data; a run that passes the end
// of a line carries on into the next.
class LineDecoder
{
public:
    // Holds a reference to `data`, which must outlive the decoder; any encoding other than 1 is
    // read as raw bytes.
    LineDecoder(const std::vector<uint8_t>& data, int encoding)
        : m_data(data)
        , m_rle(encoding == 1)
    {
    }
    // Fills `line`; false when the data ended before the line was full.
    bool next(uint8_t* line, size_t size)
    {
        size_t n = 0;
        while (n < size) {
            // A run left over from the previous line is spent first, so runs can span plane and
            // row boundaries.
            if (m_runLeft > 0) {
                const size_t k = std::min<size_t>(m_runLeft, size - n);
                std::memset(line + n, m_runValue, k);
                n += k;
                m_runLeft -= static_cast<int>(k);
                continue;
            }
            if (m_pos >= m_data.size())
                return false;
            const uint8_t b = m_data[m_pos++];
            // Without RLE every byte is literal; with RLE only bytes below 0xC0 are.
            if (!m_rle || b < 0xC0) {
                line[n++] = b;
                continue;
            }
            // A count byte at the very end with no value byte counts as data ending.
            if (m_pos >= m_data.size())
                return false;
            // The low six bits are the count: 0xC5 0x20 yields five bytes of 0x20, and 0xC0 yields
            // none.
            m_runLeft = b & 0x3F;
            m_runValue = m_data[m_pos++];
        }
        return true;
    }

private:
    const std::vector<uint8_t>& m_data;
    bool m_rle;
    size_t m_pos = 0;
    int m_runLeft = 0;
    uint8_t m_runValue = 0;
};

enum class Layout { None, Indexed8, Indexed4, Mono, Rgb, Planes16 };

// Any other planes/bits pairing is None, which the reader sizes but leaves unpainted.
Layout layoutOf(const PcxHeader& h)
{
    if (h.planes == 1 && h.bits == 8)
        return Layout::Indexed8;
    if (h.planes == 1 && h.bits == 4)
        return Layout::Indexed4;
    if (h.planes == 1 && h.bits == 1)
        return Layout::Mono;
    if (h.planes == 3 && h.bits == 8)
        return Layout::Rgb;
    if (h.planes == 4 && h.bits == 1)
        return Layout::Planes16;
    return Layout::None;
}

void putColour(uint8_t* dst, int x, BgrColor c)
{
    dst[3 * x] = c.b;
    dst[3 * x + 1] = c.g;
    dst[3 * x + 2] = c.r;
}

// `lines` holds the planes back to back, each `bytesPerLine` long; pixels are taken only while
// both the width and the stored line last.
void buildRow(Layout layout, const PcxHeader& h, const uint8_t* lines, uint8_t* dst, int w,
    const std::array<BgrColor, 256>& pal256)
{
    const size_t bpl = size_t(h.bytesPerLine);
    const size_t usable = std::min<size_t>(bpl, size_t(w));
    switch (layout) {
    case Layout::Indexed8:
        for (size_t x = 0; x < usable; ++x)
            putColour(dst, int(x), pal256[lines[x]]);
        break;
    case Layout::Indexed4:
        for (int x = 0; x < w && size_t(x / 2) < bpl; ++x)
            putColour(dst, x, h.palette16[(x & 1) ? lines[x / 2] & 0x0F : lines[x / 2] >> 4]);
        break;
    case Layout::Mono:
        // Packed bits go straight into the 1-bit bitmap, capped at the bytes the width needs, e.g.
        // width 10 needs 2.
        std::memcpy(dst, lines, std::min<size_t>(bpl, (size_t(w) + 7) / 8));
        break;
    case Layout::Rgb:
        for (size_t x = 0; x < usable; ++x)
            putColour(dst, int(x), bgrFromRgb(lines[x], lines[bpl + x], lines[2 * bpl + x]));
        break;
    case Layout::Planes16:
        for (int x = 0; x < w && size_t(x / 8) < bpl; ++x) {
            int idx = 0;
            // Plane p supplies bit p of the 16-colour index.
            for (int p = 0; p < 4; ++p)
                if (testBit(lines + p * bpl, x))
                    idx |= 1 << p;
            putColour(dst, x, h.palette16[idx]);
        }
        break;
    case Layout::None:
        break;
    }
}

void setPalette(const PcxHeader& h, const std::array<BgrColor, 256>& pal256, TIOParamsVals& params)
{
    // For 8 bits the 256 entries are copied even when the trailing palette was not read, leaving
    // them zero.
    if (h.bits == 8)
        params.Palette.assign(pal256.begin(), pal256.end());
    else if (h.bits == 1 && h.planes == 4) {
        params.Palette.assign(h.palette16.begin(), h.palette16.end());
        // These override the values the reader set just before, since four 1-bit planes form one
        // 4-bit index.
        params.BitsPerSample = 4;
        params.SamplesPerPixel = 1;
    } else if (h.bits < 8)
        params.Palette.assign(h.palette16.begin(), h.palette16.begin() + std::min(16, 1 << h.bits));
}

} // namespace

void ReadPcxStream(
    ImageStream& s, TTQBitmap& bitmap, TIOParamsVals& params, bool& abort, int64_t dataSize)
{
    try {
        const int64_t start = s.position();
        uint8_t raw[128] = {};
        // Requires the marker byte 10, at most 8 bits per plane and encoding 0 or 1.
        if (!s.readExact(raw, 128) || raw[0] != 10 || raw[3] > 8 || raw[2] > 1) {
            refuse(abort, params.Refusal, ImageRefusal::BadSignature);
            return;
        }
        const PcxHeader h = parseHeader(raw);
        if (h.width <= 0 || h.height <= 0 || h.planes == 0 || h.bytesPerLine == 0) {
            refuse(abort, params.Refusal, ImageRefusal::BadHeader);
            return;
        }
        // A run of 63 bytes from two bytes, eight pixels a byte at most.
        const Layout layout = layoutOf(h);
        // Mono is checked as a 1-bit picture, every other layout as 24-bit.
        if (!pictureSizeAllowed(h.width, h.height, layout == Layout::Mono ? 1 : 24)
            || !pictureFitsData(h.width, h.height, s.remaining(), 256)) {
            refuse(abort, params.Refusal, ImageRefusal::TooLarge);
            return;
        }
        // A zero in either axis falls back to the screen's resolution for both.
        const bool zeroRes = h.dpiX == 0 || h.dpiY == 0;
        params.DpiX = zeroRes ? screenFacts().dpiX : h.dpiX;
        params.DpiY = zeroRes ? screenFacts().dpiY : h.dpiY;

        std::array<BgrColor, 256> pal256 {};
        // The 256-colour palette is the last 768 bytes of `dataSize`; the stream returns to just
        // after the header afterwards.
        if (h.planes == 1 && h.bits > 4 && dataSize >= 768) {
            uint8_t p[768] = {};
            s.seek(start + dataSize - 768);
            s.read(p, 768);
            for (int i = 0; i < 256; ++i)
                pal256[i] = bgrFromRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            s.seek(start + 128);
        }
        std::vector<uint8_t> data(
            static_cast<size_t>(std::clamp<int64_t>(dataSize - 128, 0, s.remaining())));
        data.resize(s.read(data.data(), data.size()));

        params.BitsPerSample = h.bits;
        params.SamplesPerPixel = h.planes;
        params.Width = static_cast<int>(h.width);
        params.Height = static_cast<int>(h.height);
        params.PcxVersion = h.version;
        setPalette(h, pal256, params);

        bitmap.Allocate(
            1, 1, layout == Layout::Mono ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
        bitmap.Allocate(params.Width, params.Height);
        if (layout == Layout::None)
            return;
        // One row across all planes, e.g. three planes of 320 bytes make 960.
        const size_t lineBytes = size_t(h.bytesPerLine) * h.planes;
        std::vector<uint8_t> lines(lineBytes);
        LineDecoder decoder(data, h.encoding);
        // `abort` is checked before each row, so a refusal or cancel stops decoding early.
        for (int y = 0; y < params.Height && !abort; ++y) {
            if (!decoder.next(lines.data(), lineBytes))
                break; // the data ended: the remaining rows stay blank
            buildRow(layout, h, lines.data(), bitmap.scanLine(y), params.Width, pal256);
        }
    } catch (...) {
        // Failures of the program's kind leave through this call; anything else marks the data as
        // damaged.
        RethrowEngineFailure();
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
    }
}

} // namespace omx::imaging
