// TIFF reader: baseline TIFF with strips (uncompressed, CCITT, LZW,
// PackBits). Every offset and count from the file is checked against the
// stream size before it drives a read or an allocation.
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"
#include "imaging/tiff_decoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace omx::imaging
{

namespace
{

// Caps how many IFDs walkIfds follows in one chain, so a long chain of directories cannot keep the
// walk going indefinitely.
constexpr int kMaxIfds = 65536;
constexpr int kMaxSamples = 16;
constexpr int kMaxBits = 32;

// TIFF tag numbers as they appear in the first two bytes of each 12-byte IFD entry; only these are
// ever looked up.
enum Tag : uint16_t {
    tImageWidth = 256,
    tImageLength = 257,
    tBitsPerSample = 258,
    tCompression = 259,
    tPhotometric = 262,
    tFillOrder = 266,
    tDocumentName = 269,
    tImageDescription = 270,
    tStripOffsets = 273,
    tOrientation = 274,
    tSamplesPerPixel = 277,
    tRowsPerStrip = 278,
    tStripByteCounts = 279,
    tXResolution = 282,
    tYResolution = 283,
    tPlanarConfig = 284,
    tPageName = 285,
    tXPosition = 286,
    tYPosition = 287,
    tT4Options = 292,
    tResolutionUnit = 296,
    tPageNumber = 297,
    tSoftware = 305,
    tPredictor = 317,
    tColorMap = 320,
    tTileWidth = 322,
    tTileLength = 323,
};

// Byte size of one value of TIFF field type 1 to 12; any other type gives 0, which makes
// TagReader::raw return no values for that tag.
int typeSize(int type)
{
    static const int sizes[] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };
    return type >= 1 && type <= 12 ? sizes[type] : 0;
}

// Reads the values of the kept IFD's entries.
class TagReader
{
public:
    TagReader(ImageStream& s, bool little)
        : m_s(s)
        , m_little(little)
    {
    }
    uint16_t u16(const uint8_t* p) const { return m_little ? le16(p) : be16(p); }
    uint32_t u32(const uint8_t* p) const { return m_little ? le32(p) : be32(p); }

    // Stores a copy of the 12-byte entry keyed by its tag, so the IFD buffer may be freed
    // afterwards; a repeated tag replaces the earlier entry.
    void keep(const uint8_t* entry)
    {
        m_entries[u16(entry)] = std::vector<uint8_t>(entry, entry + 12);
    }
    bool has(int tag) const { return m_entries.count(tag) != 0; }

    // The raw value bytes of a tag, bounded by the stream.
    std::vector<uint8_t> raw(int tag, int& type, uint32_t& count) const
    {
        type = 0;
        count = 0;
        auto it = m_entries.find(tag);
        if (it == m_entries.end())
            return {};
        // Entry layout: tag (2 bytes), type (2), count (4), then either the value itself or its
        // offset (4), all in the file's byte order.
        const uint8_t* e = it->second.data();
        type = u16(e + 2);
        count = u32(e + 4);
        const int size = typeSize(type);
        const uint64_t bytes = uint64_t(count) * size;
        if (size == 0 || bytes == 0) {
            count = 0;
            return {};
        }
        // Values of four bytes or fewer sit in the entry itself, e.g. type 3 with count 2 is 4
        // bytes inline, while count 3 (6 bytes) is read from the offset.
        if (bytes <= 4)
            return std::vector<uint8_t>(e + 8, e + 8 + bytes);
        const uint64_t offset = u32(e + 8);
        if (offset + bytes > uint64_t(m_s.size())) {
            count = 0;
            return {};
        }
        std::vector<uint8_t> out(bytes);
        m_s.seek(static_cast<int64_t>(offset));
        // A short read shrinks the result, and count is recomputed from the bytes actually read,
        // so callers never index past the returned data.
        out.resize(m_s.read(out.data(), out.size()));
        count = static_cast<uint32_t>(out.size() / size);
        return out;
    }

    std::vector<uint32_t> uints(int tag) const
    {
        int type = 0;
        uint32_t count = 0;
        const std::vector<uint8_t> b = raw(tag, type, count);
        std::vector<uint32_t> out;
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Only the integer types are decoded; the signed ones keep their bit pattern without
            // sign extension. Any other type (text, rationals, floats) stops the loop and returns
            // an empty list.
            switch (type) {
            case 1:
            case 6:
            case 7:
                out.push_back(b[i]);
                break;
            case 3:
            case 8:
                out.push_back(u16(&b[2 * i]));
                break;
            case 4:
            case 9:
                out.push_back(u32(&b[4 * i]));
                break;
            default:
                return out;
            }
        }
        return out;
    }

    // Falls back to `def` both when the tag is absent and when its type is not an integer type.
    uint32_t uint(int tag, uint32_t def) const
    {
        const auto v = uints(tag);
        return v.empty() ? def : v[0];
    }

    double rational(int tag) const
    {
        int type = 0;
        uint32_t count = 0;
        const auto b = raw(tag, type, count);
        if (count == 0)
            return 0;
        // Type 5 is unsigned num/den, type 10 signed; a zero denominator is read as 1, so 300/0
        // gives 300 instead of an infinity.
        if (type == 5 || type == 10) {
            const double num = type == 5 ? double(u32(b.data())) : double(int32_t(u32(b.data())));
            double den = type == 5 ? double(u32(b.data() + 4)) : double(int32_t(u32(b.data() + 4)));
            if (den == 0)
                den = 1;
            return num / den;
        }
        // Integer-typed resolutions are accepted too, e.g. a SHORT 72 gives 72.0.
        const auto v = uints(tag);
        return v.empty() ? 0 : v[0];
    }

    std::string text(int tag) const
    {
        int type = 0;
        uint32_t count = 0;
        const auto b = raw(tag, type, count);
        std::string s(b.begin(), b.end());
        // Cuts at the first NUL, so "abc\0junk" gives "abc"; the tag's type is not checked, so any
        // bytes are taken as text.
        const auto zero = s.find('\0');
        return zero == std::string::npos ? s : s.substr(0, zero);
    }

private:
    ImageStream& m_s;
    bool m_little;
    std::map<int, std::vector<uint8_t>> m_entries;
};

// Settings of the chosen IFD, filled by readVars; the defaults are the values used when a tag is
// absent.
struct TiffVars {
    int64_t width = 0, height = 0;
    int samples = 1, bits = 1;
    int64_t rowsPerStrip = 0;
    bool tiled = false;
    int photometric = 2, planar = 1, compression = 1, predictor = 1, fillOrder = 1;
    uint32_t t4Options = 0;
    std::string software;
    std::vector<uint32_t> stripOffsets, stripByteCounts;
    std::vector<BgrColor> colorMap;
    bool little = true;
};

// ---- the row decompressors ------------------------------------------------

// Produces the decompressed rows of one strip.
class StripRows
{
public:
    // The eight spare bytes let prepareRow read one byte past a row's end when unpacking samples.
    StripRows(const TiffVars& v, size_t rowBytes)
        : m_v(v)
        , m_rowBytes(rowBytes)
        , m_row(rowBytes + 8, 0)
    {
    }

    // Starts on the bytes of the next strip.
    void begin(const uint8_t* data, size_t size)
    {
        using Mode = CcittDecoder::Mode;
        m_data = data;
        m_size = size;
        m_pos = 0;
        // The LZW decoder is reused across strips through reset, keeping its tables and output
        // buffer; a CCITT decoder is built anew for each strip, so every strip starts with a fresh
        // reference row.
        if (m_v.compression == 5) {
            if (m_lzw)
                m_lzw->reset(data, size);
            else
                m_lzw = std::make_unique<TiffLzwDecoder>(data, size, m_rowBytes);
        } else if (m_v.compression >= 2 && m_v.compression <= 4) {
            m_ccitt = std::make_unique<CcittDecoder>(data, size, static_cast<int>(m_v.width),
                m_v.compression == 2       ? Mode::ModifiedHuffman
                    : m_v.compression == 3 ? Mode::T4
                                           : Mode::T6,
                (m_v.t4Options & 1) != 0, m_v.fillOrder);
        }
    }

    // CCITT codes bilevel pictures only: other layouts are not decoded.
    static bool supported(const TiffVars& v)
    {
        // Any compression other than 1, 2, 3, 4, 5 and 32773 is reported unsupported and
        // ReadTiffStream then leaves the bitmap blank.
        const bool ccitt = v.compression >= 2 && v.compression <= 4;
        if (ccitt)
            return v.bits == 1 && v.samples == 1;
        return v.compression == 1 || v.compression == 5 || v.compression == 32773;
    }

    // The next row; nullptr when decoding failed (LZW) or stopped.
    const uint8_t* next(bool& lzwError)
    {
        // Only case 5 can set lzwError; a nullptr from the other cases just means the strip's data
        // ran out.
        switch (m_v.compression) {
        case 1:
            return plain();
        case 5: {
            const uint8_t* r = m_lzw->nextRow();
            lzwError = r == nullptr;
            return r;
        }
        case 32773:
            return packBits();
        // decodeRow's result is not used here: the zeroed row is returned holding whatever the
        // decoder wrote, so a damaged fax row still yields a row.
        default:
            std::memset(m_row.data(), 0, m_row.size());
            m_ccitt->decodeRow(m_row.data());
            return m_row.data();
        }
    }

private:
    // Returns nullptr only when the strip was used up before this row started; a row cut short by
    // the strip's end is padded with zeros.
    const uint8_t* plain()
    {
        if (m_pos >= m_size)
            return nullptr;
        const size_t n = std::min(m_rowBytes, m_size - m_pos);
        std::memcpy(m_row.data(), m_data + m_pos, n);
        std::memset(m_row.data() + n, 0, m_rowBytes - n);
        m_pos += n;
        return m_row.data();
    }

    const uint8_t* packBits()
    {
        if (m_pos >= m_size)
            return nullptr;
        size_t n = 0;
        uint8_t* out = m_row.data();
        while (n < m_rowBytes && m_pos < m_size) {
            // PackBits header: 0 to 127 copies the next c + 1 bytes, -1 to -127 repeats the next
            // byte 1 - c times, and -128 is skipped.
            const int c = static_cast<int8_t>(m_data[m_pos++]);
            if (c >= 0) {
                const size_t k = std::min({ size_t(c) + 1, m_rowBytes - n, m_size - m_pos });
                std::memcpy(out + n, m_data + m_pos, k);
                n += k;
                // The input advances by the whole literal run even when the row took only part of
                // it, so bytes of a run crossing the row's end are dropped rather than carried
                // into the next row.
                m_pos += size_t(c) + 1;
            } else if (c != -128) {
                if (m_pos >= m_size)
                    break;
                // E.g. header 0xFE (-2) repeats the following byte 3 times, capped at what the row
                // still lacks.
                const size_t k = std::min(size_t(1 - c), m_rowBytes - n);
                std::memset(out + n, m_data[m_pos++], k);
                n += k;
            }
        }
        // Rows whose runs stop early end in zeros.
        std::memset(out + n, 0, m_rowBytes - n);
        return out;
    }

    const TiffVars& m_v;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_rowBytes;
    size_t m_pos = 0;
    std::vector<uint8_t> m_row;
    std::unique_ptr<TiffLzwDecoder> m_lzw;
    std::unique_ptr<CcittDecoder> m_ccitt;
};

// ---- pixel conversion -----------------------------------------------------

inline void putPixel(uint8_t* dst, int64_t x, uint8_t r, uint8_t g, uint8_t b)
{
    // Destination pixels are three bytes each in blue, green, red order.
    dst[3 * x] = b;
    dst[3 * x + 1] = g;
    dst[3 * x + 2] = r;
}

// Clamps to 0..1 and applies a square root before scaling, e.g. 0.25 gives 0.5 x 256 = 128; NaN
// fails `v > 0` and gives 0.
uint8_t labChannel(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<uint8_t>(std::sqrt(v) * 256);
}

void labToBgr(const uint8_t* p, uint8_t* dst, int64_t x)
{
    // L is scaled from 0..255 to 0..100; a and b are mapped onto -100..100.
    const double L = p[0] * 100.0 / 255.0;
    // Byte 0x80 is read as +128 rather than -128, so for a: -127 gives -100, 0 gives about -0.4
    // and 0x80 gives +100.
    auto signedValue = [](uint8_t b) { return b == 0x80 ? 128 : static_cast<int8_t>(b); };
    const double a = (signedValue(p[1]) + 127) / 255.0 * 200 - 100;
    const double bb = (signedValue(p[2]) + 127) / 255.0 * 200 - 100;
    const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - bb / 200;
    double X, Y, Z;
    // Above this lightness the f values are cubed; below it a linear form is used.
    if (L >= 7.9996) {
        X = fx * fx * fx;
        Y = fy * fy * fy;
        Z = fz * fz * fz;
    } else {
        Y = L / 903.3;
        X = Y + a / 3893.5;
        Z = Y - bb / 1557.4;
    }
    putPixel(dst, x, labChannel(2.69 * X - 1.276 * Y - 0.414 * Z),
        labChannel(-1.022 * X + 1.978 * Y + 0.044 * Z),
        labChannel(0.061 * X - 0.224 * Y + 1.163 * Z));
}

// Converts one decompressed (and spread) row into a bitmap row.
class RowConverter
{
public:
    // When the Software tag begins with the 15-character string compared here, 16-bit grey keeps
    // bits 4 to 11 of each sample instead of the top byte.
    RowConverter(const TiffVars& v)
        : m_v(v)
        , m_lookShift(v.software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8)
    {
        // Palette slots past the file's colour map stay default colours, so any 8-bit index is a
        // valid lookup.
        for (size_t i = 0; i < 256; ++i)
            m_map[i] = i < v.colorMap.size() ? v.colorMap[i] : BgrColor {};
    }

    void convert(const uint8_t* src, uint8_t* dst, size_t dstBytes) const
    {
        const TiffVars& v = m_v;
        const int64_t w = v.width;
        const int P = v.photometric, S = v.samples, B = v.bits;
        // One-bit single-sample rows go into the 1-bit bitmap unchanged or inverted; photometric
        // values other than 0 and 1 copy the bytes as they are.
        if (B == 1 && S == 1) {
            if (P != 0 && P != 1) {
                std::memcpy(dst, src, dstBytes);
                return;
            }
            const bool ccitt = v.compression >= 2 && v.compression <= 4;
            // Raw data is inverted for photometric 0; CCITT output, where white is already a set
            // bit, is inverted for photometric 1 instead.
            const bool invert = (P == 0 && !ccitt) || (P == 1 && ccitt);
            if (!invert)
                std::memcpy(dst, src, dstBytes);
            else
                for (size_t i = 0; i < dstBytes; ++i)
                    dst[i] = uint8_t(~src[i]);
            return;
        }
        // Chunky 8-bit RGB, with a fourth sample, if present, skipped by the stride S.
        if (P == 2 && (S == 3 || S == 4) && B == 8) {
            for (int64_t x = 0; x < w; ++x, src += S)
                putPixel(dst, x, src[0], src[1], src[2]);
        } else if (P == 2 && S == 1 && B == 16) {
            // One 16-bit sample read as 5-5-5 bits, e.g. 0x7FFF gives 31 x 8 = 248 in each
            // channel.
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t p = sample16(src + 2 * x);
                putPixel(dst, x, uint8_t((p >> 10) * 8), uint8_t(((p >> 5) & 31) * 8),
                    uint8_t((p & 31) * 8));
            }
        } else if (P == 3 && S == 1 && B <= 8) {
            // Palette pictures of 2 to 7 bits arrive here already spread to one index per byte by
            // prepareRow.
            for (int64_t x = 0; x < w; ++x) {
                const BgrColor c = m_map[src[x]];
                putPixel(dst, x, c.r, c.g, c.b);
            }
        } else if ((P == 0 || P == 1) && S == 1 && (B == 8 || B == 4)) {
            for (int64_t x = 0; x < w; ++x) {
                // Photometric 1 keeps the value; photometric 0 is inverted. 4-bit values were
                // scaled in prepareRow, so 15 arrives as 240.
                const uint8_t g = P == 1 ? src[x] : uint8_t(255 - src[x]);
                putPixel(dst, x, g, g, g);
            }
        } else if (P == 5 && S == 4 && B == 8) {
            for (int64_t x = 0; x < w; ++x, src += 4) {
                // CMYK: k is the inverted black, and each channel is (255 - ink) x k / 255, so no
                // ink and no black gives 255.
                const int k = 255 - src[3];
                putPixel(dst, x, uint8_t((255 - src[0]) * k / 255),
                    uint8_t((255 - src[1]) * k / 255), uint8_t((255 - src[2]) * k / 255));
            }
        } else if (P == 8 && S == 3 && B == 8) {
            for (int64_t x = 0; x < w; ++x, src += 3)
                labToBgr(src, dst, x);
        } else if ((P == 0 || P == 1) && S == 1 && B == 16 && v.compression == 1) {
            for (int64_t x = 0; x < w; ++x) {
                uint32_t s = sample16(src + 2 * x);
                if (P == 0)
                    s = 65535 - s;
                const uint8_t g = static_cast<uint8_t>(s >> m_lookShift);
                putPixel(dst, x, g, g, g);
            }
        }
    }

private:
    uint32_t sample16(const uint8_t* p) const { return m_v.little ? le16(p) : be16(p); }

    const TiffVars& m_v;
    int m_lookShift;
    std::array<BgrColor, 256> m_map {};
};

// Spreads 2- to 7-bit samples to a byte each, applies the horizontal
// predictor, scales 4-bit grey.
// Adds each sample to the one of the previous pixel and stores the pixels
// as blue, green, red.
void undoPredictorToBgr(const uint8_t* src, uint8_t* dst, int64_t width, int samples)
{
    // The running sums restart at zero for each row and wrap modulo 256; e.g. deltas 10, 250 give
    // 10 then 4. A fourth sample is stepped over and never added.
    uint8_t r = 0, g = 0, b = 0;
    for (int64_t x = 0; x < width; ++x, src += samples, dst += 3) {
        r = static_cast<uint8_t>(r + src[0]);
        g = static_cast<uint8_t>(g + src[1]);
        b = static_cast<uint8_t>(b + src[2]);
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

void prepareRow(
    const TiffVars& v, const uint8_t* in, std::vector<uint8_t>& spread, const uint8_t*& out)
{
    out = in;
    const int B = v.bits, S = v.samples;
    const bool ccitt = v.compression >= 2 && v.compression <= 4;
    const size_t samples = size_t(v.width) * S;
    // Unpacks MSB-first samples through a 16-bit window. E.g. B = 4, i = 3: bit 12, word = in[1]
    // << 8 | in[2], shift 16 - 4 - 4 = 8, giving the low nibble of in[1]. The window reads in[(bit
    // >> 3) + 1], which may be one byte past the row.
    if (B >= 2 && B <= 7 && !ccitt) {
        const uint32_t mask = (1u << B) - 1;
        for (size_t i = 0; i < samples; ++i) {
            const size_t bit = i * B;
            const uint32_t word = (uint32_t(in[bit >> 3]) << 8) | in[(bit >> 3) + 1];
            spread[i] = static_cast<uint8_t>((word >> (16 - B - (bit & 7))) & mask);
        }
        out = spread.data();
    }
    // The predictor is undone only for 8-bit LZW rows, adding the sample S positions earlier; the
    // first pixel's samples stay as stored.
    if (v.predictor == 2 && v.compression == 5 && B == 8 && (S == 1 || S == 3 || S == 4)) {
        // The predictor works in place on `spread`, so unspread rows are copied there first and
        // the decoder's row stays unchanged.
        if (out != spread.data()) {
            std::memcpy(spread.data(), in, samples);
            out = spread.data();
        }
        for (size_t i = S; i < samples; ++i)
            spread[i] = static_cast<uint8_t>(spread[i] + spread[i - S]);
    }
    // 4-bit grey is scaled by 16, so its range 0..15 becomes 0..240 for RowConverter.
    if (B == 4 && (v.photometric == 0 || v.photometric == 1) && out == spread.data())
        for (size_t i = 0; i < samples; ++i)
            spread[i] = static_cast<uint8_t>(spread[i] * 16);
}

// The bytes of strip i. Without a byte count the strip runs to the end of
// the stream, but never further than its rows could use, so that a file
// of many strips without counts costs no more than its pixels.
struct StripBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

StripBytes readStrip(ImageStream& s, const TiffVars& v, size_t i, int64_t rows, size_t rowBytes,
    std::vector<uint8_t>& buffer)
{
    const int64_t size = s.size();
    const int64_t offset = v.stripOffsets[i];
    // A strip starting at or past the end gives an empty strip, whose rows all come back nullptr
    // (or end at once for LZW).
    if (offset >= size)
        return {};
    int64_t count = i < v.stripByteCounts.size() ? v.stripByteCounts[i] : 0;
    if (count == 0) {
        // E.g. 16 rows of 300 bytes (width 100) allow 16 x 300 x 2 + 4096 = 13696 bytes.
        const int64_t useful
            = rows * int64_t(std::max<size_t>(rowBytes, size_t(v.width))) * 2 + 4096;
        count = std::min(size - offset, useful);
    }
    // Explicit counts are also clamped to the bytes left after the offset.
    count = std::min(count, size - offset);
    // Bytes already in memory are decoded where they are.
    if (const uint8_t* direct = s.directBytes(offset, static_cast<size_t>(count)))
        return { direct, static_cast<size_t>(count) };
    // The buffer only grows, so one allocation serves all the strips of the picture.
    if (buffer.size() < static_cast<size_t>(count))
        buffer.resize(static_cast<size_t>(count));
    s.seek(offset);
    // The returned size is what was read, which may be less than count.
    return { buffer.data(), s.read(buffer.data(), static_cast<size_t>(count)) };
}

void decodeChunky(ImageStream& s, const TiffVars& v, TTQBitmap& bitmap, bool& abort)
{
    // E.g. 3 samples x 10 pixels x 8 bits = 30 bytes; 1 sample x 10 pixels x 1 bit = 80 bits,
    // rounded up to 10 bytes.
    const size_t rowBytes = static_cast<size_t>((int64_t(v.samples) * v.width * v.bits + 7) / 8);
    // One byte per sample plus spare room, so prepareRow can spread or predict any row in place.
    std::vector<uint8_t> spread(size_t(v.width) * v.samples + 8, 0);
    RowConverter converter(v);
    const size_t dstBytes = bitmap.stride();
    int64_t firstRow = 0;
    std::vector<uint8_t> buffer;
    StripRows rows(v, rowBytes);
    // The common LZW RGB picture with the horizontal predictor: one pass.
    const bool fusedRgb = v.photometric == 2 && (v.samples == 3 || v.samples == 4) && v.bits == 8
        && v.compression == 5 && v.predictor == 2;
    // abort is checked between strips, so a caller can stop decoding at a strip boundary.
    for (size_t i = 0; i < v.stripOffsets.size() && firstRow < v.height && !abort; ++i) {
        // Rows in this strip: the last strip holds only what is left of the height.
        const int64_t n = std::min(v.rowsPerStrip, v.height - firstRow);
        const StripBytes strip = readStrip(s, v, i, n, rowBytes, buffer);
        rows.begin(strip.data, strip.size);
        for (int64_t r = 0; r < n; ++r) {
            bool lzwError = false;
            const uint8_t* row = rows.next(lzwError);
            // A damaged LZW stream ends the whole picture; rows already written stay in the
            // bitmap.
            if (lzwError) {
                abort = true;
                return;
            }
            // When a strip's data runs out, the rest of its rows are left as the bitmap holds
            // them.
            if (!row)
                break;
            uint8_t* dst = bitmap.scanLine(static_cast<int>(firstRow + r));
            if (fusedRgb) {
                undoPredictorToBgr(row, dst, v.width, v.samples);
                continue;
            }
            const uint8_t* ready = nullptr;
            prepareRow(v, row, spread, ready);
            converter.convert(ready, dst, dstBytes);
        }
        // Strip i is taken to begin at row i x rowsPerStrip whatever its data held.
        firstRow += v.rowsPerStrip;
    }
}

// Planar configuration 2: only 8-bit RGB in three groups of strips.
void decodePlanar(ImageStream& s, const TiffVars& v, TTQBitmap& bitmap, bool& abort)
{
    // Other planar layouts return without writing, leaving the allocated bitmap blank.
    if (v.samples != 3 || v.bits != 8 || v.photometric != 2)
        return;
    // Strips are read as three equal groups, red then green then blue; strips beyond 3 x perPlane
    // are ignored.
    const size_t perPlane = v.stripOffsets.size() / 3;
    const size_t w = static_cast<size_t>(v.width);
    // A one-sample copy of the settings makes each plane row width bytes and lets the predictor
    // act per plane.
    TiffVars plane = v;
    plane.samples = 1;
    std::vector<uint8_t> spread(w + 8, 0);
    std::vector<uint8_t> buffer;
    StripRows rows(plane, w);
    int64_t firstRow = 0;
    for (size_t i = 0; i < perPlane && firstRow < v.height && !abort; ++i) {
        const int64_t n = std::min(v.rowsPerStrip, v.height - firstRow);
        for (int c = 0; c < 3; ++c) {
            const StripBytes strip = readStrip(s, v, c * perPlane + i, n, w, buffer);
            rows.begin(strip.data, strip.size);
            for (int64_t r = 0; r < n; ++r) {
                bool lzwError = false;
                const uint8_t* row = rows.next(lzwError);
                if (lzwError) {
                    abort = true;
                    return;
                }
                if (!row)
                    break;
                const uint8_t* ready = nullptr;
                prepareRow(plane, row, spread, ready);
                // Plane c goes to byte 2 - c of each pixel: red to byte 2, green to 1, blue to 0,
                // matching putPixel's order.
                uint8_t* dst = bitmap.scanLine(static_cast<int>(firstRow + r)) + (2 - c);
                for (size_t x = 0; x < w; ++x)
                    dst[3 * x] = ready[x];
            }
        }
        firstRow += v.rowsPerStrip;
    }
}

// Walks the IFD chain, keeping the entries of IFD number `wanted`.
int walkIfds(ImageStream& s, TagReader& tags, uint32_t first, int wanted, bool& found)
{
    std::set<uint32_t> visited;
    uint32_t offset = first;
    int count = 0;
    found = false;
    // The walk stops at a zero offset, at an offset already seen (a loop in the chain), at
    // kMaxIfds, or at an IFD that does not fit the stream.
    while (offset != 0 && !visited.count(offset) && count < kMaxIfds) {
        visited.insert(offset);
        uint8_t n2[2];
        if (!s.seek(offset) || !s.readExact(n2, 2))
            break;
        const uint16_t n = tags.u16(n2);
        // Each IFD is a 2-byte entry count, 12 bytes per entry and a 4-byte next offset; all of it
        // must lie inside the stream before anything is read.
        if (int64_t(offset) + 2 + 12 * int64_t(n) + 4 > s.size())
            break;
        std::vector<uint8_t> entries(size_t(n) * 12);
        s.read(entries.data(), entries.size());
        // Only IFD number `wanted` (0 being the first) is kept, but the walk goes on, so the
        // return value counts every IFD reached.
        if (count == wanted) {
            for (uint16_t i = 0; i < n; ++i)
                tags.keep(&entries[size_t(i) * 12]);
            found = true;
        }
        uint8_t next[4];
        s.read(next, 4);
        offset = tags.u32(next);
        ++count;
    }
    return count;
}

// Truncates towards zero; values beyond the integers are kept at their ends.
int truncToInt(double v)
{
    // NaN is the only value unequal to itself; it gives 0.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

int compressionCode(int compression, uint32_t t4Options)
{
    switch (compression) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        // Compression 3 is reported as 3 with two-dimensional coding (T4Options bit 0) and as 2
        // without it; codes not listed give -1 and leave params unchanged.
        return (t4Options & 1) ? 3 : 2;
    case 4:
    case 5:
    case 6:
    case 7:
        return compression;
    case 32773:
        return 8;
    default:
        return -1;
    }
}

bool readVars(const TagReader& t, TiffVars& v, TIOParamsVals& params)
{
    v.width = t.uint(tImageWidth, 0);
    v.height = t.uint(tImageLength, 0);
    const auto bits = t.uints(tBitsPerSample);
    v.bits = bits.empty() ? 1 : static_cast<int>(bits[0]);
    // All BitsPerSample values must be equal: 8,8,8 passes, while 5,6,5 makes readVars fail.
    if (std::any_of(bits.begin(), bits.end(), [&](uint32_t b) { return int(b) != v.bits; }))
        return false;
    v.compression = static_cast<int>(t.uint(tCompression, 1));
    v.photometric = static_cast<int>(t.uint(tPhotometric, 2));
    v.fillOrder = static_cast<int>(t.uint(tFillOrder, 1));
    v.samples = static_cast<int>(t.uint(tSamplesPerPixel, 1));
    const uint32_t rps = t.uint(tRowsPerStrip, 0xFFFFFFFF);
    // A RowsPerStrip of 0 or the all-ones default means one strip for the whole height.
    v.rowsPerStrip = (rps == 0 || rps == 0xFFFFFFFF) ? v.height : rps;
    v.planar = static_cast<int>(t.uint(tPlanarConfig, 1));
    v.t4Options = t.uint(tT4Options, 0);
    v.predictor = static_cast<int>(t.uint(tPredictor, 1));
    v.software = t.text(tSoftware);
    // Either tile tag marks the picture as tiled, which ReadTiffStream refuses.
    v.tiled = t.has(tTileWidth) || t.has(tTileLength);
    v.stripOffsets = t.uints(tStripOffsets);
    v.stripByteCounts = t.uints(tStripByteCounts);

    params.BitsPerSample = v.bits;
    params.SamplesPerPixel = v.samples;
    params.Width = static_cast<int>(std::min<int64_t>(v.width, INT32_MAX));
    params.Height = static_cast<int>(std::min<int64_t>(v.height, INT32_MAX));
    if (int c = compressionCode(v.compression, v.t4Options); c >= 0)
        params.TiffCompression = c;
    // Photometric 8 is reported as 7; values outside 0..6 and 8 leave the field as it was.
    if (v.photometric >= 0 && v.photometric <= 6)
        params.TiffPhotometric = v.photometric;
    else if (v.photometric == 8)
        params.TiffPhotometric = 7;
    params.TiffPlanarConfig = v.planar;
    params.TiffDocumentName = t.text(tDocumentName);
    params.TiffImageDescription = t.text(tImageDescription);
    params.TiffPageName = t.text(tPageName);
    const auto page = t.uints(tPageNumber);
    params.TiffPageNumber = page.size() > 0 ? static_cast<int>(page[0]) : 0;
    params.TiffPagesCount = page.size() > 1 ? static_cast<int>(page[1]) : 0;

    // Unit 3 (centimetres) converts to per inch, e.g. 118 per cm x 2.54 = 299.72, truncated to
    // 299; a zero result falls back to the screen's DPI.
    const double factor = t.uint(tResolutionUnit, 2) == 3 ? 2.54 : 1.0;
    const int dx = truncToInt(t.rational(tXResolution) * factor);
    const int dy = truncToInt(t.rational(tYResolution) * factor);
    params.DpiX = dx ? dx : screenFacts().dpiX;
    params.DpiY = dy ? dy : screenFacts().dpiY;
    params.TiffXPos = truncToInt(t.rational(tXPosition) * factor);
    params.TiffYPos = truncToInt(t.rational(tYPosition) * factor);

    // The map needs 3 x 2^bits values, as all reds, then all greens, then all blues; each 16-bit
    // value keeps its top byte, so 0xFFFF gives 255. A shorter map is ignored.
    if (t.has(tColorMap) && v.bits >= 1 && v.bits <= 8) {
        const auto map = t.uints(tColorMap);
        const size_t n = size_t(1) << v.bits;
        if (map.size() >= 3 * n) {
            v.colorMap.resize(n);
            for (size_t i = 0; i < n; ++i)
                v.colorMap[i] = bgrFromRgb(
                    uint8_t(map[i] >> 8), uint8_t(map[n + i] >> 8), uint8_t(map[2 * n + i] >> 8));
            params.Palette = v.colorMap;
        }
    }
    return true;
}

// The most pixels one byte of strip data can fill: a fax row of any width
// may come from a bit or two, LZW makes up to 4096 bytes from one code.
int64_t tiffPixelsPerByte(const TiffVars& v)
{
    // Fed to pictureFitsData to bound the pixel count a stream of this size can describe.
    const int64_t bitsPerPixel = int64_t(v.bits) * v.samples;
    switch (v.compression) {
    case 1:
        // E.g. 1-bit gives 8 pixels per byte; 24-bit gives 8 / 24 = 0, raised to 1.
        return std::max<int64_t>(1, 8 / bitsPerPixel);
    case 2:
    case 3:
    case 4:
        return int64_t(v.width) * 8;
    case 32773:
        // A 2-byte PackBits run makes up to 128 bytes, 64 bytes or 512 bits per input byte, so 512
        // / bitsPerPixel pixels.
        return std::max<int64_t>(1, 512 / bitsPerPixel);
    default:
        // LZW and any other code: 4096 bytes (32768 bits) from one code of at least 9 bits.
        return std::max<int64_t>(1, 32768 / bitsPerPixel);
    }
}

} // namespace

void ReadTiffStream(
    TTQBitmap& bitmap, ImageStream& s, int& imageCount, TIOParamsVals& params, bool& abort)
{
    imageCount = 0;
    uint8_t h[8] = {};
    s.read(h, 8);
    // "II" and "MM" read the same either way round, so le16 can test the mark before the byte
    // order is known.
    const uint16_t mark = le16(h);
    if (mark != 0x4949 && mark != 0x4D4D) {
        refuse(abort, params.Refusal, ImageRefusal::BadSignature);
        return;
    }
    TiffVars v;
    v.little = mark == 0x4949;
    TagReader tags(s, v.little);
    bool found = false;
    // Bytes 4 to 7 hold the first IFD offset in the file's byte order; imageCount gets the number
    // of IFDs walked even when the wanted one was not reached.
    imageCount = walkIfds(s, tags, tags.u32(h + 4), params.TiffImageIndex, found);
    // A missing IFD returns without a refusal, leaving the bitmap and abort unchanged.
    if (!found)
        return;
    if (!readVars(tags, v, params)) {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    // A 1 x 1 bitmap of the final format is allocated before the checks, so every refusal below
    // still leaves a valid bitmap.
    bitmap.Allocate(
        1, 1, v.bits == 1 && v.samples == 1 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    // Bounds the values later used in row-size arithmetic: 1 to kMaxSamples samples and 1 to
    // kMaxBits bits.
    if (v.width == 0 || v.height == 0 || v.samples < 1 || v.samples > kMaxSamples || v.bits < 1
        || v.bits > kMaxBits) {
        refuse(abort, params.Refusal, ImageRefusal::BadHeader);
        return;
    }
    if (v.tiled) {
        refuse(abort, params.Refusal, ImageRefusal::Unsupported);
        return;
    }
    // Refuses pictures whose pixel count exceeds the size limit or what the stream's bytes could
    // fill at tiffPixelsPerByte.
    if (!pictureSizeAllowed(v.width, v.height, bitmap.bitsPerPixel())
        || !pictureFitsData(v.width, v.height, s.size(), tiffPixelsPerByte(v))) {
        refuse(abort, params.Refusal, ImageRefusal::TooLarge);
        return;
    }
    bitmap.Allocate(static_cast<int>(v.width), static_cast<int>(v.height));
    // A picture without strips or with an unsupported layout keeps its allocated size with no
    // pixels decoded, and no refusal is raised.
    if (v.stripOffsets.empty() || !StripRows::supported(v))
        return;
    if (v.planar == 2)
        decodePlanar(s, v, bitmap, abort);
    else
        decodeChunky(s, v, bitmap, abort);
}

} // namespace omx::imaging
