#pragma once

#include "imaging/bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace omx::imaging
{

// Reduces a 24-bit bitmap to a palette and maps colours to its indexes: a
// variance-splitting box quantizer on a 5-bit-per-channel histogram for up
// to 256 colours, the NeuQuant neural network for more.
class TIEQuantizer
{
public:
    // Fills `palette` (blue, green, red) with at most `colours` entries.
    // `quality` (-1 automatic, else 1..100) steers the neural engine only.
    TIEQuantizer(const TTQBitmap& bitmap, int quality, int colours, std::vector<BgrColor>& palette);
    ~TIEQuantizer();

    // 1 for the box quantizer, 0 for the neural one.
    int method() const { return m_method; }
    int ColorIndex(uint8_t b, uint8_t g, uint8_t r) const;

    class MedianCut;
    class Neural;

private:
    int m_method = 1;
    std::unique_ptr<MedianCut> m_box;
    std::unique_ptr<Neural> m_neural;
};

} // namespace omx::imaging
