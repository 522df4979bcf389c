/*
 * Builds small EMF and WMF byte streams for tests, with every value little-endian. Each writer's
 * constructor lays down a header whose size fields start at zero, and record appends one record.
 * finish adds the end-of-file record and patches the sizes in, so it must come last; records added
 * after it go uncounted.
 */
#include "metafile_support.h"

namespace omx::test
{

namespace
{
void put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
} // namespace

EmfWriter::EmfWriter(int wMm100, int hMm100)
{
    const int devW = 1000, devH = 1000; // pixels of the reference device
    // In integer arithmetic 1000 * 254 / 960 is 264. A frame 2640 hundredths of a millimetre wide
    // therefore gives a right bound of 2640000 / 26400 - 1 = 99.
    const int mmW = devW * 254 / 960, mmH = devH * 254 / 960; // its size at 96 dpi
    put(m_bytes, 1, 4); // EMR_HEADER
    put(m_bytes, 88, 4);
    for (int v : { 0, 0, wMm100 * devW / (mmW * 100) - 1, hMm100 * devH / (mmH * 100) - 1 })
        put(m_bytes, uint32_t(v), 4); // bounds
    for (int v : { 0, 0, wMm100, hMm100 })
        put(m_bytes, uint32_t(v), 4); // frame
    put(m_bytes, 0x464D4520, 4);
    put(m_bytes, 0x10000, 4);
    put(m_bytes, 0, 4); // size, set at the end
    put(m_bytes, 0, 4); // records
    put(m_bytes, 8, 2); // handles
    put(m_bytes, 0, 2);
    put(m_bytes, 0, 4);
    put(m_bytes, 0, 4);
    put(m_bytes, 0, 4);
    for (int v : { devW, devH, mmW, mmH })
        put(m_bytes, uint32_t(v), 4);
}

void EmfWriter::record(uint32_t type, const std::vector<int32_t>& params)
{
    put(m_bytes, type, 4);
    put(m_bytes, uint32_t(8 + 4 * params.size()), 4);
    for (int32_t p : params)
        put(m_bytes, uint32_t(p), 4);
    ++m_records;
}

std::vector<uint8_t> EmfWriter::finish()
{
    record(14, { 0, 16, 20 }); // EOF
    // Offsets 48 and 52 are the size and record-count fields, 8 + 16 + 16 + 4 + 4 bytes into the
    // 88-byte header.
    set32(m_bytes, 48, uint32_t(m_bytes.size()));
    set32(m_bytes, 52, m_records);
    return m_bytes;
}

WmfWriter::WmfWriter(int w, int h, int inch)
{
    put(m_bytes, 0x9AC6CDD7, 4);
    put(m_bytes, 0, 2);
    for (int v : { 0, 0, w, h })
        put(m_bytes, uint32_t(v), 2);
    put(m_bytes, uint32_t(inch), 2);
    put(m_bytes, 0, 4);
    put(m_bytes, 0, 2); // checksum (not checked)
    put(m_bytes, 1, 2); // memory metafile
    put(m_bytes, 9, 2); // header words
    put(m_bytes, 0x300, 2);
    put(m_bytes, 0, 4); // size in words, set at the end
    put(m_bytes, 4, 2); // objects
    put(m_bytes, 0, 4);
    put(m_bytes, 0, 2);
}

void WmfWriter::record(uint16_t function, const std::vector<int16_t>& params)
{
    // The size is counted in 16-bit words: the 4-byte size and the 2-byte function make 3 words,
    // plus one word per parameter.
    put(m_bytes, uint32_t(3 + params.size()), 4);
    put(m_bytes, function, 2);
    for (int16_t p : params)
        put(m_bytes, uint16_t(p), 2);
}

std::vector<uint8_t> WmfWriter::finish()
{
    record(0, {});
    // Offset 28 is the size field, 6 bytes into the header that follows the 22-byte placeable
    // header. The size counts words from that header on.
    set32(m_bytes, 22 + 6, uint32_t((m_bytes.size() - 22) / 2));
    return m_bytes;
}

} // namespace omx::test
