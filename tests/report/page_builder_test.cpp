// Page building over a small SQLite table: titles, page headers and
// footers with their first- and last-page flags, two passes for the page
// total, groups with footer totals, page breaks, bands that never fit,
// processing errors and cancelled passes; and the print job's page order.
#include "report/page_builder.h"

#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/print_pdf.h"
#include "gui/print_recording.h"
#include "imaging/image_view.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/memo_layout.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "report_test_support.h"
#include "tests/db/db_test_support.h"
#include "tests/report/orders_report_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include "tests/gui/qt_gui_env.h"
#include "tests/report/pdf_pages.h"

using namespace omx::gui;
using namespace omx::report;

namespace omx
{
namespace
{

// One line of a prepared page: the text of a text object and its top.
struct PrintedLine {
    int top;
    std::string text;
};

std::vector<PrintedLine> pageLines(TfrReport& report, int index)
{
    report.EMFPages->RebuildPage(index);
    std::vector<PrintedLine> lines;
    for (const auto& view : report.EMFPages->GetPage(index).Page->Objects)
        if (view->ObjectType == gtMemo)
            lines.push_back({ view->Top, StringListText(view->Lines) });
    for (auto& l : lines)
        while (!l.text.empty() && (l.text.back() == '\n' || l.text.back() == '\r'))
            l.text.pop_back();
    return lines;
}

std::vector<std::string> pageTexts(TfrReport& report, int index)
{
    std::vector<std::string> texts;
    for (const auto& l : pageLines(report, index))
        texts.push_back(l.text);
    return texts;
}

class PageBuilderTest : public report::test::OrdersReportFixture
{
};

TEST_F(PageBuilderTest, ListWithTitleHeaderAndPageTotalInTwoPasses)
{
    addOrders(100, [](int i) { return "C" + std::to_string(1000 + i); });
    listReport();
    std::vector<int> begun;
    report.OnBeginPage = [&](int n) { begun.push_back(n); };
    ASSERT_TRUE(report.Prepare());
    const int pages = report.EMFPages->Count();
    // 36 rows fit the first page below the title, 36 the others below the
    // page header (746 points between the top margin and the footer).
    ASSERT_EQ(pages, 3);
    EXPECT_EQ(pageTexts(report, 2).back(), "Page 3 of 3");
    EXPECT_EQ(report.TwoPass, -1);
    // Both passes add their pages.
    EXPECT_EQ(begun, (std::vector<int> { 0, 1, 2, 0, 1, 2 }));

    int next = 1;
    for (int p = 0; p < pages; ++p) {
        const auto texts = pageTexts(report, p);
        ASSERT_GE(texts.size(), 2u);
        if (p == 0)
            EXPECT_EQ(texts.front(), "Orders by customer");
        else
            EXPECT_EQ(texts.front(), "Customer / Amount");
        EXPECT_EQ(texts.back(), "Page " + std::to_string(p + 1) + " of " + std::to_string(pages));
        for (const auto& t : texts)
            if (t.rfind("C1", 0) == 0) {
                EXPECT_EQ(t.substr(0, 5), "C" + std::to_string(1000 + next)) << p;
                ++next;
            }
    }
    EXPECT_EQ(next, 101) << "every record printed once, in order";
    // Rows follow each other 20 points apart from the top margin.
    const auto first = pageLines(report, 0);
    EXPECT_EQ(first[0].top, 36 + 5);
    EXPECT_EQ(first[1].top, 36 + 30 + 2);
    EXPECT_EQ(first[2].top, 36 + 30 + 20 + 2);
}

TEST_F(PageBuilderTest, PageFooterFlagsForFirstAndLastPage)
{
    addOrders(60, [](int i) { return "C" + std::to_string(1000 + i); });
    listReport(0); // neither on the first nor on the last page
    std::vector<int> ended;
    report.OnEndPage = [&](int n) { ended.push_back(n); };
    ASSERT_TRUE(report.Prepare());
    ASSERT_EQ(report.EMFPages->Count(), 2);
    EXPECT_NE(pageTexts(report, 0).back().rfind("Page", 0), 0u);
    EXPECT_NE(pageTexts(report, 1).back().rfind("Page", 0), 0u);
    EXPECT_TRUE(ended.empty());

    report.Pages->GetPage(0).Objects[6]->Flags = flBandOnLastPage;
    ended.clear();
    ASSERT_TRUE(report.Prepare());
    EXPECT_NE(pageTexts(report, 0).back().rfind("Page", 0), 0u);
    EXPECT_EQ(pageTexts(report, 1).back(), "Page 2 of 2");
    EXPECT_EQ(ended, (std::vector<int> { 1, 1 })); // once per pass
}

TEST_F(PageBuilderTest, PageHeaderOnTheFirstPageOnlyWithItsFlag)
{
    addOrders(5, [](int i) { return "C" + std::to_string(i); });
    listReport();
    ASSERT_TRUE(report.Prepare());
    auto texts = pageTexts(report, 0);
    EXPECT_EQ(texts[0], "Orders by customer");
    EXPECT_EQ(texts[1], "C1 1.5");

    page->Objects[2]->Flags |= flBandOnFirstPage;
    ASSERT_TRUE(report.Prepare());
    texts = pageTexts(report, 0);
    EXPECT_EQ(texts[1], "Customer / Amount");
    EXPECT_EQ(texts[2], "C1 1.5");
}

TEST_F(PageBuilderTest, GroupsPrintHeadersAndFooterTotals)
{
    addOrders(9, [](int i) { return i <= 4 ? "Ann" : i <= 5 ? "Bob" : "Cy"; });
    band(btGroupHeader, 60, 20, "GroupHeader1", 0, "[Orders.Customer]");
    memo(62, "Customer [Orders.Customer]");
    band(btMasterData, 90, 20, "MasterData1", 0, "Orders");
    memo(92, "[Orders.Id]: [Orders.Amount]");
    band(btGroupFooter, 120, 20, "GroupFooter1", 0);
    memo(122, "SUM([Orders.Amount])|0.00", flFormula);
    memo(122, "COUNT(MasterData1)", flFormula).Left = 400;
    band(btReportSummary, 150, 20, "Summary", 0);
    memo(152, "SUM([Orders.Amount], MasterData1)|0.00", flFormula);
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    ASSERT_EQ(report.EMFPages->Count(), 1);
    const std::vector<std::string> expected = { "Customer Ann", "1: 1.5", "2: 3", "3: 4.5", "4: 6",
        "15.00", "4", "Customer Bob", "5: 7.5", "7.50", "1", "Customer Cy", "6: 9", "7: 10.5",
        "8: 12", "9: 13.5", "45.00", "4", "67.50" };
    EXPECT_EQ(pageTexts(report, 0), expected);
}

TEST_F(PageBuilderTest, FooterSumsSeeThePageFooterTextOfEachRecord)
{
    // While a record is counted the page footer is evaluated before the
    // summary, so VALUE in the summary's sum is the page footer's text for
    // that record: its page number, unless the data has a field of that
    // name, which the footer then prints.
    const struct {
        const char* query;
        std::string expected;
    } cases[] = {
        // 36 rows on each of the first two pages, 28 on the third.
        { "SELECT Id, Customer, Amount FROM Orders ORDER BY Id", "192" },
        { "SELECT Id AS \"PAGE#\", Customer, Amount FROM Orders ORDER BY Id", "5050" },
    };
    addOrders(100, [](int i) { return "C" + std::to_string(1000 + i); });
    band(btReportTitle, 40, 30, "Title");
    memo(45, "Orders");
    band(btPageHeader, 80, 20, "PageHeader", flBandOnLastPage);
    memo(82, "Customer / Amount");
    band(btMasterData, 120, 20, "MasterData1", 0, "Orders");
    memo(122, "[Orders.Customer]");
    band(btReportSummary, 160, 20, "Summary", 0);
    memo(162, "SUM([VALUE], MasterData1)", flFormula);
    band(btPageFooter, 780, 20, "PageFooter");
    memo(782, "[PAGE#]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        orders.close();
        orders.openQuery(c.query);
        ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        const int last = report.EMFPages->Count() - 1;
        ASSERT_EQ(last, 2);
        const auto texts = pageTexts(report, last);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], c.expected);
    }
}

TEST_F(PageBuilderTest, DataBandPageBreakAfterEachRecordButTheLast)
{
    addOrders(3, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", flBandPageBreak, "Orders");
    memo(62, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    ASSERT_EQ(report.EMFPages->Count(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(pageTexts(report, p), (std::vector<std::string> { "C" + std::to_string(p + 1) }));
}

TEST_F(PageBuilderTest, BandThatCanNeverFitEndsTheBuild)
{
    addOrders(4, [](int i) { return "C" + std::to_string(i); });
    band(btPageHeader, 40, 900, "PageHeader", flBandOnFirstPage);
    memo(42, "Too tall header");
    band(btMasterData, 960, 1200, "MasterData1", 0, "Orders");
    memo(962, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    // Each record takes a page of its own; no page is added without end.
    EXPECT_LE(report.EMFPages->Count(), 5);
    int records = 0;
    for (int p = 0; p < report.EMFPages->Count(); ++p)
        for (const auto& t : pageTexts(report, p))
            records += t.rfind("C", 0) == 0;
    EXPECT_EQ(records, 4);
}

// A frame width no writer stores (negative, or not a number) is no width
// while the pages are built: a stretched, wrapped text in a splitting band
// still measures and prints.
TEST_F(PageBuilderTest, FrameWidthsOutOfRangePrint)
{
    addOrders(2, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 120, 20, "MasterData1", flBandStretched | flBandSplit, "Orders");
    TfrMemoView& text = memo(
        122, "[Orders.Customer] wraps over several lines of the page", flStretched | flWordWrap);
    text.FrameLines = frAll;
    for (const float width : { std::numeric_limits<float>::lowest(), -2147483648.0f, -3.0f,
             std::numeric_limits<float>::quiet_NaN() }) {
        SCOPED_TRACE(width);
        text.FrameWidth = width;
        ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        std::vector<std::string> printed;
        for (int p = 0; p < report.EMFPages->Count(); ++p)
            for (const auto& t : pageTexts(report, p))
                printed.push_back(t.substr(0, 2));
        EXPECT_EQ(printed, (std::vector<std::string> { "C1", "C2" }));
    }
}

TEST_F(PageBuilderTest, ProcessingErrorMakesPrepareFail)
{
    addOrders(5, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", 0, "Orders");
    memo(62, "[Orders.Customer]");
    int calls = 0;
    report.OnEnterRect = [&](StringList&, TfrView&) {
        if (++calls == 3)
            throw std::runtime_error("no such field");
    };
    EXPECT_FALSE(report.Prepare());
    EXPECT_TRUE(report.ProcessingError);
    EXPECT_EQ(report.ProcessingErrorText,
        "An error occured during processing.\r[Orders.Customer]\rPartition: Data Body");
    EXPECT_EQ(report.TwoPass, -1);
    EXPECT_FALSE(report.Terminated);
    // The pages built before the error stay for the caller.
    EXPECT_EQ(pageTexts(report, 0), (std::vector<std::string> { "C1", "C2" }));

    report.OnEnterRect = nullptr;
    EXPECT_TRUE(report.Prepare());
    EXPECT_FALSE(report.ProcessingError);
    EXPECT_EQ(report.ProcessingErrorText, "") << "nothing of the failed build is left";
    EXPECT_EQ(pageTexts(report, 0), (std::vector<std::string> { "C1", "C2", "C3", "C4", "C5" }));
}

TEST_F(PageBuilderTest, CancelledCountingPassRunsNoFinalPass)
{
    addOrders(200, [](int i) { return "C" + std::to_string(1000 + i); });
    listReport();
    int finalPassPages = 0;
    report.OnProgress = [&](int n) {
        if (report.FinalPass)
            ++finalPassPages;
        if (n == 3) {
            report.Terminated = true;
            report.Cancelled = true;
        }
    };
    EXPECT_FALSE(report.Prepare());
    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(finalPassPages, 0);
    EXPECT_GT(report.EMFPages->Count(), 0);
    EXPECT_LT(report.EMFPages->Count(), 6);
}

TEST_F(PageBuilderTest, ErrorsOutsideObjectsPropagateAndLeaveTheReportReusable)
{
    addOrders(3, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", 0, "Orders");
    memo(62, "[Orders.Customer]");
    source.OnFirst = [](TfrDataset&) { throw std::runtime_error("table gone"); };
    EXPECT_THROW(report.Prepare(), std::runtime_error);
    EXPECT_EQ(report.TwoPass, -1);
    // The build is over: no pass runs outside one.
    EXPECT_THROW(report.BuildPages(), std::logic_error);
    source.OnFirst = nullptr;
    EXPECT_TRUE(report.Prepare());
    EXPECT_EQ(report.EMFPages->Count(), 1);
}

// A column count a file gives past the engine's limit builds as the limit:
// each record fills a column of its own, so the columns of a page show.
TEST_F(PageBuilderTest, AColumnCountPastTheLimitBuildsAsTheLimit)
{
    addOrders(kMaxColumns + 6, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 40, 700, "MasterData1", 0, "Orders");
    memo(42, "[Orders.Id]");
    page->ColumnGap = 1;
    const auto build = [&](int columns) {
        page->ColumnCount = columns;
        EXPECT_TRUE(report.Prepare()) << columns;
        std::vector<std::string> pages;
        for (int p = 0; p < report.EMFPages->Count(); ++p) {
            report.EMFPages->RebuildPage(p);
            std::string placed;
            for (const auto& view : report.EMFPages->GetPage(p).Page->Objects)
                placed += std::to_string(view->Left) + "," + std::to_string(view->Top) + " "
                    + StringListText(view->Lines);
            pages.push_back(placed);
        }
        return pages;
    };
    const std::vector<std::string> atLimit = build(kMaxColumns);
    ASSERT_EQ(atLimit.size(), 2u);
    for (const int columns : { kMaxColumns + 1, 1 << 20, std::numeric_limits<int>::max() })
        EXPECT_TRUE(build(columns) == atLimit) << columns << " columns build other pages";
}

// ---- what users rely on ----------------------------------------------------

TEST_F(PageBuilderTest, NullDateWithADisplayFormatPrintsEmpty)
{
    connection.executeScript(
        "CREATE TABLE Dues (Id INTEGER PRIMARY KEY, Due DATE);"
        "INSERT INTO Dues VALUES (1, '2024-03-15'), (2, NULL), (3, '2025-12-01');");
    orders.openQuery("SELECT Id, Due FROM Dues ORDER BY Id");
    source.SetDataSet(&orders);
    band(btMasterData, 60, 20, "MasterData1", 0, "Orders");
    memo(62, "<[Orders.Due|dd.mm.yyyy]>");
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    EXPECT_EQ(
        pageTexts(report, 0), (std::vector<std::string> { "<15.03.2024>", "<>", "<01.12.2025>" }));
}

TEST_F(PageBuilderTest, TwoGroupLevelsRepeatInnerHeadersAndCloseInnerFootersFirst)
{
    connection.executeScript(
        "CREATE TABLE Sales (Id INTEGER PRIMARY KEY, Region TEXT, "
        "Customer TEXT, Amount REAL);"
        "INSERT INTO Sales VALUES (1, 'North', 'Ann', 1), (2, 'North', 'Ann', 2),"
        "(3, 'North', 'Bob', 3), (4, 'South', 'Bob', 4), (5, 'South', 'Cy', 5);");
    orders.openQuery("SELECT Region, Customer, Amount FROM Sales ORDER BY Id");
    source.SetDataSet(&orders);
    band(btGroupHeader, 60, 20, "GroupHeader1", 0, "[Orders.Region]");
    memo(62, "Region [Orders.Region]");
    band(btGroupHeader, 90, 20, "GroupHeader2", 0, "[Orders.Customer]");
    memo(92, "Customer [Orders.Customer]");
    band(btMasterData, 120, 20, "MasterData1", 0, "Orders");
    memo(122, "[Orders.Amount]");
    band(btGroupFooter, 150, 20, "GroupFooter1", 0); // closes the customer
    memo(152, "end of [Orders.Customer]");
    memo(152, "SUM([Orders.Amount])|0.00", flFormula).Left = 400;
    band(btGroupFooter, 180, 20, "GroupFooter2", 0); // closes the region
    memo(182, "end of region");
    memo(182, "SUM([Orders.Amount])|0.00", flFormula).Left = 400;
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    // A footer prints with the record after its group current: "end of"
    // names the customer that follows.
    const std::vector<std::string> expected = { "Region North", "Customer Ann", "1", "2",
        "end of Bob", "3.00", "Customer Bob", "3", "end of Bob", "3.00", "end of region", "6.00",
        "Region South", "Customer Bob", "4", "end of Cy", "4.00", "Customer Cy", "5", "end of Cy",
        "5.00", "end of region", "9.00" };
    EXPECT_EQ(pageTexts(report, 0), expected);
}

TEST_F(PageBuilderTest, NoBandPrintsOverTheColumnFooter)
{
    addOrders(100, [](int i) { return "C" + std::to_string(1000 + i); });
    listReport();
    band(btColumnFooter, 740, 30, "ColumnFooter", 0);
    memo(742, "Column end", 0, 26);
    ASSERT_TRUE(report.Prepare());
    ASSERT_GE(report.EMFPages->Count(), 3);
    for (int p = 0; p < report.EMFPages->Count(); ++p) {
        SCOPED_TRACE(p + 1);
        report.EMFPages->RebuildPage(p);
        const TfrView* columnFooter = nullptr;
        const TfrView* pageFooter = nullptr;
        std::vector<const TfrView*> rows;
        for (const auto& view : report.EMFPages->GetPage(p).Page->Objects) {
            const std::string text = StringListText(view->Lines);
            if (text.rfind("Column end", 0) == 0)
                columnFooter = view.get();
            else if (text.rfind("Page ", 0) == 0)
                pageFooter = view.get();
            else if (text.rfind("C1", 0) == 0)
                rows.push_back(view.get());
        }
        ASSERT_NE(columnFooter, nullptr);
        ASSERT_NE(pageFooter, nullptr);
        ASSERT_FALSE(rows.empty());
        for (const TfrView* row : rows)
            EXPECT_LE(row->Top + row->Height, columnFooter->Top) << StringListText(row->Lines);
        EXPECT_LE(columnFooter->Top + columnFooter->Height, pageFooter->Top);
    }
}

// ---- reports that must end -------------------------------------------------

// Texts of every prepared page, one list per page.
std::vector<std::vector<std::string>> allPages(TfrReport& report)
{
    std::vector<std::vector<std::string>> pages;
    for (int p = 0; p < report.EMFPages->Count(); ++p)
        pages.push_back(pageTexts(report, p));
    return pages;
}

int countText(const std::vector<std::vector<std::string>>& pages, const std::string& prefix)
{
    int n = 0;
    for (const auto& texts : pages)
        for (const auto& t : texts)
            n += t.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(PageBuilderTest, PageFurnitureWithThePageBreakFlagEnds)
{
    // A page break after a band that every new page prints again would
    // start pages without end; the pages come out as without the flag.
    addOrders(60, [](int i) { return "C" + std::to_string(1000 + i); });
    listReport();
    band(btColumnFooter, 750, 20, "ColumnFooter", 0);
    memo(752, "Column end");
    ASSERT_TRUE(report.Prepare());
    const auto expected = allPages(report);
    ASSERT_EQ(expected.size(), 2u);
    for (std::size_t index : { 2u, 6u, 8u }) { // page header, page footer, column footer
        SCOPED_TRACE(index);
        page->Objects[index]->Flags |= flBandPageBreak;
        ASSERT_TRUE(report.Prepare());
        EXPECT_EQ(allPages(report), expected);
        page->Objects[index]->Flags &= ~flBandPageBreak;
    }
}

// Design pages whose data bands walk record sources without a database,
// "T<page>" with two records each.
class SubReportTest : public PageBuilderTest
{
protected:
    void SetUp() override
    {
        PageBuilderTest::SetUp();
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Orders") {
                ds = &source;
                return;
            }
            TfrDataset& s = sources[name];
            s.RangeEnd = reCount;
            s.RangeEndCount = counts.contains(name) ? counts[name] : 2;
            ds = &s;
        };
    }

    TfrPage& addPage()
    {
        page = &report.Pages->Add();
        page->ChangePaper(9, 2100, 2970, poPortrait);
        return *page;
    }

    void subReport(int top, int target, int left = 40)
    {
        auto sub = std::make_unique<TfrSubReportView>();
        sub->Left = left;
        sub->Top = top;
        sub->Width = 300;
        sub->Height = 20;
        sub->SubPage = target;
        page->Objects.push_back(std::move(sub));
    }

    // Page `index` of `count`: a data band over "T<index>" printing
    // "page <index>" and a sub-report of the next page of the cycle.
    void cyclePage(int index, int count)
    {
        page = &report.Pages->GetPage(index);
        band(btMasterData, 60, 40, "MasterData1", 0, "T" + std::to_string(index));
        memo(60, "page " + std::to_string(index));
        subReport(78, 1 + index % count);
    }

    std::map<std::string, TfrDataset> sources;
    std::map<std::string, int> counts; // records of "T<page>" (else 2)
};

TEST_F(SubReportTest, SubReportsNamingEachOtherInACycleEnd)
{
    for (int length : { 1, 2, 3 }) {
        SCOPED_TRACE(length);
        report.Pages->Clear();
        addPage();
        band(btMasterData, 60, 40, "MasterData1", 0, "T0");
        memo(60, "master");
        subReport(78, 1);
        for (int k = 1; k <= length; ++k)
            addPage();
        for (int k = 1; k <= length; ++k)
            cyclePage(k, length);
        ASSERT_TRUE(report.Prepare());
        const auto pages = allPages(report);
        EXPECT_EQ(countText(pages, "master"), 2);
        // Along the cycle each page prints once inside the page before it:
        // two records of page 1 per master record, four of page 2, ...
        for (int k = 1, records = 4; k <= length; ++k, records *= 2)
            EXPECT_EQ(countText(pages, "page " + std::to_string(k)), records) << k;
    }
}

TEST_F(SubReportTest, SubReportsNestAtMostEightDeep)
{
    // A chain of pages, each a data band of two records with a sub-report
    // of the next page; the last page prints a text alone.
    for (const int depth : { kMaxSubReportDepth, kMaxSubReportDepth + 1 }) {
        SCOPED_TRACE(depth);
        report.Pages->Clear();
        for (int k = 0; k <= depth; ++k)
            addPage();
        for (int k = 0; k <= depth; ++k) {
            page = &report.Pages->GetPage(k);
            band(btMasterData, 60, 40, "MasterData1", 0, "T" + std::to_string(k));
            memo(60, "page " + std::to_string(k));
            if (k < depth) {
                subReport(78, k + 1);
                page->Objects.back()->Name = "SubReport" + std::to_string(k + 1);
            }
        }
        const bool built = report.Prepare();
        if (depth == kMaxSubReportDepth) {
            ASSERT_TRUE(built) << report.ProcessingErrorText;
            // Each level prints once per record of the level above.
            EXPECT_EQ(countText(allPages(report), "page " + std::to_string(depth)), 2 << depth);
        } else {
            EXPECT_FALSE(built);
            EXPECT_TRUE(report.ProcessingError);
            EXPECT_EQ(report.ProcessingErrorText,
                "Sub-reports nest more than 8 levels deep: sub-report SubReport9 is not printed.");
        }
    }
}

// Two sub-reports side by side, each printing a page whose band holds a
// sub-report of the same third page, running over page breaks: the third
// page prints in full under each.
TEST_F(SubReportTest, PagePrintedBySubReportsSideBySidePrintsUnderEach)
{
    counts = { { "T0", 1 }, { "T1", 1 }, { "T2", 1 }, { "T3", 100 } };
    band(btMasterData, 60, 40, "MasterData1", 0, "T0");
    memo(60, "master");
    subReport(78, 1, 40);
    subReport(78, 2, 300);
    for (const char* name : { "A", "B" }) {
        addPage();
        band(btMasterData, 60, 40, "MasterData1", 0, std::string("T") + (*name == 'A' ? "1" : "2"));
        memo(60, name);
        subReport(78, 3);
    }
    addPage();
    band(btMasterData, 60, 20, "MasterData1", 0, "T3");
    memo(60, "c");
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const auto pages = allPages(report);
    EXPECT_GE(pages.size(), 3u);
    EXPECT_EQ(countText(pages, "A"), 1);
    EXPECT_EQ(countText(pages, "B"), 1);
    EXPECT_EQ(countText(pages, "c"), 200);
}

// A tree of pages three wide and eight deep, each band printing one record
// and sub-reports of the three pages of the next level, which every page
// of a level shares: every band prints, one by one over the pages, until
// the bound on the bands sub-reports print stops the build with its error.
TEST_F(SubReportTest, SubReportTreePrintsEveryBandWithinTheBound)
{
    constexpr int kWide = 3;
    const int levels = kMaxSubReportDepth;
    band(btMasterData, 60, 40, "MasterData1", 0, "Top");
    memo(60, "top");
    for (int w = 0; w < kWide; ++w)
        subReport(78, 1 + w, 40 + 150 * w);
    for (int level = 1; level <= levels; ++level) {
        for (int w = 0; w < kWide; ++w) {
            addPage();
            const std::string table = "T" + std::to_string(level) + "_" + std::to_string(w);
            counts[table] = 1;
            band(btMasterData, 60, 20, "MasterData1", 0, table);
            memo(60, "level " + std::to_string(level));
            page->Objects.back()->Width = 40;
            if (level < levels)
                for (int n = 0; n < kWide; ++n)
                    subReport(60, level * kWide + 1 + n, 40 + 50 * n);
        }
    }
    counts["Top"] = 1;
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const auto pages = allPages(report);
    int bands = 0;
    for (int level = 1, perLevel = kWide; level <= levels; ++level, perLevel *= kWide) {
        EXPECT_EQ(countText(pages, "level " + std::to_string(level)), perLevel) << level;
        bands += perLevel;
    }
    EXPECT_EQ(bands, 9840);

    report.MaxSubReportBands = 5000;
    EXPECT_FALSE(report.Prepare());
    EXPECT_EQ(report.ProcessingErrorText,
        "Sub-reports print more than 5000 bands in one pass: the report is not printed whole.");
}

// The bound on the bands sub-reports print counts each printed band once:
// a band that did not fit at the foot of a page and is played again after
// the page break is not counted twice. At the bound the report prints
// whole; one band past it the build stops.
TEST_F(SubReportTest, TheSubReportBoundCountsBandsThatCrossPageBreaksOnce)
{
    counts = { { "T0", 1 }, { "T1", 100 } };
    band(btMasterData, 60, 40, "MasterData1", 0, "T0");
    memo(60, "master");
    subReport(78, 1);
    addPage();
    band(btMasterData, 60, 40, "MasterData1", 0, "T1");
    memo(60, "sub");
    for (const long long bound : { 100LL, 99LL }) {
        SCOPED_TRACE(bound);
        report.MaxSubReportBands = bound;
        const bool built = report.Prepare();
        if (bound == 100) {
            ASSERT_TRUE(built) << report.ProcessingErrorText;
            const auto pages = allPages(report);
            EXPECT_GE(pages.size(), 5u) << "the bands cross page breaks";
            EXPECT_EQ(countText(pages, "sub"), 100);
        } else {
            EXPECT_FALSE(built);
            EXPECT_EQ(report.ProcessingErrorText,
                "Sub-reports print more than 99 bands in one pass: the report is not printed "
                "whole.");
        }
    }
}

// Sub-reports side by side over the same table, running over two page
// breaks: each walks the table as if it were its own.
TEST_F(SubReportTest, SubReportsSideBySideOverOneTableEachPrintEveryRecord)
{
    addOrders(100, [](int i) { return "C" + std::to_string(1000 + i); });
    counts["T0"] = 1;
    band(btMasterData, 60, 40, "MasterData1", 0, "T0");
    memo(60, "master");
    subReport(78, 1, 40);
    subReport(78, 2, 300);
    for (const char* side : { "A ", "B " }) {
        addPage();
        band(btMasterData, 60, 20, "MasterData1", 0, "Orders");
        memo(60, side + std::string("[Orders.Customer]"));
    }
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const auto pages = allPages(report);
    EXPECT_GE(pages.size(), 3u);
    for (const char* side : { "A ", "B " })
        for (int i = 1; i <= 100; ++i)
            EXPECT_EQ(countText(pages, side + ("C" + std::to_string(1000 + i))), 1) << side << i;
}

TEST_F(SubReportTest, SubReportBandTallerThanThePagePrintsOnAPageOfItsOwn)
{
    band(btMasterData, 60, 40, "MasterData1", 0, "T0");
    memo(60, "master");
    subReport(78, 1);
    addPage();
    band(btMasterData, 60, 1200, "MasterData1", 0, "T1");
    memo(60, "tall", 0, 1100);
    ASSERT_TRUE(report.Prepare());
    const auto pages = allPages(report);
    EXPECT_EQ(countText(pages, "master"), 2);
    EXPECT_EQ(countText(pages, "tall"), 4);
    // Each tall band prints where no other one is.
    for (const auto& texts : pages)
        EXPECT_LE(std::count(texts.begin(), texts.end(), "tall"), 1);
    EXPECT_LE(pages.size(), 6u);
}

// Report files made to hurt the host: each ends, in pages or in a
// processing error that says what stopped it. Every table they name walks
// three records, as the page-building fuzz target gives them.
TEST(HostileReportFiles, EndInPagesOrAProcessingError)
{
    const struct {
        const char* file;
        bool built;
        const char* errorStart;
    } cases[] = {
        // A text nesting bracket formats 8,000 deep ("[PAGE#|" ... "]").
        { "nested-format-8k.omr", false, "An error occured during processing.\r[PAGE#|[PAGE#|" },
        // One word of 8,000 letters, wrapped and hyphenated in a narrow text.
        { "word-x-8000.omr", true, "" },
        // Forty levels of pages, each a data band with sub-reports of the
        // pages of the next level.
        { "sub-tree-40x3.omr", false, "Sub-reports nest more than 8 levels deep: sub-report " },
        // Eight sub-reports side by side in each band, eight levels deep,
        // all on one page.
        { "page-of-16m-objects.omr", false,
            "Sub-reports print more than 1000000 bands in one pass" },
        // Ten sub-reports side by side in each band, eight levels deep.
        { "subreport-breadth.omr", false, "Sub-reports print more than 1000000 bands in one pass" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TfrReport report;
        std::map<std::string, TfrDataset> sources;
        report.OnCreateDataset = [&](const std::string& name, TfrDataset*& ds) {
            TfrDataset& source = sources[name];
            source.RangeEnd = reCount;
            source.RangeEndCount = 3;
            ds = &source;
        };
        report.ShowProgress = false;
        ASSERT_EQ(report.LoadFromFile(
                      std::string(OMBREXA_SOURCE_DIR) + "/tests/report/fixtures/" + c.file),
            TfrReport::LoadResult::Loaded);
        EXPECT_EQ(report.Prepare(), c.built);
        EXPECT_EQ(report.ProcessingError, !c.built);
        EXPECT_EQ(
            report.ProcessingErrorText.substr(0, std::string(c.errorStart).size()), c.errorStart);
        if (c.built) {
            EXPECT_GT(report.EMFPages->Count(), 0);
        }
    }
}

// Sub-reports over a database: two side by side printing one page that
// holds a sub-report of a third (100 records, over page breaks); two side
// by side over the same table. Every record prints under each sub-report.
TEST(SubReportFiles, EveryRecordPrintsUnderEachSubReport)
{
    const std::string fixtures = std::string(OMBREXA_SOURCE_DIR) + "/tests/report/fixtures/";
    const struct {
        const char* file;
        std::vector<std::string> prefixes; // each with h1 .. h100 once
    } cases[] = {
        { "subreport-shared-page.omr", { "c-" } }, // under A and under B: twice
        { "subreport-same-table.omr", { "L-", "R-" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        db::test::TempDir dir;
        const std::string path = dir.file("subreports.sqlite");
        std::filesystem::copy_file(fixtures + "subreports.sqlite", path);
        db::Connection connection;
        connection.open(path);
        std::map<std::string, std::pair<std::unique_ptr<db::Dataset>, TfrDBDataSet>> tables;
        TfrReport report;
        report.ShowProgress = false;
        report.OnCreateDataset = [&](const std::string& name, TfrDataset*& ds) {
            auto& [dataset, source] = tables[name];
            if (!dataset) {
                dataset = std::make_unique<db::Dataset>(connection);
                dataset->openQuery("SELECT * FROM " + name + " ORDER BY id");
                source.SetDataSet(dataset.get());
            }
            ds = &source;
        };
        ASSERT_EQ(report.LoadFromFile(fixtures + c.file), TfrReport::LoadResult::Loaded);
        ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
        const auto pages = allPages(report);
        EXPECT_GE(pages.size(), 3u);
        const int times = c.prefixes.size() == 1 ? 2 : 1;
        for (const std::string& prefix : c.prefixes)
            for (int i = 1; i <= 100; ++i) {
                const std::string text = prefix + "h" + std::to_string(i);
                int n = 0;
                for (const auto& texts : pages)
                    n += int(std::count(texts.begin(), texts.end(), text));
                EXPECT_EQ(n, times) << text;
            }
    }
}

TEST_F(PageBuilderTest, TopMarginBelowThePagePrintsEachRecordOnce)
{
    addOrders(3, [](int i) { return "C" + std::to_string(i); });
    page->Margins = { 36, 900, 36, 36 };
    band(btMasterData, 60, 20, "MasterData1", 0, "Orders");
    memo(62, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(
        allPages(report), (std::vector<std::vector<std::string>> { { "C1" }, { "C2" }, { "C3" } }));
}

TEST_F(PageBuilderTest, BandThatDoesNotFitBelowTheTitleStartsANewPage)
{
    addOrders(2, [](int i) { return "C" + std::to_string(i); });
    band(btReportTitle, 40, 500, "Title", 0);
    memo(42, "Title");
    band(btMasterData, 560, 400, "MasterData1", 0, "Orders");
    memo(562, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(allPages(report),
        (std::vector<std::vector<std::string>> { { "Title" }, { "C1" }, { "C2" } }));
}

TEST_F(PageBuilderTest, SplitBandOverThreePagesPrintsOnePartPerPage)
{
    addOrders(1, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", flBandStretched | flBandSplit, "Orders");
    std::string text;
    for (int i = 1; i <= 140; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    memo(60, text, flStretched | flWordWrap);
    ASSERT_TRUE(report.Prepare());
    ASSERT_GE(report.EMFPages->Count(), 3);
    int next = 1;
    for (int p = 0; p < report.EMFPages->Count(); ++p) {
        report.EMFPages->RebuildPage(p);
        const auto& objects = report.EMFPages->GetPage(p).Page->Objects;
        ASSERT_EQ(objects.size(), 1u) << "page " << p + 1;
        // The parts follow each other without a line lost or repeated.
        for (const auto& line : objects[0]->Lines) {
            EXPECT_EQ(DecodeWrappedLine(line).text, "line" + std::to_string(next)) << p + 1;
            ++next;
        }
    }
    EXPECT_EQ(next, 141);
}

// A build's state is the build's own: another report built between two
// pages of a build leaves the build's pages as they are.
TEST(BuildState, AnotherReportBuiltBetweenPagesLeavesTheBuildUnchanged)
{
    TfrReport alone;
    test::StretchedBandReport aloneRows(alone, 120);
    ASSERT_TRUE(alone.Prepare());
    const auto expected = test::preparedPageStreams(alone);
    ASSERT_EQ(expected.size(), 11u);

    TfrReport report;
    test::StretchedBandReport rows(report, 120);
    TfrReport other;
    test::StretchedBandReport otherRows(other, 30);
    int otherBuilds = 0;
    // In the final pass, whose pages say the page total.
    report.OnEndPage = [&](int) {
        if (report.FinalPass && otherBuilds < 3 && other.Prepare())
            ++otherBuilds;
    };
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(otherBuilds, 3);
    const auto pages = test::preparedPageStreams(report);
    ASSERT_EQ(pages.size(), expected.size());
    EXPECT_TRUE(pages == expected);
}

// The same report built again between two pages of its build: each build
// has its own bands, pages and places, and the report keeps the pages of
// the build that ends last. (A data source has one cursor, so the inner
// build walks records of its own.)
TEST(BuildState, TheSameReportBuiltBetweenPagesLeavesTheBuildUnchanged)
{
    TfrReport alone;
    test::StretchedBandReport aloneRows(alone, 120);
    ASSERT_TRUE(alone.Prepare());
    const auto expected = test::preparedPageStreams(alone);
    ASSERT_EQ(expected.size(), 11u);
    TfrReport shorter;
    test::StretchedBandReport shorterRows(shorter, 30);
    ASSERT_TRUE(shorter.Prepare());
    const auto expectedInner = test::preparedPageStreams(shorter);

    TfrReport report;
    test::StretchedBandReport rows(report, 120);
    TfrDataset innerRecords;
    innerRecords.RangeEnd = reCount;
    innerRecords.RangeEndCount = 30;
    std::vector<int> innerAfterPage;
    std::vector<std::vector<std::vector<std::uint8_t>>> innerPages;
    bool inner = false;
    report.OnEndPage = [&](int pageNo) {
        if (inner || !report.FinalPass || (pageNo != 2 && pageNo != 6))
            return;
        inner = true;
        innerAfterPage.push_back(pageNo + 1);
        report.Dataset = &innerRecords;
        const bool built = report.Prepare();
        report.Dataset = &rows.records;
        inner = false;
        EXPECT_TRUE(built);
        // The inner build's caller finds its pages on the report, and the
        // report is still in its outer build's final pass.
        innerPages.push_back(test::preparedPageStreams(report));
        EXPECT_TRUE(report.FinalPass);
    };
    ASSERT_TRUE(report.Prepare());
    EXPECT_FALSE(report.FinalPass);
    EXPECT_EQ(report.TwoPass, -1);
    EXPECT_EQ(innerAfterPage, (std::vector<int> { 3, 7 }));
    ASSERT_EQ(innerPages.size(), 2u);
    for (const auto& pages : innerPages)
        EXPECT_TRUE(pages == expectedInner);
    const auto pages = test::preparedPageStreams(report);
    ASSERT_EQ(pages.size(), expected.size());
    EXPECT_TRUE(pages == expected);
}

// ---- printing --------------------------------------------------------------

TEST(PageList, Ranges)
{
    struct Case {
        const char* text;
        std::vector<int> printed; // of pages 1..8
    };
    for (const Case& c : { Case { "", { 1, 2, 3, 4, 5, 6, 7, 8 } },
             Case { "1,3-5", { 1, 3, 4, 5 } }, Case { " 2 , 7 - 8 ", { 2, 7, 8 } },
             Case { "5-3", {} }, Case { "4", { 4 } }, Case { "9", {} } }) {
        const PageRanges ranges = ParsePageList(c.text);
        std::vector<int> printed;
        for (int p = 1; p <= 8; ++p)
            if (ranges.contains(p))
                printed.push_back(p);
        EXPECT_EQ(printed, c.printed) << c.text;
    }
    for (const char* bad : { "1,a", "1,,2", "-3", "1-", "x-2" })
        EXPECT_THROW(ParsePageList(bad), std::invalid_argument) << bad;
    // A huge range is held as a range, not as its numbers.
    EXPECT_TRUE(ParsePageList("1-2000000000").contains(1999999999));
}

class PrintJobTest : public PageBuilderTest
{
};

TEST_F(PrintJobTest, CopiesCollatedAndPaperChangesKeepOneJob)
{
    addOrders(3, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", flBandPageBreak, "Orders");
    memo(62, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    ASSERT_EQ(report.EMFPages->Count(), 3);
    // The second page on landscape paper.
    auto& second = report.EMFPages->GetPage(1);
    second.Orientation = poLandscape;
    std::swap(second.PaperWidth, second.PaperHeight);

    RecordingPrintTarget target;
    report.PrintPreparedTo(target, "", 2);
    EXPECT_EQ(target.calls(),
        (std::vector<std::string> {
            "begin Untitled Report", "page", "page", "page", "page", "page", "page", "end" }));
    ASSERT_EQ(target.pages().size(), 6u);
    EXPECT_EQ(target.pages()[0].paper.orientation, 0);
    EXPECT_EQ(target.pages()[2].paper.orientation, 1);
    EXPECT_EQ(target.pages()[2].paper.paperWidth, 2100);
    EXPECT_EQ(target.pages()[3].paper.orientation, 1);
    EXPECT_EQ(target.pages()[4].paper.orientation, 0);

    RecordingPrintTarget some;
    report.Title = "Orders";
    report.PrintPreparedTo(some, "3, 1", 0);
    EXPECT_EQ(some.calls(), (std::vector<std::string> { "begin Orders", "page", "page", "end" }));
    EXPECT_EQ(some.pages().size(), 2u);

    RecordingPrintTarget none;
    EXPECT_THROW(report.PrintPreparedTo(none, "1,x", 1), std::invalid_argument);
    EXPECT_TRUE(none.calls().empty());
}

// The page's background is printed under the objects: inside the margins
// (mode 1) or over the whole paper (mode 2).
TEST_F(PrintJobTest, BackgroundPrintedInsideTheMarginsOrOnThePaper)
{
    band(btReportTitle, 40, 30, "Title");
    memo(45, "Over the background");
    imaging::TTQImageView red;
    red.LoadFromFile(std::string(OMBREXA_DATA_DIR) + "/images/png/basn2c08.png");
    ASSERT_FALSE(red.IsEmpty());
    page->SetBackground(red);
    page->UseMargins = -1;
    page->Margins = { 72, 144, 72, 72 };
    for (int mode : { 1, 2 }) {
        SCOPED_TRACE(mode);
        page->BackgroundMode = std::uint8_t(mode);
        ASSERT_TRUE(report.Prepare());
        RecordingPrintTarget target;
        report.PrintPreparedTo(target, "", 1);
        ASSERT_EQ(target.pages().size(), 1u);
        const QImage& image = target.pages()[0].image;
        // The recorded page is 72 dots per inch: one dot per point.
        const QColor white(Qt::white);
        EXPECT_NE(image.pixelColor(100, 200), white); // inside the margins
        EXPECT_EQ(image.pixelColor(30, 200) != white, mode == 2); // in the left margin
        EXPECT_EQ(image.pixelColor(100, 100) != white, mode == 2); // in the top margin
    }
}

TEST_F(PrintJobTest, CancelAbortsAfterThePagePrinted)
{
    addOrders(3, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", flBandPageBreak, "Orders");
    memo(62, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    RecordingPrintTarget target;
    report.OnProgress = [&](int n) {
        if (n == 2)
            report.Terminated = true;
    };
    report.PrintPreparedTo(target, "", 1);
    EXPECT_EQ(target.calls(),
        (std::vector<std::string> { "begin Untitled Report", "page", "page", "abort" }));
    EXPECT_EQ(target.pages().size(), 2u);
    EXPECT_FALSE(report.Terminated);
}

// Each printed page takes the device's metrics in pixels and points, the
// same values the report printer reads from a printer of that resolution
// and those margins (tests/report/printer_test.cpp): A4 at 600 dots per inch
// with a quarter-inch unprintable margin, upright and lying.
TEST_F(PrintJobTest, PrintedPagesTakeTheDevicesMetrics)
{
    addOrders(2, [](int i) { return "C" + std::to_string(i); });
    band(btMasterData, 60, 20, "MasterData1", flBandPageBreak, "Orders");
    memo(62, "[Orders.Customer]");
    ASSERT_TRUE(report.Prepare());
    ASSERT_EQ(report.EMFPages->Count(), 2);
    auto& second = report.EMFPages->GetPage(1);
    second.Orientation = poLandscape;
    std::swap(second.PaperWidth, second.PaperHeight);

    RecordingPrintTarget target(600, 150);
    report.PrintPreparedTo(target, "", 1);
    ASSERT_EQ(target.pages().size(), 2u);
    // Paper, offsets and printable area in pixels then points; resolution.
    const PrinterPageInfo upright { 4961, 7016, 595, 842, 150, 150, 18, 18, 4661, 6716, 559, 806,
        600, 600 };
    PrinterPageInfo lying = upright;
    std::swap(lying.PPgw, lying.PPgh);
    std::swap(lying.Pgw, lying.Pgh);
    std::swap(lying.PPw, lying.PPh);
    std::swap(lying.Pw, lying.Ph);
    EXPECT_EQ(report.EMFPages->GetPage(0).PrnInfo, upright);
    EXPECT_EQ(report.EMFPages->GetPage(1).PrnInfo, lying);
}

} // namespace
} // namespace omx

namespace omx
{
namespace
{

// Invoices of the Chinook sample database grouped by country, with country
// totals, a grand total and "Page N of M"; totals checked against SQL.
TEST(ChinookReport, InvoicesByCountryWithTotals)
{
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    db::test::TempDir dir;
    db::Connection connection;
    connection.open(db::test::copyChinook(dir));
    db::Dataset invoices(connection);
    invoices.openQuery("SELECT i.InvoiceId, i.InvoiceDate, c.Country, c.LastName, i.Total "
                       "FROM Invoice i JOIN Customer c ON c.CustomerId = i.CustomerId "
                       "ORDER BY c.Country, i.InvoiceId");
    TfrDBDataSet source;
    source.SetDataSet(&invoices);
    TfrReport report;
    report.OnCreateDataset = [&](const std::string& name, TfrDataset*& ds) {
        if (name == "Invoices")
            ds = &source;
    };
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    auto add = [&page](std::unique_ptr<TfrView> v) { page.Objects.push_back(std::move(v)); };
    auto band = [&](int type, int top, int height, const char* name, std::uint16_t flags,
                    const char* text) {
        auto b = std::make_unique<TfrBandView>();
        b->SetBandType(type);
        b->Name = name;
        b->Top = top;
        b->Height = height;
        b->Flags = flags;
        b->FormatText = text;
        add(std::move(b));
    };
    auto memo = [&](int left, int top, const char* text, std::uint16_t flags = 0) {
        auto m = std::make_unique<TfrMemoView>();
        m->Left = left;
        m->Top = top;
        m->Width = 120;
        m->Height = 14;
        m->Lines = { text };
        m->Flags = flags;
        add(std::move(m));
    };
    band(btPageHeader, 40, 20, "PageHeader1", flBandOnFirstPage, "");
    memo(36, 42, "Invoices by country");
    band(btGroupHeader, 70, 18, "GroupHeader1", 0, "[Invoices.Country]");
    memo(36, 72, "[Invoices.Country]");
    band(btMasterData, 90, 14, "MasterData1", 0, "Invoices");
    memo(36, 90, "[Invoices.InvoiceId]");
    memo(160, 90, "[Invoices.LastName]");
    memo(400, 90, "[Invoices.Total|#,##0.00]");
    band(btGroupFooter, 110, 18, "GroupFooter1", 0, "");
    memo(36, 112, "Total");
    memo(400, 112, "SUM([Invoices.Total])|#,##0.00", flFormula);
    band(btReportSummary, 140, 18, "Summary1", 0, "");
    memo(400, 142, "SUM([Invoices.Total], MasterData1, 1)|#,##0.00", flFormula);
    band(btPageFooter, 790, 16, "PageFooter1", flBandOnFirstPage | flBandOnLastPage, "");
    memo(36, 792, "Page [PAGE#] of [TOTALPAGES]");
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;

    // Country totals as the database computes them.
    db::Dataset sums(connection);
    sums.openQuery("SELECT c.Country, printf('%.2f', SUM(i.Total)) FROM Invoice i "
                   "JOIN Customer c ON c.CustomerId = i.CustomerId GROUP BY c.Country "
                   "ORDER BY c.Country");
    std::vector<std::pair<std::string, std::string>> expected;
    for (sums.first(); !sums.eof(); sums.next())
        expected.push_back({ sums.field(0).asString(), sums.field(1).asString() });
    ASSERT_EQ(expected.size(), 24u);

    const int pages = report.EMFPages->Count();
    ASSERT_GT(pages, 5);
    std::vector<std::pair<std::string, std::string>> printed;
    std::string country, grandTotal;
    int invoicesPrinted = 0;
    for (int p = 0; p < pages; ++p) {
        const auto lines = pageLines(report, p);
        EXPECT_EQ(lines.front().text, "Invoices by country");
        EXPECT_EQ(
            lines.back().text, "Page " + std::to_string(p + 1) + " of " + std::to_string(pages));
        // Lines of one band share their top.
        for (std::size_t k = 1; k + 1 < lines.size();) {
            std::size_t end = k;
            while (end < lines.size() - 1 && lines[end].top == lines[k].top)
                ++end;
            const std::size_t n = end - k;
            if (n == 3)
                ++invoicesPrinted;
            else if (n == 2 && lines[k].text == "Total")
                printed.push_back({ country, lines[k + 1].text });
            else if (n == 1 && std::isdigit(static_cast<unsigned char>(lines[k].text[0])))
                grandTotal = lines[k].text;
            else if (n == 1)
                country = lines[k].text;
            k = end;
        }
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(invoicesPrinted, 412);
    EXPECT_EQ(grandTotal, "2,328.60");

    // Printed to a PDF file: one PDF page per prepared page. Set
    // OMX_KEEP_REPORT_PDF to a file name to keep the file for a look.
    const std::string pdfPath = dir.file("invoices.pdf");
    {
        PdfPrintTarget pdf(pdfPath, 150);
        report.Title = "Invoices";
        report.PrintPreparedTo(pdf, "", 1);
    }
    EXPECT_EQ(omx::test::pdfPageCount(pdfPath), pages);
    if (const char* keep = std::getenv("OMX_KEEP_REPORT_PDF"))
        db::test::copyFile(pdfPath, keep);
}

} // namespace
} // namespace omx
