// BMP and ICO readers: palettes, bit fields, run-length data, icon choice,
// and files whose headers ask for too much.
#include "fixture_support.h"

#include "imaging/bmp_reader_p.h"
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

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP with a 40-byte header; `extra` (palette or masks) follows it.
std::vector<uint8_t> makeBmp(int w, int h, int bits, uint32_t compression,
    const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels, uint32_t colours = 0)
{
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, uint32_t(54 + extra.size()));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(w));
    put32(b, 22, uint32_t(h));
    put16(b, 26, 1);
    put16(b, 28, uint16_t(bits));
    put32(b, 30, compression);
    put32(b, 34, uint32_t(pixels.size()));
    put32(b, 46, colours);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    put32(b, 2, uint32_t(b.size()));
    return b;
}

TTQImageView load(const std::vector<uint8_t>& bytes)
{
    TTQImageView view;
    MemoryImageStream s(bytes.data(), bytes.size());
    view.LoadFromStream(s);
    return view;
}

TEST(BmpReader, OneBitWhiteBlackPaletteIsInverted)
{
    const std::vector<uint8_t> pixels = { 0xA0, 0, 0, 0 }; // one row: 1,0,1,0
    struct Case {
        std::vector<uint8_t> palette;
        uint8_t firstByte;
    };
    const Case cases[] = {
        { { 255, 255, 255, 0, 0, 0, 0, 0 }, 0x5F }, // white, black: inverted
        { { 0, 0, 0, 0, 255, 255, 255, 0 }, 0xA0 }, // black, white
        { { 0, 0, 255, 0, 255, 0, 0, 0 }, 0xA0 }, // red, blue: as stored
    };
    for (const Case& c : cases) {
        TTQImageView view = load(makeBmp(4, 1, 1, 0, c.palette, pixels));
        ASSERT_FALSE(view.BadImage());
        EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf1bit);
        EXPECT_EQ(view.Bitmap().scanLine(0)[0] & 0xF0, c.firstByte & 0xF0);
    }
}

TEST(BmpReader, BitFieldsPutTheirBitsAtTheTop)
{
    std::vector<uint8_t> masks(12);
    put32(masks, 0, 0xF800);
    put32(masks, 4, 0x7E0);
    put32(masks, 8, 0x1F);
    TTQImageView view = load(makeBmp(1, 1, 16, 3, masks, { 0xFF, 0xFF, 0, 0 }));
    EXPECT_EQ(view.Bitmap().pixel(0, 0), bgrFromRgb(248, 252, 248));
    // Masks inside a later header version (124 bytes) work as well.
    TTQImageView v5;
    v5.LoadFromFile(imagesDir() + "bmp/g/pal8v5.bmp");
    EXPECT_EQ(v5.Params().BmpVersion, 0);
    std::vector<uint8_t> v4 = makeBmp(1, 1, 16, 3, {}, { 0xFF, 0xFF, 0, 0 });
    v4[14] = 108; // header size: the masks follow at 40 inside the header
    v4.insert(v4.begin() + 54, 68, 0);
    put32(v4, 54, 0xF800);
    put32(v4, 58, 0x7E0);
    put32(v4, 62, 0x1F);
    put32(v4, 10, 14 + 108);
    EXPECT_EQ(load(v4).Bitmap().pixel(0, 0), bgrFromRgb(248, 252, 248));
}

TEST(BmpReader, RunLengthDeltaMovesRightAndUp)
{
    // Palette: 0 black, 1 white. Bottom row: 5 black pixels, then delta
    // (3, 1), then one white pixel: it lands at column 8 one row up.
    std::vector<uint8_t> pal = { 0, 0, 0, 0, 255, 255, 255, 0 };
    std::vector<uint8_t> rle = { 5, 0, 0, 2, 3, 1, 1, 1, 0, 1 };
    TTQImageView view = load(makeBmp(10, 3, 8, 1, pal, rle, 2));
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().BmpCompression, 1);
    EXPECT_EQ(view.Bitmap().pixel(8, 1), bgrFromRgb(255, 255, 255));
    EXPECT_EQ(view.Bitmap().pixel(8, 2), BgrColor {});
    EXPECT_EQ(view.Bitmap().pixel(9, 1), BgrColor {});
}

TEST(BmpReader, RunLengthDataNeverWritesOutsideThePicture)
{
    // Runs past the right edge, deltas past the top, absolute runs past
    // the data's end.
    std::vector<uint8_t> pal = { 0, 0, 255, 0 };
    std::vector<uint8_t> rle = { 255, 0, 0, 2, 255, 255, 0, 0, 200, 1, 0, 2, 0, 0, 0, 200, 7 };
    TTQBitmap bmp;
    bmp.Allocate(4, 4, TPixelFormat::pf24bit);
    DecodeBmpRle8(bmp, rle.data(), rle.size(), { bgrFromRgb(255, 0, 0) });
    DecodeBmpRle4(bmp, rle.data(), rle.size(), {});
    EXPECT_EQ(bmp.pixel(3, 3), bgrFromRgb(0, 0, 0)); // index 0 of an empty palette: black
}

TEST(BmpReader, HostileRunLengthDataStaysInsideThePicture)
{
    // Escapes, runs and deltas in every mix, on narrow and odd sizes, for
    // both run-length forms; the sanitizer build checks every access.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (const auto& [w, h] : { std::pair { 1, 1 }, std::pair { 3, 2 }, std::pair { 17, 5 } }) {
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> rle;
            for (int k = 0; k < 24; ++k) {
                const uint8_t pick = next();
                if (pick < 96) {
                    rle.push_back(0); // an escape: end of line, end, delta, absolute
                    rle.push_back(static_cast<uint8_t>(pick % 6));
                } else {
                    rle.push_back(next());
                }
            }
            for (const auto& [bits, compression] : { std::pair { 8, 1u }, std::pair { 4, 2u } }) {
                const std::vector<uint8_t> pal(4 << bits, 0x40);
                TTQImageView view = load(makeBmp(w, h, bits, compression, pal, rle, 1u << bits));
                ASSERT_FALSE(view.BadImage());
                ASSERT_EQ(view.Bitmap().width(), w);
            }
        }
    }
}

TEST(BmpReader, PaletteIndexesPastThePaletteAreBlack)
{
    std::vector<uint8_t> pal = { 0, 0, 255, 0, 0, 255, 0, 0 }; // red, green
    TTQImageView view = load(makeBmp(3, 1, 8, 0, pal, { 0, 1, 200, 0 }, 2));
    EXPECT_EQ(view.Bitmap().pixel(0, 0), bgrFromRgb(255, 0, 0));
    EXPECT_EQ(view.Bitmap().pixel(1, 0), bgrFromRgb(0, 255, 0));
    EXPECT_EQ(view.Bitmap().pixel(2, 0), BgrColor {});
}

TEST(BmpReader, TinyHeadersClaimingHugePicturesAllocateNothing)
{
    // Sizes within the picture limits, but far more pixels than the few
    // bytes after the header could fill: refused before any allocation.
    // Enough data for a sixteenth of the picture still loads (truncated
    // files show what they hold).
    struct Case {
        int w, h, bits;
        uint32_t compression;
        size_t dataBytes;
        bool loads;
    };
    const Case cases[] = {
        { 9000, 9000, 24, 0, 4, false }, { 9000, 9000, 8, 1, 4, false }, // run-length
        { 60000, 1500, 1, 0, 4, false }, { 1000, 1000, 24, 0, 3000000 / 16 + 4, true },
        { 1000, 1000, 24, 0, 1000000 / 32, false },
        { 256, 256, 24, 0, 4, true }, // small pictures always
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.dataBytes);
        const std::vector<uint8_t> pal(c.bits <= 8 ? 4 << c.bits : 0, 0);
        TTQImageView view = load(makeBmp(c.w, c.h, c.bits, c.compression, pal,
            std::vector<uint8_t>(c.dataBytes, 0x11), c.bits <= 8 ? 1u << c.bits : 0));
        EXPECT_EQ(view.BadImage(), !c.loads);
        EXPECT_EQ(view.refusal(), c.loads ? ImageRefusal::None : ImageRefusal::TooLarge);
    }
}

TEST(BmpReader, HeadersAskingForTooMuchLoadNothing)
{
    for (const auto& [w, h] : { std::pair { 1000000, 1000000 }, std::pair { 0, 5 },
             std::pair { -4, 4 }, std::pair { 70000, 1 } }) {
        TTQImageView view = load(makeBmp(w, h, 24, 0, {}, { 1, 2, 3 }));
        EXPECT_TRUE(view.BadImage()) << w << "x" << h;
    }
    std::vector<uint8_t> noSignature = makeBmp(1, 1, 24, 0, {}, { 1, 2, 3, 0 });
    EXPECT_EQ(load(makeBmp(0, 5, 24, 0, {}, {})).refusal(), ImageRefusal::BadHeader);
    noSignature[0] = 'X';
    MemoryImageStream s(noSignature.data(), noSignature.size());
    TTQImageView view;
    view.LoadByType(s, ptBMP);
    EXPECT_TRUE(view.aborted());
}

// An icon file with entries of the given sizes, each a 4-bit picture
// filled with colour index i+1.
std::vector<uint8_t> makeIco(const std::vector<int>& sizes)
{
    std::vector<uint8_t> out(6 + 16 * sizes.size(), 0);
    put16(out, 2, 1);
    put16(out, 4, uint16_t(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int n = sizes[i];
        std::vector<uint8_t> img(40, 0);
        put32(img, 0, 40);
        put32(img, 4, uint32_t(n));
        put32(img, 8, uint32_t(2 * n));
        put16(img, 12, 1);
        put16(img, 14, 4);
        for (int c = 0; c < 16; ++c) {
            img.push_back(uint8_t(c * 16));
            img.push_back(uint8_t(c * 8));
            img.push_back(uint8_t(255 - c * 16));
            img.push_back(0);
        }
        const size_t xorRow = ((n * 4 + 31) / 32) * 4, andRow = ((n + 31) / 32) * 4;
        img.insert(img.end(), xorRow * n, uint8_t(((i + 1) << 4) | (i + 1)));
        img.insert(img.end(), andRow * n, 0);
        img[40 + 16 * 4 + xorRow * n] = 0x80; // the bottom row's first pixel is transparent
        uint8_t* e = &out[6 + 16 * i];
        e[0] = uint8_t(n);
        e[1] = uint8_t(n);
        e[2] = 16;
        put16(out, 6 + 16 * i + 4, 1);
        put16(out, 6 + 16 * i + 6, 4);
        put32(out, 6 + 16 * i + 8, uint32_t(img.size()));
        put32(out, 6 + 16 * i + 12, uint32_t(out.size()));
        out.insert(out.end(), img.begin(), img.end());
    }
    return out;
}

TEST(IcoReader, ThirtyTwoPixelEntryIsChosen)
{
    TTQImageView view = load(makeIco({ 16, 32, 48 }));
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Bitmap().width(), 32);
    EXPECT_EQ(view.Params().IcoImageIndex, 1);
    ASSERT_TRUE(view.HasAlphaChannel());
    EXPECT_EQ(view.AlphaChannel()->scanLine(31)[0], 0);
    EXPECT_EQ(view.AlphaChannel()->scanLine(31)[1], 255);
    // Masked pixels show the background colour (white by default).
    EXPECT_EQ(view.Bitmap().pixel(0, 31), bgrFromRgb(255, 255, 255));
    EXPECT_EQ(view.Bitmap().pixel(1, 31), bgrFromRgb(255 - 32, 16, 32));

    TTQImageView single = load(makeIco({ 16 }));
    EXPECT_EQ(single.Bitmap().width(), 16);
}

TEST(IcoReader, PngCompressedEntriesAreRead)
{
    const std::vector<uint8_t> png = readFile(imagesDir() + "png/basn6a08.png");
    std::vector<uint8_t> ico(22, 0);
    put16(ico, 2, 1);
    put16(ico, 4, 1);
    ico[6] = 32;
    ico[7] = 32;
    put32(ico, 14, uint32_t(png.size()));
    put32(ico, 18, 22);
    ico.insert(ico.end(), png.begin(), png.end());
    TTQImageView view = load(ico);
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().FileType, ptICO);
    EXPECT_EQ(view.Bitmap().width(), 32);
    EXPECT_TRUE(view.HasAlphaChannel());
}

TEST(IcoReader, EntryOffsetsPastTheFileLoadNothingHarmful)
{
    std::vector<uint8_t> ico = makeIco({ 16 });
    put32(ico, 18, 0x7FFFFFF0);
    TTQImageView view = load(ico);
    EXPECT_TRUE(view.BadImage());
}

TEST(IcoReader, IconsWithoutABitCountAreRefused)
{
    // The entry's and the header's bit counts are 0; the colour count
    // alone is left to give one, and 0 or 1 colours give none.
    for (int colours : { 0, 1 }) {
        std::vector<uint8_t> ico = makeIco({ 16 });
        put16(ico, 6 + 6, 0); // entry bit count
        ico[6 + 2] = uint8_t(colours);
        put16(ico, 22 + 14, 0); // header bit count
        TTQImageView view = load(ico);
        EXPECT_TRUE(view.BadImage()) << colours;
        EXPECT_EQ(view.refusal(), ImageRefusal::BadHeader) << colours;
    }
}

} // namespace
} // namespace omx::test
