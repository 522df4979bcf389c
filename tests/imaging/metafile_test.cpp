// Metafiles kept as their own bytes: size from the header, bounded by it,
// written back unchanged.
#include "metafile_support.h"

#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"

#include <gtest/gtest.h>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

TEST(Metafile, EnhancedMetafileSizeAndRoundTrip)
{
    // 100 x 50 pixels at 96 dpi: 2645.8 x 1322.9 hundredths of a millimetre.
    EmfWriter emf(2646, 1323);
    emf.record(43, { 10, 10, 90, 40 });
    const std::vector<uint8_t> bytes = emf.finish();
    std::vector<uint8_t> withTail = bytes;
    withTail.insert(withTail.end(), 50, 0xEE); // bytes after the metafile are not taken

    MemoryImageStream s(withTail.data(), withTail.size());
    TTQImageView view;
    view.LoadFromStream(s);
    ASSERT_FALSE(view.BadImage());
    EXPECT_TRUE(view.IsMeta());
    EXPECT_EQ(view.Params().FileType, ptEMF);
    EXPECT_EQ(view.ImageWidth(), 100);
    EXPECT_EQ(view.ImageHeight(), 50);
    EXPECT_EQ(view.Params().Width, 99);
    EXPECT_EQ(view.Params().Height, 49);
    MemoryImageStream out;
    view.SaveToStream(out, ptEMF);
    EXPECT_EQ(out.bytes(), bytes);
    // A raster type writes the raster bitmap, not the metafile.
    MemoryImageStream png;
    view.SaveToStream(png, ptPNG);
    EXPECT_NE(png.bytes(), bytes);
}

TEST(Metafile, PlaceableWmfSizeFromItsBox)
{
    WmfWriter wmf(1440, 720, 1440); // one inch by half an inch
    wmf.record(0x041B, { 700, 1400, 0, 0 });
    const std::vector<uint8_t> bytes = wmf.finish();
    TTQImageView view;
    MemoryImageStream s(bytes.data(), bytes.size());
    view.LoadFromStream(s);
    ASSERT_FALSE(view.BadImage());
    EXPECT_EQ(view.Params().FileType, ptWMF);
    EXPECT_EQ(view.ImageWidth(), 96);
    EXPECT_EQ(view.ImageHeight(), 48);
    MemoryImageStream out;
    view.SaveToStream(out, ptWMF);
    EXPECT_EQ(out.bytes(), bytes);
}

TEST(Metafile, HeadersThatPromiseMoreThanTheStreamHoldsLoadNothing)
{
    EmfWriter emf(2646, 1323);
    std::vector<uint8_t> bytes = emf.finish();
    bytes[48] = 0xFF, bytes[49] = 0xFF, bytes[50] = 0xFF; // declared size far beyond
    MemoryImageStream s(bytes.data(), bytes.size());
    TTQImageView view;
    view.LoadFromStream(s);
    EXPECT_TRUE(view.BadImage());
    EXPECT_FALSE(view.IsMeta());

    WmfWriter zeroInch(100, 100, 0);
    std::vector<uint8_t> w = zeroInch.finish();
    MemoryImageStream s2(w.data(), w.size());
    view.LoadFromStream(s2);
    EXPECT_TRUE(view.BadImage());
}

} // namespace
} // namespace omx::test
