// The report runner (report_runner.h).
#include "plugin/ui/database/report_runner.h"

#include "base/byte_stream.h"
#include "base/date_format.h"
#include "base/number_format.h"
#include "base/text.h"
#include "gui/gui_application.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/ui/report_print_dialog.h"
#include "plugin/ui/report_run_hooks.h"
#include "report/data_source.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"
#include "report/printer.h"
#include "report/text_utils.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::report;
using omx::report::PagesAfterPrinting;
using omx::report::PrepareAndPrintToPdfFile;
using omx::report::PrintPreparedToPdfFile;

namespace omx::plugin
{

namespace
{

// ---- options ------------------------------------------------------------------

struct ReportRunOptions {
    bool printDialog = true;
    int startPage = 0;
    int endPage = 0;
    int copies = 1;
    std::string pdfFile; // as written; resolved by the caller
    bool zoomGiven = false;
    TfrPreviewZoom zoom = TfrPreviewZoom::pzDefault;
    int initialPage = 1;
};

// An integer option; an empty value keeps `fallback`, an unreadable one is
// an error the author should see.
int integerOption(const char* name, int fallback)
{
    std::string raw;
    if (!GetOptionRaw(name, raw) || trim(raw).empty())
        return fallback;
    int value = 0;
    if (!TryStrToInt(raw, value))
        throw std::invalid_argument("'" + raw + "' is not a valid integer value");
    return value;
}

// A whole number of the 32-bit range, else `fallback` (a number past the
// range is as unreadable as a word).
int wholeNumber(const std::string& raw, int fallback)
{
    int value = 0;
    return TryStrToInt(raw, value) ? value : fallback;
}

bool zoomFromText(const std::string& text, TfrPreviewZoom& zoom)
{
    static const std::array<std::pair<const char*, TfrPreviewZoom>, 10> modes { {
        { "200%", TfrPreviewZoom::pz200 },
        { "150%", TfrPreviewZoom::pz150 },
        { "100%", TfrPreviewZoom::pz100 },
        { "75%", TfrPreviewZoom::pz75 },
        { "50%", TfrPreviewZoom::pz50 },
        { "25%", TfrPreviewZoom::pz25 },
        { "10%", TfrPreviewZoom::pz10 },
        { "FitPage", TfrPreviewZoom::pzOnePage },
        { "FitWidth", TfrPreviewZoom::pzPageWidth },
        { "FacingPages", TfrPreviewZoom::pzTwoPages },
    } };
    for (const auto& [name, mode] : modes)
        if (ansiSameText(text, name)) {
            zoom = mode;
            return true;
        }
    return false;
}

ReportRunOptions readOptions(const std::string& options, bool preview)
{
    ReportRunOptions o;
    OptionListGuard guard;
    if (!ParseOptions(options))
        return o;
    std::string raw;
    GetOption("PdfFile", o.pdfFile);
    if (preview) {
        if (GetOptionRaw("DisplayMode", raw))
            o.zoomGiven = zoomFromText(raw, o.zoom);
        if (GetOptionRaw("InitialPage", raw) && !raw.empty())
            o.initialPage = wholeNumber(raw, 0);
        return o;
    }
    if (GetOptionRaw("PrintDialog", raw))
        o.printDialog = IsTrueText(raw);
    o.startPage = integerOption("StartPage", 0);
    o.endPage = integerOption("EndPage", 0);
    o.copies = GetOptionRaw("Copies", raw) ? wholeNumber(raw, 1) : 1;
    if (o.copies <= 0)
        o.copies = 1;
    return o;
}

// The page list of a print without dialog.
// Whether StartPage and EndPage select pages: their sum above 0, taken
// without overflow.
bool pagesSelected(int startPage, int endPage)
{
    return std::int64_t(startPage) + endPage > 0;
}

std::string pageListWithoutDialog(int startPage, int endPage, int pageCount)
{
    if (!pagesSelected(startPage, endPage))
        return {};
    if (startPage < 1)
        startPage = 1;
    if (endPage == -1)
        endPage = pageCount;
    if (endPage < startPage)
        endPage = startPage;
    return std::to_string(startPage) + "-" + std::to_string(endPage);
}

// ---- report values --------------------------------------------------------------

// The host's value of a variable, or nothing when the host has none.
std::optional<std::string> hostVariable(const std::string& name)
{
    const auto get = hostCallbacks().HostGetVariable;
    if (!get)
        return std::nullopt;
    char* block = nullptr;
    get(name.c_str(), &block);
    if (!block)
        return std::nullopt;
    std::string value(block);
    FreeHostString(&block);
    return value;
}

// ---- services the engine needs --------------------------------------------------

void printWithDialog(TfrReport& report, const ReportRunOptions& o, int pageCount)
{
    TfrPrinter& printer = ReportPrinter();
    const int oldPrinter = printer.PrinterIndex;
    ReportPrintChoice choice;
    choice.pageCount = pageCount;
    choice.fromPage = o.startPage;
    choice.toPage = o.endPage;
    choice.pageRange = pagesSelected(o.startPage, o.endPage);
    choice.copies = o.copies;
    choice.printerIndex = oldPrinter;
    choice.proposedFile = ProposedPdfFile(report.Title);
    if (!ExecuteReportPrintDialog(choice))
        return;
    const std::string pageList = choice.pageRange
        ? std::to_string(choice.fromPage) + "-" + std::to_string(choice.toPage)
        : std::string();
    if (!choice.outputFile.empty()) {
        PrintPreparedToPdfFile(report, choice.outputFile, pageList, choice.copies);
        return;
    }
    if (choice.printerIndex != oldPrinter) {
        if (report.PrinterFlag != 0) {
            if (!report.ChangePrinter(oldPrinter, choice.printerIndex))
                return;
            report.Prepare();
        } else {
            printer.SetPrinterIndex(choice.printerIndex);
        }
    }
    report.PrintPrepared(pageList, choice.copies);
}

void runLoadedReport(TADOForm& form, TfrReport& report, const std::string& reportFile,
    const ReportRunOptions& o, bool preview, bool withDatabase)
{
    // Its PdfFile, an export of its scripts or any other writer never
    // replaces the report while it runs.
    const FileInUse printed(reportFile, "the report being printed");
    // A report that did not load is not run: its pages would be empty, and
    // a PdfFile of that name keeps what it holds. A damaged file has been
    // reported by the engine.
    switch (report.LoadFromFile(reportFile)) {
    case TfrReport::LoadResult::Loaded:
        break;
    case TfrReport::LoadResult::NotAReport:
        ShowReportError(reportFile + " is not a report file.");
        return;
    case TfrReport::LoadResult::Damaged:
        return;
    }
    if (o.zoomGiven)
        report.InitialZoom = o.zoom;
    report.Title = std::filesystem::path(reportFile).stem().string();
    report.OnGetValue
        = [&form](const std::string& name, Variant& value) { ReportGetValue(form, name, value); };
    report.OnCreateDataset = [&form](const std::string& name, TfrDataset*& source) {
        CreateReportDataset(form, name, source);
    };
    // Over a database, a data band names one of its tables.
    report.DataBandsNeedTables = withDatabase && form.connected();
    report.ModalPreview = true;
    report.InitialPage = o.initialPage;
    report.ShowProgress = withDatabase;
    if (preview) {
        // The preview shows the pages while they are built; a build that
        // failed on an object says where and shows nothing, a cancelled one
        // ends quietly. Print in the preview may print into the PdfFile.
        PreviewPdfFileScope pdf(o.pdfFile.empty() ? std::string() : ResolvePubPath(o.pdfFile));
        report.PrepareAndShow();
        return;
    }
    // A build that failed on an object says where; its pages would be
    // incomplete, so nothing is shown or printed. A cancelled build ends
    // quietly.
    const auto buildFailed = [&report] {
        if (report.ProcessingError && !report.ProcessingErrorText.empty())
            ShowReportError(report.ProcessingErrorText);
    };
    if (!o.pdfFile.empty()) {
        // The file is written while the report is built: the page list
        // runs to the last page, whichever it will be. The run keeps no
        // page once it is written.
        if (!PrepareAndPrintToPdfFile(report, ResolvePubPath(o.pdfFile),
                pageListWithoutDialog(o.startPage, o.endPage, std::numeric_limits<int>::max()),
                o.copies, PagesAfterPrinting::Dropped))
            buildFailed();
        return;
    }
    if (!report.Prepare()) {
        buildFailed();
        return;
    }
    const int pageCount = report.EMFPages ? report.EMFPages->Count() : 0;
    // The report's own printer, when its file names one, prints it (and is
    // what the print dialog proposes).
    report.SelectPrinter();
    if (!o.printDialog) {
        report.PrintPrepared(pageListWithoutDialog(o.startPage, o.endPage, pageCount), o.copies);
        return;
    }
    printWithDialog(report, o, pageCount);
}

} // namespace

// ---- the run --------------------------------------------------------------------------

void RunReport(TADOForm& database, const std::string& reportFile, const std::string& options,
    bool preview, bool withDatabase)
{
    if (database.reportRunning()) {
        // Only the error subroutine can get here while the report runs.
        ReportError("A report is already running on database " + database.databaseId() + ".");
        return;
    }
    // A change of a table that is refused stops the report.
    if (!database.SaveAllEdits())
        return;
    try {
        // Text layout and drawing need a QGuiApplication; a headless host
        // gets one made for it.
        if (!EnsureGuiApplication())
            throw std::runtime_error("Printing needs a graphical application.");
        EnsureInstalledPrinters();
        ReportRunHooks hooks(ReportWindowsCanShow(), withDatabase);
        struct EndRun {
            TADOForm& form;
            ~EndRun()
            {
                try {
                    form.ReattachGrids(true);
                } catch (const std::exception& e) {
                    ReportException(e);
                }
                form.setRunningReport(nullptr);
                form.FreeTableNameCache();
            }
        } endRun { database };
        auto report = std::make_shared<TfrReport>();
        database.setRunningReport(report);
        database.DetachGrids(true);
        runLoadedReport(
            database, *report, reportFile, readOptions(options, preview), preview, withDatabase);
    } catch (const std::exception& e) {
        // Out of memory where no build catches it (the report file read,
        // a picture it holds decoded) is told as a print's is.
        const std::exception_ptr error = std::current_exception();
        if (IsEngineFailure(error))
            ReportError(EngineFailureText(error));
        else
            ReportException(e);
    }
}

void CreateReportDataset(TADOForm& database, const std::string& name, TfrDataset*& source)
{
    source = nullptr;
    try {
        if (name.empty() || !database.connected() || !database.TableExists(name, true, true))
            return;
        TADOTableForm* window = database.OpenTable(name, "", false, true);
        if (!window) {
            // The table exists and did not open: the error is told (once,
            // by the database object) and the build stops without a word.
            if (TfrReport* report = database.runningReport(); report && !report->ProcessingError) {
                report->ProcessingError = true;
                report->ProcessingErrorText.clear();
                report->Terminated = true;
            }
            return;
        }
        if (!window->suspended())
            window->DetachGrid(true);
        TfrDBDataSet& ds = ReportDataSourceOf(*window);
        ds.OpenSource();
        source = &ds;
    } catch (const std::exception& e) {
        source = nullptr;
        // A table that cannot be opened stops the build with its error, as
        // any error a build meets: the run tells it once, and a PdfFile
        // keeps what it held. Out of memory goes on as it is.
        RethrowEngineFailure();
        TfrReport* report = database.runningReport();
        if (!report) {
            ReportException(e);
            return;
        }
        if (!report->ProcessingError) {
            report->ProcessingError = true;
            report->ProcessingErrorText = e.what();
        }
        report->Terminated = true;
    }
}

void ReportGetValue(const TADOForm& database, const std::string& name, Variant& value)
{
    if (const char* pattern = ReportDateWordPattern(name)) {
        const TfrReport* report = database.runningReport();
        const double when = report ? report->ReportDate : double(Now());
        value = Variant(FormatDateTime(pattern, when));
        return;
    }
    if (auto text = hostVariable(name))
        value = Variant(*text);
}

TfrDBDataSet& ReportDataSourceOf(TADOTableForm& table)
{
    TfrDBDataSet* source = table.reportDataSource();
    if (!source) {
        auto made = std::make_shared<TfrDBDataSet>();
        made->Name = table.tableId();
        source = made.get();
        table.setReportDataSource(std::move(made));
    }
    source->SetDataSet(&table.dataset());
    return *source;
}

void RunReportWithoutDatabase(
    const std::string& reportFile, const std::string& options, bool preview)
{
    if (!HostVersionAtLeast409()) {
        ReportVersionRequired("4.0.9");
        return;
    }
    try {
        TADOForm form;
        RunReport(form, reportFile, options, preview, false);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace omx::plugin
