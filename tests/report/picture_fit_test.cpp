// A picture an object prints is kept no larger than its frame at print
// resolution, whichever way it reaches the object (the design, a file
// name, a blob field): the prepared page's record and the object drawn from
// it hold that size, the design keeps the picture it was given.
#include "base/byte_stream.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "tests/report/orders_report_fixture.h"
#include "tests/report/report_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace omx::report;
using namespace omx::imaging;

namespace omx
{
namespace
{

// A red picture of width x height as PNG bytes.
std::vector<std::uint8_t> redPng(int width, int height)
{
    TTQImageView view;
    view.Bitmap().Allocate(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            view.Bitmap().setPixel(x, y, bgrFromRgb(200, 0, 0));
    view.Params().Width = width;
    view.Params().Height = height;
    MemoryImageStream out;
    view.SaveToStream(out, ptPNG);
    return out.bytes();
}

// A picture of n x n pixels of 1 bit, black on its left half and white on
// its right, as a PNG file's bytes and as a TIFF file's (rows packed in
// runs, one strip).
TTQBitmap halvesBitmap(int n)
{
    TTQBitmap bitmap;
    bitmap.Allocate(n, n, TPixelFormat::pf1bit);
    for (int y = 0; y < n; ++y)
        for (int x = n / 2; x < n; ++x)
            setBit(bitmap.scanLine(y), x);
    return bitmap;
}

std::vector<std::uint8_t> halvesPng(int n)
{
    TTQImageView view;
    view.Assign(halvesBitmap(n));
    view.Params().BitsPerSample = 1; // written as 1 bit a pixel
    view.Params().SamplesPerPixel = 1;
    MemoryImageStream out;
    view.SaveToStream(out, ptPNG);
    return out.bytes();
}

std::vector<std::uint8_t> halvesTiff(int n)
{
    std::vector<std::uint8_t> out = { 'I', 'I', 42, 0, 0, 0, 0, 0 };
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto runs = [&out](std::uint8_t value, int count) {
        for (; count > 0; count -= 128) {
            out.push_back(std::uint8_t(257 - std::min(count, 128)));
            out.push_back(value);
        }
    };
    const int rowBytes = (n + 7) / 8;
    for (int y = 0; y < n; ++y) {
        runs(0x00, rowBytes / 2);
        runs(0xFF, rowBytes - rowBytes / 2);
    }
    const std::uint32_t stripBytes = std::uint32_t(out.size() - 8);
    const std::uint32_t ifd = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = std::uint8_t(ifd >> (8 * i));
    const std::uint32_t entries[][3] = { { 256, 4, std::uint32_t(n) }, { 257, 4, std::uint32_t(n) },
        { 258, 3, 1 }, { 259, 3, 32773 }, { 262, 3, 1 }, { 273, 4, 8 }, { 277, 3, 1 },
        { 278, 4, std::uint32_t(n) }, { 279, 4, stripBytes } };
    put(std::size(entries), 2);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        put(e[2], 4);
    }
    put(0, 4);
    return out;
}

int printPixels(int units)
{
    return int(std::ceil(units * kPicturePrintDpi / 72.0));
}

class PictureFitTest : public report::test::OrdersReportFixture
{
protected:
    void SetUp() override
    {
        OrdersReportFixture::SetUp();
        png = redPng(1200, 900);
        pngPath = dir.file("large.png");
        std::ofstream(pngPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        connection.executeScript("ALTER TABLE Orders ADD COLUMN Pic BLOB;");
        addOrders(2, [](int i) { return "C" + std::to_string(i); });
        connection.executeCommand("UPDATE Orders SET Pic = ?", { db::Value::blob(png) });
        orders.openQuery("SELECT Id, Customer, Amount, Pic FROM Orders ORDER BY Id");
        band(btMasterData, 120, 60, "MasterData1", 0, "Orders");
    }

    // A picture object of the data band, `size` points square.
    TfrPictureView& picture(const std::string& line, std::uint16_t flags, int size = 40)
    {
        auto p = std::make_unique<TfrPictureView>();
        p->Left = 40 + 50 * int(page->Objects.size());
        p->Top = 122;
        p->Width = size;
        p->Height = size;
        p->Flags = flags;
        if (!line.empty())
            p->Lines = { line };
        auto& ref = *p;
        page->Objects.push_back(std::move(p));
        return ref;
    }

    // The pictures of the first prepared page as read back to be drawn.
    std::vector<const TTQImageView*> printedPictures()
    {
        readBack = ReadPreparedObjects(
            test::preparedPageStreams(report).at(0), report.EMFPages->GetPage(0).Margins);
        std::vector<const TTQImageView*> pictures;
        for (const auto& v : readBack->Objects)
            if (auto* p = dynamic_cast<TfrPictureView*>(v.get()))
                pictures.push_back(&p->Picture());
        return pictures;
    }

    std::vector<std::uint8_t> png;
    std::string pngPath;
    std::unique_ptr<TfrPage> readBack;
};

// The picture as the design object got it: none, loaded from a file, or
// read from the report's stream (kept as its bytes).
enum class Design { None, File, Stream };

TEST_F(PictureFitTest, APrintedPictureIsKeptAtItsFrameSizeAtPrintResolution)
{
    const int frame = printPixels(40); // 334 pixels for 40 points
    const int ratioHeight = int(std::ceil(900.0 * frame / 1200)); // 1200 x 900 kept at 4:3
    struct Case {
        const char* way;
        std::string line;
        std::uint16_t flags;
        Design fromDesign;
        int size;
        int width, height;
    };
    const Case cases[] = {
        { "file name, ratio", pngPath, flPictStretched | flPictRatio, Design::None, 40, frame,
            ratioHeight },
        { "blob field, ratio", "[Orders.Pic]", flPictStretched | flPictRatio, Design::None, 40,
            frame, ratioHeight },
        { "design, ratio", "", flPictStretched | flPictRatio, Design::File, 40, frame,
            ratioHeight },
        { "design read from a stream, ratio", "", flPictStretched | flPictRatio, Design::Stream, 40,
            frame, ratioHeight },
        { "file name, stretched", pngPath, flPictStretched, Design::None, 40, frame, frame },
        { "blob field, stretched", "[Orders.Pic]", flPictStretched, Design::None, 40, frame,
            frame },
        { "design, stretched and centred", "", flPictStretched | flPictCenter, Design::File, 40,
            frame, frame },
        // Drawn at its own size: what shows grows with the resolution.
        { "file name, own size", pngPath, 0, Design::None, 40, 1200, 900 },
        { "design, own size", "", flPictCenter, Design::File, 40, 1200, 900 },
        { "design read from a stream, own size", "", flPictCenter, Design::Stream, 40, 1200, 900 },
        // A frame larger than the picture at print resolution.
        { "file name, large frame", pngPath, flPictStretched | flPictRatio, Design::None, 200, 1200,
            900 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        for (auto it = page->Objects.begin(); it != page->Objects.end();)
            it = dynamic_cast<TfrPictureView*>(it->get()) ? page->Objects.erase(it) : it + 1;
        TfrPictureView& design = picture(c.line, c.flags, c.size);
        if (c.fromDesign != Design::None) {
            design.NewPicture().LoadFromFile(pngPath);
            ASSERT_EQ(design.Picture().ImageWidth(), 1200);
        }
        if (c.fromDesign == Design::Stream) {
            MemoryStream s;
            design.SaveToStream(s);
            s.setPosition(0);
            design.LoadFromStream(s);
            ASSERT_FALSE(design.PictureDecoded());
        }
        ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        const auto pictures = printedPictures();
        ASSERT_EQ(pictures.size(), 2u); // one per record
        for (const TTQImageView* p : pictures) {
            EXPECT_FALSE(p->BadImage());
            EXPECT_EQ(p->ImageWidth(), c.width);
            EXPECT_EQ(p->ImageHeight(), c.height);
            // The bytes kept are those of that size, and the colour is kept.
            EXPECT_LE(p->Bitmap().stride() * std::size_t(p->Bitmap().height()),
                std::size_t(c.width + 3) * 3 * std::size_t(c.height));
            EXPECT_EQ(p->Bitmap().pixel(c.width / 2, c.height / 2), bgrFromRgb(200, 0, 0));
        }
        if (c.fromDesign == Design::Stream) {
            EXPECT_FALSE(design.PictureDecoded()) << "printing decodes the copies' picture only";
            EXPECT_TRUE(design.KeepsPictureBytes());
        }
        if (c.fromDesign != Design::None) {
            EXPECT_EQ(design.Picture().ImageWidth(), 1200) << "the design keeps its picture";
        }
    }
}

// A picture read from a stream stays the bytes it was read as until it is
// asked for, and is saved as them; the copies that print it share the one
// picture decoded and reduced for their frame, and a copy changed has its
// own.
TEST_F(PictureFitTest, AStoredPictureIsDecodedOnceForTheCopiesThatPrintIt)
{
    TfrPictureView design;
    design.Width = design.Height = 40;
    design.Flags = flPictStretched;
    design.NewPicture().LoadFromFile(pngPath);
    MemoryStream saved;
    design.SaveToStream(saved);
    saved.setPosition(0);
    TfrPictureView stored;
    stored.LoadFromStream(saved);
    EXPECT_FALSE(stored.PictureDecoded());
    MemoryStream again;
    stored.SaveToStream(again);
    EXPECT_EQ(again.data(), saved.data()) << "saved as read";
    EXPECT_FALSE(stored.PictureDecoded()) << "saving does not decode";

    TfrPictureView first, second;
    for (TfrPictureView* copy : { &first, &second }) {
        copy->Assign(stored);
        copy->PreparedMode = true;
        copy->FitPictureToFrame();
        EXPECT_EQ(copy->Picture().ImageWidth(), printPixels(40));
        EXPECT_FALSE(copy->KeepsPictureBytes()) << "a reduced picture is saved as itself";
    }
    EXPECT_EQ(&first.Picture(), &second.Picture()) << "one decoding, one reduction";
    EXPECT_FALSE(stored.PictureDecoded());
    // A copy's record holds the reduced picture.
    MemoryStream record;
    first.SaveToStream(record);
    EXPECT_LT(record.data().size(), saved.data().size());

    first.EditPicture().FillWhite();
    EXPECT_NE(&first.Picture(), &second.Picture());
    EXPECT_EQ(second.Picture().Bitmap().pixel(0, 0), bgrFromRgb(200, 0, 0));
    // The design's own picture, once asked for, is whole.
    EXPECT_EQ(stored.Picture().ImageWidth(), 1200);
    stored.EditPicture();
    EXPECT_FALSE(stored.KeepsPictureBytes());

    // Bytes no reader takes are kept and saved as they are; shown, they are
    // a bad picture.
    auto bytes = saved.data();
    const std::string mark = "IDAT";
    const auto idat = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
    ASSERT_NE(idat, bytes.end());
    std::fill(idat + 4, idat + 40, std::uint8_t(0x5A));
    MemoryStream damagedStream(bytes);
    TfrPictureView odd;
    odd.LoadFromStream(damagedStream);
    MemoryStream oddSaved;
    odd.SaveToStream(oddSaved);
    EXPECT_EQ(oddSaved.data(), bytes);
    EXPECT_TRUE(odd.Picture().BadImage());
}

// 400 million pixels of 1 bit take 50 MB decoded: within the bound on a
// picture's bytes (imaging/bitmap.h), so the file prints, reduced to its
// frame and still of 1 bit, in PNG as in TIFF.
TEST_F(PictureFitTest, ABilevelPictureOf400MillionPixelsPrintsReducedToItsFrame)
{
    constexpr int n = 20000;
    const int frame = printPixels(40);
    const std::pair<const char*, std::vector<std::uint8_t>> files[]
        = { { "bilevel.png", halvesPng(n) }, { "bilevel.tif", halvesTiff(n) } };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_LT(bytes.size(), std::size_t(1) << 20) << "a small file of a large picture";
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        for (auto it = page->Objects.begin(); it != page->Objects.end();)
            it = dynamic_cast<TfrPictureView*>(it->get()) ? page->Objects.erase(it) : it + 1;
        picture(path, flPictStretched);
        ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        const auto pictures = printedPictures();
        ASSERT_EQ(pictures.size(), 2u);
        for (const TTQImageView* p : pictures) {
            ASSERT_FALSE(p->BadImage());
            ASSERT_EQ(p->ImageWidth(), frame);
            ASSERT_EQ(p->ImageHeight(), frame);
            EXPECT_EQ(p->Bitmap().pixelFormat(), TPixelFormat::pf1bit);
            EXPECT_EQ(p->Bitmap().pixel(frame / 4, frame / 2), bgrFromRgb(0, 0, 0));
            EXPECT_EQ(p->Bitmap().pixel(3 * frame / 4, frame / 2), bgrFromRgb(255, 255, 255));
        }
    }
}

} // namespace
} // namespace omx
