#pragma once

#include <array>
#include <string>

namespace omx
{

// The locale texts that number and date formatting and parsing use: the
// class library's format settings. Every formatting and parsing function
// takes one explicitly or uses DefaultFormatSettings(). Nothing here reads or
// changes process-wide locale state (setlocale is never called).
//
// Date format texts use the class library's letters (see date_format.h);
// in ShortDateFormat "/" stands for DateSeparator and ":" for TimeSeparator.
struct FormatSettings {
    char DecimalSeparator = '.';
    // The locale's own grouping mark, which may be more than one byte
    // (a narrow no-break space, a right single quotation mark).
    std::string ThousandSeparator = ",";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "m/d/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "h:nn AMPM";
    std::string LongTimeFormat = "h:nn:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string CurrencyString = "$";
    std::array<std::string, 12> ShortMonthNames { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
        "Aug", "Sep", "Oct", "Nov", "Dec" };
    std::array<std::string, 12> LongMonthNames { "January", "February", "March", "April", "May",
        "June", "July", "August", "September", "October", "November", "December" };
    // Index 0 is Sunday.
    std::array<std::string, 7> ShortDayNames { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    std::array<std::string, 7> LongDayNames { "Sunday", "Monday", "Tuesday", "Wednesday",
        "Thursday", "Friday", "Saturday" };
    // Two-digit years: 0 puts them in the current century; N > 0 puts them
    // within the N years before now or the years after.
    int TwoDigitYearCenturyWindow = 50;

    // Fixed English (United States) settings, the values above. Tests use
    // these (or a modified copy) so that results do not depend on the machine.
    static FormatSettings fixed();

    // The settings of the user's locale (LC_ALL / LC_TIME / LC_NUMERIC / LANG
    // from the environment), read through a private locale object; fixed()
    // for any value the locale does not give.
    static FormatSettings fromSystemLocale();
};

// The process's settings: fromSystemLocale() on first use.
const FormatSettings& DefaultFormatSettings();

// Replaces the process's settings (test fixtures and hosts that want fixed
// output). Call before other threads format anything.
void SetDefaultFormatSettings(const FormatSettings& settings);

} // namespace omx
