/*
 * Gets the format pattern for a date or time name and formats reportDate with it; names without a
 * pattern give "?".
 */
#include "designer/core/designer_values.h"

#include "base/date_format.h"
#include "report/text_utils.h"

namespace omx::designer
{

std::string DesignerValueText(const std::string& name, DateTime reportDate)
{
    if (const char* pattern = report::ReportDateWordPattern(name))
        return FormatDateTime(pattern, reportDate);
    return "?";
}

} // namespace omx::designer
