#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace omx::imaging
{

class ImageStream;

// A growable byte buffer that grows and shrinks in steps of GrowStep.
class TIEByteArray
{
public:
    static constexpr size_t GrowStep = 4096;

    TIEByteArray() { m_data.resize(GrowStep); }

    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_data.size(); }
    uint8_t* Data() { return m_data.data(); }
    const uint8_t* Data() const { return m_data.data(); }

    void SetSize(size_t newSize);
    // Appends up to `count` bytes read from the stream; returns the count read.
    size_t AppendFromStream(ImageStream& stream, size_t count);

private:
    std::vector<uint8_t> m_data;
    size_t m_size = 0;
};

} // namespace omx::imaging
