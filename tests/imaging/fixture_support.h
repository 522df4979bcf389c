#pragma once

#include "imaging/bitmap.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace omx::test
{

// A reference picture from a (gzip-compressed) PPM or PGM file.
struct RefImage {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 for PPM, 1 for PGM
    std::vector<uint8_t> pixels; // rows top-down, RGB or grey
};

std::string imagesDir();
RefImage readRef(const std::string& path);
std::vector<uint8_t> readFile(const std::string& path);

// One line of testdata/images/manifest.txt.
struct Fixture {
    std::string file;
    std::string reference; // empty when none
    std::string alpha; // reference alpha, empty when none
    bool oneBit = false;
    bool opaqueOnly = false;
    bool any = false;
    bool bad = false;
    int tolerance = 0;
    int index = 0;
};
std::vector<Fixture> loadManifest();

// The first differing pixel as text, empty when the bitmap matches.
std::string compareColour(const omx::imaging::TTQBitmap& bitmap, const RefImage& ref, int tolerance,
    const RefImage* alphaMask);
// The first pixel at which two bitmaps differ, as text; empty when equal.
std::string comparePixels(const omx::imaging::TTQBitmap& a, const omx::imaging::TTQBitmap& b);
std::string compareAlpha(const omx::imaging::TTQBitmap& alpha, const RefImage& ref, int tolerance);

} // namespace omx::test

namespace omx::test
{
inline void PrintTo(const Fixture& f, std::ostream* os)
{
    *os << f.file;
}
} // namespace omx::test
