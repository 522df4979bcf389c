// GIF reader and its LZW decoder.
#include "fixture_support.h"

#include "imaging/gif_reader.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

// A one-image GIF with the given 2-entry table and 8 x 1 pixels, coded
// with literal codes only (a clear code before every third code keeps the
// code width at 3 bits).
std::vector<uint8_t> twoColourGif(
    BgrColor c0, BgrColor c1, const std::vector<int>& pixels, int codeSize = 2)
{
    // The logical screen is pixels.size() wide (one byte, so at most 255) and 1 high, and 0x80
    // with size field 0 declares a 2-entry global table. The 13 header bytes, 6 table bytes and 10
    // descriptor bytes put the code-size byte at offset 29, which the tests below rely on.
    std::vector<uint8_t> g
        = { 'G', 'I', 'F', '8', '9', 'a', uint8_t(pixels.size()), 0, 1, 0, 0x80, 0, 0 };
    for (BgrColor c : { c0, c1 }) {
        g.push_back(c.r);
        g.push_back(c.g);
        g.push_back(c.b);
    }
    g.insert(g.end(), { 0x2C, 0, 0, 0, 0, uint8_t(pixels.size()), 0, 1, 0, 0 });
    g.push_back(uint8_t(codeSize));
    std::vector<int> codes;
    // With codeSize 2 the clear code is 4, the end code is 5, and every code is written 3 bits
    // wide.
    const int clear = 1 << codeSize;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Each clear is followed by at most two literals, so only one table entry is added between
        // clears and the code width stays at codeSize + 1.
        if (i % 2 == 0)
            codes.push_back(clear);
        codes.push_back(pixels[i]);
    }
    codes.push_back(clear + 1);
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // Codes are packed least significant bit first. Clear 4 followed by pixels 1 and 0 gives 4
        // | 1<<3 | 0<<6 = 0x0C as the first byte.
        acc |= uint32_t(c) << bits;
        bits += codeSize + 1;
        while (bits >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last partial byte is padded with zero bits.
    if (bits)
        data.push_back(uint8_t(acc));
    // All the data goes in one sub-block, so its length must fit one byte. Twenty pixels make 31
    // codes, 93 bits, 12 bytes.
    g.push_back(uint8_t(data.size()));
    g.insert(g.end(), data.begin(), data.end());
    g.insert(g.end(), { 0, 0x3B });
    return g;
}

TTQImageView load(const std::vector<uint8_t>& bytes)
{
    TTQImageView view;
    MemoryImageStream s(bytes.data(), bytes.size());
    view.LoadFromStream(s);
    return view;
}

TEST(GifReader, BlackWhiteTableIsOneBitWhiteBlackIsColour)
{
    const std::vector<int> px = { 1, 0, 1, 1, 0, 0, 1, 0 };
    // A black-then-white table is what the reader turns into one bit per pixel, and the pixels
    // 1,0,1,1,0,0,1,0 pack most significant bit first into 0xB2. Swapping the table gives 24-bit
    // colour, where index 1 is now black.
    TTQImageView bw = load(twoColourGif({}, { 255, 255, 255 }, px));
    ASSERT_FALSE(bw.BadImage());
    EXPECT_EQ(bw.Bitmap().pixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(bw.Bitmap().scanLine(0)[0], 0xB2);
    EXPECT_EQ(bw.Params().BitsPerSample, 1);
    TTQImageView wb = load(twoColourGif({ 255, 255, 255 }, {}, px));
    EXPECT_EQ(wb.Bitmap().pixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(wb.Bitmap().pixel(0, 0), BgrColor {});
    EXPECT_EQ(wb.Bitmap().pixel(1, 0), bgrFromRgb(255, 255, 255));
}

TEST(GifReader, TransparencyIsReportedAndThePictureStaysOpaque)
{
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "gif/transparent.gif");
    ASSERT_FALSE(view.BadImage());
    EXPECT_TRUE(view.Params().GifTransparent);
    EXPECT_FALSE(view.HasAlphaChannel());
    EXPECT_EQ(view.Params().GifVersion, "GIF89a");
}

TEST(GifReader, InterlacedEqualsItsTwinAndImagesAreCounted)
{
    TTQImageView a, b;
    a.LoadFromFile(imagesDir() + "gif/made/rose.gif");
    b.LoadFromFile(imagesDir() + "gif/made/rose-interlaced.gif");
    EXPECT_TRUE(b.Params().GifInterlaced);
    EXPECT_EQ(0,
        std::memcmp(
            a.Bitmap().bits(), b.Bitmap().bits(), a.Bitmap().stride() * a.Bitmap().height()));

    const std::vector<uint8_t> three = readFile(imagesDir() + "gif/made/three.gif");
    MemoryImageStream s(three.data(), three.size());
    TTQImageView v;
    int count = 0;
    bool abort = false;
    ReadGifStream(s, v.Bitmap(), count, v.Params(), abort);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(v.Bitmap().pixel(0, 0), bgrFromRgb(255, 0, 0));
    // A picture number the file does not hold: nothing, and no error.
    s.seek(0);
    // Indices count from 0, so 3 is one past the file's three images.
    v.Params().GifImageIndex = 3;
    TTQBitmap untouched;
    ReadGifStream(s, untouched, count, v.Params(), abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(untouched.width(), 1);
}

TEST(GifReader, DecodingStopsWhenTheTableIsFullWithoutAClearCode)
{
    // This file's encoder goes on with 12-bit codes after the table is
    // full; the picture up to there matches the reference decoder.
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "gif/iss634.gif");
    ASSERT_FALSE(view.BadImage());
    const RefImage ref = readRef(imagesDir() + "gif/iss634.gif.ppm.gz");
    // This is the row-major index of row 49, column 234. Pixels from here on are expected at
    // palette entry 0, which the loop checks.
    const int stop = 49 * ref.width + 234;
    const BgrColor first = view.Params().Palette[0];
    for (int i = 0; i < ref.width * ref.height; ++i) {
        const BgrColor c = view.Bitmap().pixel(i % ref.width, i / ref.width);
        if (i < stop)
            ASSERT_EQ(
                c, bgrFromRgb(ref.pixels[3 * i], ref.pixels[3 * i + 1], ref.pixels[3 * i + 2]))
                << i;
        else
            ASSERT_EQ(c, first) << i;
    }
}

TEST(GifReader, BadSignaturesAndCodeSizesAbort)
{
    std::vector<uint8_t> bad = twoColourGif({}, { 255, 255, 255 }, { 1, 0 });
    bad[0] = 'X';
    MemoryImageStream s(bad.data(), bad.size());
    TTQImageView view;
    view.LoadByType(s, ptGIF);
    EXPECT_TRUE(view.aborted());
    std::vector<uint8_t> big = twoColourGif({}, { 255, 255, 255 }, { 1, 0 });
    // Offset 29 is the LZW minimum code size; 10 there means 11-bit codes from the start.
    big[13 + 6 + 10] = 10; // the code size byte
    EXPECT_TRUE(load(big).BadImage());
    // The first 19 bytes are the header and colour table only, with no image descriptor or data.
    std::vector<uint8_t> headerOnly(big.begin(), big.begin() + 19);
    EXPECT_TRUE(load(headerOnly).BadImage());
}

TEST(GifLzw, OutputIsBoundedByThePicture)
{
    // Twenty literal pixels for a 4 x 1 picture.
    const std::vector<uint8_t> g = twoColourGif({}, { 255, 255, 255 }, std::vector<int>(20, 1));
    MemoryImageStream s(g.data(), g.size());
    // Reading starts at the code-size byte, so the decoder sees only the LZW data. Its twenty
    // literal codes must still yield just four pixels.
    s.seek(13 + 6 + 10);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(DecodeGifLzw(s, 1, 4, pixels, false));
    EXPECT_EQ(pixels, std::vector<uint8_t>(4, 1));
}

} // namespace
} // namespace omx::test
