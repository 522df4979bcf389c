#pragma once

#include "base/date_time.h"

#include <string>

// The date and time names the designer's report answers while it is
// previewed: DateShort, DateLong, Time, Time24, Hour, Minute, Second,
// Month, MonthNum, Day, DayNum and Year (without regard to letter case),
// formatted from the moment the build began; any other name yields "?".

namespace omx::designer
{

std::string DesignerValueText(const std::string& name, DateTime reportDate);

} // namespace omx::designer
