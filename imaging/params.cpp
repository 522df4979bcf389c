/*
 * Resets the description of the last loaded picture and gives each load refusal reason a readable
 * name.
 */
#include "imaging/params.h"

#include "imaging/picture_types.h"

namespace omx::imaging
{

void TIOParamsVals::SetDefaults()
{
    // Assigning a fresh base object resets every field, palette and text lists included, without
    // repeating the defaults here.
    static_cast<TIOParamsFields&>(*this) = TIOParamsFields {};
    DpiX = screenFacts().dpiX;
    DpiY = screenFacts().dpiY;
}

const char* refusalName(ImageRefusal reason)
{
    switch (reason) {
    case ImageRefusal::None:
        return "none";
    case ImageRefusal::UnknownType:
        return "unknown type";
    case ImageRefusal::BadSignature:
        return "bad signature";
    case ImageRefusal::BadHeader:
        return "bad header";
    case ImageRefusal::TooLarge:
        return "too large";
    case ImageRefusal::Unsupported:
        return "unsupported";
    case ImageRefusal::DamagedData:
        return "damaged data";
    case ImageRefusal::OutOfMemory:
        return "out of memory";
    case ImageRefusal::WriteFailed:
        return "write failed";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

} // namespace omx::imaging
