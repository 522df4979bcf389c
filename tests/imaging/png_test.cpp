// The PNG reader's parameters and the PNG writer's output.
#include "fixture_support.h"

#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

// The chunks of a PNG file by type (the first of each), and the count of each type.
struct Chunks {
    // Holds the data of the first chunk of each type only. Later chunks of the same type are just
    // counted.
    std::map<std::string, std::vector<uint8_t>> first;
    std::map<std::string, int> count;
};

// Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its data and a
// 4-byte CRC, so the walk advances 12 + len bytes, for example 25 for a 13-byte IHDR. It stops
// once fewer than 12 bytes remain.
Chunks chunksOf(const std::vector<uint8_t>& png)
{
    Chunks c;
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        // Chunk lengths are big-endian.
        const uint32_t len = be32(&png[pos]);
        const std::string type(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        if (!c.first.count(type))
            c.first[type]
                = std::vector<uint8_t>(png.begin() + pos + 8, png.begin() + pos + 8 + len);
        ++c.count[type];
        pos += 12 + len;
    }
    return c;
}

// Saving type 0 writes nothing (see view_test), so a view without a file type is saved as ptBMP.
// The tests read the result back as PNG chunks, as they also do for views loaded from TIFF, GIF
// and BMP files.
std::vector<uint8_t> save(TTQImageView& view)
{
    MemoryImageStream s;
    view.SaveToStream(s, view.Params().FileType ? view.Params().FileType : ptBMP);
    return s.bytes();
}

TEST(PngReader, ParametersOfThePicture)
{
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "png/basn3p01.png");
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(view.Params().PaletteCount(), 2);
    EXPECT_EQ(view.Params().PngColorType, 3);
    // Without a pHYs chunk the reader reports 300 dots per inch.
    EXPECT_EQ(view.Params().DpiX, 300); // no pHYs
    view.LoadFromFile(imagesDir() + "png/basn2c16.png");
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(view.Params().BitsPerSample, 16);
    EXPECT_EQ(view.Params().SamplesPerPixel, 3);
    view.LoadFromFile(imagesDir() + "png/basi6a08.png");
    EXPECT_TRUE(view.Params().PngInterlaced);
    EXPECT_EQ(view.Params().SamplesPerPixel, 4);
    // pHYs, as our writer puts it.
    view.Params().DpiX = 96;
    view.Params().DpiY = 200;
    MemoryImageStream out;
    view.SaveToStream(out, ptPNG);
    // Reads back the bytes that were just written.
    MemoryImageStream in(out.bytes());
    view.LoadFromStream(in);
    EXPECT_EQ(view.Params().DpiX, 96);
    EXPECT_EQ(view.Params().DpiY, 200);
}

TEST(PngReader, InterlacedRgbaEqualsItsTwin)
{
    TTQImageView a, b;
    a.LoadFromFile(imagesDir() + "png/basn6a08.png");
    b.LoadFromFile(imagesDir() + "png/basi6a08.png");
    ASSERT_TRUE(a.HasAlphaChannel() && b.HasAlphaChannel());
    // Both pictures are 32 rows high, so stride * 32 compares every row, padding included.
    EXPECT_EQ(0, std::memcmp(a.Bitmap().bits(), b.Bitmap().bits(), a.Bitmap().stride() * 32));
    EXPECT_EQ(0,
        std::memcmp(
            a.AlphaChannel()->bits(), b.AlphaChannel()->bits(), a.AlphaChannel()->stride() * 32));
}

TEST(PngWriter, DefaultsAndFormsOfThePicture)
{
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "png/basn2c08.png");
    // Sets 96 dpi so that pHYs holds the 3780 pixels per metre checked below.
    view.Params().DpiX = view.Params().DpiY = 96;
    const Chunks rgb = chunksOf(save(view));
    // IHDR holds width, height, depth, colour type, compression, filter and interlace, so bytes 8,
    // 9 and 12 are the depth, colour type and interlace.
    ASSERT_EQ(rgb.first.at("IHDR").size(), 13u);
    EXPECT_EQ(rgb.first.at("IHDR")[8], 8); // depth
    EXPECT_EQ(rgb.first.at("IHDR")[9], 2); // RGB
    EXPECT_EQ(rgb.first.at("IHDR")[12], 0); // not interlaced
    EXPECT_EQ(be32(&rgb.first.at("pHYs")[0]), 3780u);
    EXPECT_EQ(rgb.first.at("pHYs")[8], 1); // metre
    // For an RGB picture bKGD holds three 16-bit samples, so six zero bytes give a black
    // background.
    EXPECT_EQ(rgb.first.at("bKGD"), std::vector<uint8_t>(6, 0));

    TTQImageView alpha;
    alpha.LoadFromFile(imagesDir() + "png/basn6a08.png");
    EXPECT_EQ(chunksOf(save(alpha)).first.at("IHDR")[9], 6);

    TTQImageView mono;
    mono.LoadFromFile(imagesDir() + "tiff/miniswhite-1c-1b.tiff");
    ASSERT_EQ(mono.Params().BitsPerSample, 1);
    const Chunks grey = chunksOf(save(mono));
    EXPECT_EQ(grey.first.at("IHDR")[8], 1);
    EXPECT_EQ(grey.first.at("IHDR")[9], 0);
    // The writer follows these parameters rather than the bitmap's format, so the same 1-bit
    // bitmap now comes out as colour type 2.
    mono.Params().BitsPerSample = 8;
    mono.Params().SamplesPerPixel = 3;
    EXPECT_EQ(chunksOf(save(mono)).first.at("IHDR")[9], 2); // a 1-bit picture written as RGB
}

TEST(PngWriter, RoundTripsKeepPixelsAlphaAndForm)
{
    // The sources cover RGB, RGBA, 1-bit, GIF and 4-bit palette pictures.
    for (const char* file : { "png/basn2c08.png", "png/basn6a08.png", "tiff/miniswhite-1c-1b.tiff",
             "gif/hopper.gif", "bmp/g/pal4.bmp" }) {
        TTQImageView view;
        view.LoadFromFile(imagesDir() + file);
        // Only hopper.gif is written interlaced, so both interlace modes must read back to the
        // same pixels.
        view.Params().PngInterlaced = std::string(file).find("hopper") != std::string::npos;
        const std::vector<uint8_t> png = save(view);
        MemoryImageStream s(png.data(), png.size());
        TTQImageView back;
        back.LoadFromStream(s);
        ASSERT_FALSE(back.BadImage()) << file;
        EXPECT_EQ(back.Bitmap().pixelFormat(), view.Bitmap().pixelFormat()) << file;
        // Both the pixel format and the pixels must match, so the round trip may not widen a
        // palette or 1-bit picture.
        EXPECT_EQ(comparePixels(back.Bitmap(), view.Bitmap()), "") << file;
        EXPECT_EQ(back.HasAlphaChannel(), view.HasAlphaChannel()) << file;
        if (view.HasAlphaChannel()) {
            EXPECT_EQ(0,
                std::memcmp(back.AlphaChannel()->bits(), view.AlphaChannel()->bits(),
                    view.AlphaChannel()->stride() * view.AlphaChannel()->height()));
        }
    }
}

TEST(PngWriter, TextsFollowTheShorterList)
{
    TTQImageView view;
    view.Bitmap().Allocate(2, 2, TPixelFormat::pf24bit);
    // Three keys against two values: the writer pairs them only up to the shorter list and drops
    // "Extra".
    view.Params().PngTextKeys = { "Title", "Author", "Extra" };
    view.Params().PngTextValues = { "A picture", "Someone" };
    const std::vector<uint8_t> png = save(view);
    EXPECT_EQ(chunksOf(png).count["tEXt"], 2);
    MemoryImageStream s(png.data(), png.size());
    TTQImageView back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.Params().PngTextKeys, (std::vector<std::string> { "Title", "Author" }));
    EXPECT_EQ(back.Params().PngTextValues[1], "Someone");
}

TEST(PngWriter, PaletteFormWithAndWithoutAlpha)
{
    // Eight-bit pictures with one sample are written with a palette.
    TTQImageView view;
    // Sixteen grey levels, 0, 16, ..., 240.
    view.Bitmap().Allocate(16, 1, TPixelFormat::pf8bit);
    for (int x = 0; x < 16; ++x)
        view.Bitmap().scanLine(0)[x] = static_cast<uint8_t>(x * 16);
    view.Params().SamplesPerPixel = 1;
    view.Params().BitsPerSample = 8;
    const Chunks plain = chunksOf(save(view));
    // Colour type 3 with a full palette of 256 entries (768 bytes) even though only sixteen are
    // used, and no tRNS chunk.
    EXPECT_EQ(plain.first.at("IHDR")[9], 3);
    EXPECT_EQ(plain.first.at("PLTE").size(), 256u * 3);
    EXPECT_EQ(plain.count.count("tRNS"), 0u);
    TTQBitmap a;
    a.Allocate(16, 1, TPixelFormat::pf8bit);
    // The alpha is 255 everywhere, yet the palette form still gains a tRNS chunk below.
    a.Fill(255);
    view.AssignAlphaChannel(a);
    view.Params().PngBackground = BgrColor { 1, 2, 3 };
    const Chunks withAlpha = chunksOf(save(view));
    // tRNS is the single byte 0, so only entry 0 is transparent, and entry 0 holds the
    // PngBackground colour.
    EXPECT_EQ(withAlpha.first.at("tRNS"), std::vector<uint8_t> { 0 });
    // BgrColor lists blue first, so { 1, 2, 3 } is red 3, green 2, blue 1, and PLTE starts 3, 2,
    // 1.
    EXPECT_EQ(withAlpha.first.at("PLTE")[0], 3); // entry 0 is the background (red first)
    EXPECT_EQ(withAlpha.first.at("PLTE")[2], 1);
}

TEST(PngWriter, AShortWriteStopsWithoutRaising)
{
    class Full : public MemoryImageStream
    {
    public:
        // Accepts bytes only while the stream holds fewer than 50, then reports 0 written, like a
        // full disk.
        size_t write(const void* b, size_t n) override
        {
            // With 45 bytes held, a 10-byte write stores 5. From 50 on, nothing is stored.
            const size_t room = size() < 50 ? std::min<size_t>(n, 50 - size()) : 0;
            return MemoryImageStream::write(b, room);
        }
    } s;
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "png/basn2c08.png");
    EXPECT_NO_THROW(view.SaveToStream(s, ptPNG));
    // The short write shows up as the view's aborted flag instead of an exception, and nothing
    // lands past 50 bytes.
    EXPECT_TRUE(view.aborted());
    EXPECT_LE(s.size(), 50);
}

} // namespace
} // namespace omx::test
