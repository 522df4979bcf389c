// The bounds of one prepared page, held at their numbers exactly: a page of
// kMaxPageObjects objects and one of kMaxPageBytes bytes of object records
// print; one object or one byte more fails the print with the limit's
// error and leaves the earlier PDF as it was. Each object printed counts
// once: objects of a band that did not fit and printed after the page
// break, and objects of a counting pass, are not counted again.
#include "report/page_limits.h"

#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"
#include "report/print_while_building.h"
#include "tests/report/orders_report_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

class PageBoundsTest : public report::test::OrdersReportFixture
{
protected:
    void SetUp() override
    {
        OrdersReportFixture::SetUp();
        report.ShowProgress = false;
        // "Rows": `rows` records, no database.
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name != "Rows")
                return;
            rowSource.RangeEnd = reCount;
            rowSource.RangeEndCount = rows;
            ds = &rowSource;
        };
        std::ofstream(kept()) << "an earlier file";
    }

    std::string kept() const { return dir.file("kept.pdf"); }

    // Prints into kept.pdf while the report is built: the error, or empty.
    std::string print()
    {
        if (!PrepareAndPrintToPdfFile(report, kept(), "", 1))
            return report.ProcessingErrorText;
        return {};
    }

    // Objects printed on each page, and the bytes of their records.
    struct PageCount {
        std::size_t objects = 0;
        std::int64_t bytes = 0;
    };
    std::vector<PageCount> counts()
    {
        std::vector<PageCount> out;
        for (int i = 0; i < report.EMFPages->Count(); ++i) {
            const MemoryStream stream = report.EMFPages->PageStream(i);
            PageCount c;
            c.bytes = std::int64_t(stream.data().size()) - 4; // the stream's header
            ForEachPreparedObject(stream.data(), [&c](TfrView&) { ++c.objects; });
            // The bound counts what the page prints.
            EXPECT_EQ(report.EMFPages->GetPage(i).Records.recordCount, c.objects + 1) << i;
            out.push_back(c);
        }
        return out;
    }

    // A data band over "Rows" of height 0 (every record on the first page)
    // with `perRow` text objects.
    void rowBand(int perRow, const std::string& text = {})
    {
        band(btMasterData, 100, 0, "MasterData1", 0, "Rows");
        for (int k = 0; k < perRow; ++k) {
            TfrMemoView& m = memo(100, text, flWordWrap, 4);
            m.Width = 10;
        }
    }

    TfrDataset rowSource;
    int rows = 0;
};

TEST_F(PageBoundsTest, APageOfTheMostObjectsPrintsAndOneMoreFails)
{
    constexpr int perRow = 20;
    static_assert(kMaxPageObjects % perRow == 0);
    rows = int(kMaxPageObjects / perRow);
    band(btReportTitle, 40, 0, "Title");
    TfrMemoView& title = memo(40, "one more");
    rowBand(perRow);
    for (const bool oneMore : { false, true }) {
        SCOPED_TRACE(oneMore);
        title.Visible = oneMore ? 1 : 0; // a hidden object prints nothing
        const std::string earlier = fileBytes(kept());
        const std::string error = print();
        if (!oneMore) {
            ASSERT_EQ(error, "");
            EXPECT_NE(fileBytes(kept()), earlier);
            EXPECT_EQ(report.EMFPages->Count(), 1);
        } else {
            EXPECT_EQ(error, "A page holds more than 200000 objects: page 1 is not printed.");
            EXPECT_EQ(fileBytes(kept()), earlier) << "kept.pdf was replaced";
        }
    }
    // Built without printing, the page holds each printed object once.
    title.Visible = 0;
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const auto c = counts();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].objects, kMaxPageObjects);
}

// A page of the most bytes of records: the title's text makes up what the
// rows leave, to the byte; one more character is one byte past the bound.
TEST_F(PageBoundsTest, APageOfTheMostBytesPrintsAndOneByteMoreFails)
{
    const std::string line(60000, 'x');
    rows = 1000;
    band(btReportTitle, 40, 0, "Title");
    TfrMemoView& title = memo(40, "", flWordWrap, 4);
    title.Width = 10;
    rowBand(1, line + "\r\n" + line + "\r\n" + line + "\r\n" + line);
    // The bytes of a page whose title holds `lines` lines of `line`, built
    // without printing.
    const auto pageBytes = [&](int titleLines, int rowCount) {
        title.Lines.assign(std::size_t(titleLines), line);
        rows = rowCount;
        EXPECT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        return counts().at(0).bytes;
    };
    const std::int64_t perRow = pageBytes(1, 1) - pageBytes(1, 0);
    const std::int64_t wanted = kMaxPageBytes - 1000 * perRow;
    // The title's record: a fixed part, and per line its length and text.
    const std::int64_t oneLine = pageBytes(1, 0);
    const std::int64_t perLine = pageBytes(2, 0) - oneLine;
    const int fullLines = int((wanted - oneLine) / perLine) + 1;
    title.Lines.assign(std::size_t(fullLines), line);
    // A last line of its own: its length and its text.
    const std::int64_t shortBy
        = wanted - (oneLine + (fullLines - 1) * perLine) - (perLine - std::int64_t(line.size()));
    ASSERT_GT(shortBy, 0);
    ASSERT_LT(shortBy, std::int64_t(line.size()));
    title.Lines.push_back(std::string(std::size_t(shortBy), 'y'));
    rows = 1000;
    for (const bool oneMore : { false, true }) {
        SCOPED_TRACE(oneMore);
        if (oneMore)
            title.Lines.back() += 'y';
        const std::string earlier = fileBytes(kept());
        const std::string error = print();
        if (!oneMore) {
            ASSERT_EQ(error, "");
            EXPECT_NE(fileBytes(kept()), earlier);
            ASSERT_TRUE(report.Prepare());
            EXPECT_EQ(counts().at(0).bytes, kMaxPageBytes);
        } else {
            EXPECT_EQ(error, "A page holds more than 256 MB of objects: page 1 is not printed.");
            EXPECT_EQ(fileBytes(kept()), earlier) << "kept.pdf was replaced";
        }
    }
}

// Bands that do not fit print after the page break, in two passes ("Page N
// of M"): every page holds the objects printed on it once.
TEST_F(PageBoundsTest, ObjectsCountOncePerPageAcrossPageBreaksAndPasses)
{
    rows = 100;
    band(btMasterData, 100, 40, "MasterData1", 0, "Rows");
    memo(100, "[LINE#]");
    memo(120, "row");
    band(btPageFooter, 780, 20, "PageFooter");
    memo(782, "Page [PAGE#] of [TOTALPAGES]");
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const auto c = counts();
    ASSERT_GE(c.size(), 5u);
    std::size_t objects = 0;
    for (const PageCount& page : c)
        objects += page.objects;
    // Two per row and the footer on each page.
    EXPECT_EQ(objects, 2 * 100 + c.size());
}

} // namespace
} // namespace omx
