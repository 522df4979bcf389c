// TIFF reader: directories, tags, strips and the twins of the strip coders.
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

// A little-endian TIFF: the pixel data at offset 8, then one IFD.
struct TiffBuilder {
    // type is a TIFF field type: 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL. For RATIONAL, values holds
    // numerator and denominator pairs.
    struct Entry {
        uint16_t type;
        std::vector<uint32_t> values;
    };
    // A std::map keeps the tags ascending, the order TIFF requires for directory entries.
    std::map<uint16_t, Entry> entries;
    std::vector<uint8_t> data;
    std::vector<uint8_t> rationalX; // set for resolution tags

    // Setting a tag again replaces its earlier entry.
    void set(uint16_t tag, uint16_t type, std::vector<uint32_t> values)
    {
        entries[tag] = { type, std::move(values) };
    }

    std::vector<uint8_t> build() const
    {
        // "II" marks little-endian, 42 follows, and the IFD offset stays zero until the end of
        // build.
        std::vector<uint8_t> out = { 'I', 'I', 42, 0, 0, 0, 0, 0 };
        out.insert(out.end(), data.begin(), data.end());
        std::vector<uint8_t> extra; // values that do not fit into an entry
        // The IFD starts on an even offset: the 8 header bytes plus 7 pixel bytes give 15, which
        // is rounded up to 16.
        const size_t ifd = out.size() + (out.size() & 1);
        out.resize(ifd);
        // Out-of-line values follow the IFD: 2 bytes of count, 12 bytes per entry and 4 bytes for
        // the next-IFD offset.
        const size_t extraStart = ifd + 2 + 12 * entries.size() + 4;
        std::vector<uint8_t> dir;
        auto put = [](std::vector<uint8_t>& b, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        put(dir, uint32_t(entries.size()), 2);
        for (const auto& [tag, e] : entries) {
            // Bytes per value: 2 for SHORT, 8 for RATIONAL, 1 for ASCII, 4 otherwise.
            const int size = e.type == 3 ? 2 : e.type == 5 ? 8 : e.type == 2 ? 1 : 4;
            // A RATIONAL counts once per pair, so { 118, 1 } is one value, written as two 4-byte
            // halves.
            const size_t count = e.type == 5 ? e.values.size() / 2 : e.values.size();
            put(dir, tag, 2);
            put(dir, e.type, 2);
            put(dir, uint32_t(count), 4);
            std::vector<uint8_t> bytes;
            for (uint32_t v : e.values)
                put(bytes, v, e.type == 5 ? 4 : size);
            // Up to 4 bytes are stored in the entry itself, padded with zeros. Longer data, such
            // as a rational or a 5-byte string, goes to the extra area and the entry holds its
            // offset.
            if (bytes.size() <= 4) {
                bytes.resize(4, 0);
                dir.insert(dir.end(), bytes.begin(), bytes.end());
            } else {
                put(dir, uint32_t(extraStart + extra.size()), 4);
                extra.insert(extra.end(), bytes.begin(), bytes.end());
            }
        }
        // A next-IFD offset of 0 ends the chain after this one directory.
        put(dir, 0, 4);
        out.insert(out.end(), dir.begin(), dir.end());
        out.insert(out.end(), extra.begin(), extra.end());
        // Only the two low bytes of the offset are written, so the pixel data must keep the IFD
        // below 65536.
        out[4] = uint8_t(ifd);
        out[5] = uint8_t(ifd >> 8);
        return out;
    }
};

// Tags 256, 257, 258 and 262 give the width, height, bits and photometric 1 (black is zero). Tag
// 273 puts the single strip at offset 8, just after the header, and 279 gives its size. No
// compression tag is set.
TiffBuilder greyTiff(int w, int h, int bits, std::vector<uint8_t> pixels)
{
    TiffBuilder t;
    t.data = std::move(pixels);
    t.set(256, 3, { uint32_t(w) });
    t.set(257, 3, { uint32_t(h) });
    t.set(258, 3, { uint32_t(bits) });
    t.set(262, 3, { 1 });
    t.set(273, 4, { 8 });
    t.set(279, 4, { uint32_t(t.data.size()) });
    return t;
}

// Calls the reader directly so that the page count and abort flag can be returned through the
// optional pointers.
TTQImageView load(const std::vector<uint8_t>& bytes, bool* abortOut = nullptr, int* count = nullptr)
{
    TTQImageView view;
    MemoryImageStream s(bytes.data(), bytes.size());
    bool abort = false;
    int n = 0;
    ReadTiffStream(view.Bitmap(), s, n, view.Params(), abort);
    if (abortOut)
        *abortOut = abort;
    if (count)
        *count = n;
    return view;
}

TEST(TiffReader, TwoPagesCountedFirstLoaded)
{
    const std::vector<uint8_t> bytes = readFile(imagesDir() + "tiff/test_two_ifds.tif");
    int count = 0;
    // Starts as true so that the check proves load wrote the flag back.
    bool abort = true;
    TTQImageView view = load(bytes, &abort, &count);
    EXPECT_FALSE(abort);
    EXPECT_EQ(count, 2);
    // A page number past the file's pages loads nothing and is no error.
    MemoryImageStream s(bytes.data(), bytes.size());
    view.Params().TiffImageIndex = 5;
    abort = false;
    TTQBitmap untouched;
    ReadTiffStream(untouched, s, count, view.Params(), abort);
    EXPECT_FALSE(abort);
    // The bitmap keeps its default width of 1, so nothing was decoded into it.
    EXPECT_EQ(untouched.width(), 1);
}

TEST(TiffReader, TwinsOfTheStripCodersGiveTheSamePixels)
{
    // Each pair stores one picture in two ways (coder, bit order, byte order, strips or planar
    // layout), and both must decode to the same pixels.
    const std::pair<const char*, const char*> twins[] = { { "lzw-pred.tif", "lzw-pred-be.tif" },
        { "lzw.tif", "strips.tif" }, { "g4.tif", "g4-lsb.tif" }, { "g3-1d.tif", "g3-lsb.tif" },
        { "g3-1d.tif", "g3-2d.tif" }, { "g3-2d.tif", "g3-fill.tif" }, { "g4.tif", "none-1b.tif" },
        { "planar.tif", "planar-lzw.tif" }, { "lzw.tif", "planar.tif" } };
    for (const auto& [a, b] : twins) {
        TTQImageView x, y;
        x.LoadFromFile(imagesDir() + "tiff/made/" + a);
        y.LoadFromFile(imagesDir() + "tiff/made/" + b);
        ASSERT_FALSE(x.BadImage() || y.BadImage()) << a << " " << b;
        EXPECT_EQ(comparePixels(x.Bitmap(), y.Bitmap()), "") << a << " " << b;
    }
}

TEST(TiffReader, StripWithoutByteCountRunsToTheEnd)
{
    TiffBuilder t = greyTiff(4, 2, 8, { 10, 20, 30, 40, 50, 60, 70, 80 });
    t.entries.erase(279);
    // Put the IFD first so that the strip is the stream's tail.
    std::vector<uint8_t> bytes = t.build();
    TTQImageView view = load(bytes);
    // In row-major 4 x 2, pixel (3, 1) is the eighth byte, 80, and grey expands to three equal
    // channels.
    EXPECT_EQ(view.Bitmap().pixel(3, 1), bgrFromRgb(80, 80, 80));
    EXPECT_EQ(view.Bitmap().pixel(0, 0), bgrFromRgb(10, 10, 10));
}

TEST(TiffReader, ResolutionPositionTextsAndPageNumber)
{
    TiffBuilder t = greyTiff(2, 1, 8, { 1, 2 });
    // 118 pixels per centimetre (unit 3 below) is 118 * 2.54 = 299.72, reported as 299.
    t.set(282, 5, { 118, 1 });
    // 300 / 1 pixels per centimetre gives 762 dots per inch.
    t.set(283, 5, { 300, 0 }); // a zero denominator counts as 1
    t.set(296, 3, { 3 });
    // A position of 2 in the same unit reads back as 5.
    t.set(286, 5, { 2, 1 });
    t.set(297, 3, { 3, 7 });
    // The five-byte string goes out of line, and the description stops at the first zero, giving
    // "hi".
    t.set(270, 2, { 'h', 'i', 0, 0, 0 });
    TTQImageView view = load(t.build());
    EXPECT_EQ(view.Params().DpiX, 299);
    EXPECT_EQ(view.Params().DpiY, 762);
    EXPECT_EQ(view.Params().TiffXPos, 5);
    EXPECT_EQ(view.Params().TiffPageNumber, 3);
    EXPECT_EQ(view.Params().TiffPagesCount, 7);
    EXPECT_EQ(view.Params().TiffImageDescription, "hi");
}

TEST(TiffReader, SixteenBitGreyShiftDependsOnTheSoftware)
{
    const std::vector<uint8_t> pixels = { 0x34, 0x12 }; // 0x1234, little-endian
    TiffBuilder plain = greyTiff(1, 1, 16, pixels);
    // Without that software tag, the reader keeps the high byte 0x12 of 0x1234.
    EXPECT_EQ(load(plain.build()).Bitmap().pixel(0, 0).g, 0x12);
    TiffBuilder look = greyTiff(1, 1, 16, pixels);
    const std::string software = "Look@Molli v1.1 (c)";
    std::vector<uint32_t> text(software.begin(), software.end());
    text.push_back(0);
    look.set(305, 2, text);
    // With this exact software string, the value is first shifted right by four, 0x1234 >> 4 =
    // 0x123, and the low byte 0x23 is kept.
    EXPECT_EQ(load(look.build()).Bitmap().pixel(0, 0).g, 0x23);
}

TEST(TiffReader, RefusedAndDamagedFiles)
{
    bool abort = false;
    TiffBuilder unequal = greyTiff(2, 1, 8, { 1, 2 });
    // Three bits-per-sample values that are not all equal.
    unequal.set(258, 3, { 8, 8, 4 });
    load(unequal.build(), &abort);
    EXPECT_TRUE(abort);

    TiffBuilder tiled = greyTiff(2, 1, 8, { 1, 2 });
    // Tag 322, a tile width, marks a tiled file, which is refused.
    tiled.set(322, 3, { 16 });
    load(tiled.build(), &abort);
    EXPECT_TRUE(abort);

    TiffBuilder far = greyTiff(2, 2, 8, { 1, 2, 3, 4 });
    // Strip offset and size both lie far beyond the stream.
    far.set(273, 4, { 0x7FFFFFF0 });
    far.set(279, 4, { 0x7FFFFFF0 });
    TTQImageView view = load(far.build(), &abort);
    EXPECT_FALSE(abort); // nothing to read: the rows stay blank
    EXPECT_EQ(view.Bitmap().pixel(1, 1), BgrColor {});

    // 60000 x 60000 is refused with the abort flag, whatever few pixel bytes follow.
    TiffBuilder huge = greyTiff(60000, 60000, 8, { 1 });
    load(huge.build(), &abort);
    EXPECT_TRUE(abort);

    // The second byte breaks the "II" byte-order mark.
    std::vector<uint8_t> notTiff = { 'I', 'X', 42, 0, 8, 0, 0, 0 };
    load(notTiff, &abort);
    EXPECT_TRUE(abort);

    // Directory chains that loop end.
    for (const char* f :
        { "tiff/bad/test_ifd_loop_to_self.tif", "tiff/bad/test_ifd_loop_to_first.tif" }) {
        int count = 0;
        load(readFile(imagesDir() + f), &abort, &count);
        // A count under 10 shows the walk along the chain stopped instead of revisiting
        // directories.
        EXPECT_LT(count, 10) << f;
    }
}

TEST(TiffReader, DamagedLzwSetsTheAbortFlag)
{
    TiffBuilder t = greyTiff(4, 4, 8, { 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    // Compression 5 (LZW) over bytes that do not decode as LZW.
    t.set(259, 3, { 5 });
    bool abort = false;
    load(t.build(), &abort);
    EXPECT_TRUE(abort);
}

} // namespace
} // namespace omx::test
