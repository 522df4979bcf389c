// One picture reader per build (OMX_FUZZ_<KIND>), or the whole view with
// content detection (OMX_FUZZ_VIEW). Every picture that loads is also
// written as PNG and read back.
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"

#include <cstddef>
#include <cstdint>

using namespace omx::imaging;

namespace
{

#if defined(OMX_FUZZ_BMP)
constexpr int kType = omx::imaging::ptBMP;
#elif defined(OMX_FUZZ_ICO)
constexpr int kType = omx::imaging::ptICO;
#elif defined(OMX_FUZZ_PNG)
constexpr int kType = omx::imaging::ptPNG;
#elif defined(OMX_FUZZ_JPEG)
constexpr int kType = omx::imaging::ptJPEG;
#elif defined(OMX_FUZZ_GIF)
constexpr int kType = omx::imaging::ptGIF;
#elif defined(OMX_FUZZ_PCX)
constexpr int kType = omx::imaging::ptPCX;
#elif defined(OMX_FUZZ_TIFF)
constexpr int kType = omx::imaging::ptTIFF;
#else
constexpr int kType = -1; // detect by content
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Pictures of at most 12 MB of pixels (4 megapixels in colour) keep
    // each run small.
    omx::imaging::pictureLimits().maxBytes = 12'000'000;
    omx::imaging::pictureLimits().maxDimension = 16384;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    omx::imaging::MemoryImageStream stream(data, size);
    omx::imaging::TTQImageView view;
    if (kType < 0) {
        view.LoadFromStream(stream);
    } else {
        try {
            view.LoadByType(stream, kType);
        } catch (const std::exception&) {
            return 0; // out-of-range sizes refused by the bitmap
        }
        if (view.aborted())
            return 0;
    }
    omx::imaging::MemoryImageStream png;
    try {
        view.SaveToStream(png, omx::imaging::ptPNG);
    } catch (const std::exception&) {
        return 0;
    }
    omx::imaging::MemoryImageStream back(png.bytes());
    omx::imaging::TTQImageView reread;
    reread.LoadFromStream(back);
    return 0;
}
