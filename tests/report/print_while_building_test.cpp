// Printing while the report is built: the same job as building first and
// printing after, "Page N of M" in two passes, and a build or a job that
// fails or is cancelled part-way leaving no file and stopping the other
// side.
#include "report/print_while_building.h"

#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/print_pdf.h"
#include "gui/print_recording.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"
#include "tests/db/db_test_support.h"
#include "tests/report/orders_report_fixture.h"
#include "tests/report/pdf_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::report;

namespace omx
{
namespace
{

// A recording that fails on the page it is told to: BeginJob for the first,
// NewPage for a later one.
class FailingTarget : public RecordingPrintTarget
{
public:
    explicit FailingTarget(int failingPage)
        : m_failingPage(failingPage)
    {
    }
    void BeginJob(const std::string& title, const PrintPaper& paper) override
    {
        fail();
        RecordingPrintTarget::BeginJob(title, paper);
    }
    void NewPage(const PrintPaper& paper) override
    {
        fail();
        RecordingPrintTarget::NewPage(paper);
    }

private:
    void fail()
    {
        if (++m_page == m_failingPage)
            throw std::runtime_error("The print output cannot be written.");
    }
    int m_failingPage;
    int m_page = 0;
};

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PrintWhileBuildingTest : public report::test::OrdersReportFixture
{
protected:
    void SetUp() override
    {
        OrdersReportFixture::SetUp();
        addOrders(kOrders, [](int i) { return "C" + std::to_string(1000 + i / 7); });
        listReport();
    }

    // Stops the build once it reaches page `n` of the final pass, as the
    // progress window's Cancel does.
    void cancelAtPage(int n)
    {
        report.OnProgress = [this, n](int at) {
            if (report.FinalPass && at == n)
                report.Terminated = report.Cancelled = true;
        };
    }

    // Fails the build on the object of row `n` of the final pass.
    void failAtRow(int n)
    {
        report.OnEnterRect = [this, n, rows = 0](StringList& lines, TfrView&) mutable {
            if (report.FinalPass && lines.front().rfind("[Orders", 0) == 0 && ++rows == n)
                throw std::runtime_error("no such field");
        };
    }

    // Nothing but `keep` in the folder (the database aside): no file of
    // the job's own is left behind.
    void expectOnlyFile(const std::string& keep)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "orders.sqlite")
                names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, keep.empty() ? std::vector<std::string> {} : std::vector { keep });
    }

    static constexpr int kOrders = 700; // 20 pages
};

// Every call, paper, text and pixel of the job is that of the job printed
// after the build, whatever the page list and the copies; a job that keeps
// no page prints the same and leaves every page without its records.
TEST_F(PrintWhileBuildingTest, PrintsTheSameJobAsPrintingAfterTheBuild)
{
    const auto expectSameJob
        = [](const RecordingPrintTarget& during, const RecordingPrintTarget& after) {
              ASSERT_EQ(during.calls(), after.calls());
              ASSERT_EQ(during.pages().size(), after.pages().size());
              for (std::size_t p = 0; p < after.pages().size(); ++p) {
                  const RecordedPage& a = after.pages()[p];
                  const RecordedPage& d = during.pages()[p];
                  EXPECT_EQ(d.paper, a.paper) << p;
                  ASSERT_EQ(d.texts.size(), a.texts.size()) << p;
                  for (std::size_t t = 0; t < a.texts.size(); ++t)
                      EXPECT_TRUE(d.texts[t].x == a.texts[t].x && d.texts[t].y == a.texts[t].y
                          && d.texts[t].text == a.texts[t].text)
                          << p << ": " << d.texts[t].text << " for " << a.texts[t].text;
                  EXPECT_EQ(d.image, a.image) << p;
              }
          };
    const std::vector<std::pair<std::string, int>> cases { { "", 1 }, { "2-3, 19", 2 }, { "7", 1 },
        { "30-40", 1 } };
    for (const auto& [pageList, copies] : cases) {
        SCOPED_TRACE(pageList);
        ASSERT_TRUE(report.Prepare());
        RecordingPrintTarget after;
        report.PrintPreparedTo(after, pageList, copies);
        RecordingPrintTarget during;
        ASSERT_TRUE(PrepareAndPrint(report, during, pageList, copies));
        expectSameJob(during, after);
        EXPECT_FALSE(report.EMFPages->GetPage(6).Records.bytes.empty());

        RecordingPrintTarget dropping;
        ASSERT_TRUE(
            PrepareAndPrint(report, dropping, pageList, copies, PagesAfterPrinting::Dropped));
        expectSameJob(dropping, after);
        ASSERT_EQ(report.EMFPages->Count(), 20);
        for (int p = 0; p < report.EMFPages->Count(); ++p)
            EXPECT_TRUE(report.EMFPages->GetPage(p).Records.bytes.empty()) << p;
    }
}

// The PDF file is the one printed after the build, byte for byte but for
// its dates, with "Page N of M" right on every page.
TEST_F(PrintWhileBuildingTest, PdfFileIsTheOnePrintedAfterTheBuild)
{
    ASSERT_TRUE(report.Prepare());
    const int pages = report.EMFPages->Count();
    ASSERT_EQ(pages, 20);
    PrintPreparedToPdfFile(report, dir.file("after.pdf"), "", 1);
    ASSERT_TRUE(PrepareAndPrintToPdfFile(report, dir.file("during.pdf"), "", 1));
    EXPECT_EQ(report.EMFPages->Count(), pages);
    EXPECT_EQ(omx::test::pdfPageCount(dir.file("during.pdf")), pages);
    const std::regex dates(R"(/(CreationDate|ModDate) \(D:[^)]*\))");
    const std::string after = std::regex_replace(fileBytes(dir.file("after.pdf")), dates, "");
    const std::string during = std::regex_replace(fileBytes(dir.file("during.pdf")), dates, "");
    EXPECT_TRUE(after == during) << "the files differ";

    RecordingPrintTarget target;
    ASSERT_TRUE(PrepareAndPrint(report, target, "", 1));
    ASSERT_EQ(int(target.pages().size()), pages);
    for (int p = 0; p < pages; ++p) {
        const auto& texts = target.pages()[std::size_t(p)].texts;
        const std::string expected
            = "Page " + std::to_string(p + 1) + " of " + std::to_string(pages);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const RecordedText& t) {
            return t.text == expected;
        })) << expected;
    }
}

// A build that fails on a row in the middle of the report, or is cancelled
// there, leaves an earlier file of that name as it was and no file of its
// own, though its first pages were printed already.
TEST_F(PrintWhileBuildingTest, FailedOrCancelledBuildLeavesNoFile)
{
    ASSERT_TRUE(PrepareAndPrintToPdfFile(report, dir.file("kept.pdf"), "1", 1));
    const std::string kept = fileBytes(dir.file("kept.pdf"));
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        const auto stopPartWay = [&] { cancel ? cancelAtPage(12) : failAtRow(400); };
        stopPartWay();
        EXPECT_FALSE(PrepareAndPrintToPdfFile(report, dir.file("kept.pdf"), "", 1));
        stopPartWay();
        EXPECT_FALSE(PrepareAndPrintToPdfFile(report, dir.file("new.pdf"), "", 1));
        EXPECT_EQ(report.ProcessingError, !cancel);
        EXPECT_EQ(report.Cancelled, cancel);
        if (!cancel) {
            EXPECT_EQ(report.ProcessingErrorText,
                "An error occured during processing.\r[Orders.Customer] [Orders.Amount]"
                "\rPartition: Data Body");
        }
        EXPECT_EQ(fileBytes(dir.file("kept.pdf")), kept);
        expectOnlyFile("kept.pdf");

        // Pages were printed before the build stopped; the job is aborted.
        RecordingPrintTarget target;
        stopPartWay();
        EXPECT_FALSE(PrepareAndPrint(report, target, "", 1));
        ASSERT_GE(target.calls().size(), 3u);
        EXPECT_EQ(target.calls().back(), "abort");
        EXPECT_LT(target.pages().size(), 12u);
        report.OnProgress = nullptr;
        report.OnEnterRect = nullptr;
    }
    ASSERT_TRUE(PrepareAndPrintToPdfFile(report, dir.file("new.pdf"), "", 1));
    EXPECT_EQ(omx::test::pdfPageCount(dir.file("new.pdf")), 20);
}

// A job that fails, on its first page or a later one, stops the build
// within the pages waiting to be drawn, and its error is the one thrown.
TEST_F(PrintWhileBuildingTest, FailingJobStopsTheBuildWithItsError)
{
    for (const int failing : { 1, 4 }) {
        SCOPED_TRACE(failing);
        FailingTarget target(failing);
        try {
            PrepareAndPrint(report, target, "", 1);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The print output cannot be written.");
        }
        EXPECT_EQ(target.pages().size(), std::size_t(failing - 1));
        EXPECT_LT(report.EMFPages->Count(), 20);
        EXPECT_FALSE(report.Terminated);
    }
    // The report builds and prints again.
    RecordingPrintTarget target;
    EXPECT_TRUE(PrepareAndPrint(report, target, "", 1));
    EXPECT_EQ(target.pages().size(), 20u);
}

// An error that ends the build (not one of an object) is thrown once the
// drawing stopped; an unreadable page list is one before anything runs.
TEST_F(PrintWhileBuildingTest, ErrorsEndingTheBuildAreThrownAfterTheDrawingStopped)
{
    int records = 0;
    source.OnNext = [this, &records](TfrDataset&) {
        if (report.FinalPass && ++records == 500)
            throw std::logic_error("table gone");
    };
    RecordingPrintTarget target;
    EXPECT_THROW(PrepareAndPrint(report, target, "", 1), std::logic_error);
    EXPECT_TRUE(target.calls().empty() || target.calls().back() == "abort");
    EXPECT_FALSE(target.printing());

    source.OnNext = nullptr;
    RecordingPrintTarget none;
    EXPECT_THROW(PrepareAndPrint(report, none, "1,x", 1), std::invalid_argument);
    EXPECT_TRUE(none.calls().empty());
    EXPECT_THROW(
        PrepareAndPrintToPdfFile(report, dir.file("x.pdf"), "x", 1), std::invalid_argument);
    expectOnlyFile("");
}

} // namespace
} // namespace omx
