// Every catch of the report engine that has a fallback lets a failure of
// the engine through: out of memory or a limit, planted in each, fails the
// print with its error and leaves an earlier file as it was; other errors
// keep the fallbacks that are meant for bad input.
#include "report/engine_failure.h"

#include "base/byte_stream.h"
#include "gui/print_paged.h"
#include "gui/print_recording.h"
#include "imaging/bitmap.h"
#include "imaging/image_view.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"
#include "report/print_while_building.h"
#include "tests/report/orders_report_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

using namespace omx::report;

namespace omx
{
namespace
{

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class EngineFailureTest : public report::test::OrdersReportFixture
{
protected:
    void SetUp() override
    {
        OrdersReportFixture::SetUp();
        connection.executeScript("ALTER TABLE Orders ADD COLUMN Pic BLOB;");
        addOrders(60, [](int i) { return "C" + std::to_string(1000 + i); });
        connection.executeScript("UPDATE Orders SET Pic = x'00010203';");
        orders.openQuery("SELECT Id, Customer, Amount, Pic FROM Orders ORDER BY Customer, Id");
        listReport();
        // In the data band: a formula, a picture by file name, a picture
        // from a blob field.
        memo(122, "1 + 2", flFormula).Left = 400;
        picture(122, dir.file("none.png"));
        picture(122, "[Orders.Pic]");
        std::ofstream(kept()) << "an earlier file";
    }

    void TearDown() override
    {
        for (int s = 0; s < int(EngineStep::Count); ++s)
            PlantEngineFailure(EngineStep(s), nullptr);
        gui::PlantPrintEndFailure(nullptr);
        imaging::PlantPixelAllocationFailure(nullptr);
    }

    // The page without its pictures.
    void removePictures()
    {
        std::erase_if(page->Objects,
            [](const auto& v) { return dynamic_cast<TfrPictureView*>(v.get()) != nullptr; });
    }

    void picture(int top, const std::string& line)
    {
        auto p = std::make_unique<TfrPictureView>();
        p->Left = 450;
        p->Top = top;
        p->Width = 16;
        p->Height = 16;
        p->Lines = { line };
        page->Objects.push_back(std::move(p));
    }

    std::string kept() const { return dir.file("kept.pdf"); }

    // The error of a print into kept.pdf (empty when it printed): while
    // the report is built, or after.
    std::string printError(bool whileBuilding)
    {
        try {
            if (whileBuilding) {
                if (!PrepareAndPrintToPdfFile(report, kept(), "", 1))
                    return report.ProcessingErrorText;
            } else {
                if (!report.Prepare())
                    return report.ProcessingErrorText;
                PrintPreparedToPdfFile(report, kept(), "", 1);
            }
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

// A limit of its own kind: a failure of the engine that no catch names.
class TooManyPictures : public ReportLimitError
{
public:
    using ReportLimitError::ReportLimitError;
};

TEST_F(EngineFailureTest, EveryCatchLetsEngineFailuresThrough)
{
    const std::string memory = "Not enough memory to print the report.";
    const std::exception_ptr damaged = std::make_exception_ptr(std::runtime_error("damaged"));
    const std::string images = std::string(OMBREXA_DATA_DIR) + "/images/";
    // A picture of one reader, by file name, in place of the fixture's: the
    // failure is planted as the first record's name is worked out, so that
    // the next pixels asked for are the reader's.
    const auto pictureOf = [&](const std::string& name) {
        return [this, images, name](const std::exception_ptr& error) {
            removePictures();
            picture(122, "[PictureFolder]" + name);
            report.OnGetValue = [images, error, once = std::make_shared<bool>(true)](
                                    const std::string& variable, Variant& value) {
                if (variable != "PictureFolder")
                    return;
                value = Variant(images);
                if (std::exchange(*once, false))
                    imaging::PlantPixelAllocationFailure(error);
            };
        };
    };
    const auto atStep = [](EngineStep step) {
        return [step](const std::exception_ptr& error) { PlantEngineFailure(step, error); };
    };
    // The data source fails to open: the host's open of the table a data
    // band names, or the source's own.
    const auto tableOpen = [this](const std::exception_ptr& error) {
        report.OnCreateDataset = [this, error](const std::string& name, TfrDataset*& ds) {
            if (error)
                std::rethrow_exception(error);
            if (name == "Orders")
                ds = &source;
        };
    };
    const auto sourceOpen = [this](const std::exception_ptr& error) {
        source.OnOpen = nullptr;
        if (error)
            source.OnOpen = [error](TfrDataset&) { std::rethrow_exception(error); };
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Orders") {
                source.OpenSource();
                ds = &source;
            }
        };
    };
    // A picture stored in the report, decoded as the report prints.
    const auto storedPicture = [this, images](const std::exception_ptr& error) {
        removePictures();
        picture(122, "");
        auto& stored = dynamic_cast<TfrPictureView&>(*page->Objects.back());
        stored.NewPicture().LoadFromFile(images + "png/basn2c08.png");
        MemoryStream s;
        stored.SaveToStream(s);
        s.setPosition(0);
        stored.LoadFromStream(s);
        ASSERT_FALSE(stored.PictureDecoded());
        imaging::PlantPixelAllocationFailure(error);
    };
    const auto printEnd = [](const std::exception_ptr& error) { gui::PlantPrintEndFailure(error); };
    const struct {
        const char* door;
        std::function<void(const std::exception_ptr&)> plant;
        bool whileBuilding;
        // What an error other than the engine's gives: the fallback's
        // print, or the error itself.
        const char* otherError;
    } cases[] = {
        { "page to printer", atStep(EngineStep::HandPageToPrinter), true, "damaged" },
        { "prepared objects", atStep(EngineStep::ReadPreparedObjects), true, "damaged" },
        { "prepared objects", atStep(EngineStep::ReadPreparedObjects), false, "damaged" },
        { "page rebuilt", atStep(EngineStep::RebuildPage), false, "damaged" },
        { "object added", atStep(EngineStep::AddObject), true,
            "An error occured during processing.\rOrders by customer\rPartition: Report Title" },
        { "formula", atStep(EngineStep::MemoFormula), true, "" }, // prints "Error"
        { "formula", atStep(EngineStep::MemoFormula), false, "" },
        { "picture file", atStep(EngineStep::PictureFile), true, "" }, // prints no picture
        { "picture blob", atStep(EngineStep::PictureBlob), true, "" },
        { "picture blob", atStep(EngineStep::PictureBlob), false, "" },
        { "drawing thread", atStep(EngineStep::StartDrawingThread), true, "damaged" },
        { "end of the job", printEnd, true, "damaged" },
        { "end of the job", printEnd, false, "damaged" },
        { "data source opened", sourceOpen, true, "damaged" },
        { "data source opened", sourceOpen, false, "damaged" },
        { "table opened by the host", tableOpen, true, "damaged" },
        { "table opened by the host", tableOpen, false, "damaged" },
        // Inside each picture reader (a bad picture prints as none).
        { "PNG", pictureOf("png/basn2c08.png"), true, "" },
        { "PNG", pictureOf("png/basn2c08.png"), false, "" },
        { "JPEG", pictureOf("jpeg/baseline.jpg"), true, "" },
        { "GIF", pictureOf("gif/chi.gif"), true, "" },
        { "BMP", pictureOf("bmp/g/pal1.bmp"), true, "" },
        { "TIFF LZW", pictureOf("tiff/lzw-single-strip.tiff"), true, "" },
        { "TIFF CCITT G3", pictureOf("tiff/made/g3-2d.tif"), true, "" },
        { "TIFF CCITT G4", pictureOf("tiff/testfax4.tiff"), true, "" },
        { "PCX", pictureOf("pcx/24bit.pcx"), true, "" },
        { "ICO", pictureOf("ico/bmp-24bpp-mask.ico"), true, "" },
        { "ICO of a PNG", pictureOf("ico/png-32bpp-alpha.ico"), true, "" },
        // A metafile read back from the page's record is decoded there: a
        // picture that cannot be decoded prints as none.
        { "WMF", pictureOf("metafile/shapes.wmf"), true, "" },
        { "EMF", pictureOf("metafile/shapes.emf"), true, "" },
        // A picture stored in the report is decoded as its copy is made,
        // where no fallback stands: any failure stops the print.
        { "PNG stored in the report", storedPicture, true, "damaged" },
        { "PNG stored in the report", storedPicture, false, "damaged" },
    };
    const std::string earlier = "an earlier file";
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.door << (c.whileBuilding ? " while building" : " after"));
        // Out of memory, a size no container holds, a limit, and a limit of
        // a kind no catch names.
        for (const auto& [error, expected] :
            { std::pair { std::make_exception_ptr(std::bad_alloc()), memory },
                std::pair { std::make_exception_ptr(std::length_error("vector")), memory },
                std::pair { std::make_exception_ptr(ReportLimitError("A page holds too much.")),
                    std::string("A page holds too much.") },
                std::pair { std::make_exception_ptr(TooManyPictures("Too many pictures.")),
                    std::string("Too many pictures.") } }) {
            std::ofstream(kept()) << earlier;
            c.plant(error);
            EXPECT_EQ(printError(c.whileBuilding), expected);
            EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
            c.plant(nullptr);
        }
        std::ofstream(kept()) << earlier;
        c.plant(damaged);
        EXPECT_EQ(printError(c.whileBuilding), c.otherError);
        c.plant(nullptr);
        // The fallback prints; an error keeps the earlier file.
        EXPECT_EQ(fileBytes(kept()) == earlier, *c.otherError != 0);
    }
    std::ofstream(kept()) << earlier;
    // A data band over a table the host does not have stops the print too.
    report.DataBandsNeedTables = true;
    report.OnCreateDataset = [](const std::string&, TfrDataset*&) {};
    EXPECT_EQ(printError(true),
        "The table Orders could not be opened. Data Body names no table of the database.");
    EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
    tableOpen(nullptr);
    EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
    // Nothing planted: the report prints.
    EXPECT_EQ(printError(true), "");
    EXPECT_EQ(printError(false), "");
}

// The drawing thread that cannot start (the system has no thread to give)
// is out of memory.
TEST_F(EngineFailureTest, NoThreadToDrawIsOutOfMemory)
{
    const std::string earlier = fileBytes(kept());
    PlantEngineFailure(EngineStep::StartDrawingThread,
        std::make_exception_ptr(
            std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))));
    EXPECT_EQ(printError(true), "Not enough memory to print the report.");
    EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
}

// A line longer than a prepared record holds (65,535 bytes) in a text
// object that does not stretch fails the build saying why, not with the
// object's error alone.
TEST_F(EngineFailureTest, ALineTooLongForAPreparedRecordSaysWhy)
{
    connection.executeCommand("UPDATE Orders SET Customer = ? WHERE Id = 1",
        { db::Value::text(std::string(66000, 'x')) });
    EXPECT_EQ(printError(true),
        "An error occured during processing.\r[Orders.Customer] [Orders.Amount]\rPartition: "
        "Data Body\rThe report file format cannot store a text line length of 66004 (at most "
        "65535)");
}

// A picture that cannot be loaded prints as none: no bad-picture mark.
TEST_F(EngineFailureTest, APictureThatCannotBeLoadedIsNone)
{
    TfrPictureView view;
    view.Width = view.Height = 40;
    view.LoadFromFileName(dir.file("none.png"), nullptr);
    EXPECT_TRUE(view.Picture().IsEmpty());
    std::ofstream(dir.file("bad.png")) << "no picture at all";
    view.LoadFromFileName(dir.file("bad.png"), nullptr);
    EXPECT_TRUE(view.Picture().IsEmpty());
}

} // namespace
} // namespace omx
