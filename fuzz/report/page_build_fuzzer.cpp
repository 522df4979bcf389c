// Report files as a user may hand them in, loaded and built into pages
// without a database (every table a report names is a data source of three
// records that reads no field): every shape of bands, sub-reports, margins and
// objects must end, within a bound of pages, in pages or an error.
#include "base/byte_stream.h"
#include "gui/gui_application.h"
#include "imaging/bitmap.h"
#include "report/data_source.h"
#include "report/model.h"
#include "report/prepared_pages.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

using namespace omx::report;

namespace
{

// No report made of a few kilobytes and no data can need more pages than
// this; a build that goes past it does not end.
constexpr int kMaxPages = 2000;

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
    report.OnBeginPage = [&report](int) {
        if (report.EMFPages->Count() > kMaxPages) {
            std::fprintf(stderr, "page building went past %d pages\n", kMaxPages);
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
