#pragma once

#include <array>
#include <string>

namespace omx::imaging
{

class ImageStream;

// The picture type codes.
enum PictureType : int {
    ptUnknown = 0,
    ptTIFF = 1,
    ptGIF = 2,
    ptJPEG = 3,
    ptPCX = 4,
    ptBMP = 5,
    ptICO = 6,
    ptCUR = 7,
    ptPNG = 8,
    ptWMF = 9,
    ptEMF = 10,
    ptTGA = 11,
};

// Three-letter names of the picture types, indexed by type ("$$$" for 0).
extern const std::array<const char*, 12> PictureTypeExtensions;

// The type named by a file extension given with its dot (".JPG" -> 3).
int ImageTypeFromExtension(const std::string& extension);
// The type found in the first bytes of the stream from its position; the
// position is restored.
int ImageTypeFromStream(ImageStream& stream);

// Screen facts the readers use, fixed at start-up. The display layer may
// set them; without one they describe a 24-bit display at 96 dpi.
struct ScreenFacts {
    int bitsPerPixel = 24;
    int dpiX = 96;
    int dpiY = 96;
    // Colours the display shows (2^bits up to 8 bits, else 16777216).
    int colorCount = 16777216;
};
ScreenFacts& screenFacts();

} // namespace omx::imaging
