// Report files as a user may hand them in, loaded and built into pages
// without a database (every table a report names is a data source of three
// records that reads no field): every shape of bands, sub-reports, margins and
// objects must end, within the engine's bound of pages, in pages or an error,
// and the pages built must draw, as the report runner prints them into a
// PDF file. A file that does not load is not built (the runner refuses it).
// report.dict beside this file holds the record bytes of the file format.
#include "base/byte_stream.h"
#include "gui/gui_application.h"
#include "gui/print_pdf.h"
#include "imaging/bitmap.h"
#include "report/data_source.h"
#include "report/model.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "report/run_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

using namespace omx::report;

namespace
{

// The most pages one band can take: a band that stretches and splits holds
// a text of at most kMaxUnits of height, and each page it goes on to takes
// at least one unit of it (a page with no room at all prints the rest
// whole), besides a page to begin on and one on which nothing fits.
constexpr std::int64_t kPagesPerBand = kMaxUnits + 4;

// Bands printed once per page: they take no room of their own across pages
// and never move a build on.
bool printedPerPage(int bandType)
{
    switch (bandType) {
    case btPageHeader:
    case btPageFooter:
    case btColumnHeader:
    case btColumnFooter:
    case btOverlay:
    case btMasterHeader:
    case btDetailHeader:
    case btSubDetailHeader:
    case btGroupHeader:
        return true; // headers may repeat on every page
    default:
        return false;
    }
}

// The pages drawn of each input: enough for every shape of page a build
// makes, few enough that an input building the most pages the bound allows
// is drawn within the fuzzer's time per input.
constexpr int kPagesDrawn = 32;

// The PDF file the pages are drawn into, in a private folder.
std::string g_pdfFile;

void removePdfFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(g_pdfFile).parent_path(), ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep the pass phrase setting out of the user's settings.
    ::setenv("OMBREXA_CONFIG_DIR", "/nonexistent/omx-fuzz", 1);
    omx::imaging::pictureLimits().maxBytes = 12'000'000;
    omx::imaging::pictureLimits().maxDimension = 16384;
    omx::gui::EnsureGuiApplication();
    std::string folder = (std::filesystem::temp_directory_path() / "omx-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_pdfFile = folder + "/pages.pdf";
    std::atexit(removePdfFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    omx::ByteViewStream stream({ data, size });
    TfrReport report;
    std::map<std::string, TfrDataset> sources;
    report.OnCreateDataset = [&sources](const std::string& name, TfrDataset*& source) {
        TfrDataset& s = sources[name];
        s.Name = name;
        s.RangeEnd = reCount;
        s.RangeEndCount = 3;
        source = &s;
    };
    if (report.LoadFromStream(stream) != TfrReport::LoadResult::Loaded)
        return 0;
    report.ShowProgress = false;
    // Pages come from bands: a build whose pages outgrow what the bands
    // printed so far can take makes pages without moving on, and never ends.
    std::int64_t bandsPrinted = 0;
    report.OnBeginBand = [&bandsPrinted](TfrBand& band) {
        if (!printedPerPage(band.BandType))
            ++bandsPrinted;
    };
    report.OnBeginPage = [&report, &bandsPrinted](int) {
        const std::int64_t bound = (bandsPrinted + 1) * kPagesPerBand;
        if (report.EMFPages->Count() > bound) {
            std::fprintf(stderr, "page building went past %lld pages after %lld bands\n",
                static_cast<long long>(bound), static_cast<long long>(bandsPrinted));
            std::abort();
        }
    };
    try {
        report.Prepare();
    } catch (const std::exception&) {
        // Errors outside object printing end the build; the caller reports them.
    }
    // Every prepared page reads back, and the first ones draw.
    const int pages = report.EMFPages->Count();
    for (int i = 0; i < pages; ++i)
        report.EMFPages->RebuildPage(i);
    if (pages > 0) {
        omx::gui::PdfPrintTarget pdf(g_pdfFile);
        try {
            report.PrintPreparedTo(pdf, "1-" + std::to_string(std::min(pages, kPagesDrawn)), 1);
        } catch (const std::exception&) {
            // A print job that fails says so to the caller.
        }
    }
    return 0;
}
