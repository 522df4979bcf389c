#pragma once

#include "base/date_time.h"
#include "base/format_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace omx
{

// Date and time texts in the class library's notation. Format letters (any
// case unless said otherwise):
//   d dd         day without / with leading zero
//   ddd dddd     short / long day name
//   ddddd dddddd short / long date format of the settings
//   m mm         month without / with leading zero; minute when it directly
//                follows an h or hh (other characters in between allowed)
//   mmm mmmm     short / long month name
//   yy yyyy      two-digit / four-digit year (y gives two digits, yyy four)
//   h hh         hour without / with leading zero; 12-hour when an am/pm
//                marker is the first "a" after it (outside quotes, before
//                the next h), and for every later hour of the format
//   n nn         minute;  s ss  second;  z zz zzz  milliseconds (at least
//                as many digits as letters)
//   t tt         short / long time format;  c  short date, then a blank and
//                the long time format unless the time is exactly midnight
//   am/pm a/p    "am"/"pm" or "a"/"p", in the case written in the format
//   ampm         TimeAMString / TimePMString of the settings
//   aaa aaaa     short / long day name
//   /  :         DateSeparator / TimeSeparator of the settings
//   "..." '...'  literal text; any other character is copied as it is.
// An empty format means "c".
std::string FormatDateTime(
    std::string_view format, DateTime value, const FormatSettings& fs = DefaultFormatSettings());

// The class library's non-raising conversions. A date is one to three
// numbers separated by DateSeparator in the order of ShortDateFormat
// (the first of the letters D, E, Y, M decides: D day-month-year, E or Y
// year-month-day, M or none month-day-year); two numbers give a date of the current year; a year of
// at most two digits goes through TwoDigitYearCenturyWindow. A time is
// hour[:minute[:second[.fraction]]] with an optional AM/PM word (the
// settings' words or "AM"/"PM"); the fraction is a decimal fraction of the
// second of one to nine digits (".5" is 500 milliseconds, ".000002" two
// microseconds), kept here to the millisecond. Blanks around the parts are
// allowed. A date that does not read in the settings' order is read in the
// ISO form, year first with four digits ("2024-03-04"), and a time may
// follow it after a "T" or blanks, with ":" and "." as its separators.
// The whole text is one value or none: every run of digits is one number
// (a year of five digits is no year, never a year and an hour), and no
// part is read again from digits left over. On failure `out` is left
// unchanged.
bool TryStrToDate(
    std::string_view text, DateTime& out, const FormatSettings& fs = DefaultFormatSettings());
bool TryStrToTime(
    std::string_view text, DateTime& out, const FormatSettings& fs = DefaultFormatSettings());
// A date, or a time, or a date followed by blanks (at least one) and a time.
bool TryStrToDateTime(
    std::string_view text, DateTime& out, const FormatSettings& fs = DefaultFormatSettings());
// The same, with what the fraction of the second holds below the
// millisecond of `out` in `nanoseconds` (0 to 999,999), for the values
// that keep microseconds; unchanged on failure.
bool TryStrToTime(std::string_view text, DateTime& out, std::int32_t& nanoseconds,
    const FormatSettings& fs = DefaultFormatSettings());
bool TryStrToDateTime(std::string_view text, DateTime& out, std::int32_t& nanoseconds,
    const FormatSettings& fs = DefaultFormatSettings());

// The date formatted with `format`; "Default" (any case) means the
// settings' short date format.
std::string FormatDateText(
    std::string_view format, DateTime value, const FormatSettings& fs = DefaultFormatSettings());

// Reads a date typed in a script. In the text, each of "-", "\" and "/" that
// differs from the settings' date separator is replaced by it; unless
// `formatWord` is "Default" (any case) the date order comes from the letters
// of `formatWord` instead of the short date format; a two-digit year
// falls in the current century; the ISO form is read as TryStrToDate reads
// it. The settings themselves are not changed.
// False (and `out` unchanged) when the text is no date.
bool TryTextToDate(std::string_view text, std::string_view formatWord, DateTime& out,
    const FormatSettings& fs = DefaultFormatSettings());

} // namespace omx
