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
#include <fstream>
#include <map>
#include <regex>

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

namespace omx
{
namespace
{

// The door: every conversion or smooth scaling of an image in the code
// that prints or previews goes through imaging's convertedHere (the one
// call below is its own); the named files draw only the designers' and
// editors' own widgets, never a report being printed.
TEST(PicturePoolDoors, EveryImageConversionGoesThroughTheHelper)
{
    namespace fs = std::filesystem;
    const std::regex call(R"(\.(convertToFormat|convertTo|convertedTo|convertToColorTable|scaled|)"
                          R"(scaledToWidth|scaledToHeight|smoothScaled|transformed)\s*\(|)"
                          R"(QPixmap::fromImage)");
    const std::map<std::string, std::string> exceptions = {
        { "imaging/image_draw.cpp", "convertedHere itself, strip by strip" },
        { "gui/glyph_buttons.cpp", "button glyphs of the windows" },
        { "gui/head_panel.cpp", "a panel's error glyph" },
        { "action_editor/action_wizard_form.cpp", "the action wizard's pictures" },
        { "action_editor/field_def_frame.cpp", "a button glyph of the action editor" },
        { "designer/widgets/designer_cursors.cpp", "the designer's mouse cursors" },
        { "action_editor/editor_frame.cpp", "the action editor's own frame" },
        { "action_editor/object_pos_form.cpp", "the action editor's page picture" },
        { "designer/widgets/designer_window.cpp", "the designer's window" },
        { "designer/widgets/image_list.cpp", "the designer's image lists" },
        { "designer/widgets/varnel_theme.cpp", "the designer's theme" },
    };
    std::map<std::string, int> found;
    for (const char* folder : { "imaging", "report", "gui", "controls", "base", "runtime_patches",
             "designer", "action_editor", "host", "plugin", "db" }) {
        const fs::path root = fs::path(OMBREXA_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path());
            const std::string name
                = fs::relative(entry.path(), fs::path(OMBREXA_SOURCE_DIR)).generic_string();
            for (std::string line; std::getline(in, line);) {
                const std::size_t comment = line.find("//");
                if (comment != std::string::npos)
                    line.erase(comment);
                if (std::regex_search(line, call))
                    ++found[name];
            }
        }
    }
    for (const auto& [file, count] : found)
        EXPECT_TRUE(exceptions.count(file))
            << file << ": " << count << " image conversion(s) not through convertedHere";
    EXPECT_EQ(found["imaging/image_draw.cpp"], 1) << "only convertedHere converts in image_draw";
}

} // namespace
} // namespace omx
