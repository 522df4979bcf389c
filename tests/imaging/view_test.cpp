// The picture component: type detection, load and save by type, parameters.
#include "fixture_support.h"

#include "imaging/image_error.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"
#include "imaging/stream_adapter.h"

#include "base/byte_stream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

TEST(PictureTypes, ExtensionsSelectTheirReader)
{
    // Matching ignores case and needs the leading dot. .wmf and .emf share type 9, while .cur,
    // .tga, "" and "jpg" select no reader.
    const std::pair<const char*, int> cases[] = { { ".jpg", 3 }, { ".JPG", 3 }, { ".Jpeg", 3 },
        { ".JPE", 3 }, { ".tif", 1 }, { ".tiff", 1 }, { ".gif", 2 }, { ".pcx", 4 }, { ".bmp", 5 },
        { ".ico", 6 }, { ".png", 8 }, { ".wmf", 9 }, { ".emf", 9 }, { ".cur", 0 }, { ".tga", 0 },
        { "", 0 }, { "jpg", 0 } };
    for (const auto& [ext, type] : cases)
        EXPECT_EQ(ImageTypeFromExtension(ext), type) << ext;
    // The extension table is indexed by type number.
    EXPECT_STREQ(PictureTypeExtensions[0], "$$$");
    EXPECT_STREQ(PictureTypeExtensions[8], "PNG");
}

// Detection must leave the stream where it found it, so each call also checks the position.
int detect(std::vector<uint8_t> bytes, int64_t start = 0)
{
    MemoryImageStream s(bytes.data(), bytes.size());
    s.seek(start);
    const int type = ImageTypeFromStream(s);
    EXPECT_EQ(s.position(), start); // restored
    return type;
}

// Pads with zeros up to size, which sets how many bytes the detector sees.
std::vector<uint8_t> padded(std::vector<uint8_t> head, size_t size)
{
    head.resize(size, 0);
    return head;
}

TEST(PictureTypes, ContentTestsInTheirOrder)
{
    // Three bytes are enough when the third one is 0xFF.
    EXPECT_EQ(detect({ 0xFF, 0xD8, 0xFF }), 3);
    EXPECT_EQ(detect({ 0xFF, 0xD8, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), 0);
    // "JFIF" at the very start counts as JPEG too.
    EXPECT_EQ(detect(padded({ 'J', 'F', 'I', 'F', 0 }, 13)), 3);
    EXPECT_EQ(detect(padded({ 'G', 'I', 'F', '8', '9', 'a' }, 14)), 2);
    EXPECT_EQ(detect(padded({ 'B', 'M' }, 15)), 5);
    EXPECT_EQ(detect(padded({ 'I', 'I', '*', 0 }, 9)), 1);
    EXPECT_EQ(detect(padded({ 'M', 'M', 0, '*' }, 9)), 1);
    EXPECT_EQ(detect(padded({ 0x89, 'P', 'N', 'G', 13, 10, 26, 10 }, 9)), 8);
    // PCX needs the first byte 10, version 5, encoding 1 and at least 129 bytes. Version 6 is
    // refused.
    EXPECT_EQ(detect(padded({ 0x0A, 5, 1, 8 }, 129)), 4);
    EXPECT_EQ(detect(padded({ 0x0A, 6, 1, 8 }, 129)), 0);
    EXPECT_EQ(detect(padded({ 'P', 'C', 'X', 0 }, 5)), 4);
    // This four-byte key with 23 bytes gives type 9, while " EMF" at offset 40 in 101 bytes gives
    // type 10, although the .emf extension maps to 9.
    EXPECT_EQ(detect(padded({ 0xD7, 0xCD, 0xC6, 0x9A }, 23)), 9);
    std::vector<uint8_t> emf = padded({ 1 }, 101);
    std::memcpy(&emf[40], " EMF", 4);
    EXPECT_EQ(detect(emf), 10);
    // Eight remaining bytes are too few for every test but JPEG and ICO.
    EXPECT_EQ(detect(padded({ 'I', 'I', '*', 0 }, 8)), 0);
    EXPECT_EQ(detect(padded({ 0x89, 'P', 'N', 'G', 13, 10, 26, 10 }, 8)), 0);
    // Detection starts at the position.
    std::vector<uint8_t> shifted = padded({ 'x', 'x', 'B', 'M' }, 40);
    // Detection starts at position 2, so the "BM" there is found.
    EXPECT_EQ(detect(shifted, 2), 5);
}

TEST(PictureTypes, IconDirectoryNeedsTwentyThreeBytes)
{
    std::vector<uint8_t> ico
        = { 0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0 };
    // A 22-byte icon directory is one byte short of what detection needs.
    EXPECT_EQ(detect(ico), 0); // 22 bytes
    ico.push_back(0);
    EXPECT_EQ(detect(ico), 6);
}

TEST(ImageView, StartsAsAnEmptyOnePixelPicture)
{
    // A new view is a 1 x 1 24-bit picture that counts as empty yet not bad.
    TTQImageView view;
    EXPECT_TRUE(view.IsEmpty());
    EXPECT_EQ(view.Bitmap().width(), 1);
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf24bit);
    EXPECT_FALSE(view.BadImage());
    EXPECT_FALSE(view.HasAlphaChannel());
}

TEST(ImageView, UnrecognisedStreamKeepsThePictureButDropsAlpha)
{
    TTQImageView view;
    view.LoadFromFile(imagesDir() + "png/basn6a08.png");
    ASSERT_TRUE(view.HasAlphaChannel());
    const std::vector<uint8_t> junk(64, 0x33);
    MemoryImageStream s(junk.data(), junk.size());
    // Junk of no known type leaves the previous 32-pixel picture in place but drops its alpha and
    // sets FileType to 0, without marking the view bad.
    view.LoadFromStream(s);
    EXPECT_FALSE(view.BadImage());
    EXPECT_FALSE(view.HasAlphaChannel());
    EXPECT_EQ(view.Bitmap().width(), 32);
    EXPECT_EQ(view.Params().FileType, 0);
}

TEST(ImageView, FailedLoadsShowTheBadImage)
{
    TTQImageView view;
    const std::string good = imagesDir() + "bmp/g/rgb24.bmp";
    view.LoadFromFile(good);
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().FileName, good);
    // A text file, a missing file and a damaged PNG each show the bad-image bitmap and clear
    // FileName instead of keeping the last good path.
    for (const std::string& path : { imagesDir() + "manifest.txt", imagesDir() + "missing.bmp",
             imagesDir() + "png/bad/xs1n0g01.png" }) {
        view.LoadFromFile(path);
        EXPECT_TRUE(view.BadImage()) << path;
        EXPECT_EQ(view.Bitmap().width(), badImageBitmap().width()) << path;
        EXPECT_EQ(view.Params().FileName, "") << path; // reset, not replaced
    }
    // A ".jpg" that is not JPEG: the reader refuses it.
    const std::vector<uint8_t> bytes = readFile(good);
    MemoryImageStream s(bytes.data(), bytes.size());
    // Forcing the JPEG reader on BMP bytes ends with aborted() set.
    view.LoadByType(s, ptJPEG);
    EXPECT_TRUE(view.aborted());
}

TEST(ImageView, PngAlphaIsKeptOnlyWhenItMatters)
{
    TTQImageView view;
    // A palette with transparency yields no alpha channel, while grey with alpha does.
    view.LoadFromFile(imagesDir() + "png/tbbn3p08.png"); // palette with transparency
    EXPECT_FALSE(view.HasAlphaChannel());
    view.LoadFromFile(imagesDir() + "png/basn4a08.png"); // grey with alpha
    EXPECT_TRUE(view.HasAlphaChannel());

    // An RGBA picture whose alpha is all 255.
    TTQImageView rgba;
    rgba.Bitmap().Allocate(4, 3, TPixelFormat::pf24bit);
    rgba.AssignAlphaChannel([] {
        TTQBitmap a;
        a.Allocate(4, 3, TPixelFormat::pf8bit);
        a.Fill(255);
        return a;
    }());
    MemoryImageStream out;
    rgba.SaveToStream(out, ptPNG);
    MemoryImageStream in(out.bytes());
    // The file is written as colour type 6, but because its alpha is 255 everywhere, the load
    // drops the channel.
    view.LoadFromStream(in);
    EXPECT_EQ(view.Params().PngColorType, 6);
    EXPECT_FALSE(view.HasAlphaChannel());
}

TEST(ImageView, SavingTypeZeroWritesNothingAndThirtyTwoBitsBecomeTwentyFour)
{
    TTQImageView view;
    view.Bitmap().Allocate(3, 2, TPixelFormat::pf32bit);
    view.Bitmap().scanLine(0)[0] = 200;
    MemoryImageStream s;
    // Type 0 writes no bytes.
    view.SaveToStream(s, 0);
    EXPECT_EQ(s.size(), 0);
    // Saving converts the view's own bitmap from 32 to 24 bits, keeps the pixel bytes (the first
    // stays 200) and sets SamplesPerPixel to 3. The stream then holds a PNG.
    view.SaveToStream(s, ptBMP);
    EXPECT_EQ(view.Bitmap().pixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(view.Bitmap().scanLine(0)[0], 200);
    EXPECT_EQ(view.Params().SamplesPerPixel, 3);
    // IsPngStream reads from the current position, so the stream is rewound first.
    EXPECT_TRUE(IsPngStream(*[&] {
        s.seek(0);
        return &s;
    }()));
}

TEST(ImageView, AssignCopiesPictureAlphaAndParameters)
{
    TTQImageView a, b;
    a.LoadFromFile(imagesDir() + "png/basn6a08.png");
    b.Assign(a);
    EXPECT_EQ(b.Params().FileType, ptPNG);
    EXPECT_EQ(b.Params().Width, 32);
    ASSERT_TRUE(b.HasAlphaChannel());
    // The copy has its own alpha bitmap rather than sharing the pointer.
    EXPECT_NE(b.AlphaChannel(), a.AlphaChannel());
    EXPECT_EQ(0, std::memcmp(a.Bitmap().bits(), b.Bitmap().bits(), a.Bitmap().stride() * 32));
    TTQBitmap plain;
    plain.Allocate(5, 7, TPixelFormat::pf24bit);
    // Assigning a bare bitmap resets the parameters from it: type BMP, its height and no alpha.
    b.Assign(plain);
    EXPECT_EQ(b.Params().FileType, ptBMP);
    EXPECT_EQ(b.Params().Height, 7);
    EXPECT_FALSE(b.HasAlphaChannel());
}

TEST(ImageView, LoadsAndSavesThroughTheClassLibrarysStreams)
{
    MemoryStream source(readFile(imagesDir() + "gif/made/rose.gif"));
    // The adapter reads from the class library stream's position, so the stream is first moved to
    // its start.
    source.seek(0, SeekOrigin::Begin);
    StreamAdapter in(source);
    TTQImageView view;
    view.LoadFromStream(in);
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().FileType, ptGIF);
    MemoryStream target;
    target.write("head", 4); // pictures are written from the stream's position
    StreamAdapter out(target);
    view.SaveToStream(out, view.Params().FileType);
    ASSERT_GT(target.size(), 12);
    // Reading from offset 4 reaches the picture, which comes back as PNG although it was saved
    // with GIF's type.
    target.seek(4, SeekOrigin::Begin);
    StreamAdapter back(target);
    TTQImageView copy;
    copy.LoadFromStream(back);
    EXPECT_EQ(copy.Params().FileType, ptPNG);
    EXPECT_EQ(comparePixels(copy.Bitmap(), view.Bitmap()), "");
}

TEST(Bitmap, FillInvertAndLimits)
{
    TTQBitmap alpha;
    alpha.Allocate(3, 3, TPixelFormat::pf8bit);
    // On the same 8-bit bitmap, Fill(255) reports false and Fill(7) reports true.
    EXPECT_FALSE(alpha.Fill(255));
    EXPECT_TRUE(alpha.Fill(7));
    // An 8-bit bitmap carries a grey ramp palette in which entry n is (n, n, n).
    EXPECT_EQ(alpha.palette()[200], (BgrColor { 200, 200, 200 }));
    TTQBitmap mono;
    mono.Allocate(9, 1, TPixelFormat::pf1bit);
    mono.Invert();
    // Nine 1-bit pixels fill the first byte, and Invert sets all its bits.
    EXPECT_EQ(mono.scanLine(0)[0], 0xFF);
    // A width of 70000 is refused even for a single row.
    EXPECT_THROW(mono.Allocate(70000, 1), std::length_error);
    // Bounded by the bytes of the pixels (300 MB), not by their count: 400
    // million pixels of 1 bit (50 MB) are a picture, of 24 bits not; the
    // format asked for is the one counted.
    mono.Allocate(20000, 20000, TPixelFormat::pf1bit);
    // The stride is 20000 / 8 = 2500 bytes per row.
    EXPECT_EQ(mono.stride() * std::size_t(mono.height()), std::size_t(2500) * 20000);
    EXPECT_THROW(mono.Allocate(20000, 20000, TPixelFormat::pf24bit), std::length_error);
    EXPECT_EQ(mono.pixelFormat(), TPixelFormat::pf1bit) << "a refused size changes nothing";
    // 65535 squared at 1 bit is about 537 MB, over the limit.
    EXPECT_THROW(mono.Allocate(65535, 65535, TPixelFormat::pf1bit), std::length_error);
    // 10000 x 10000 x 3 bytes is exactly 300,000,000 and allowed, and one more row passes the
    // limit. At 1 bit, 48000 rows of 6000 bytes make 288,000,000 bytes, but 49000 rows of 6125
    // bytes make 300,125,000.
    EXPECT_TRUE(pictureSizeAllowed(10000, 10000, 24));
    EXPECT_FALSE(pictureSizeAllowed(10000, 10001, 24));
    EXPECT_TRUE(pictureSizeAllowed(48000, 48000, 1));
    EXPECT_FALSE(pictureSizeAllowed(49000, 49000, 1));
    // ReverseBits32 mirrors the 32 bits, so bit 0 becomes bit 31.
    EXPECT_EQ(ReverseBits32(0x00000001u), 0x80000000u);
    EXPECT_EQ(ReverseBits32(0x12345678u), 0x1E6A2C48u);
    // 0x7E0 is binary 11111100000, a run of six set bits, and 16 has only bit 4 set.
    EXPECT_EQ(lowestRunWidth(0x7E0), 6);
    EXPECT_EQ(highestBitPosition(16), 4);
}

} // namespace
} // namespace omx::test
