// Printing never waits on Qt's global thread pool: Qt converts and scales
// large images in parts on that pool, and where no thread can be made (a
// process short of memory) the parts never run and the print hangs. Here
// the pool cannot run anything while a report with a large picture with an
// alpha channel prints to a PDF file.
#include "report/print_pdf_file.h"
#include "tests/imaging/pool_blocker.h"
#include "tests/report/orders_report_fixture.h"
#include "tests/report/pdf_pages.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

using namespace omx::report;

namespace omx
{
namespace
{

// A picture of n x n pixels, half transparent or opaque (24 bits), as PNG
// bytes.
std::vector<std::uint8_t> png(int n, bool alpha)
{
    QImage image(n, n, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(qRgba(200, 40, 0, alpha ? 128 : 255));
    for (int y = 0; y < n; ++y)
        image.setPixel(y, y, qRgba(0, 0, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

class PicturePoolTest : public report::test::OrdersReportFixture
{
};

TEST_F(PicturePoolTest, LargePicturesPrintWhileTheThreadPoolRunsNothing)
{
    connection.executeScript("ALTER TABLE Orders ADD COLUMN Pic BLOB;");
    addOrders(2, [](int i) { return "C" + std::to_string(i); });
    // Blended through an alpha channel, and drawn opaque from 24 bits.
    connection.executeCommand(
        "UPDATE Orders SET Pic = ? WHERE Id = 1", { db::Value::blob(png(2000, true)) });
    connection.executeCommand(
        "UPDATE Orders SET Pic = ? WHERE Id = 2", { db::Value::blob(png(2000, false)) });
    orders.openQuery("SELECT Id, Customer, Amount, Pic FROM Orders ORDER BY Id");
    band(btMasterData, 120, 500, "MasterData1", 0, "Orders"); // a page each
    auto picture = std::make_unique<TfrPictureView>();
    picture->Left = 40;
    picture->Top = 122;
    picture->Width = 260; // 2000 pixels at print resolution fit: kept whole
    picture->Height = 260;
    picture->Flags = flPictStretched | flPictRatio;
    picture->Lines = { "[Orders.Pic]" };
    page->Objects.push_back(std::move(picture));

    for (const char* pages : { "1", "2" }) {
        SCOPED_TRACE(pages);
        const std::string file = dir.file(std::string("pool") + pages + ".pdf");
        test::PoolBlocker blocker;
        EXPECT_TRUE(blocker.runGuarded([&] {
            ASSERT_TRUE(PrepareAndPrintToPdfFile(report, file, pages, 1));
        })) << "the print waited on the thread pool";
        blocker.release();
        EXPECT_EQ(omx::test::pdfPageCount(file), 1);
    }
}

} // namespace
} // namespace omx
