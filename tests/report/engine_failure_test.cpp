// Every catch of the report engine that has a fallback lets a failure of
// the engine through: out of memory or a limit, planted in each, fails the
// print with its error and leaves an earlier file as it was; other errors
// keep the fallbacks that are meant for bad input.
#include "report/engine_failure.h"

#include "gui/print_recording.h"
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

} // namespace
} // namespace omx
