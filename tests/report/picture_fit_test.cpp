// A picture an object prints is kept no larger than its frame at print
// resolution, whichever way it reaches the object (the design, a file
// name, a blob field): the prepared page's record and the object drawn from
// it hold that size, the design keeps the picture it was given.
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "tests/report/orders_report_fixture.h"
#include "tests/report/report_test_support.h"

#include <gtest/gtest.h>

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

TEST_F(PictureFitTest, APrintedPictureIsKeptAtItsFrameSizeAtPrintResolution)
{
    const int frame = printPixels(40); // 334 pixels for 40 points
    const int ratioHeight = int(std::ceil(900.0 * frame / 1200)); // 1200 x 900 kept at 4:3
    struct Case {
        const char* way;
        std::string line;
        std::uint16_t flags;
        bool fromDesign;
        int size;
        int width, height;
    };
    const Case cases[] = {
        { "file name, ratio", pngPath, flPictStretched | flPictRatio, false, 40, frame,
            ratioHeight },
        { "blob field, ratio", "[Orders.Pic]", flPictStretched | flPictRatio, false, 40, frame,
            ratioHeight },
        { "design, ratio", "", flPictStretched | flPictRatio, true, 40, frame, ratioHeight },
        { "file name, stretched", pngPath, flPictStretched, false, 40, frame, frame },
        { "blob field, stretched", "[Orders.Pic]", flPictStretched, false, 40, frame, frame },
        { "design, stretched and centred", "", flPictStretched | flPictCenter, true, 40, frame,
            frame },
        // Drawn at its own size: what shows grows with the resolution.
        { "file name, own size", pngPath, 0, false, 40, 1200, 900 },
        { "design, own size", "", flPictCenter, true, 40, 1200, 900 },
        // A frame larger than the picture at print resolution.
        { "file name, large frame", pngPath, flPictStretched | flPictRatio, false, 200, 1200, 900 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        for (auto it = page->Objects.begin(); it != page->Objects.end();)
            it = dynamic_cast<TfrPictureView*>(it->get()) ? page->Objects.erase(it) : it + 1;
        TfrPictureView& design = picture(c.line, c.flags, c.size);
        if (c.fromDesign) {
            design.NewPicture().LoadFromFile(pngPath);
            ASSERT_EQ(design.Picture().ImageWidth(), 1200);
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
        if (c.fromDesign) {
            EXPECT_EQ(design.Picture().ImageWidth(), 1200) << "the design keeps its picture";
        }
    }
}

} // namespace
} // namespace omx
