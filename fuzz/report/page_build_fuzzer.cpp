// Report files as a user may hand them in, loaded and built into pages
// without a database (every table a report names is a data source of three
// records that reads no field): every shape of bands, sub-reports, margins and
// objects must end, within the engine's bound of pages, in pages or an error.
#include "base/byte_stream.h"
#include "gui/gui_application.h"
#include "imaging/bitmap.h"
#include "report/data_source.h"
#include "report/model.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "report/run_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep the pass phrase setting out of the user's settings.
    ::setenv("OMBREXA_CONFIG_DIR", "/nonexistent/omx-fuzz", 1);
    omx::imaging::pictureLimits().maxPixels = 4'000'000;
    omx::imaging::pictureLimits().maxDimension = 16384;
    omx::gui::EnsureGuiApplication();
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
    report.LoadFromStream(stream);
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
    // Every prepared page reads back.
    for (int i = 0; i < report.EMFPages->Count(); ++i)
        report.EMFPages->RebuildPage(i);
    return 0;
}
