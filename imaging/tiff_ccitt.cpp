// CCITT modified Huffman, T.4 and T.6 decoding (TIFF compressions 2, 3, 4).
// Codes are matched through lookup tables indexed by the next 13 bits; rows
// are kept as lists of changing elements, as the two-dimensional coding
// describes them, and rendered into bits at the end of each row.
#include "imaging/tiff_decoders.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace omx::imaging
{

namespace
{

struct Code {
    uint16_t bits;
    uint8_t length;
    int16_t run;
};

// ITU-T T.4 terminating and make-up codes.
constexpr Code kWhiteCodes[] = { { 0x35, 8, 0 }, { 0x7, 6, 1 }, { 0x7, 4, 2 }, { 0x8, 4, 3 },
    { 0xB, 4, 4 }, { 0xC, 4, 5 }, { 0xE, 4, 6 }, { 0xF, 4, 7 }, { 0x13, 5, 8 }, { 0x14, 5, 9 },
    { 0x7, 5, 10 }, { 0x8, 5, 11 }, { 0x8, 6, 12 }, { 0x3, 6, 13 }, { 0x34, 6, 14 },
    { 0x35, 6, 15 }, { 0x2A, 6, 16 }, { 0x2B, 6, 17 }, { 0x27, 7, 18 }, { 0xC, 7, 19 },
    { 0x8, 7, 20 }, { 0x17, 7, 21 }, { 0x3, 7, 22 }, { 0x4, 7, 23 }, { 0x28, 7, 24 },
    { 0x2B, 7, 25 }, { 0x13, 7, 26 }, { 0x24, 7, 27 }, { 0x18, 7, 28 }, { 0x2, 8, 29 },
    { 0x3, 8, 30 }, { 0x1A, 8, 31 }, { 0x1B, 8, 32 }, { 0x12, 8, 33 }, { 0x13, 8, 34 },
    { 0x14, 8, 35 }, { 0x15, 8, 36 }, { 0x16, 8, 37 }, { 0x17, 8, 38 }, { 0x28, 8, 39 },
    { 0x29, 8, 40 }, { 0x2A, 8, 41 }, { 0x2B, 8, 42 }, { 0x2C, 8, 43 }, { 0x2D, 8, 44 },
    { 0x4, 8, 45 }, { 0x5, 8, 46 }, { 0xA, 8, 47 }, { 0xB, 8, 48 }, { 0x52, 8, 49 },
    { 0x53, 8, 50 }, { 0x54, 8, 51 }, { 0x55, 8, 52 }, { 0x24, 8, 53 }, { 0x25, 8, 54 },
    { 0x58, 8, 55 }, { 0x59, 8, 56 }, { 0x5A, 8, 57 }, { 0x5B, 8, 58 }, { 0x4A, 8, 59 },
    { 0x4B, 8, 60 }, { 0x32, 8, 61 }, { 0x33, 8, 62 }, { 0x34, 8, 63 }, { 0x1B, 5, 64 },
    { 0x12, 5, 128 }, { 0x17, 6, 192 }, { 0x37, 7, 256 }, { 0x36, 8, 320 }, { 0x37, 8, 384 },
    { 0x64, 8, 448 }, { 0x65, 8, 512 }, { 0x68, 8, 576 }, { 0x67, 8, 640 }, { 0xCC, 9, 704 },
    { 0xCD, 9, 768 }, { 0xD2, 9, 832 }, { 0xD3, 9, 896 }, { 0xD4, 9, 960 }, { 0xD5, 9, 1024 },
    { 0xD6, 9, 1088 }, { 0xD7, 9, 1152 }, { 0xD8, 9, 1216 }, { 0xD9, 9, 1280 }, { 0xDA, 9, 1344 },
    { 0xDB, 9, 1408 }, { 0x98, 9, 1472 }, { 0x99, 9, 1536 }, { 0x9A, 9, 1600 }, { 0x18, 6, 1664 },
    { 0x9B, 9, 1728 } };

constexpr Code kBlackCodes[] = { { 0x37, 10, 0 }, { 0x2, 3, 1 }, { 0x3, 2, 2 }, { 0x2, 2, 3 },
    { 0x3, 3, 4 }, { 0x3, 4, 5 }, { 0x2, 4, 6 }, { 0x3, 5, 7 }, { 0x5, 6, 8 }, { 0x4, 6, 9 },
    { 0x4, 7, 10 }, { 0x5, 7, 11 }, { 0x7, 7, 12 }, { 0x4, 8, 13 }, { 0x7, 8, 14 }, { 0x18, 9, 15 },
    { 0x17, 10, 16 }, { 0x18, 10, 17 }, { 0x8, 10, 18 }, { 0x67, 11, 19 }, { 0x68, 11, 20 },
    { 0x6C, 11, 21 }, { 0x37, 11, 22 }, { 0x28, 11, 23 }, { 0x17, 11, 24 }, { 0x18, 11, 25 },
    { 0xCA, 12, 26 }, { 0xCB, 12, 27 }, { 0xCC, 12, 28 }, { 0xCD, 12, 29 }, { 0x68, 12, 30 },
    { 0x69, 12, 31 }, { 0x6A, 12, 32 }, { 0x6B, 12, 33 }, { 0xD2, 12, 34 }, { 0xD3, 12, 35 },
    { 0xD4, 12, 36 }, { 0xD5, 12, 37 }, { 0xD6, 12, 38 }, { 0xD7, 12, 39 }, { 0x6C, 12, 40 },
    { 0x6D, 12, 41 }, { 0xDA, 12, 42 }, { 0xDB, 12, 43 }, { 0x54, 12, 44 }, { 0x55, 12, 45 },
    { 0x56, 12, 46 }, { 0x57, 12, 47 }, { 0x64, 12, 48 }, { 0x65, 12, 49 }, { 0x52, 12, 50 },
    { 0x53, 12, 51 }, { 0x24, 12, 52 }, { 0x37, 12, 53 }, { 0x38, 12, 54 }, { 0x27, 12, 55 },
    { 0x28, 12, 56 }, { 0x58, 12, 57 }, { 0x59, 12, 58 }, { 0x2B, 12, 59 }, { 0x2C, 12, 60 },
    { 0x5A, 12, 61 }, { 0x66, 12, 62 }, { 0x67, 12, 63 }, { 0xF, 10, 64 }, { 0xC8, 12, 128 },
    { 0xC9, 12, 192 }, { 0x5B, 12, 256 }, { 0x33, 12, 320 }, { 0x34, 12, 384 }, { 0x35, 12, 448 },
    { 0x6C, 13, 512 }, { 0x6D, 13, 576 }, { 0x4A, 13, 640 }, { 0x4B, 13, 704 }, { 0x4C, 13, 768 },
    { 0x4D, 13, 832 }, { 0x72, 13, 896 }, { 0x73, 13, 960 }, { 0x74, 13, 1024 }, { 0x75, 13, 1088 },
    { 0x76, 13, 1152 }, { 0x77, 13, 1216 }, { 0x52, 13, 1280 }, { 0x53, 13, 1344 },
    { 0x54, 13, 1408 }, { 0x55, 13, 1472 }, { 0x5A, 13, 1536 }, { 0x5B, 13, 1600 },
    { 0x64, 13, 1664 }, { 0x65, 13, 1728 } };

// Extended make-up codes, shared by both colours.
constexpr Code kExtendedCodes[] = { { 0x8, 11, 1792 }, { 0xC, 11, 1856 }, { 0xD, 11, 1920 },
    { 0x12, 12, 1984 }, { 0x13, 12, 2048 }, { 0x14, 12, 2112 }, { 0x15, 12, 2176 },
    { 0x16, 12, 2240 }, { 0x17, 12, 2304 }, { 0x1C, 12, 2368 }, { 0x1D, 12, 2432 },
    { 0x1E, 12, 2496 }, { 0x1F, 12, 2560 } };

constexpr int kPeekBits = 13;
constexpr int16_t kRunEol = -1;
constexpr int16_t kRunIgnore = -2;
constexpr int16_t kRunInvalid = -3;

struct Entry {
    uint8_t length = 0;
    int16_t run = kRunInvalid;
};

using RunTable = std::array<Entry, 1 << kPeekBits>;

void put(RunTable& t, uint32_t bits, int length, int16_t run)
{
    const int shift = kPeekBits - length;
    for (uint32_t i = bits << shift; i < ((bits + 1) << shift); ++i)
        t[i] = Entry { uint8_t(length), run };
}

RunTable buildRunTable(const Code* codes, size_t n)
{
    RunTable t {};
    for (size_t i = 0; i < n; ++i)
        put(t, codes[i].bits, codes[i].length, codes[i].run);
    for (const Code& c : kExtendedCodes)
        put(t, c.bits, c.length, c.run);
    put(t, 1, 12, kRunEol);
    // 1, 01 and 001 after eight zero bits: fill patterns, ignored.
    put(t, 1, 9, kRunIgnore);
    put(t, 1, 10, kRunIgnore);
    put(t, 1, 11, kRunIgnore);
    return t;
}

const RunTable& whiteTable()
{
    static const RunTable t = buildRunTable(kWhiteCodes, std::size(kWhiteCodes));
    return t;
}

const RunTable& blackTable()
{
    static const RunTable t = buildRunTable(kBlackCodes, std::size(kBlackCodes));
    return t;
}

enum Mode2D : uint8_t {
    mInvalid,
    mPass,
    mHorizontal,
    mV0,
    mVR1,
    mVR2,
    mVR3,
    mVL1,
    mVL2,
    mVL3,
    mExtension,
    mEol
};

struct ModeEntry {
    uint8_t length = 0;
    Mode2D mode = mInvalid;
};

// Two-dimensional mode codes, looked up by the next 7 bits; 0000001 and
// 0000000 start the longer extension and end-of-line codes.
const std::array<ModeEntry, 128>& modeTable()
{
    static const std::array<ModeEntry, 128> t = [] {
        std::array<ModeEntry, 128> m {};
        auto set = [&](uint32_t bits, int len, Mode2D mode) {
            for (uint32_t i = bits << (7 - len); i < ((bits + 1) << (7 - len)); ++i)
                m[i] = ModeEntry { uint8_t(len), mode };
        };
        set(0x1, 1, mV0);
        set(0x1, 3, mHorizontal);
        set(0x3, 3, mVR1);
        set(0x2, 3, mVL1);
        set(0x1, 4, mPass);
        set(0x3, 6, mVR2);
        set(0x2, 6, mVL2);
        set(0x3, 7, mVR3);
        set(0x2, 7, mVL3);
        set(0x1, 7, mExtension);
        set(0x0, 7, mEol);
        return m;
    }();
    return t;
}

const std::array<uint8_t, 256>& reversedBytes()
{
    static const std::array<uint8_t, 256> t = [] {
        std::array<uint8_t, 256> r {};
        for (int i = 0; i < 256; ++i) {
            int v = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b))
                    v |= 0x80 >> b;
            r[i] = static_cast<uint8_t>(v);
        }
        return r;
    }();
    return t;
}

// Sets (white) or leaves clear (black) the bits [from, to) of a row.
void fillWhite(uint8_t* row, int from, int to)
{
    if (from >= to)
        return;
    int first = from >> 3, last = (to - 1) >> 3;
    const uint8_t headMask = static_cast<uint8_t>(0xFF >> (from & 7));
    const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        row[first] |= headMask & tailMask;
        return;
    }
    row[first] |= headMask;
    if (last > first + 1)
        std::memset(row + first + 1, 0xFF, size_t(last - first - 1));
    row[last] |= tailMask;
}

} // namespace

CcittDecoder::CcittDecoder(
    const uint8_t* data, size_t size, int width, Mode mode, bool twoDimensional, int fillOrder)
    : m_data(data)
    , m_size(size)
    , m_bitLimit(uint64_t(size) * 8)
    , m_width(width)
    , m_mode(mode)
    , m_2d(mode == Mode::T6 || (mode == Mode::T4 && twoDimensional))
    , m_reverse(fillOrder == 2)
{
    // The reference row starts all white: no changing elements.
    m_ref.assign(2 * size_t(width) + 8, width); // all white: no changing elements
    m_cur.assign(2 * size_t(width) + 8, width);
}

void CcittDecoder::refill()
{
    const auto& rev = reversedBytes();
    while (m_bufBits <= 56) {
        uint8_t b = m_bytePos < m_size ? m_data[m_bytePos] : 0;
        if (m_reverse)
            b = rev[b];
        m_buf |= uint64_t(b) << (56 - m_bufBits);
        m_bufBits += 8;
        ++m_bytePos;
    }
}

// Skips an end-of-line code (eleven or more zero bits and a 1) when one
// comes next. True when one was skipped.
bool CcittDecoder::skipEol()
{
    if (peek(12) != 1) {
        if (peek(12) != 0)
            return false;
        // Fill bits before the end of line: zeros up to the next 1.
        uint64_t p = m_bitPos;
        while (p < m_bitLimit && peek(1) == 0) {
            consume(1);
            ++p;
        }
        if (atEnd())
            return false;
        consume(1);
        return true;
    }
    consume(12);
    return true;
}

// One run of the colour (0 white, 1 black): make-up codes then a
// terminating code. -1 when no code matched; `eol` is set when an end of
// line came instead.
int CcittDecoder::readRun(int colour, bool& eol)
{
    static const RunTable* const tables[2] = { &whiteTable(), &blackTable() };
    const RunTable& table = *tables[colour];
    int run = 0;
    eol = false;
    for (;;) {
        if (atEnd())
            return -1;
        const Entry e = table[peek(kPeekBits)];
        if (e.run == kRunInvalid) {
            if (peek(12) == 0 && skipEol()) {
                eol = true;
                return run;
            }
            return -1;
        }
        consume(e.length);
        if (e.run == kRunEol) {
            eol = true;
            return run;
        }
        if (e.run == kRunIgnore)
            continue;
        run += e.run;
        if (e.run < 64)
            return run;
    }
}

bool CcittDecoder::decode1D()
{
    int a0 = 0, colour = 0;
    bool started = false;
    while (a0 < m_width) {
        bool eol = false;
        const int run = readRun(colour, eol);
        if (run < 0)
            return false;
        if (eol) {
            if (!started && run == 0)
                continue; // an end of line before the row: skipped
            a0 += run;
            break; // the rest of the row keeps the current colour
        }
        started = true;
        a0 = std::min(a0 + run, m_width);
        addChange(a0);
        colour ^= 1;
    }
    return true;
}

bool CcittDecoder::uncompressed(int& a0, int& colour)
{
    // Uncompressed mode: k zeros and a 1 (k < 5) give k white pixels and a
    // black one; five zeros and a 1 give five white pixels; six to ten zeros
    // and a 1 give k - 6 white pixels and leave, the next bit naming the
    // colour that follows.
    auto paint = [&](int c, int n) {
        if (n <= 0)
            return;
        if (c != colour) {
            addChange(a0);
            colour = c;
        }
        a0 = std::min(a0 + n, m_width);
    };
    for (;;) {
        int zeros = 0;
        while (zeros < 11 && !atEnd() && peek(1) == 0) {
            consume(1);
            ++zeros;
        }
        if (atEnd() || zeros >= 11)
            return false;
        consume(1);
        if (zeros < 5) {
            paint(0, zeros);
            paint(1, 1);
        } else if (zeros == 5) {
            paint(0, 5);
        } else {
            paint(0, zeros - 6);
            const int next = static_cast<int>(peek(1));
            consume(1);
            if (next != colour) {
                addChange(a0);
                colour = next;
            }
            return true;
        }
    }
}

bool CcittDecoder::decode2D()
{
    int a0 = -1, colour = 0;
    size_t bi = 0;
    const auto& modes = modeTable();
    while (a0 < m_width) {
        if (atEnd())
            return false;
        // b1: the first changing element of the reference row right of a0
        // whose colour is opposite to the current one; b2 the next after it.
        while (bi > 0 && m_ref[bi - 1] > a0)
            --bi;
        while (m_ref[bi] <= a0 || (bi & 1) != size_t(colour)) {
            if (m_ref[bi] >= m_width)
                break;
            ++bi;
        }
        const int b1 = m_ref[bi];
        const int b2 = m_ref[bi + 1];
        const ModeEntry m = modes[peek(7)];
        const int start = std::max(a0, 0);
        switch (m.mode) {
        case mPass:
            consume(m.length);
            a0 = b2;
            break;
        case mHorizontal: {
            consume(m.length);
            bool eol = false;
            const int r1 = readRun(colour, eol);
            if (r1 < 0 || eol)
                return false;
            const int r2 = readRun(colour ^ 1, eol);
            if (r2 < 0 || eol)
                return false;
            const int a1 = std::min(start + r1, m_width);
            addChange(a1);
            a0 = std::min(a1 + r2, m_width);
            addChange(a0);
            break;
        }
        case mV0:
        case mVR1:
        case mVR2:
        case mVR3:
        case mVL1:
        case mVL2:
        case mVL3: {
            static const int offsets[] = { 0, 0, 0, 0, 1, 2, 3, -1, -2, -3 };
            consume(m.length);
            const int a1 = std::clamp(b1 + offsets[m.mode], start, m_width);
            addChange(a1);
            a0 = a1;
            colour ^= 1;
            break;
        }
        case mExtension:
            if (peek(10) != 0xF)
                return false;
            consume(10);
            a0 = start;
            if (!uncompressed(a0, colour))
                return false;
            break;
        case mEol:
            // An end of line inside the row ends it; the code stays for the
            // next row.
            if (peek(12) > 1)
                return false;
            return true;
        default:
            return false;
        }
    }
    return true;
}

void CcittDecoder::render(uint8_t* row) const
{
    std::memset(row, 0, (size_t(m_width) + 7) / 8);
    int pos = 0;
    int colour = 0;
    for (size_t i = 0; i < m_curCount; ++i) {
        const int change = m_cur[i];
        if (colour == 0)
            fillWhite(row, pos, std::min(change, m_width));
        pos = std::max(pos, change);
        colour ^= 1;
    }
    if (colour == 0)
        fillWhite(row, pos, m_width);
}

bool CcittDecoder::decodeRow(uint8_t* row)
{
    m_curCount = 0;
    if (m_failed || atEnd()) {
        m_failed = true;
        render(row);
        return false;
    }
    bool twoD = m_mode == Mode::T6;
    if (m_mode == Mode::T4) {
        while (skipEol()) { }
        if (m_2d) {
            twoD = peek(1) == 0;
            consume(1);
        }
    }
    const bool ok = twoD ? decode2D() : decode1D();
    render(row);
    if (!ok)
        m_failed = true;
    // The row just decoded is the next row's reference.
    std::swap(m_ref, m_cur);
    m_ref[m_curCount] = m_width;
    m_ref[m_curCount + 1] = m_width;
    if (m_mode == Mode::ModifiedHuffman && (m_bitPos & 7))
        consume(static_cast<int>(8 - (m_bitPos & 7)));
    return ok;
}

} // namespace omx::imaging
