// The reader of data values: exactly the forms of each kind, in the locale's
// separators and orders, and every text the data writers make read back.

#include "base/data_text.h"
#include "base/date_format.h"
#include "base/date_time.h"
#include "base/format_settings.h"
#include "base/number_format.h"
#include "tests/base/test_locales.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace omx
{
namespace
{

// Settings with a comma decimal separator, a dot for thousands and for the date, and a day-first
// short date, so a number or date read in the wrong convention shows up as refused or as another
// value.
FormatSettings german()
{
    // Starting from the fixed settings keeps every field not set here at its fixed value, such as
    // the time separator, so the german cases still read 10:20.
    FormatSettings fs = FormatSettings::fixed();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = ".";
    fs.DateSeparator = '.';
    // The slashes stand for the date separator, so this order reads 04.03.2024 as the fourth of
    // March.
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.CurrencyString = "\xE2\x82\xAC";
    return fs;
}

// The text of a read value: whole numbers and numbers as read, dates as
// "yyyy-mm-dd hh:nn:ss.zzz"; "refused" when the reader takes none.
std::string readAs(const std::string& kind, const std::string& text, const FormatSettings& fs,
    const std::string& format = {})
{
    // A whole number is tried as a signed 64-bit value first; only if that refuses is it read as
    // unsigned digits, marked with a leading u. For example, 9223372036854775808 is one past the
    // signed maximum and gives u9223372036854775808, while 18446744073709551616 is past the
    // unsigned maximum too, so both readers refuse it.
    if (kind == "int") {
        std::int64_t v = 0;
        if (ReadDataInteger(text, v))
            return std::to_string(v);
        std::string digits;
        return ReadDataUnsignedDigits(text, digits) ? "u" + digits : "refused";
    }
    // Under both settings used here the number comes back with a dot as its decimal separator and
    // a lower-case exponent, as 1,5 giving 1.5 and 1E20 giving 1e20 show.
    if (kind == "num") {
        std::string plain;
        return ReadDataNumber(text, plain, fs) ? plain : "refused";
    }
    if (kind == "bool") {
        bool b = false;
        return ReadDataBoolean(text, b) ? (b ? "true" : "false") : "refused";
    }
    // Any kind other than int, num, bool, date or time, such as the tables' dt, reads a full
    // date-time.
    const DataDatePart part = kind == "date" ? DataDatePart::Date
        : kind == "time"                     ? DataDatePart::Time
                                             : DataDatePart::DateTime;
    DateTime d = 0;
    std::int32_t ns = 0;
    if (!ReadDataDateTime(text, part, d, ns, fs, format))
        return "refused";
    // The value is written with the fixed settings, so the expected text does not depend on the
    // settings used for reading. A time read alone has day 0 and so shows 1899-12-30. Nanoseconds
    // below the millisecond are added only when non-zero, so 10:20:30.000002 gives .000+2000ns.
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", d, FormatSettings::fixed())
        + (ns ? "+" + std::to_string(ns) + "ns" : "");
}

// One table row: kind picks the reader in readAs, and read is the text readAs must give, refused
// included.
struct Case {
    const char* kind;
    const char* text;
    const char* read;
};

TEST(DataReader, EachKindTakesExactlyItsForms)
{
    const Case cases[] = {
        { "int", "42", "42" },
        { "int", " -7 ", "-7" },
        { "int", "+7", "7" },
        { "int", "-9223372036854775808", "-9223372036854775808" },
        { "int", "9223372036854775808", "u9223372036854775808" },
        { "int", "18446744073709551615", "u18446744073709551615" },
        { "int", "18446744073709551616", "refused" },
        { "int", "x10", "refused" },
        { "int", "0x10", "refused" },
        { "int", "X1f", "refused" },
        { "int", "$10", "refused" },
        { "int", "0x8000000000000000", "refused" },
        { "int", "0xFFFFFFFFFFFFFFFF", "refused" },
        { "int", "1e3", "refused" },
        { "int", "12.5", "refused" },
        { "int", "-", "refused" },
        { "num", "12.5", "12.5" },
        { "num", "-.5", "-.5" },
        { "num", "1E20", "1e20" },
        { "num", "6.02e-23", "6.02e-23" },
        { "num", "1,5", "refused" },
        { "num", "0x10", "refused" },
        { "num", "1e", "refused" },
        { "num", "12 kg", "refused" },
        { "bool", "True", "true" },
        { "bool", " yes ", "true" },
        { "bool", "on", "true" },
        { "bool", "-1", "true" },
        { "bool", "1", "true" },
        { "bool", "False", "false" },
        { "bool", "No", "false" },
        { "bool", "0", "false" },
        { "bool", "OFF", "false" },
        { "bool", "maybe", "refused" },
        { "bool", "Tru", "refused" },
        { "bool", "2", "refused" },
        { "date", "2024-03-04", "2024-03-04 00:00:00.000" },
        { "date", "3/4/2024", "2024-03-04 00:00:00.000" },
        { "date", "10:00", "refused" },
        { "date", "2024-03-04 10:00", "refused" },
        { "date", "3/4/2024 10:00", "refused" },
        { "date", "2024-03-04T10:00", "refused" },
        { "time", "10:20", "1899-12-30 10:20:00.000" },
        { "time", "10:20:30.5", "1899-12-30 10:20:30.500" },
        { "time", "10:20:30.000002", "1899-12-30 10:20:30.000+2000ns" },
        { "time", "2:05 PM", "1899-12-30 14:05:00.000" },
        { "time", "2024-03-04", "refused" },
        { "time", "3/4/2024 10:00", "refused" },
        { "time", "10", "refused" },
        { "dt", "2024-03-04", "2024-03-04 00:00:00.000" },
        { "dt", "2024-03-04 10:20:30", "2024-03-04 10:20:30.000" },
        { "dt", "2024-03-04T10:20:30.25", "2024-03-04 10:20:30.250" },
        { "dt", "3/4/2024 10:00", "2024-03-04 10:00:00.000" },
        { "dt", "10:00", "refused" },
        { "dt", "2024-03-04 10:00:00+05:00", "refused" },
        { "dt", "2024-03-04 10:00:00-08:00", "refused" },
        { "dt", "2024-03-04T10:00:00Z", "refused" },
        { "dt", "2024-03-04 10:20:30xyz", "refused" },
        { "dt", "3/4/2024 10:20:30xyz", "refused" },
    };
    // The fixed settings read a short date month first and use a dot decimal, so 3/4/2024 is the
    // fourth of March and 1,5 is refused as a number.
    const FormatSettings fs = FormatSettings::fixed();
    for (const auto& c : cases)
        EXPECT_EQ(readAs(c.kind, c.text, fs), c.read) << c.kind << " \"" << c.text << "\"";
}

TEST(DataReader, TheLocalesSeparatorsAndOrder)
{
    const FormatSettings de = german();
    // The german forms read, and so do the ISO date and a time with a dot fraction, while a number
    // with a dot and any time-zone offset are refused.
    const Case cases[] = {
        { "num", "1,5", "1.5" },
        { "num", "1.5", "refused" },
        { "num", "-0,001", "-0.001" },
        { "int", "$10", "refused" },
        { "date", "04.03.2024", "2024-03-04 00:00:00.000" },
        { "date", "2024-03-04", "2024-03-04 00:00:00.000" },
        { "time", "10:20:30,5", "1899-12-30 10:20:30.500" },
        { "time", "10:20:30.5", "1899-12-30 10:20:30.500" },
        { "dt", "04.03.2024 10:20", "2024-03-04 10:20:00.000" },
        { "dt", "2024-03-04 10:20:30.5", "2024-03-04 10:20:30.500" },
        { "dt", "04.03.2024 10:20+01:00", "refused" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAs(c.kind, c.text, de), c.read) << c.kind << " \"" << c.text << "\"";
}

// A text shown in a display format is read in that format (or the ISO
// form), never in the short date's order, which reads the same digits as
// another date.
TEST(DataReader, ADisplayFormatIsReadAsItShows)
{
    const FormatSettings fs = FormatSettings::fixed(); // m/d/yyyy
    struct FormatCase {
        const char* kind;
        const char* format;
        const char* text;
        const char* read;
    };
    // Under dd/mm/yyyy, 05/03/2024 is the fifth of March, where the fixed short date would read
    // the third of May; 31/02/2024 names no real day and is refused.
    const FormatCase cases[] = {
        { "date", "dd/mm/yyyy", "05/03/2024", "2024-03-05 00:00:00.000" },
        { "date", "dd/mm/yyyy", "5/3/2024", "2024-03-05 00:00:00.000" },
        { "date", "dd/mm/yyyy", "2024-03-05", "2024-03-05 00:00:00.000" },
        { "date", "dd/mm/yyyy", "05/03/2024 10:00", "refused" },
        { "date", "dd/mm/yyyy", "31/02/2024", "refused" },
        { "date", "dd mmm yyyy", "05 Mar 2024", "2024-03-05 00:00:00.000" },
        { "date", "dddd, mmmm d, yyyy", "Tuesday, March 5, 2024", "2024-03-05 00:00:00.000" },
        { "dt", "dd/mm/yyyy hh:nn", "05/03/2024 14:30", "2024-03-05 14:30:00.000" },
        { "dt", "dd/mm/yyyy hh:nn", "05/03/2024 14:30x", "refused" },
        { "time", "hh:nn ampm", "02:30 PM", "1899-12-30 14:30:00.000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readAs(c.kind, c.text, fs, c.format), c.read)
            << c.format << " \"" << c.text << "\"";
        // What the format writes is what it reads.
        if (std::string(c.read) != "refused"
            && std::string(c.text).find('x') == std::string::npos) {
            // Only rows that read come here; the value is read again to a DateTime so that it can
            // be written back in the same format.
            DateTime d = 0;
            std::int32_t ns = 0;
            const DataDatePart part = std::string(c.kind) == "date" ? DataDatePart::Date
                : std::string(c.kind) == "time"                     ? DataDatePart::Time
                                                                    : DataDatePart::DateTime;
            ASSERT_TRUE(ReadDataDateTime(c.text, part, d, ns, fs, c.format));
            // The format writes the value with the same settings, for example 05 Mar 2024 for dd
            // mmm yyyy, and reading that text back must give the row's expected text again.
            EXPECT_EQ(readAs(c.kind, FormatDateTime(c.format, d, fs), fs, c.format), c.read);
        }
    }
}

// The settings of real locales (built with localedef): separators of more
// than one byte kept whole, a short date without month names, and every
// text the data writers make read back to the same value.
TEST(DataReader, RealLocalesReadBackWhatTheyWrite)
{
    // A date before 1970, a time with a millisecond part, and a date-time; the date alone is also
    // written as a date-time at the end of the list below.
    const DateTime date = EncodeDate(1950, 3, 4);
    DateTime time = 0;
    ASSERT_TRUE(TryEncodeTime(10, 20, 30, 250, time));
    const DateTime both = CombineDateTime(EncodeDate(2024, 12, 31), time);
    int built = 0;
    for (const char* name :
        { "C", "de_DE", "fr_FR", "de_CH", "hi_IN", "fa_IR", "ar_EG", "tr_TR" }) {
        SCOPED_TRACE(name);
        test::LocaleEnvironment env(name);
        if (!env.ok())
            continue;
        ++built;
        // The settings are read inside this pass, after env has been made for the named locale.
        const FormatSettings fs = FormatSettings::fromSystemLocale();
        if (std::string(name) == "fr_FR") {
            EXPECT_EQ(fs.ThousandSeparator, "\xE2\x80\xAF");
        }
        if (std::string(name) == "de_CH") {
            EXPECT_EQ(fs.ThousandSeparator, "\xE2\x80\x99");
        }
        if (std::string(name) == "ar_EG") {
            EXPECT_EQ(fs.ShortDateFormat, "dd/mm/yyyy") << "no month names in a short date";
        }
        for (const auto& [value, part] : { std::pair { date, DataDatePart::Date },
                 std::pair { time, DataDatePart::Time }, std::pair { both, DataDatePart::DateTime },
                 std::pair { date, DataDatePart::DateTime } }) {
            // Each value is written by the data writer and read back with the same part and
            // settings; read starts at -1, so an unset output cannot pass by chance.
            const std::string text = DataDateTimeText(value, part, fs);
            DateTime read = -1;
            std::int32_t ns = -1;
            EXPECT_TRUE(ReadDataDateTime(text, part, read, ns, fs)) << text;
            EXPECT_EQ(read, value) << text;
        }
        // Floats must read back to the very same double, compared exactly, so the written text
        // must carry every digit needed, as for 6.02214076e-23.
        for (const double d : { 0.1, -1234.5, 1e20, 6.02214076e-23 }) {
            double read = 0;
            const std::string text = DataFloatText(d, fs);
            EXPECT_TRUE(ReadDataFloat(text, read, fs)) << text;
            EXPECT_EQ(read, d) << text;
        }
    }
    // With fewer than two locales set up, the test is reported as skipped rather than as passed.
    if (built < 2)
        GTEST_SKIP() << "localedef or the locale sources are missing";
}

} // namespace
} // namespace omx
