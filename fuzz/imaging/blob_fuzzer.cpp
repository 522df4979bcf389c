// Pictures read from blob fields: trailers, wrappers, content detection.
#include "imaging/bitmap.h"
#include "imaging/image_view.h"
#include "report/read_blob_picture.h"

using namespace omx::imaging;
using namespace omx::report;

// Set once before any input: pictures of at most 12 000 000 bytes and 16384 pixels a side keep
// each run small.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omx::imaging::pictureLimits().maxBytes = 12'000'000;
    omx::imaging::pictureLimits().maxDimension = 16384;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The blob is copied into the vector ReadBlobPicture takes; view, file name and error are
    // discarded outputs.
    const std::vector<uint8_t> blob(data, data + size);
    std::unique_ptr<omx::imaging::TTQImageView> view;
    std::string fileName, error;
    omx::report::ReadBlobPicture(blob, view, fileName, error, false);
    return 0;
}
