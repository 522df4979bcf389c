#pragma once

#include "base/format_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace omx
{

// Number texts in the class library's notation.

// FormatFloat: the value formatted with a format text of up to three
// sections separated by ";" (positive; negative; zero). In a section:
//   0      a digit, zero-padded          #   a digit when there is one
//   .      the decimal point (DecimalSeparator of the settings; the first "."
//          counts, later ones are ignored)
//   ,      thousands separators (ThousandSeparator) in the integer part
//   E+ E- e+ e-  scientific notation; the digits "0" after it give the
//          minimum exponent width (at most 4); E+ always shows the sign
//   "..." '...'  literal text; other characters are copied.
// The value is rounded half away from zero to the digits the format shows.
// The negative section prints the absolute value (it carries its own "-"
// when it wants one); an empty or missing negative section uses the first
// section with a leading "-". A value that shows as zero through its section
// uses the zero section, else the first section without a sign (never
// "-0"). An empty format gives FloatToStr. A value of 1e18 or more
// (absolute), infinities and NaN are written in general format.
std::string FormatFloat(
    std::string_view format, double value, const FormatSettings& fs = DefaultFormatSettings());

// An exact decimal, given as its text in the C form ("-0.0120",
// "12345678901234.5678"), through a FormatFloat format with every digit it
// has: no double in between, so what the format shows of it is exact at any
// size. An empty format gives DecimalToStr; a text that is no such number
// is given back as it is.
std::string FormatDecimal(std::string_view format, std::string_view decimal,
    const FormatSettings& fs = DefaultFormatSettings());

// An exact decimal as people read it: as FloatToStr writes the double of a
// value of at most 15 significant digits ("0.1", "1E20"), which reads back
// as the same number; a value of more digits with every one of them
// ("999999999999999.99"), never rounded to a double's.
std::string DecimalToStr(
    std::string_view decimal, const FormatSettings& fs = DefaultFormatSettings());

// General format with 15 significant digits, as the class library writes a
// double: no trailing zeros, scientific notation ("1E20", "1.5E-7") when the
// exponent is below -5 or not below 15. "NAN", "INF", "-INF" for the
// special values.
std::string FloatToStr(double value, const FormatSettings& fs = DefaultFormatSettings());

// The class library's FloatToStrF formats used by the system.
enum class FloatFormat {
    General, // `precision` significant digits, scientific when needed
    Exponent, // d.ddddE+dddd with `precision` digits and `digits` exponent digits
    Fixed, // `digits` decimals, no thousands separators
    Number, // `digits` decimals with thousands separators
    Currency, // Number with CurrencyString before the number ("-$1.00")
};
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits,
    const FormatSettings& fs = DefaultFormatSettings());

// Reads a decimal number: optional blanks, sign, digits with one
// DecimalSeparator, optional exponent "E"/"e" with sign, optional blanks.
// No thousands separators. False (value unchanged) when anything else is in
// the text or it is empty.
bool TryStrToFloat(
    std::string_view text, double& value, const FormatSettings& fs = DefaultFormatSettings());
// As TryStrToFloat; throws std::invalid_argument with the message
// "'<text>' is not a valid floating point value" when unreadable.
double StrToFloat(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());

// Reads a decimal integer (optional blanks around, optional sign, or a "$"
// or "0x" hexadecimal form as the class library accepts). False (value
// unchanged) when unreadable or out of the 64-bit range.
bool TryStrToInt(std::string_view text, std::int64_t& value);
// TryStrToInt for the int range; false out of that range.
bool TryStrToInt(std::string_view text, int& value);
// TryStrToInt, `fallback` when unreadable.
std::int64_t StrToIntDef(std::string_view text, std::int64_t fallback);

// Every blank (U+0020) removed, the rest read as a decimal integer; 0 when
// unreadable (window handles answered by the host).
std::int64_t StrToIntIgnoringBlanks(std::string_view text);

} // namespace omx
