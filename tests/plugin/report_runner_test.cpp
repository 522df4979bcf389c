// The report runner over the Chinook sample database and the sample report
// testdata/reports/invoices.omr: options, PDF output, the print dialog, the
// data source and value requests, and what the run restores afterwards. A
// fake preview window stands in for the real one and looks at the report
// while it is shown.

#include "database_fake_host.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "base/variant.h"
#include "db/connection.h"
#include "gui/guard.h"
#include "imaging/bitmap.h"
#include "imaging/image_view.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/ui/database/report_runner.h"
#include "plugin/ui/report_print_dialog.h"
#include "plugin/ui/report_run_hooks.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/preview/error_display.h"
#include "report/preview_window.h"
#include "tests/report/pdf_pages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::plugin;
using namespace omx::preview;
using namespace omx::report;

namespace omx
{
namespace
{

namespace fs = std::filesystem;
using test::DatabaseTest;
using test::fakeHost;

const std::string kDataDir = OMBREXA_DATA_DIR;

// Looks at the report when the runner shows it: its settings, the texts of
// its first page by object name, and whatever `during` does meanwhile.
class FakePreview : public ReportPreviewWindow
{
public:
    void ShowReport(TfrReport& report) override
    {
        ++shown;
        zoom = report.InitialZoom;
        initialPage = report.InitialPage;
        showProgress = report.ShowProgress;
        title = report.Title;
        pages = report.EMFPages->Count();
        report.EMFPages->RebuildPage(0);
        for (const auto& view : report.EMFPages->GetPage(0).Page->Objects) {
            std::string text = StringListText(view->Lines);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            texts.push_back(text);
            // The invoice numbers: numbers at the left margin.
            if (view->Left == 40 && !text.empty()
                && text.find_first_not_of("0123456789") == std::string::npos)
                invoiceIds += text + "|";
        }
        if (during)
            during();
    }

    int shown = 0;
    TfrPreviewZoom zoom = TfrPreviewZoom::pzDefault;
    int initialPage = 0;
    bool showProgress = false;
    std::string title;
    int pages = 0;
    std::vector<std::string> texts; // of the first page
    std::string invoiceIds; // of the first page, each followed by "|"
    bool has(const std::string& text) const
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::function<void()> during;
};

class FakePrintDialog : public ReportPrintDialog
{
public:
    bool Execute(ReportPrintChoice& choice) override
    {
        opened = choice;
        ++calls;
        if (answer)
            answer(choice);
        return confirm;
    }
    ReportPrintChoice opened;
    int calls = 0;
    bool confirm = true;
    std::function<void(ReportPrintChoice&)> answer;
};

class ReportRunner : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        InstallReportServices();
        fs::copy_file(kDataDir + "/chinook/Chinook_Sqlite.sqlite", m_dir / "chinook.sqlite");
        fs::copy_file(kDataDir + "/reports/invoices.omr", m_dir / "invoices.omr");
        OpenDatabase("Music", "chinook.sqlite");
        music = FindDatabase("Music");
        ASSERT_NE(music, nullptr) << error();
        SetReportPreview(&preview);
        SetReportPrintDialog(&dialog);
    }
    void TearDown() override
    {
        SetReportPreview(nullptr);
        SetReportPrintDialog(nullptr);
        DatabaseTest::TearDown();
    }

    std::string report() const { return (m_dir / "invoices.omr").string(); }
    void print(const std::string& options) { RunReport(*music, report(), options, false, true); }
    int pdfPages(const std::string& name) const { return test::pdfPageCount(m_dir / name); }

    TADOForm* music = nullptr;
    FakePreview preview;
    FakePrintDialog dialog;
};

TEST_F(ReportRunner, PreviewShowsTheBuiltReportWithItsOptions)
{
    fakeHost().variables["PREPAREDFOR"] = "the sales team";
    clearError();
    RunReport(*music, report(), "DisplayMode=fitwidth;InitialPage=3", true, true);
    EXPECT_EQ(error(), "<unset>");
    ASSERT_EQ(preview.shown, 1);
    EXPECT_EQ(preview.zoom, TfrPreviewZoom::pzPageWidth);
    EXPECT_EQ(preview.initialPage, 3);
    EXPECT_TRUE(preview.showProgress);
    EXPECT_EQ(preview.title, "invoices");
    EXPECT_GE(preview.pages, 8);
    // A value named like a host variable, a date word and the table's data.
    EXPECT_TRUE(preview.has("the sales team"));
    EXPECT_TRUE(preview.has("Chinook music store, " + FormatDateTime("yyyy", Now())));
    EXPECT_EQ(preview.invoiceIds.substr(0, 4), "1|2|");

    // An unknown display mode keeps the report's default; an empty initial
    // page keeps 1, an unreadable one gives 0.
    for (const auto& [options, page] : std::vector<std::pair<std::string, int>> {
             { "DisplayMode=Huge;InitialPage=", 1 }, { "InitialPage=x", 0 } }) {
        RunReport(*music, report(), options, true, true);
        EXPECT_EQ(preview.zoom, TfrPreviewZoom::pzDefault) << options;
        EXPECT_EQ(preview.initialPage, page) << options;
    }
}

TEST_F(ReportRunner, TablesAreOpenedForTheReportOrUsedWithTheirQuery)
{
    ASSERT_EQ(music->FindTable("Invoice"), nullptr);
    RunReport(*music, report(), "", true, true);
    // The report opened the table; it stays open afterwards, not suspended.
    TADOTableForm* invoice = music->FindTable("Invoice");
    ASSERT_NE(invoice, nullptr);
    EXPECT_FALSE(invoice->suspended());
    EXPECT_EQ(var("Music.Invoice.$RecNum"), "1");

    // An open window with a query: only its records, and its position and
    // variables come back after the run.
    music->ExecSQL("SELECT * FROM Invoice WHERE InvoiceId BETWEEN 10 AND 12", "Invoice");
    invoice->Next();
    ASSERT_EQ(var("Music.Invoice.InvoiceId"), "11");
    preview.texts.clear();
    preview.invoiceIds.clear();
    bool suspendedDuring = false;
    preview.during = [&] { suspendedDuring = invoice->suspended(); };
    RunReport(*music, report(), "", true, true);
    EXPECT_EQ(preview.invoiceIds, "10|11|12|");
    EXPECT_TRUE(preview.has("28.71"));
    EXPECT_TRUE(suspendedDuring);
    EXPECT_FALSE(invoice->suspended());
    EXPECT_EQ(var("Music.Invoice.InvoiceId"), "11");
    EXPECT_EQ(var("Music.Invoice.$RecNum"), "2");
}

TEST_F(ReportRunner, PrintsPageRangesAndCopiesIntoAPdfFile)
{
    clearError();
    print("PrintDialog=No;PdfFile=all.pdf");
    ASSERT_EQ(error(), "<unset>");
    const int all = pdfPages("all.pdf");
    EXPECT_GE(all, 8);

    const std::vector<std::pair<std::string, int>> cases {
        { "StartPage=3", 1 }, { "StartPage=3;EndPage=-1", all - 2 },
        { "StartPage=2;EndPage=1", 1 }, // an end below the start prints the start page
        { "EndPage=2", 2 }, // a start below 1 becomes 1
        { "StartPage=2;EndPage=3;Copies=2", 4 }, { "Copies=0;StartPage=1;EndPage=1", 1 },
        { "Copies=x;StartPage=1;EndPage=1", 1 },
        // Numbers at the ends of the range: no sum or count overflows.
        { "StartPage=2;EndPage=2147483647", all - 1 },
        { "StartPage=-1;EndPage=-2147483648", all }, // no pages selected: all pages
        { "Copies=4294967298;StartPage=1;EndPage=1", 1 }, // past the range: unreadable
    };
    for (const auto& [options, pages] : cases) {
        clearError();
        print("PrintDialog=No;PdfFile=out.pdf;" + options);
        EXPECT_EQ(error(), "<unset>") << options;
        EXPECT_EQ(pdfPages("out.pdf"), pages) << options;
    }
    EXPECT_EQ(dialog.calls, 0);
    // Nothing but the files asked for is left in the folder.
    int pdfs = 0;
    for (const auto& entry : fs::directory_iterator(m_dir))
        pdfs += entry.path().extension() == ".pdf" || entry.path().filename().string()[0] == '.';
    EXPECT_EQ(pdfs, 2);
}

TEST_F(ReportRunner, PdfFailuresAreReportedAndLeaveNoFile)
{
    // No page in the range: nothing printed, and the old file stays.
    print("PrintDialog=No;PdfFile=keep.pdf;StartPage=1;EndPage=1");
    ASSERT_EQ(pdfPages("keep.pdf"), 1);
    for (const char* range : { "StartPage=500", "StartPage=2147483647;EndPage=1" }) {
        print(std::string("PrintDialog=No;PdfFile=keep.pdf;") + range);
        EXPECT_EQ(
            error(), "No page was printed; " + (m_dir / "keep.pdf").string() + " was not written.")
            << range;
        EXPECT_EQ(pdfPages("keep.pdf"), 1);
    }

    print("PrintDialog=No;PdfFile=" + (m_dir / "missing" / "x.pdf").string());
    EXPECT_NE(error().find("missing/x.pdf"), std::string::npos) << error();
    EXPECT_FALSE(fs::exists(m_dir / "missing"));

    print("PrintDialog=No;PdfFile=x.pdf;StartPage=two");
    EXPECT_EQ(error(), "'two' is not a valid integer value");
    EXPECT_FALSE(fs::exists(m_dir / "x.pdf"));
}

// A data band over a table that cannot be opened (a view that fails as it
// is read), or over no table at all, fails the print with that error and
// keeps the earlier PDF.
TEST_F(ReportRunner, ATableThatCannotBeOpenedFailsThePrintAndKeepsTheEarlierPdf)
{
    const auto kept = [&] {
        std::ifstream in(m_dir / "keep.pdf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(m_dir / "keep.pdf", std::ios::binary) << "earlier file";
    {
        db::Connection c;
        c.open((m_dir / "chinook.sqlite").string());
        c.executeScript("ALTER TABLE Invoice RENAME TO InvoiceData;"
                        "CREATE VIEW Invoice AS SELECT InvoiceData.*,"
                        " abs(-9223372036854775807 - 1) AS Bad FROM InvoiceData;");
    }
    clearError();
    print("PrintDialog=No;PdfFile=keep.pdf");
    EXPECT_NE(error().find("integer overflow"), std::string::npos) << error();
    EXPECT_EQ(kept(), "earlier file");
    music->CloseTable("Invoice");
    {
        db::Connection c;
        c.open((m_dir / "chinook.sqlite").string());
        c.executeScript("DROP VIEW Invoice;");
    }
    clearError();
    print("PrintDialog=No;PdfFile=keep.pdf");
    EXPECT_EQ(error().rfind("The table Invoice could not be opened.", 0), 0u) << error();
    EXPECT_EQ(kept(), "earlier file");
}

TEST_F(ReportRunner, PrintDialogOffersThePagesAndPrintsWhatWasChosen)
{
    dialog.confirm = false;
    print("StartPage=2;EndPage=3;Copies=2");
    ASSERT_EQ(dialog.calls, 1);
    EXPECT_GE(dialog.opened.pageCount, 8);
    EXPECT_TRUE(dialog.opened.pageRange);
    EXPECT_EQ(dialog.opened.fromPage, 2);
    EXPECT_EQ(dialog.opened.toPage, 3);
    EXPECT_EQ(dialog.opened.copies, 2);
    // Printing into a file proposes one named after the report, beside it.
    EXPECT_EQ(dialog.opened.proposedFile, (m_dir / "invoices.pdf").string());
    EXPECT_EQ(error(), "<unset>"); // cancelled: nothing printed, nothing reported

    dialog.confirm = true;
    dialog.answer = [&](ReportPrintChoice& c) {
        c.pageRange = true;
        c.fromPage = 4;
        c.toPage = 6;
        c.copies = 1;
        c.outputFile = (m_dir / "chosen.pdf").string();
    };
    print("");
    EXPECT_FALSE(dialog.opened.pageRange);
    EXPECT_EQ(pdfPages("chosen.pdf"), 3);
}

TEST_F(ReportRunner, PrintingWithoutPrinterOrFileIsAnError)
{
    // The test machine has no printer: the virtual printer cannot print.
    print("PrintDialog=No");
    EXPECT_EQ(error(), "The selected printer cannot print; print to a file instead.");
}

TEST_F(ReportRunner, HooksAreInstalledForTheRunAndRestoredAfterwards)
{
    int before = 0;
    SetUnhandledErrorHandler([&](std::exception_ptr) { ++before; });
    bool callbackDuring = false;
    preview.during = [&] {
        callbackDuring = static_cast<bool>(ReportErrorCallback());
        // Engine errors and errors escaping the report windows reach the
        // error variable while the report runs.
        ShowReportError("engine trouble");
        EXPECT_EQ(error(), "engine trouble");
        HandleUnhandledError(std::make_exception_ptr(std::runtime_error("window trouble")));
        EXPECT_EQ(error(), "window trouble");
        throw std::runtime_error("preview failed");
    };
    RunReport(*music, report(), "", true, true);
    EXPECT_TRUE(callbackDuring);
    EXPECT_EQ(error(), "preview failed");
    EXPECT_EQ(before, 0);
    // Afterwards: no callback, the earlier handler again, grids re-attached.
    EXPECT_FALSE(static_cast<bool>(ReportErrorCallback()));
    HandleUnhandledError(std::make_exception_ptr(std::runtime_error("later")));
    EXPECT_EQ(before, 1);
    EXPECT_FALSE(music->FindTable("Invoice")->suspended());
    EXPECT_FALSE(music->reportRunning());
    InstallReportServices();
}

TEST_F(ReportRunner, DatabaseAndTablesInUseCannotBeClosedWhileTheReportRuns)
{
    music->OpenTable("Customer", "", false, true);
    std::vector<std::string> errors;
    preview.during = [&] {
        for (const auto& close : std::vector<std::function<void()>> {
                 [] { CloseDatabase("Music"); },
                 [&] { music->CloseTable("Customer"); },
                 [&] { music->CloseTable("Invoice"); },
             }) {
            try {
                close();
                errors.push_back("closed");
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        }
        CloseAllDatabases();
        errors.push_back(error());
        RunReport(*music, report(), "", true, true);
        errors.push_back(error());
    };
    RunReport(*music, report(), "", true, true);
    EXPECT_EQ(errors,
        (std::vector<std::string> {
            "Database Music is in use by a running report and cannot be closed.",
            "Table Customer is in use by a running report and cannot be closed.",
            "Table Invoice is in use by a running report and cannot be closed.",
            "Database Music is in use by a running report and cannot be closed.",
            "A report is already running on database Music.",
        }));
    EXPECT_EQ(preview.shown, 1);
    ASSERT_EQ(FindDatabase("Music"), music);
    music->CloseTable("Customer");
    EXPECT_EQ(music->FindTable("Customer"), nullptr);
    CloseDatabase("Music");
    EXPECT_EQ(FindDatabase("Music"), nullptr);
}

TEST_F(ReportRunner, WithoutDatabaseTheReportGetsNoDataAndNoProgress)
{
    RunReportWithoutDatabase(report(), "", true);
    ASSERT_EQ(preview.shown, 1);
    EXPECT_FALSE(preview.showProgress);
    EXPECT_TRUE(preview.has("Chinook invoices"));
    EXPECT_EQ(preview.invoiceIds, "");
}

TEST_F(ReportRunner, ValuesAreDateWordsOrHostVariables)
{
    fakeHost().variables["CITY"] = "Oslo";
    Variant value("kept");
    ReportGetValue(*music, "Nowhere", value);
    EXPECT_EQ(value.toString(), "kept");
    ReportGetValue(*music, "City", value);
    EXPECT_EQ(value.toString(), "Oslo");
    ReportGetValue(*music, "yEaR", value);
    EXPECT_EQ(value.toString(), FormatDateTime("yyyy", Now()));
    ReportGetValue(*music, "MonthNum", value);
    EXPECT_EQ(value.toString(), FormatDateTime("m", Now()));
}

// A report that does not load is not run: neither printed (an earlier PDF
// keeps its pages) nor previewed, and the author is told why.
TEST_F(ReportRunner, AReportThatDoesNotLoadPrintsNothing)
{
    print("PrintDialog=No;PdfFile=out.pdf");
    const int pages = pdfPages("out.pdf");
    ASSERT_GE(pages, 8);
    std::ifstream in(report(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path bad = m_dir / "bad.omr";
    const std::string notAReport = bad.string() + " is not a report file.";
    const std::vector<std::pair<std::string, std::string>> files {
        { whole.substr(0, whole.size() / 2), "Invalid report file format." },
        { "Some text, not a report\n", notAReport },
        { "", notAReport },
    };
    for (const auto& [content, message] : files) {
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << content;
        for (const bool previewed : { false, true }) {
            clearError();
            RunReport(*music, bad.string(), "PrintDialog=No;PdfFile=out.pdf", previewed, true);
            EXPECT_EQ(error(), message) << previewed;
            EXPECT_EQ(pdfPages("out.pdf"), pages) << message;
            EXPECT_EQ(preview.shown, 0) << message;
            EXPECT_FALSE(music->reportRunning());
        }
    }
}

// Out of memory while the report file is read (a picture it holds is
// decoded) is told with the print's text, and an earlier PDF stays.
TEST_F(ReportRunner, AReportFileReadOutOfMemoryIsToldAsSuch)
{
    {
        TfrReport withPicture;
        ASSERT_EQ(withPicture.LoadFromFile(report()), TfrReport::LoadResult::Loaded);
        auto picture = std::make_unique<TfrPictureView>();
        picture->Width = picture->Height = 40;
        picture->NewPicture().LoadFromFile(kDataDir + "/images/png/basn2c08.png");
        ASSERT_FALSE(picture->Picture().BadImage());
        (*withPicture.Pages)[0].Objects.push_back(std::move(picture));
        withPicture.SaveToFile((m_dir / "picture.omr").string());
    }
    std::ofstream(m_dir / "keep.pdf", std::ios::binary) << "earlier file";
    for (const std::exception_ptr& failure : { std::make_exception_ptr(std::bad_alloc()),
             std::make_exception_ptr(std::length_error("vector")) }) {
        clearError();
        imaging::PlantPixelAllocationFailure(failure);
        RunReport(*music, (m_dir / "picture.omr").string(), "PrintDialog=No;PdfFile=keep.pdf",
            false, true);
        imaging::PlantPixelAllocationFailure(nullptr);
        EXPECT_EQ(error(), "Not enough memory to print the report.");
        std::ifstream in(m_dir / "keep.pdf", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier file");
        EXPECT_FALSE(music->reportRunning());
    }
    clearError();
    RunReport(
        *music, (m_dir / "picture.omr").string(), "PrintDialog=No;PdfFile=keep.pdf", false, true);
    EXPECT_EQ(error(), "<unset>");
    EXPECT_GE(pdfPages("keep.pdf"), 8);
}

TEST_F(ReportRunner, MissingReportFileIsReported)
{
    RunReport(*music, (m_dir / "none.omr").string(), "", true, true);
    EXPECT_NE(error().find("none.omr"), std::string::npos) << error();
    EXPECT_EQ(preview.shown, 0);
    EXPECT_FALSE(music->reportRunning());
}

} // namespace
} // namespace omx
