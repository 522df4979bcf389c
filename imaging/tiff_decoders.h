#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace omx::imaging
{

// ---- TIFF LZW ----------------------------------------------------------------

// Decodes one LZW-coded strip row by row (TIFF's variant: most significant
// bit first, the code width growing one code early). The output buffer is
// bounded: it holds at most 50 rows plus one string of the table.
class TiffLzwDecoder
{
public:
    TiffLzwDecoder(const uint8_t* data, size_t size, size_t rowBytes);
    // Starts over on another strip, keeping the buffers.
    void reset(const uint8_t* data, size_t size);
    // The next row (rowBytes bytes, valid until the next call), zeros once
    // the data has ended; nullptr on a damaged code stream.
    const uint8_t* nextRow();

private:
    bool decodeSome();
    int readCode();
    void emitString(int code);
    void addEntry(int prev, uint8_t byte);
    void compact();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_rowBytes;
    size_t m_bytePos = 0;
    uint64_t m_bits = 0;
    int m_bitCount = 0;
    int m_width = 9;
    int m_next = 258;
    int m_prev = -1;
    bool m_ended = false;
    bool m_error = false;
    std::vector<uint16_t> m_prefix, m_length;
    std::vector<uint8_t> m_suffix, m_first;
    std::vector<uint64_t> m_inline; // the bytes of strings of up to 8 bytes
    std::vector<uint8_t> m_out;
    size_t m_outStart = 0;
    size_t m_outEnd = 0;
};

// ---- CCITT (ITU-T T.4 / T.6) ----------------------------------------------------

// Decodes CCITT-coded rows into 1-bit rows in which white is a set bit and
// black a clear bit, most significant bit first.
class CcittDecoder
{
public:
    enum class Mode { ModifiedHuffman, T4, T6 };

    // `fillOrder` 2 reads each byte's bits least significant first.
    // `twoDimensional` selects T.4 two-dimensional coding (T4Options bit 0).
    CcittDecoder(
        const uint8_t* data, size_t size, int width, Mode mode, bool twoDimensional, int fillOrder);
    // Decodes the next row into `row` ((width + 7) / 8 bytes). False when
    // the data ended or a code matched nothing; the row then holds what was
    // decoded, the rest in the current colour.
    bool decodeRow(uint8_t* row);

private:
    // The next n (<= 32) bits, most significant first; zero bits past the end.
    uint32_t peek(int n)
    {
        if (m_bufBits < n)
            refill();
        return static_cast<uint32_t>(m_buf >> (64 - n));
    }
    void consume(int n)
    {
        if (m_bufBits < n)
            refill();
        m_buf <<= n;
        m_bufBits -= n;
        m_bitPos += static_cast<uint64_t>(n);
    }
    void refill();
    bool atEnd() const { return m_bitPos >= m_bitLimit; }
    bool skipEol();
    int readRun(int colour, bool& eol);
    bool decode1D();
    bool decode2D();
    bool uncompressed(int& a0, int& colour);
    // Appends a changing element, kept within the row and never before the
    // previous one.
    void addChange(int pos)
    {
        const int last = m_curCount ? m_cur[m_curCount - 1] : 0;
        if (m_curCount + 2 < m_cur.size())
            m_cur[m_curCount++] = pos < last ? last : pos > m_width ? m_width : pos;
    }
    void render(uint8_t* row) const;

    const uint8_t* m_data;
    size_t m_size;
    uint64_t m_bitPos = 0;
    uint64_t m_bitLimit;
    uint64_t m_buf = 0; // the next bits, most significant first
    int m_bufBits = 0;
    size_t m_bytePos = 0; // next byte to load into m_buf
    int m_width;
    Mode m_mode;
    bool m_2d;
    bool m_reverse;
    bool m_failed = false;
    // Changing elements of the reference row (ending with two at the width)
    // and of the row being decoded; both hold room for 2 x width + 8.
    std::vector<int> m_ref;
    std::vector<int> m_cur;
    size_t m_curCount = 0;
};

} // namespace omx::imaging
