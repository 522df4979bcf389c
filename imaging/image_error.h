#pragma once

#include <stdexcept>

namespace omx::imaging
{

// Why a reader refused a picture. Readers set it beside their abort flag
// (in the picture's description, TIOParamsVals::Refusal); the view keeps it
// readable after a load (TTQImageView::refusal()).
enum class ImageRefusal {
    None,
    UnknownType, // no reader knows the content
    BadSignature, // the content does not begin as its type must
    BadHeader, // the header describes no picture (empty size, unknown bit count, ...)
    TooLarge, // past the picture limits, or far more pixels than the data can fill
    Unsupported, // a variant of the format this reader does not read
    DamagedData, // the decoder gave up on the picture's data
    OutOfMemory, // the picture's memory could not be had
    WriteFailed, // the picture could not be written
};

// A short name of the reason, for messages and tests ("too large").
const char* refusalName(ImageRefusal reason);

// Sets the abort flag and the reason (the first reason given stays).
inline void refuse(bool& abort, ImageRefusal& slot, ImageRefusal reason)
{
    abort = true;
    if (slot == ImageRefusal::None)
        slot = reason;
}

// A picture could not be made or written ("Error on creating PNG").
class EInvalidGraphic : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace omx::imaging
