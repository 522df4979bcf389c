#include "designer/core/designer_values.h"

#include "base/date_format.h"
#include "base/text.h"

namespace omx::designer
{

std::string DesignerValueText(const std::string& name, DateTime reportDate)
{
    static const struct {
        const char* name;
        const char* pattern;
    } table[] = {
        { "DateShort", "ddddd" },
        { "DateLong", "dddddd" },
        { "Time", "h:nn:ss ampm" },
        { "Time24", "h:nn:ss" },
        { "Hour", "h" },
        { "Minute", "nn" },
        { "Second", "ss" },
        { "Month", "mmmm" },
        { "MonthNum", "m" },
        { "Day", "dddd" },
        { "DayNum", "d" },
        { "Year", "yyyy" },
    };
    for (const auto& entry : table)
        if (sameText(name, entry.name))
            return FormatDateTime(entry.pattern, reportDate);
    return "?";
}

} // namespace omx::designer
