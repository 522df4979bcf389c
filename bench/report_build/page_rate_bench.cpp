// Rate of printing a long report of identical pages: a data band of one
// text over n records (1,000,000 by default), a page after each record,
// printed to a PDF file while it is built (the report runner's way, pages
// let go of once drawn). Prints pages/s and the minor page faults per page
// for each slice of pages (50,000 by default).
//   goal: every slice prints at the rate of the first (each page of a
//         report of identical pages costs the same)
// Usage: page_rate_bench [n] [slice]
//
// Measured here (600,000 pages, a shared machine): before, from about
// 400,000 pages on the drawing thread's page buffers got a heap part of
// their own every page, mapped and unmapped again: 5,400 to 9,100 pages/s
// up to 400,000, then 820 and 448 pages/s (1.9 and 3.0 minor faults a
// page). With the heaps kept (base's KeepHeapsForRepeatedBlocks) every
// slice up to 550,000 prints at 5,700 to 9,200 pages/s, 0.0 faults a page.

#include "base/format_settings.h"
#include "gui/print_pdf.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_while_building.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace omx;
using namespace omx::report;

namespace
{

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int slice = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50000;
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();

    TfrDataset source;
    source.Name = "Records";
    source.RangeEnd = reCount;
    source.RangeEndCount = records;
    TfrReport report;
    report.OnCreateDataset = [&source](const std::string& name, TfrDataset*& ds) {
        if (name == "Records")
            ds = &source;
    };
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(btMasterData);
    band->Top = 100;
    band->Height = 20;
    band->Width = 500;
    band->Flags = flBandPageBreak;
    band->FormatText = "Records";
    page.Objects.push_back(std::move(band));
    auto text = std::make_unique<TfrMemoView>();
    text->Left = 40;
    text->Top = 102;
    text->Width = 300;
    text->Height = 16;
    text->Lines = { "One record on its page" };
    page.Objects.push_back(std::move(text));

    using Clock = std::chrono::steady_clock;
    auto sliceStart = Clock::now();
    long sliceFaults = minorFaults();
    int printed = 0;
    report.OnEndPage = [&](int pageNo) {
        // A pass before the last (one that only counts the pages) starts
        // the numbering again: the slices time the last.
        if (pageNo < printed) {
            std::printf("the last pass:\n");
            sliceStart = Clock::now();
            sliceFaults = minorFaults();
        }
        printed = pageNo;
        if (++printed % slice != 0)
            return;
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - sliceStart).count();
        const long faults = minorFaults();
        std::printf("pages %8d to %8d: %7.0f pages/s, %6.1f minor faults a page\n",
            printed - slice + 1, printed, slice / seconds, double(faults - sliceFaults) / slice);
        std::fflush(stdout);
        sliceStart = now;
        sliceFaults = faults;
    };
    const std::string file = (std::filesystem::temp_directory_path()
        / ("omx_page_rate_" + std::to_string(getpid()) + ".pdf"))
                                 .string();
    const auto start = Clock::now();
    bool ok = false;
    {
        gui::PdfPrintTarget pdf(file, 600);
        ok = PrepareAndPrint(report, pdf, "", 1, PagesAfterPrinting::Dropped);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %d pages in %.1f s, %.0f pages/s\n", ok ? "printed" : "FAILED",
        report.EMFPages->Count(), seconds, report.EMFPages->Count() / seconds);
    std::filesystem::remove(file);
    return ok ? 0 : 1;
}
