#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace omx::test
{

// Small metafiles built record by record.
class EmfWriter
{
public:
    // A frame of `wMm100` x `hMm100` hundredths of a millimetre on a
    // reference device of 96 dpi.
    EmfWriter(int wMm100, int hMm100);
    void record(uint32_t type, const std::vector<int32_t>& params);
    std::vector<uint8_t> finish();

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_records = 1;
};

class WmfWriter
{
public:
    // A placeable metafile with the box (0, 0, w, h) at `inch` units per inch.
    WmfWriter(int w, int h, int inch);
    void record(uint16_t function, const std::vector<int16_t>& params);
    std::vector<uint8_t> finish();

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace omx::test
