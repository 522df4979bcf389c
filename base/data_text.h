#pragma once

#include "base/date_time.h"
#include "base/format_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// ---- Reading data values ----------------------------------------------------
//
// The one reader of the texts given to data values (record variables, record
// texts, CSV files, grid cells, default values, parameters and located keys).
// It takes exactly the forms listed here (docs/actions.md lists them for the
// user) and nothing else; option texts (colours, sizes, yes/no options) have
// readers of their own (option_text.h, TryStrToInt), which are more lenient.
// Blanks around a text are allowed; everything else must be part of the form.

namespace omx
{

// A whole number: an optional sign and decimal digits ("-42", "+7"), within
// the signed 64-bit range. No hexadecimal, no exponent, no fraction.
bool ReadDataInteger(std::string_view text, std::int64_t& value);

// A whole number past the signed 64-bit range up to 2^64 - 1, as its digits
// without sign or leading zeros.
bool ReadDataUnsignedDigits(std::string_view text, std::string& digits);

// A number: an optional sign, digits with at most one of the settings'
// decimal separator among or before them, and an optional exponent ("E" or
// "e", an optional sign and digits): "12.5", "-.5", "1E20", "6.02e-23".
// `plain` receives the number in the C form ("." as decimal point).
bool ReadDataNumber(std::string_view text, std::string& plain, const FormatSettings& fs);
bool ReadDataFloat(std::string_view text, double& value, const FormatSettings& fs);

// A Boolean: the yes words (True, T, Yes, Checked, OK, 1, the string table's
// Yes) and "On" and "-1" are true; the no words (False, F, No, UnChecked,
// Cancel, 0, the string table's No) and "Off" are false; case does not
// matter. Any other text is none.
bool ReadDataBoolean(std::string_view text, bool& value);

// A date, a time or a date and time, each with its own parts and no others:
// - Date: the short date in the settings' order and date separator ("3/4/2024";
//   a year of one or two digits through the century window), or the ISO
//   form "2024-03-04". A time with it is refused.
// - Time: hours, minutes and optional seconds with the settings' time
//   separator, an optional fraction of the second after the decimal
//   separator and an optional AM/PM word ("10:20", "10:20:30.5 PM"); the
//   ISO form "10:20:30.5". A date is refused.
// - DateTime: a date as above, alone (midnight) or followed by blanks and a
//   time (in the ISO form also by "T"). A time alone is refused.
// No zone offset ("+05:00", "Z") is read: the value holds no zone, so a text
// naming an instant in a zone is refused rather than read as another instant.
// With a `format` (a field's display format, class-library letters), the
// text is read in that format instead of the short date, or in the ISO form.
// `nanoseconds` receives the digits below the millisecond (0 to 999,999).
bool ReadDataDateTime(std::string_view text, DataDatePart part, DateTime& value,
    std::int32_t& nanoseconds, const FormatSettings& fs, std::string_view format = {});

} // namespace omx
