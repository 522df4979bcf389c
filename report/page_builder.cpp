// Page building: Prepare, the counting and final passes, bands, data
// loops, groups, columns, page breaks and sub-reports.

#include "report/model.h"

namespace omx
{

bool TfrReport::Prepare()
{
    // Not built yet: nothing is prepared.
    return false;
}

void TfrReport::BuildPages()
{
}

} // namespace omx
