// PCX and JPEG readers.
#include "fixture_support.h"

#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <gtest/gtest.h>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

// A 128-byte PCX header.
std::vector<uint8_t> pcxHeader(int w, int h, int bits, int planes, int bytesPerLine, int encoding,
    int dpiX = 72, int dpiY = 72)
{
    // Every byte not set below stays zero, so the window's start corner at bytes 4 to 7 is (0, 0)
    // and the picture size comes from the end corner alone. Byte 0 is the one RefusedHeaders
    // changes to make the reader refuse the file.
    std::vector<uint8_t> p(128, 0);
    p[0] = 10;
    p[1] = 5;
    p[2] = uint8_t(encoding);
    p[3] = uint8_t(bits);
    // The end corner is inclusive and stored low byte first, so w = 40 is written as 39 and 0.
    p[8] = uint8_t(w - 1);
    p[9] = uint8_t((w - 1) >> 8);
    p[10] = uint8_t(h - 1);
    p[11] = uint8_t((h - 1) >> 8);
    p[12] = uint8_t(dpiX);
    p[13] = uint8_t(dpiX >> 8);
    p[14] = uint8_t(dpiY);
    p[15] = uint8_t(dpiY >> 8);
    // Planes and bytes per line get one byte each here, so the helper only suits values up to 255.
    p[65] = uint8_t(planes);
    p[66] = uint8_t(bytesPerLine);
    return p;
}

// Goes straight to the PCX reader by type and skips content detection. Callers check aborted() on
// the returned view.
TTQImageView load(const std::vector<uint8_t>& bytes)
{
    TTQImageView view;
    MemoryImageStream s(bytes.data(), bytes.size());
    view.LoadByType(s, ptPCX);
    return view;
}

TEST(PcxReader, PaletteIsTheLast768BytesEvenWithoutItsMarker)
{
    // Two 8-bit pixels in one plane, stored uncompressed (encoding 0), with the indices 1 and 2.
    std::vector<uint8_t> p = pcxHeader(2, 1, 8, 1, 2, 0);
    p.insert(p.end(), { 1, 2 });
    std::vector<uint8_t> pal(768, 0);
    // Entry n sits at bytes 3n to 3n + 2, in red, green, blue order.
    pal[3] = 10, pal[4] = 20, pal[5] = 30; // entry 1
    pal[6] = 40, pal[7] = 50, pal[8] = 60; // entry 2
    p.insert(p.end(), pal.begin(), pal.end()); // no marker byte 12 before it
    TTQImageView view = load(p);
    ASSERT_FALSE(view.aborted());
    EXPECT_EQ(view.Bitmap().pixel(0, 0), bgrFromRgb(10, 20, 30));
    EXPECT_EQ(view.Bitmap().pixel(1, 0), bgrFromRgb(40, 50, 60));
    // The palette counts all 256 entries even though the pixels use only two.
    EXPECT_EQ(view.Params().PaletteCount(), 256);
}

TEST(PcxReader, RunsStraddleLines)
{
    // Three planes of 40 bytes per line, two rows: a run of 63 bytes
    // fills the red line and 23 bytes of the green one.
    std::vector<uint8_t> p = pcxHeader(40, 2, 8, 3, 40, 1);
    // A byte with its top two bits set starts a run. 0xFF repeats the next byte 63 times (its low
    // six bits), and each 0xC1 below repeats its byte once.
    p.insert(p.end(), { 0xFF, 200 });
    // Each row holds three planes of 40 bytes, so two rows need 240 bytes: the run gives 63 of
    // them and these 177 single runs give the rest.
    for (int i = 0; i < 240 - 63; ++i)
        p.insert(p.end(), { 0xC1, 7 });
    TTQImageView view = load(p);
    ASSERT_FALSE(view.aborted());
    // Pixel 0 takes red and green from the run and blue from the sevens. From pixel 23 green is 7
    // as well, and all of row 1 is 7.
    EXPECT_EQ(view.Bitmap().pixel(0, 0), bgrFromRgb(200, 200, 7));
    EXPECT_EQ(view.Bitmap().pixel(22, 0), bgrFromRgb(200, 200, 7));
    EXPECT_EQ(view.Bitmap().pixel(23, 0), bgrFromRgb(200, 7, 7));
    EXPECT_EQ(view.Bitmap().pixel(5, 1), bgrFromRgb(7, 7, 7));
}

TEST(PcxReader, ZeroResolutionTakesTheScreensAndDataEndingEarlyIsNoError)
{
    // An 8 x 4 picture at 1 bit with two bytes per line, a horizontal resolution of 0 and a
    // vertical one of 300.
    std::vector<uint8_t> p = pcxHeader(8, 4, 1, 1, 2, 0, 0, 300);
    p.insert(p.end(), { 0xF0, 0, 0x0F, 0 }); // two of four rows
    TTQImageView view = load(p);
    EXPECT_FALSE(view.aborted());
    // A zero in one axis replaces both, so the vertical 300 is not kept either.
    EXPECT_EQ(view.Params().DpiX, screenFacts().dpiX);
    EXPECT_EQ(view.Params().DpiY, screenFacts().dpiY);
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf1bit);
    // Row 1 comes from the second pair of bytes. Rows 2 and 3 have no data and stay zero.
    EXPECT_EQ(view.Bitmap().scanLine(1)[0], 0x0F);
    EXPECT_EQ(view.Bitmap().scanLine(3)[0], 0);
}

TEST(PcxReader, RefusedHeaders)
{
    // Each case changes one field of an otherwise accepted header: the first byte, then 16 bits
    // per sample, then encoding 2.
    std::vector<uint8_t> wrongMaker = pcxHeader(2, 2, 8, 1, 2, 1);
    wrongMaker[0] = 11;
    EXPECT_TRUE(load(wrongMaker).aborted());
    EXPECT_TRUE(load(pcxHeader(2, 2, 16, 1, 4, 1)).aborted());
    EXPECT_TRUE(load(pcxHeader(2, 2, 8, 1, 2, 2)).aborted());
}

TEST(JpegReader, GreyLoadsAsEqualChannels)
{
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "jpeg/grey.jpg");
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().JpegColorSpace, 1);
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf24bit);
    const BgrColor c = view.Bitmap().pixel(30, 20);
    EXPECT_TRUE(c.r == c.g && c.g == c.b);
    // Reloading the same view replaces its parameters, so the next checks describe the progressive
    // file.
    view.LoadFromFile(imagesDir() + "jpeg/progressive.jpg");
    EXPECT_TRUE(view.Params().JpegProgressive);
    EXPECT_EQ(view.Params().JpegColorSpace, 2);
}

TEST(JpegReader, CmykIsInvertedAdobeStyle)
{
    // The inks are stored inverted, so 255 means no ink. With the fourth value at 255, the first
    // three come through as red, green and blue. A fourth value of 0 gives black here.
    EXPECT_EQ(ConvertCmykPixel(255, 255, 255, 255), bgrFromRgb(255, 255, 255));
    EXPECT_EQ(ConvertCmykPixel(255, 255, 255, 0), bgrFromRgb(0, 0, 0));
    EXPECT_EQ(ConvertCmykPixel(255, 0, 128, 255), bgrFromRgb(255, 0, 128));
}

TEST(JpegReader, AdobeCmykMatchesAnIndependentDecoder)
{
    TTQImageView cmyk;
    cmyk.LoadFromFile(imagesDir() + "jpeg/cmyk.jpg");
    ASSERT_FALSE(cmyk.BadImage());
    EXPECT_EQ(cmyk.Params().JpegColorSpace, 4); // stored as YCCK
    // ImageMagick's decoding of the same file (its CMYK to RGB rounds).
    const RefImage ref = readRef(imagesDir() + "jpeg/cmyk.jpg.ppm.gz");
    // An empty string means every channel of every pixel is within 1 of the reference.
    EXPECT_EQ(compareColour(cmyk.Bitmap(), ref, 1, nullptr), "");
}

TEST(JpegReader, DotsPerCentimetreAreConverted)
{
    std::vector<uint8_t> jpeg = readFile(imagesDir() + "jpeg/baseline.jpg");
    ASSERT_EQ(jpeg[6], 'J'); // APP0 JFIF: unit at 13, densities at 14 and 16
    // Unit 2 is dots per centimetre. The densities are big-endian, 1 * 256 + 44 = 300, and 300 *
    // 2.54 gives the 762 dots per inch checked below.
    jpeg[13] = 2;
    jpeg[14] = 1, jpeg[15] = 44; // 300
    jpeg[16] = 1, jpeg[17] = 44;
    MemoryImageStream s(jpeg.data(), jpeg.size());
    TTQImageView view;
    view.LoadFromStream(s);
    EXPECT_EQ(view.Params().DpiX, 762);
    EXPECT_EQ(view.Params().DpiY, 762);
}

TEST(JpegReader, ScaleByDenominatorOrClosestArea)
{
    const std::vector<uint8_t> jpeg = readFile(imagesDir() + "jpeg/baseline.jpg"); // 70 x 46
    struct Case {
        int scale, width, height, expectWidth;
    };
    // A scale of 3 yields 18 of the 70 columns. With no scale, a requested 35 x 23 gives exactly
    // half the width, 9 x 6 gives 9 columns, and with nothing set the full 70 is kept.
    for (const Case& c : { Case { 3, 0, 0, 18 }, Case { 0, 35, 23, 35 }, Case { 0, 9, 6, 9 },
             Case { 0, 0, 0, 70 } }) {
        MemoryImageStream s(jpeg.data(), jpeg.size());
        TTQBitmap bmp;
        TIOParamsVals p;
        p.JpegScale = c.scale;
        p.Width = c.width;
        p.Height = c.height;
        bool abort = false;
        // Called directly so that the requested scale and size in p reach the decoder. abort is
        // its only sign of failure.
        ReadJpegStream(s, bmp, p, abort);
        ASSERT_FALSE(abort);
        EXPECT_EQ(bmp.width(), c.expectWidth) << c.scale << " " << c.width;
    }
}

TEST(JpegReader, NotJpegAndTruncatedJpeg)
{
    // Begins like JPEG with 0xFF 0xD8, but the third byte is not 0xFF.
    const std::vector<uint8_t> almost
        = { 0xFF, 0xD8, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    MemoryImageStream s(almost.data(), almost.size());
    EXPECT_FALSE(IsJpegStream(s));
    TTQImageView view;
    // Forcing the JPEG reader on these bytes still aborts rather than yielding a picture.
    view.LoadByType(s, ptJPEG);
    EXPECT_TRUE(view.aborted());
    // A file cut in half: the library ends the data and fills the rest.
    view.LoadFromFile(imagesDir() + "jpeg/bad/truncated.jpg");
    EXPECT_FALSE(view.BadImage());
    // The full width of 70 shows the picture was sized from its header although half its data is
    // gone.
    EXPECT_EQ(view.Bitmap().width(), 70);
}

} // namespace
} // namespace omx::test
