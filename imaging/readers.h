#pragma once

// The picture readers and the writer. Every reader takes the stream at the
// picture's first byte, fills `params`, sizes and fills `bitmap` (1-bit for
// bilevel pictures, else 24-bit) and sets `abort` instead of raising when
// the data is not its format or is damaged, with the reason in
// `params.Refusal`. Readers never read or write outside their buffers
// whatever the data says, and allocate nothing far larger than the data
// can fill (pictureFitsData).

#include "imaging/bitmap.h"
#include "imaging/params.h"

#include <cstdint>
#include <memory>

namespace omx::imaging
{

class ImageStream;

void ReadTiffStream(
    TTQBitmap& bitmap, ImageStream& stream, int& imageCount, TIOParamsVals& params, bool& abort);
void ReadGifStream(
    ImageStream& stream, TTQBitmap& bitmap, int& imageCount, TIOParamsVals& params, bool& abort);
void ReadJpegStream(ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params, bool& abort);
// `dataSize`: bytes from the stream's position to the picture's end.
void ReadPcxStream(
    ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params, bool& abort, int64_t dataSize);
// `dataSize`: the picture's size in bytes when known, else 0 (the file
// header's size field is then used).
void ReadBmpStream(
    ImageStream& stream, TTQBitmap& bitmap, int64_t dataSize, TIOParamsVals& params, bool& abort);
void ReadIcoStream(ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params,
    std::unique_ptr<TTQBitmap>& alphaChannel, bool& abort);
void ReadPngStream(ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params,
    std::unique_ptr<TTQBitmap>& alphaChannel, bool& abort);
// Writes the picture as PNG. Throws EInvalidGraphic("Error on creating
// PNG") on a library failure; a short write sets `abort` and stops.
void WritePngStream(ImageStream& stream, const TTQBitmap& bitmap, const TIOParamsVals& params,
    const TTQBitmap* alphaChannel, bool& abort);

// Content tests; each restores the stream position.
bool IsJpegStream(ImageStream& stream);
bool IsPngStream(ImageStream& stream);
bool IsIcoStream(ImageStream& stream);

// Adobe's inverted CMYK to blue, green, red.
BgrColor ConvertCmykPixel(uint8_t c, uint8_t m, uint8_t y, uint8_t k);

} // namespace omx::imaging
