// Report streams as files hand them in: header, connection record, pages,
// objects with pictures, values.
#include "base/byte_stream.h"
#include "imaging/bitmap.h"
#include "report/model.h"

#include <cstdlib>
#include <stdexcept>

using namespace omx::imaging;
using namespace omx::report;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omx::imaging::pictureLimits().maxBytes = 12'000'000;
    omx::imaging::pictureLimits().maxDimension = 16384;
    // Keep the pass phrase setting out of the user's settings.
    ::setenv("OMBREXA_CONFIG_DIR", "/nonexistent/omx-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    omx::ByteViewStream stream({ data, size });
    omx::report::TfrReport report;
    report.LoadFromStream(stream);
    // A stored picture is decoded when it is shown: as the designer shows
    // each.
    for (int i = 0; i < report.Pages->Count(); ++i)
        for (const auto& view : report.Pages->GetPage(i).Objects)
            if (const auto* picture = dynamic_cast<const TfrPictureView*>(view.get()))
                picture->Picture();
    // What was loaded must save again or be refused cleanly.
    omx::MemoryStream out;
    try {
        report.SaveToStream(out);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
