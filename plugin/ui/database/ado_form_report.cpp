// The report runner: omxPreviewReport and omxPrintReport run a report file
// against an open database (or against none). The database object answers
// the engine's data source requests with its table windows and its value
// requests with date words and host variables; everything the run changes
// (error hooks, grids, the table-name cache) is put back however it ends.
#include "plugin/core/database/ado_form.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/text.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/ui/report_print_dialog.h"
#include "plugin/ui/report_run_hooks.h"
#include "report/data_source.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"
#include "report/printer.h"
#include "report/text_utils.h"

#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::report;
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

// Text layout and drawing need the display library's application object.
// A host without one (tqhost headless) gets an offscreen one, made once and
// never destroyed: Qt's own globals, made while it is constructed, are gone
// by the time a static of ours would destroy it at exit.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 3;
    static char name[] = "ombrexa";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = { name, option, platform, nullptr };
    new QGuiApplication(argc, argv);
}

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
    report.LoadFromFile(reportFile);
    if (o.zoomGiven)
        report.InitialZoom = o.zoom;
    report.Title = std::filesystem::path(reportFile).stem().string();
    report.OnGetValue
        = [&form](const std::string& name, Variant& value) { form.ReportGetValue(name, value); };
    report.OnCreateDataset = [&form](const std::string& name, TfrDataset*& source) {
        form.CreateReportDataset(name, source);
    };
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
    if (!report.Prepare()) {
        // A build that failed on an object says where; its pages would be
        // incomplete, so nothing is shown or printed. A cancelled build
        // ends quietly.
        if (Engine().ProcessingError)
            ShowReportError(Engine().ProcessingErrorText);
        return;
    }
    const int pageCount = report.EMFPages ? report.EMFPages->Count() : 0;
    if (!o.pdfFile.empty()) {
        PrintPreparedToPdfFile(report, ResolvePubPath(o.pdfFile),
            pageListWithoutDialog(o.startPage, o.endPage, pageCount), o.copies);
        return;
    }
    if (!o.printDialog) {
        report.PrintPrepared(pageListWithoutDialog(o.startPage, o.endPage, pageCount), o.copies);
        return;
    }
    printWithDialog(report, o, pageCount);
}

} // namespace

// ---- TADOForm -----------------------------------------------------------------------

void TADOForm::RunReport(
    const std::string& reportFile, const std::string& options, bool preview, bool withDatabase)
{
    if (m_report) {
        // Only the error subroutine can get here while the report runs.
        ReportError("A report is already running on database " + m_databaseId + ".");
        return;
    }
    try {
        ensureGuiApplication();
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
                form.m_report.reset();
                form.FreeTableNameCache();
            }
        } endRun { *this };
        m_report = std::make_shared<TfrReport>();
        SaveAllEdits();
        DetachGrids(true);
        runLoadedReport(
            *this, *m_report, reportFile, readOptions(options, preview), preview, withDatabase);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::CreateReportDataset(const std::string& name, TfrDataset*& source)
{
    source = nullptr;
    try {
        if (name.empty() || !connected() || !TableExists(name, true, true))
            return;
        TADOTableForm* window = OpenTable(name, "", false, true);
        if (!window)
            return;
        if (!window->suspended())
            window->DetachGrid(true);
        TfrDBDataSet& ds = window->ReportDataSource();
        ds.OpenSource();
        source = &ds;
    } catch (const std::exception& e) {
        source = nullptr;
        ReportException(e);
    }
}

void TADOForm::ReportGetValue(const std::string& name, Variant& value)
{
    if (const char* pattern = ReportDateWordPattern(name)) {
        const double when = m_report ? m_report->ReportDate : double(Now());
        value = Variant(FormatDateTime(pattern, when));
        return;
    }
    if (auto text = hostVariable(name))
        value = Variant(*text);
}

// A table's data source for reports, made on the first request and kept
// with the table.
TfrDBDataSet& TADOTableForm::ReportDataSource()
{
    auto& source = TableFormAccess::d(*this).reportDataSource;
    if (!source) {
        source = std::make_shared<TfrDBDataSet>();
        source->Name = m_tableId;
    }
    source->SetDataSet(&dataset());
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
        form.RunReport(reportFile, options, preview, false);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace omx::plugin
