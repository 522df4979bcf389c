#pragma once

#include <cstdint>
#include <vector>

namespace omx::imaging
{

class ImageStream;

// Decodes one GIF image's LZW data (the code size byte and the data
// sub-blocks) into width x height palette indexes, in picture row order
// (interlaced rows are put in place). Output beyond the picture is dropped;
// pixels the data never reaches are 0. Returns false when nothing was
// decoded (code size outside 2..9, no data).
bool DecodeGifLzw(
    ImageStream& stream, int height, int width, std::vector<uint8_t>& pixels, bool interlaced);

} // namespace omx::imaging
