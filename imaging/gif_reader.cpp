// GIF reader and its LZW decoder.
#include "imaging/gif_reader.h"

#include "imaging/byte_array.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace omx::imaging
{

namespace
{

// Code width stops growing at 12 bits, so 4096 table entries cover every code.
constexpr int kMaxCodes = 4096;

// Gathers data sub-blocks up to a zero size or the end of the stream.
void gatherSubBlocks(ImageStream& s, TIEByteArray& data)
{
    // A sub-block cut short by the stream also stops the gathering, keeping the bytes it did read.
    uint8_t n = 0;
    while (s.read(&n, 1) == 1 && n != 0)
        if (data.AppendFromStream(s, n) < n)
            return;
}

void skipSubBlocks(ImageStream& s)
{
    uint8_t n = 0;
    while (s.read(&n, 1) == 1 && n != 0)
        s.skip(n);
}

// Least-significant-bit-first code reader; zero bits past the end.
class LsbBits
{
public:
    LsbBits(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    // Bytes enter the accumulator above the bits still held, and codes leave from its bottom; at
    // width 12 or less it holds at most 19 bits. Example: width 3 from the byte 0xB5 returns 5 and
    // keeps 0x16 in 5 bits.
    int read(int width)
    {
        while (m_count < width) {
            if (m_pos >= m_size)
                return -1; // the data ends inside a code
            m_acc |= uint32_t(m_data[m_pos++]) << m_count;
            m_count += 8;
        }
        const int code = static_cast<int>(m_acc & ((1u << width) - 1));
        m_acc >>= width;
        m_count -= width;
        return code;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint32_t m_acc = 0;
    int m_count = 0;
};

// One entry per code: the code before it, its last byte, its first byte and its string length; a
// string is rebuilt by walking prefix back from the last byte.
struct LzwTable {
    std::array<uint16_t, kMaxCodes> prefix {};
    std::array<uint8_t, kMaxCodes> suffix {};
    std::array<uint8_t, kMaxCodes> first {};
    std::array<uint16_t, kMaxCodes> length {};
};

// Writes the string of `code` at out[pos..]; bytes past `end` are dropped.
inline size_t emit(const LzwTable& t, int code, uint8_t* out, size_t pos, size_t end)
{
    // Strings are written backwards from their end along the prefix chain. A string that crosses
    // `end` writes only its bytes before it, and the returned position may pass `end`, which ends
    // decodeCodes's loop.
    const size_t len = t.length[code];
    if (pos + len <= end) {
        uint8_t* p = out + pos + len;
        int c = code;
        for (size_t i = 0; i < len; ++i) {
            *--p = t.suffix[c];
            c = t.prefix[c];
        }
    } else {
        int c = code;
        for (size_t i = len; i-- > 0;) {
            if (pos + i < end)
                out[pos + i] = t.suffix[c];
            c = t.prefix[c];
        }
    }
    return pos + len;
}

void decodeCodes(const uint8_t* data, size_t size, int codeSize, uint8_t* out, size_t total)
{
    // About 24 KB of table, kept on the heap.
    auto table = std::make_unique<LzwTable>();
    LzwTable& t = *table;
    // Example: codeSize 2 gives clear 4, end 5, first free code 6 and width 3.
    const int clear = 1 << codeSize, end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        t.suffix[i] = t.first[i] = static_cast<uint8_t>(i);
        t.length[i] = 1;
    }
    LsbBits bits(data, size);
    int width = codeSize + 1, next = end + 1, prev = -1;
    size_t pos = 0;
    while (pos < total) {
        int code = bits.read(width);
        if (code < 0 || code == end)
            return;
        if (code == clear) {
            width = codeSize + 1;
            next = end + 1;
            // Repeated clear codes are skipped; the first code after them is written as a literal,
            // and no table entry is made for it.
            do
                code = bits.read(width);
            while (code == clear);
            if (code < 0 || code == end)
                return;
            if (code > clear)
                code = 0; // out of range right after a clear
            out[pos++] = static_cast<uint8_t>(code);
            prev = code;
            continue;
        }
        if (next >= kMaxCodes)
            return; // the table is full and no clear code came
        // A known code: its string is written, then the entry prev plus the first byte of that
        // string is added.
        if (code < next) {
            pos = emit(t, code, out, pos, total);
            if (prev >= 0) {
                t.prefix[next] = static_cast<uint16_t>(prev);
                t.suffix[next] = t.first[code];
                t.first[next] = t.first[prev];
                t.length[next] = static_cast<uint16_t>(t.length[prev] + 1);
                ++next;
            }
        } else if (code == next && prev >= 0) {
            // The code being defined right now: its string is prev plus prev's own first byte, so
            // the entry is made before writing.
            t.prefix[next] = static_cast<uint16_t>(prev);
            t.suffix[next] = t.first[prev];
            t.first[next] = t.first[prev];
            t.length[next] = static_cast<uint16_t>(t.length[prev] + 1);
            ++next;
            pos = emit(t, code, out, pos, total);
        } else {
            // Any other code, or a new code with no previous one, ends the decoding.
            return;
        }
        prev = code;
        // Width grows when the next free code needs another bit: at width 3, reaching code 8 makes
        // it 4; growth stops at 12.
        if (next == (1 << width) && width < 12)
            ++width;
    }
}

void deinterlace(std::vector<uint8_t>& pixels, int width, int height)
{
    std::vector<uint8_t> ordered(pixels.size());
    // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2 and every 2nd from 1. For height 5 the stored rows go to 0, 4, 2, 1, 3.
    static const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
    int row = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass], ++row)
            std::memcpy(&ordered[size_t(y) * width], &pixels[size_t(row) * width], width);
    pixels.swap(ordered);
}

} // namespace

bool DecodeGifLzw(
    ImageStream& s, int height, int width, std::vector<uint8_t>& pixels, bool interlaced)
{
    const int64_t start = s.position();
    uint8_t codeSize = 0;
    // Minimum code sizes from 2 to 9 are accepted; any other value puts the stream back and
    // decodes nothing.
    if (s.read(&codeSize, 1) != 1 || codeSize < 2 || codeSize > 9) {
        s.seek(start);
        return false;
    }
    TIEByteArray data;
    gatherSubBlocks(s, data);
    // An empty code stream returns false, with the stream left after the sub-blocks.
    if (data.Size() == 0)
        return false;
    const size_t total = size_t(width) * height;
    // Zeroed first, so pixels the codes never reach take index 0.
    pixels.assign(total, 0);
    decodeCodes(data.Data(), data.Size(), codeSize, pixels.data(), total);
    if (interlaced)
        deinterlace(pixels, width, height);
    return true;
}

namespace
{

std::vector<BgrColor> readColourTable(ImageStream& s, int packed)
{
    // The low three bits give 2^(bits+1) entries, from 2 to 256, hence the 768-byte buffer; a
    // short read leaves entries built from zero bytes.
    const int n = 1 << ((packed & 7) + 1);
    uint8_t raw[768] = {};
    s.read(raw, size_t(n) * 3);
    std::vector<BgrColor> table(n);
    for (int i = 0; i < n; ++i)
        table[i] = bgrFromRgb(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]);
    return table;
}

BgrColor entryOr0(const std::vector<BgrColor>& table, int index)
{
    // Indexes outside the table give a zero-initialised colour.
    return index >= 0 && size_t(index) < table.size() ? table[index] : BgrColor {};
}

struct GifState {
    std::vector<BgrColor> global;
    int globalBits = 0;
    int gcePacked = 0;
    int gceDelay = 0;
    int gceTransparent = 0;
    // Image descriptors seen so far; the selected image is the one whose count equals
    // GifImageIndex.
    int counter = 0;
};

void readGraphicControl(ImageStream& s, GifState& st)
{
    // Block size (4), packed byte, delay, transparent index; then the
    // terminator. An odd block size keeps to the sub-block framing, always
    // moving forward.
    uint8_t size = 0;
    if (s.read(&size, 1) != 1)
        return;
    uint8_t b[255] = {};
    s.read(b, size);
    // A block shorter than 4 bytes leaves the unread fields zero; bit 0 of the packed byte is the
    // transparency flag read in readSelectedImage.
    st.gcePacked = b[0];
    st.gceDelay = le16(b + 1);
    st.gceTransparent = b[3];
    // Skips any further sub-blocks and the terminator.
    skipSubBlocks(s);
}

void fillBitmap(TTQBitmap& bitmap, const std::vector<uint8_t>& pixels,
    const std::vector<BgrColor>& table, bool oneBit)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (oneBit) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = &pixels[size_t(y) * w];
            uint8_t* dst = bitmap.scanLine(y);
            // In the black-and-white case any non-zero index sets the bit, and index 0 leaves it
            // as allocated.
            for (int x = 0; x < w; ++x)
                if (src[x])
                    setBit(dst, x);
        }
        return;
    }
    // Padded to 256 entries so any byte index is in range; absent entries stay zero.
    std::array<BgrColor, 256> pal {};
    std::copy_n(table.begin(), std::min<size_t>(table.size(), 256), pal.begin());
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &pixels[size_t(y) * w];
        uint8_t* dst = bitmap.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const BgrColor c = pal[src[x]];
            dst[0] = c.b;
            dst[1] = c.g;
            dst[2] = c.r;
            dst += 3;
        }
    }
}

// The selected image: returns false when its data could not be decoded.
bool readSelectedImage(ImageStream& s, TTQBitmap& bitmap, TIOParamsVals& params, GifState& st,
    const uint8_t* desc, std::vector<BgrColor> local, int localBits)
{
    const int packed = desc[8];
    const bool hasLocal = (packed & 0x80) != 0;
    // A local table overrides the global one for this image only.
    const std::vector<BgrColor>& table = hasLocal ? local : st.global;
    const int bits = hasLocal ? localBits : st.globalBits;
    // Looked up whether or not the transparency flag is set; an index outside the table gives a
    // zero colour.
    params.GifTransparentColor = entryOr0(table, st.gceTransparent);
    params.GifXPos = le16(desc);
    params.GifYPos = le16(desc + 2);
    params.Width = le16(desc + 4);
    params.Height = le16(desc + 6);
    params.GifDelay = st.gceDelay;
    params.GifTransparent = (st.gcePacked & 1) != 0;
    params.GifInterlaced = (packed & 0x40) != 0;
    if (params.Width == 0 || params.Height == 0) {
        params.Refusal = ImageRefusal::BadHeader;
        return false;
    }
    // One code of at least two bits makes at most 4096 pixels. The codes
    // are decoded a byte a pixel before the bitmap is made, which may be
    // of 24 bits: bounded as a colour picture.
    if (!pictureSizeAllowed(params.Width, params.Height, 24)
        || !pictureFitsData(params.Width, params.Height, s.remaining(), 16384)) {
        params.Refusal = ImageRefusal::TooLarge;
        return false;
    }
    std::vector<uint8_t> pixels;
    if (!DecodeGifLzw(s, params.Height, params.Width, pixels, params.GifInterlaced))
        return false;
    // With neither table, bits is 0 and 8 is reported.
    params.BitsPerSample = bits ? bits : 8;
    params.Palette = table;
    // Only a one-bit table of exactly black then white gives a 1-bit bitmap; any other table
    // decodes to 24 bits.
    const bool oneBit = params.BitsPerSample == 1 && table.size() == 2 && table[0] == BgrColor {}
        && table[1] == BgrColor { 255, 255, 255 };
    bitmap.Allocate(1, 1, oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    bitmap.Allocate(params.Width, params.Height);
    fillBitmap(bitmap, pixels, table, oneBit);
    return true;
}

// One image descriptor; returns false when the walk must end.
bool readImage(ImageStream& s, TTQBitmap& bitmap, TIOParamsVals& params, GifState& st, bool& abort)
{
    uint8_t desc[9] = {};
    s.read(desc, 9);
    std::vector<BgrColor> local;
    int localBits = 0;
    // A local table is read even for unselected images, so the stream stays positioned at the
    // image data.
    if (desc[8] & 0x80) {
        local = readColourTable(s, desc[8]);
        localBits = (desc[8] & 7) + 1;
    }
    const bool selected = st.counter == params.GifImageIndex;
    ++st.counter;
    if (!selected) {
        // Skips the LZW minimum code size byte, then the code sub-blocks.
        s.skip(1);
        skipSubBlocks(s);
        return true;
    }
    if (!readSelectedImage(s, bitmap, params, st, desc, std::move(local), localBits)) {
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
        return false;
    }
    return true;
}

} // namespace

void ReadGifStream(
    ImageStream& s, TTQBitmap& bitmap, int& imageCount, TIOParamsVals& params, bool& abort)
{
    imageCount = 0;
    uint8_t h[13] = {};
    // The first six bytes, signature and version, are kept as GifVersion.
    if (!s.readExact(h, 13) || h[0] != 'G' || h[1] != 'I' || h[2] != 'F') {
        refuse(abort, params.Refusal, ImageRefusal::BadSignature);
        return;
    }
    params.GifVersion = std::string(reinterpret_cast<const char*>(h), 6);
    params.GifScreenWidth = le16(h + 6);
    params.GifScreenHeight = le16(h + 8);
    params.GifAspectRatio = h[12];
    params.DpiX = screenFacts().dpiX;
    params.DpiY = screenFacts().dpiY;
    params.SamplesPerPixel = 1;
    GifState st;
    // Bit 7 of the packed byte flags a global colour table, and byte 11 indexes its background
    // colour.
    if (h[10] & 0x80) {
        st.global = readColourTable(s, h[10]);
        st.globalBits = (h[10] & 7) + 1;
        params.GifBackground = entryOr0(st.global, h[11]);
    }
    // Nothing after the header and table is refused as damaged.
    if (s.remaining() <= 0) {
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
        return;
    }
    while (!abort) {
        uint8_t b = 0;
        // 0x3B is the trailer; the end of the stream also stops the walk.
        if (s.read(&b, 1) != 1 || b == 0x3B)
            break;
        // 0x21 opens an extension, whose label byte comes next.
        if (b == 0x21) {
            uint8_t label = 0;
            s.read(&label, 1);
            // A graphic control extension is kept only while the counter equals the selected
            // index, so it is one that comes before the selected image, and the last such one
            // wins.
            if (label == 0xF9 && st.counter == params.GifImageIndex)
                readGraphicControl(s, st);
            else
                skipSubBlocks(s);
        } else if (b == 0x2C) {
            // 0x2C opens an image descriptor; bytes that are neither are passed over one at a
            // time.
            if (!readImage(s, bitmap, params, st, abort))
                break;
        }
    }
    // Images are counted up to the trailer, past the selected one, unless a failure or an abort
    // stopped the walk earlier.
    imageCount = st.counter;
}

} // namespace omx::imaging
