#include "imaging/params.h"

#include "imaging/picture_types.h"

namespace omx
{

void TIOParamsVals::SetDefaults()
{
    static_cast<TIOParamsFields&>(*this) = TIOParamsFields {};
    DpiX = screenFacts().dpiX;
    DpiY = screenFacts().dpiY;
}

} // namespace omx
