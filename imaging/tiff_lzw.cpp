#include "imaging/tiff_decoders.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace omx::imaging
{

namespace
{
constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kTableSize = 4096;
constexpr size_t kBufferRows = 50;
constexpr size_t kInline = 8;
static_assert(
    std::endian::native == std::endian::little, "inline strings are stored little-endian");
} // namespace

TiffLzwDecoder::TiffLzwDecoder(const uint8_t* data, size_t size, size_t rowBytes)
    : m_data(data)
    , m_size(size)
    , m_rowBytes(rowBytes)
    , m_prefix(kTableSize, 0)
    , m_length(kTableSize, 0)
    , m_suffix(kTableSize, 0)
    , m_first(kTableSize, 0)
    , m_inline(kTableSize, 0)
{
    for (int i = 0; i < 256; ++i) {
        m_suffix[i] = m_first[i] = static_cast<uint8_t>(i);
        m_length[i] = 1;
        m_inline[i] = static_cast<uint64_t>(i);
    }
    // Eight spare bytes let row readers look one byte past a row's end.
    m_out.resize(std::max(kBufferRows * rowBytes, rowBytes + kTableSize + 1) + 8);
}

void TiffLzwDecoder::reset(const uint8_t* data, size_t size)
{
    m_data = data;
    m_size = size;
    m_bytePos = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_width = 9;
    m_next = 258;
    m_prev = -1;
    m_ended = false;
    m_error = false;
    m_outStart = m_outEnd = 0;
}

int TiffLzwDecoder::readCode()
{
    if (m_bitCount < m_width) {
        if (m_bytePos + 4 <= m_size) {
            // Four bytes at once while they last.
            while (m_bitCount <= 56 - 8 && m_bytePos < m_size) {
                m_bits = (m_bits << 8) | m_data[m_bytePos++];
                m_bitCount += 8;
            }
        } else {
            while (m_bitCount < m_width) {
                if (m_bytePos >= m_size) {
                    if (m_bitCount == 0)
                        return -1;
                    // Codes that run past the end read zero bits.
                    m_bits <<= 8;
                    m_bitCount += 8;
                    m_bytePos = m_size + 1;
                    continue;
                }
                m_bits = (m_bits << 8) | m_data[m_bytePos++];
                m_bitCount += 8;
            }
        }
    }
    m_bitCount -= m_width;
    return static_cast<int>((m_bits >> m_bitCount) & ((1u << m_width) - 1));
}

// Strings of up to 8 bytes are kept inside their entry and written with one
// 8-byte store (the buffer has room behind its end for the bytes past the
// string, which later output overwrites); longer ones are written backwards
// down their prefixes to the 8-byte one.
void TiffLzwDecoder::emitString(int code)
{
    const size_t len = m_length[code];
    uint8_t* p = m_out.data() + m_outEnd;
    if (len > kInline) {
        uint8_t* q = p + len;
        for (size_t k = len; k > kInline; --k) {
            *--q = m_suffix[code];
            code = m_prefix[code];
        }
    }
    std::memcpy(p, &m_inline[code], kInline);
    m_outEnd += len;
}

void TiffLzwDecoder::addEntry(int prev, uint8_t byte)
{
    const uint16_t len = static_cast<uint16_t>(m_length[prev] + 1);
    m_prefix[m_next] = static_cast<uint16_t>(prev);
    m_suffix[m_next] = byte;
    m_first[m_next] = m_first[prev];
    m_length[m_next] = len;
    if (len <= kInline)
        m_inline[m_next] = m_inline[prev] | (uint64_t(byte) << (8 * (len - 1)));
    ++m_next;
}

void TiffLzwDecoder::compact()
{
    const size_t left = m_outEnd - m_outStart;
    if (m_outStart > 0 && left > 0)
        std::memmove(m_out.data(), m_out.data() + m_outStart, left);
    m_outStart = 0;
    m_outEnd = left;
}

// Decodes codes until a whole row is buffered. False on a damaged stream.
bool TiffLzwDecoder::decodeSome()
{
    while (m_outEnd - m_outStart < m_rowBytes && !m_ended) {
        if (m_outEnd + kTableSize + kInline > m_out.size())
            compact();
        int code = readCode();
        if (code < 0 || code == kEnd) {
            m_ended = true;
            break;
        }
        if (code == kClear) {
            m_width = 9;
            m_next = 258;
            do
                code = readCode();
            while (code == kClear);
            if (code < 0 || code == kEnd) {
                m_ended = true;
                break;
            }
            if (code > 255)
                return false;
            emitString(code);
            m_prev = code;
            continue;
        }
        if (m_next >= kTableSize)
            return false;
        if (code < m_next && (code < 256 || code > kEnd)) {
            emitString(code);
            if (m_prev >= 0)
                addEntry(m_prev, m_first[code]);
        } else if (code == m_next && m_prev >= 0) {
            addEntry(m_prev, m_first[m_prev]);
            emitString(code);
        } else {
            return false;
        }
        m_prev = code;
        if (m_next == 511)
            m_width = 10;
        else if (m_next == 1023)
            m_width = 11;
        else if (m_next == 2047)
            m_width = 12;
    }
    return true;
}

const uint8_t* TiffLzwDecoder::nextRow()
{
    if (m_error)
        return nullptr;
    if (!decodeSome()) {
        m_error = true;
        return nullptr;
    }
    if (m_outEnd - m_outStart < m_rowBytes) {
        // The data ended: the rest of the row is blank.
        if (m_outStart + m_rowBytes > m_out.size())
            compact();
        std::memset(m_out.data() + m_outEnd, 0, m_outStart + m_rowBytes - m_outEnd);
        m_outEnd = m_outStart + m_rowBytes;
    }
    const uint8_t* row = m_out.data() + m_outStart;
    m_outStart += m_rowBytes;
    if (m_outStart == m_outEnd)
        m_outStart = m_outEnd = 0;
    return row;
}

} // namespace omx::imaging
