// The sample report testdata/reports/invoices.omr, which scripts and the
// demo print over the Chinook sample database, is made here with the model
// API (there is no designer yet). The test fails when the committed file
// differs from what this code writes, so the two cannot drift apart; run it
// with OMX_WRITE_SAMPLE_REPORTS=1 to write the file after a change. It also
// builds the report over Chinook and checks the printed totals.
#include "base/byte_stream.h"
#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace omx::report;

namespace omx
{
namespace
{

const std::string kSampleFile = std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr";

class SampleBuilder
{
public:
    explicit SampleBuilder(TfrPage& page)
        : m_page(page)
    {
    }

    void band(int type, int top, int height, const char* name, std::uint16_t flags,
        const char* formatText = "")
    {
        auto b = std::make_unique<TfrBandView>();
        b->SetBandType(type);
        b->Name = name;
        b->Left = 0;
        b->Top = top;
        b->Width = 595;
        b->Height = height;
        b->Flags = flags;
        b->FormatText = formatText;
        m_page.Objects.push_back(std::move(b));
    }

    TfrMemoView& memo(const char* name, int left, int top, int width, int height, const char* text,
        int alignment = 0, unsigned style = fsNone, int size = 9)
    {
        auto m = std::make_unique<TfrMemoView>();
        m->Name = name;
        m->Left = left;
        m->Top = top;
        m->Width = width;
        m->Height = height;
        m->Lines = { text };
        m->Alignment = alignment;
        m->Font = FontSpec { "Arial", size, style, clBlack, 1 };
        m->Flags = 0;
        auto& ref = *m;
        m_page.Objects.push_back(std::move(m));
        return ref;
    }

private:
    TfrPage& m_page;
};

constexpr int kRight = 1;

// An A4 list of the Invoice table: a title with the host's [PreparedFor]
// text, column headings on every page, one line per invoice, the grand
// total in the summary and "Page N of M" with the year in the footer.
void buildSampleReport(TfrReport& report)
{
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    SampleBuilder b(page);
    b.band(btReportTitle, 30, 50, "ReportTitle1", 0);
    b.memo("Title", 40, 32, 515, 26, "Chinook invoices", 0, fsBold, 18);
    b.memo("PreparedFor", 40, 60, 515, 16, "[PreparedFor]", 0, fsItalic, 10);

    b.band(btPageHeader, 90, 22, "PageHeader1", flBandOnFirstPage | flBandOnLastPage);
    const char* headings[] = { "Invoice", "Date", "City", "Country", "Total" };
    const int lefts[] = { 40, 100, 200, 330, 470 };
    const int widths[] = { 55, 95, 125, 135, 85 };
    for (int i = 0; i < 5; ++i) {
        auto& h = b.memo(
            "Heading", lefts[i], 92, widths[i], 18, headings[i], i == 0 || i == 4, fsBold, 9);
        h.Name += std::to_string(i + 1);
        h.FrameLines = frBottom;
    }

    b.band(btMasterData, 120, 15, "MasterData1", 0, "Invoice");
    b.memo("InvoiceId", 40, 120, 55, 15, "[Invoice.InvoiceId]", kRight);
    b.memo("InvoiceDate", 100, 120, 95, 15, "[Invoice.InvoiceDate|yyyy-mm-dd]");
    b.memo("City", 200, 120, 125, 15, "[Invoice.BillingCity]");
    b.memo("Country", 330, 120, 135, 15, "[Invoice.BillingCountry]");
    b.memo("Total", 470, 120, 85, 15, "[Invoice.Total|#,##0.00]", kRight);

    b.band(btReportSummary, 145, 26, "ReportSummary1", 0);
    auto& label = b.memo("SumLabel", 330, 148, 135, 18, "Total of all invoices", 0, fsBold);
    label.FrameLines = frTop;
    auto& sum = b.memo(
        "SumTotal", 470, 148, 85, 18, "SUM([Invoice.Total], MasterData1)|#,##0.00", kRight, fsBold);
    sum.Flags = flFormula;
    sum.FrameLines = frTop;

    b.band(btPageFooter, 800, 20, "PageFooter1", flBandOnFirstPage | flBandOnLastPage);
    b.memo("Footer", 40, 802, 300, 16, "Chinook music store, [Year]", 0, fsNone, 8);
    b.memo("PageNumber", 355, 802, 200, 16, "Page [PAGE#] of [TOTALPAGES]", kRight, fsNone, 8);
}

std::vector<std::uint8_t> sampleBytes()
{
    TfrReport report;
    buildSampleReport(report);
    MemoryStream out;
    report.SaveToStream(out);
    return std::vector<std::uint8_t>(out.data().begin(), out.data().end());
}

TEST(SampleReport, CommittedFileIsWhatTheGeneratorWrites)
{
    const std::vector<std::uint8_t> bytes = sampleBytes();
    EXPECT_EQ(bytes, sampleBytes()) << "the generator must write the same bytes every time";
    const char* write = std::getenv("OMX_WRITE_SAMPLE_REPORTS");
    if (write && std::string(write) == "1") {
        std::filesystem::create_directories(std::filesystem::path(kSampleFile).parent_path());
        writeFileAtomic(kSampleFile, std::span<const std::uint8_t>(bytes));
    }
    ASSERT_TRUE(std::filesystem::exists(kSampleFile))
        << "run with OMX_WRITE_SAMPLE_REPORTS=1 to write " << kSampleFile;
    EXPECT_EQ(readFile(kSampleFile), bytes)
        << kSampleFile << " is out of date: run with OMX_WRITE_SAMPLE_REPORTS=1";
}

// The committed file, loaded as the plug-in loads it, over the Chinook
// Invoice table: every invoice printed, the grand total of the database,
// page numbers in every footer and the host's values asked for by name.
TEST(SampleReport, PrintsEveryInvoiceAndTheGrandTotal)
{
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    db::test::TempDir dir;
    db::Connection connection;
    connection.open(db::test::copyChinook(dir));
    db::Dataset invoices(connection);
    invoices.openTable("Invoice");
    TfrDBDataSet source;
    source.SetDataSet(&invoices);

    TfrReport report;
    report.LoadFromFile(kSampleFile);
    report.OnCreateDataset = [&](const std::string& name, TfrDataset*& ds) {
        if (name == "Invoice")
            ds = &source;
    };
    std::vector<std::string> asked;
    report.OnGetValue = [&](const std::string& name, Variant& value) {
        asked.push_back(name);
        if (name == "PreparedFor")
            value = Variant("the sales team");
        if (name == "Year")
            value = Variant("2026");
    };
    ASSERT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const int pages = report.EMFPages->Count();
    ASSERT_GE(pages, 8);

    // Prepared objects keep their place and text, not their names: invoice
    // numbers are the numbers printed at the left margin.
    int lines = 0;
    std::vector<std::string> firstPage, lastPage;
    for (int p = 0; p < pages; ++p) {
        report.EMFPages->RebuildPage(p);
        if (p > 0)
            lastPage.clear();
        for (const auto& view : report.EMFPages->GetPage(p).Page->Objects) {
            std::string text = StringListText(view->Lines);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (view->Left == 40 && !text.empty()
                && text.find_first_not_of("0123456789") == std::string::npos)
                ++lines;
            (p == 0 ? firstPage : lastPage).push_back(text);
        }
    }
    EXPECT_EQ(lines, 412);
    auto has = [](const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has(firstPage, "the sales team"));
    EXPECT_TRUE(has(firstPage, "Chinook music store, 2026"));
    EXPECT_TRUE(has(firstPage, "Page 1 of " + std::to_string(pages)));
    EXPECT_TRUE(has(lastPage, "2,328.60"));
    EXPECT_TRUE(has(lastPage, "Page " + std::to_string(pages) + " of " + std::to_string(pages)));
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Year"), asked.end());
}

} // namespace
} // namespace omx
