#pragma once

#include "imaging/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace omx::imaging
{

// Run-length decoders of BMP pixel data into a 24-bit bitmap, starting at
// the bottom row; pixels outside the picture and palette indexes past the
// palette (black) never reach memory outside the bitmap.
void DecodeBmpRle8(
    TTQBitmap& bitmap, const uint8_t* data, size_t size, const std::vector<BgrColor>& palette);
void DecodeBmpRle4(
    TTQBitmap& bitmap, const uint8_t* data, size_t size, const std::vector<BgrColor>& palette);

} // namespace omx::imaging
