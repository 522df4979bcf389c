#pragma once

#include "imaging/bitmap.h"
#include "imaging/image_error.h"

#include <exception>
#include <string>
#include <vector>

namespace omx::imaging
{

// The fields of TIOParamsVals with their defaults.
struct TIOParamsFields {
    std::vector<BgrColor> Palette;
    std::string FileName;
    int BitsPerSample = 8;
    int SamplesPerPixel = 3;
    int Width = 0;
    int Height = 0;
    int DpiX = 96;
    int DpiY = 96;
    int FileType = 0;
    int JpegColorSpace = 2;
    int JpegDctMethod = 0;
    bool JpegProgressive = false;
    int JpegScale = 1;
    int PcxVersion = 5;
    bool PngInterlaced = false;
    BgrColor PngBackground;
    int PngFilter = 0;
    int PngCompression = 5;
    int PngColorType = 0;
    std::vector<std::string> PngTextKeys;
    std::vector<std::string> PngTextValues;
    std::string GifVersion = "GIF89a";
    int GifImageIndex = 0;
    int GifXPos = 0;
    int GifYPos = 0;
    int GifDelay = 0;
    bool GifTransparent = false;
    BgrColor GifTransparentColor;
    bool GifInterlaced = false;
    int GifScreenWidth = 0;
    int GifScreenHeight = 0;
    BgrColor GifBackground;
    int GifAspectRatio = 0;
    int TiffCompression = 0;
    int TiffImageIndex = 0;
    int TiffPhotometric = 2;
    int TiffPlanarConfig = 1;
    int TiffXPos = 0;
    int TiffYPos = 0;
    std::string TiffDocumentName;
    std::string TiffImageDescription;
    std::string TiffPageName;
    int TiffPageNumber = 0;
    int TiffPagesCount = 0;
    int IcoImageIndex = 0;
    BgrColor IcoBackground { 255, 255, 255 };
    int BmpVersion = 1;
    int BmpCompression = 0;
    // Why the last load was refused (None when it was not).
    ImageRefusal Refusal = ImageRefusal::None;
    // A failure of the program's kind (out of memory) met where it could not
    // be thrown (inside a C library's frames): the view throws it once the
    // reader has returned (base/engine_failure.h).
    std::exception_ptr Failure;
};

// Description of the last picture loaded into a view; every load resets it
// first (SetDefaults) and the reader fills it.
class TIOParamsVals : public TIOParamsFields
{
public:
    TIOParamsVals() { SetDefaults(); }

    // Every field to its default; the resolution to the screen's.
    void SetDefaults();
    int PaletteCount() const { return static_cast<int>(Palette.size()); }
};

} // namespace omx::imaging
