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
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>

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

TEST_F(EngineFailureTest, EveryCatchLetsEngineFailuresThrough)
{
    const std::exception_ptr outOfMemory = std::make_exception_ptr(std::bad_alloc());
    const std::exception_ptr limit
        = std::make_exception_ptr(ReportLimitError("A page holds too much."));
    const std::exception_ptr damaged = std::make_exception_ptr(std::runtime_error("damaged"));
    const struct {
        EngineStep step;
        bool whileBuilding;
        // What an error other than the engine's gives: the fallback's
        // print, or the error itself.
        const char* otherError;
    } cases[] = {
        { EngineStep::HandPageToPrinter, true, "damaged" },
        { EngineStep::ReadPreparedObjects, true, "damaged" },
        { EngineStep::ReadPreparedObjects, false, "damaged" },
        { EngineStep::RebuildPage, false, "damaged" },
        { EngineStep::AddObject, true,
            "An error occured during processing.\rOrders by customer\rPartition: Report Title" },
        { EngineStep::MemoFormula, true, "" }, // prints "Error"
        { EngineStep::MemoFormula, false, "" },
        { EngineStep::PictureFile, true, "" }, // prints no picture
        { EngineStep::PictureBlob, true, "" },
        { EngineStep::PictureBlob, false, "" },
    };
    const std::string earlier = fileBytes(kept());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "step " << int(c.step) << (c.whileBuilding ? " while building" : " after"));
        for (const auto& [error, expected] :
            { std::pair { outOfMemory, std::string("Not enough memory to print the report.") },
                std::pair { limit, std::string("A page holds too much.") } }) {
            PlantEngineFailure(c.step, error);
            EXPECT_EQ(printError(c.whileBuilding), expected);
            EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
            PlantEngineFailure(c.step, nullptr);
        }
        PlantEngineFailure(c.step, damaged);
        EXPECT_EQ(printError(c.whileBuilding), c.otherError);
        PlantEngineFailure(c.step, nullptr);
        if (!*c.otherError) {
            EXPECT_TRUE(fileBytes(kept()) != earlier) << "the fallback prints";
            std::ofstream(kept()) << "an earlier file";
        }
    }
    // Nothing planted: the report prints.
    EXPECT_EQ(printError(true), "");
    EXPECT_EQ(printError(false), "");
}

// The end of a print job (the PDF's tail) and the drawing thread's start
// fail as out of memory does: one error, the earlier file kept, never an
// end of the process from a destructor.
TEST_F(EngineFailureTest, TheEndOfAJobAndTheDrawingThreadFailAsMemoryDoes)
{
    const std::string memory = "Not enough memory to print the report.";
    const std::string earlier = fileBytes(kept());
    for (const bool whileBuilding : { true, false }) {
        SCOPED_TRACE(whileBuilding ? "while building" : "after");
        gui::PlantPrintEndFailure(std::make_exception_ptr(std::bad_alloc()));
        EXPECT_EQ(printError(whileBuilding), memory);
        EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
    }
    for (const std::exception_ptr& error : { std::make_exception_ptr(std::bad_alloc()),
             std::make_exception_ptr(std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again))) }) {
        PlantEngineFailure(EngineStep::StartDrawingThread, error);
        EXPECT_EQ(printError(true), memory);
        EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
    }
    EXPECT_EQ(printError(true), "");
    EXPECT_TRUE(fileBytes(kept()) != earlier);
}

// Out of memory (or a size no container holds) while a picture is decoded
// fails the print, by file name, from a blob field and stored in the report
// (decoded as the report prints) alike; it is no bad picture printed as a
// success.
TEST_F(EngineFailureTest, APictureDecodedOutOfMemoryFailsThePrint)
{
    const std::string png = std::string(OMBREXA_DATA_DIR) + "/images/png/basn2c08.png";
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    connection.executeCommand("UPDATE Orders SET Pic = ?", { db::Value::blob(bytes) });
    const std::string earlier = fileBytes(kept());
    for (const std::string line : { "file", "[Orders.Pic]", "stored" }) {
        removePictures();
        picture(122, line == "file" ? png : line == "stored" ? "" : line);
        if (line == "stored") {
            auto& stored = dynamic_cast<TfrPictureView&>(*page->Objects.back());
            stored.NewPicture().LoadFromFile(png);
            MemoryStream s;
            stored.SaveToStream(s);
            s.setPosition(0);
            stored.LoadFromStream(s);
            ASSERT_FALSE(stored.PictureDecoded());
        }
        for (const bool whileBuilding : { true, false })
            for (const std::exception_ptr& error : { std::make_exception_ptr(std::bad_alloc()),
                     std::make_exception_ptr(std::length_error("vector")) }) {
                SCOPED_TRACE(
                    testing::Message() << line << (whileBuilding ? " while building" : ""));
                imaging::PlantPixelAllocationFailure(error);
                EXPECT_EQ(printError(whileBuilding), "Not enough memory to print the report.");
                EXPECT_TRUE(fileBytes(kept()) == earlier) << "kept.pdf was replaced";
                imaging::PlantPixelAllocationFailure(nullptr);
            }
        EXPECT_EQ(printError(true), "");
        std::ofstream(kept()) << "an earlier file";
    }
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
