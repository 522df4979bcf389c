// Pictures read from blob fields: trailers, wrappers, content detection.
#include "imaging/bitmap.h"
#include "imaging/image_view.h"
#include "report/read_blob_picture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omx::pictureLimits().maxPixels = 4'000'000;
    omx::pictureLimits().maxDimension = 16384;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> blob(data, data + size);
    std::unique_ptr<omx::TTQImageView> view;
    std::string fileName, error;
    omx::ReadBlobPicture(blob, view, fileName, error, false);
    return 0;
}
