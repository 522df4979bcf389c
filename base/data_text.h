#pragma once

#include "base/date_time.h"
#include "base/format_settings.h"

#include <string>

// Texts the system writes for data values (record variables, record texts,
// CSV files) that read back to the same value through the settings' own
// readers (TryStrToFloat, TryStrToDate, TryStrToTime, TryStrToDateTime),
// whatever the locale: a date keeps its four-digit year, a double its every
// bit, a time its milliseconds.

namespace omx
{

// The shortest text that reads back to the same double, with the settings'
// decimal separator ("0.1", "1E+20", "-2.5E-7"); "NAN", "INF", "-INF".
std::string DataFloatText(double value, const FormatSettings& fs = DefaultFormatSettings());

// A currency amount with two decimals, or up to the four the currency type
// holds when they are not zero ("1.50", "0.005", "2.1234"). With `symbol`,
// as the class library writes currency (the settings' currency string).
std::string DataCurrencyText(
    double value, bool symbol, const FormatSettings& fs = DefaultFormatSettings());

// The settings' short date format with every year written with four digits.
std::string DataDateFormat(const FormatSettings& fs = DefaultFormatSettings());

// What a data text shows of a date-time value.
enum class DataDatePart { Date, Time, DateTime };

// A date with DataDateFormat, a time with the long time format plus the
// milliseconds when they are not zero; a date-time as both, the time left
// out at exactly midnight. `nanoseconds` (0 to 999,999) below the
// millisecond are written after it when not zero, without trailing zeros
// ("10:00:00.000002"), so that the text keeps what a server's column holds.
std::string DataDateTimeText(DateTime value, DataDatePart part,
    const FormatSettings& fs = DefaultFormatSettings(), int nanoseconds = 0);

} // namespace omx
