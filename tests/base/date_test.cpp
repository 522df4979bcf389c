/*
 * Checks the date and time layer, in which a DateTime is a count of days from 1899-12-30 with the
 * time of day as its fraction. Encoding, decoding and Unix seconds come first, then
 * FormatDateTime's format letters, then the readers TryStrToDate, TryStrToTime, TryStrToDateTime
 * and TryTextToDate, which leave their output untouched on refusal, and last
 * FormatSettings::fromSystemLocale. Most tests start from FormatSettings::fixed, a month-first
 * setting with English names, and change single fields. Cases with two-digit or missing years
 * depend on the year of Now(), so their expectations are computed from it.
 */
#include "base/date_format.h"
#include "base/date_time.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace omx
{
namespace
{

// Adds the day number and the time fraction; every date used with it is after 1899-12-30, where
// adding is the same as combining. EncodeTime throws on a time out of range, so hour 24 would
// throw here.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

// Drops the last two digits of the current year by integer division, for example 2024 / 100 * 100
// = 2000.
int currentCentury()
{
    return DecodeDate(Now()).year / 100 * 100;
}

TEST(DateTime, DayNumbersOfTheClassLibrary)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // Day 0 is 1899-12-30, so 1899-12-31 is day 1 and 1900-01-01 is day 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(2024, 12, 31), 45657);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    DateTime d = 5;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, d));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
    // Year 10000 is out of range and is refused rather than encoded.
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, d));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), std::invalid_argument);
    // 1900 is divisible by 100 but not by 400, so its February has 28 days; 2000 is divisible by
    // 400 and has 29.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
}

TEST(DateTime, DecodeRoundTripsAndNegativeDates)
{
    const DateTime v = at(2024, 3, 5, 14, 7, 9, 45);
    const DateParts dp = DecodeDate(v);
    const TimeParts tp = DecodeTime(v);
    EXPECT_EQ(dp.year, 2024);
    EXPECT_EQ(dp.month, 3);
    EXPECT_EQ(dp.day, 5);
    EXPECT_EQ(tp.hour, 14);
    EXPECT_EQ(tp.minute, 7);
    EXPECT_EQ(tp.second, 9);
    EXPECT_EQ(tp.msec, 45);
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_EQ(DecodeDate(-1.25).day, 29);
    // -1.25 is day -1, 1899-12-29, and its .25 of a day is six hours forward, 06:00.
    EXPECT_EQ(DecodeTime(-1.25).hour, 6);
    // Combining day -1 with 06:00 therefore subtracts the fraction: -1 - 0.25 = -1.25.
    EXPECT_EQ(CombineDateTime(-1, 0.25), -1.25);
    // Just below midnight rounds to the next day, never to 24:00.
    EXPECT_EQ(DecodeDate(0.9999999999).day, 31);
    // 0.9999999999 falls about 0.0000086 ms short of midnight, so rounding to the millisecond
    // gives 00:00 on day 1, 1899-12-31.
    EXPECT_EQ(DecodeTime(0.9999999999).hour, 0);
    // Days of the week count from 1 for Sunday, so Tuesday is 3 and Saturday is 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 12, 31)), 3); // Tuesday
    EXPECT_EQ(DayOfWeek(0), 7); // 1899-12-30 was a Saturday
}

TEST(DateTime, UnixSeconds)
{
    // 25569 is the day number of 1970-01-01, where Unix second 0 falls.
    EXPECT_EQ(UnixToDateTime(0), 25569);
    EXPECT_EQ(DateTimeToUnix(at(2024, 3, 5, 14, 7, 9)), 1709647629);
    // 1899-12-28 01:00 is day -2 with its hour counted forward.
    const std::int64_t before1900 = -2208988800 - 4 * 86400 + 3600;
    // With the fraction counted forward, 01:00 on day -2 is -2 - 1/24, not -2 + 1/24.
    EXPECT_DOUBLE_EQ(UnixToDateTime(before1900), -2 - 1.0 / 24);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(before1900)), before1900);
}

TEST(FormatDateTime, FormatLetters)
{
    const FormatSettings fs = FormatSettings::fixed();
    // The fields of v all differ, month 3 from minute 7 and second 9, so each case shows which
    // field a token took.
    const DateTime v = at(2024, 3, 5, 14, 7, 9, 45);
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        { "yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045" },
        { "d/m/y", "5/3/24" },
        { "d/m/yyy", "5/3/2024" },
        { "dddd, mmmm d", "Tuesday, March 5" },
        { "ddd mmm", "Tue Mar" },
        { "h:nn:ss ampm", "2:07:09 PM" },
        { "hh:mm", "14:07" }, // m after h is the minute
        { "hh' h 'mm", "14 h 07" }, // also with literal text between
        { "mm:ss", "03:09" }, // a leading m is the month
        { "h:mm am/pm", "2:07 pm" },
        { "H:MM AM/PM", "2:07 PM" },
        { "h a/p", "2 p" },
        { "c", "3/5/2024 2:07:09 PM" },
        { "", "3/5/2024 2:07:09 PM" },
        { "ddddd", "3/5/2024" },
        { "dddddd", "Tuesday, March 5, 2024" },
        { "t", "2:07 PM" },
        { "tt", "2:07:09 PM" },
        { "'Day' d", "Day 5" },
        { "\"mm\" m", "mm 3" },
        { "z", "45" },
        { "zz", "45" },
        { "aaa, aaaa", "Tue, Tuesday" },
        { "cc", "3/5/2024 2:07:09 PM" }, // a run of c is one token
        { "hh hh am/pm", "14 02 pm" }, // the first hour meets the second before the marker
        { "h 'a' am/pm", "2 a pm" }, // quoted text does not stop the search
        { "h (y) am/pm", "2 (24) pm" }, // nor does a letter other than a or h
        { "'unclosed", "unclosed" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, v, fs), c.text) << c.format;
}

TEST(FormatDateTime, MidnightAndSeparators)
{
    FormatSettings fs = FormatSettings::fixed();
    // At midnight, c leaves out the time and writes only the short date.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), fs), "3/5/2024");
    // The 12-hour clock shows hour 0 and hour 12 both as 12, told apart by AM and PM.
    EXPECT_EQ(FormatDateTime("h ampm", at(2024, 3, 5, 0, 30), fs), "12 AM");
    EXPECT_EQ(FormatDateTime("h ampm", at(2024, 3, 5, 12, 30), fs), "12 PM");
    // In a format, / and : are written as the settings' date and time separators.
    fs.DateSeparator = '.';
    fs.TimeSeparator = '-';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", at(2024, 3, 5, 9, 4), fs), "05.03.2024 09-04");
    // A short date format naming itself does not recurse for ever.
    fs.ShortDateFormat = "ddddd";
    EXPECT_EQ(FormatDateTime("ddddd", 0, fs), "");
}

TEST(FormatDateText, DefaultMeansTheShortDateFormat)
{
    FormatSettings fs = FormatSettings::fixed();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DateSeparator = '-';
    // DEFAULT selects the short date format, whose slashes become the dash separator: 31-12-2024.
    EXPECT_EQ(FormatDateText("DEFAULT", EncodeDate(2024, 12, 31), fs), "31-12-2024");
    // Another format is written as given, with y as two digits and the same separator: 31-12-24.
    EXPECT_EQ(FormatDateText("d/m/y", EncodeDate(2024, 12, 31), fs), "31-12-24");
}

TEST(TryStrToDate, ReadsInTheShortDateOrder)
{
    FormatSettings us = FormatSettings::fixed();
    FormatSettings de = us;
    de.ShortDateFormat = "dd/mm/yyyy";
    de.DateSeparator = '.';
    // A text without a year, such as 12/31, takes the current year, so that expectation is
    // computed from the clock.
    const int thisYear = DecodeDate(Now()).year;
    // A trailing separator is allowed, as 3/5/2024/ shows. Other trailing text, a different
    // separator, a month or day out of range, or empty text are refused.
    const struct {
        const FormatSettings* fs;
        const char* text;
        DateTime expected; // 0 when the text must not read
    } cases[] = {
        { &us, "3/5/2024", EncodeDate(2024, 3, 5) },
        { &us, " 3 / 5 / 2024 ", EncodeDate(2024, 3, 5) },
        { &us, "3/5/2024/", EncodeDate(2024, 3, 5) },
        { &us, "12/31", EncodeDate(thisYear, 12, 31) },
        { &us, "3/5/0024", EncodeDate(24, 3, 5) }, // four digits are taken as written
        { &de, "31.12.2024", EncodeDate(2024, 12, 31) },
        { &us, "13/5/2024", 0 },
        { &us, "2/30/2024", 0 },
        { &us, "3-5-2024", 0 },
        { &us, "3/5/2024x", 0 },
        { &us, "", 0 },
        { &de, "31/12/2024", 0 },
    };
    for (const auto& c : cases) {
        // d starts at -7 and must still be -7 after any refused text.
        DateTime d = -7;
        EXPECT_EQ(TryStrToDate(c.text, d, *c.fs), c.expected != 0) << c.text;
        EXPECT_EQ(d, c.expected != 0 ? c.expected : -7) << c.text;
    }
}

TEST(TryStrToDate, TwoDigitYearsFollowTheWindow)
{
    FormatSettings fs = FormatSettings::fixed();
    const int thisYear = DecodeDate(Now()).year;
    DateTime d = 0;
    fs.TwoDigitYearCenturyWindow = 50;
    // With a window of 50 and the year 2024, these digits are 73, read as 2073.
    const int yy = (thisYear + 49) % 100; // 49 years ahead: still ahead
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string(yy), d, fs));
    EXPECT_EQ(DecodeDate(d).year, thisYear + 49);
    // For 2024 these digits are 75, read as 1975.
    const int past = (thisYear - 49) % 100; // 49 years back: in the past
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string(past), d, fs));
    EXPECT_EQ(DecodeDate(d).year, thisYear - 49);
    // The window's edge: exactly 50 years back is still the past; the two
    // digits of 51 years back are those of 49 years ahead.
    const int edge = (thisYear - 50) % 100;
    // For 2024 the digits 74 read as 1974, exactly fifty years back.
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string(edge), d, fs));
    EXPECT_EQ(DecodeDate(d).year, thisYear - 50);
    // For 2024 the digits 73 would be 1973, fifty-one years back, but they read as 2073,
    // forty-nine years ahead.
    const int beyond = (thisYear - 51) % 100;
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string(beyond), d, fs));
    EXPECT_EQ(DecodeDate(d).year, thisYear + 49);
    // A window of 0 puts every two-digit year in the current century, so 99 reads as 2099 during
    // the 2000s.
    fs.TwoDigitYearCenturyWindow = 0;
    ASSERT_TRUE(TryStrToDate("1/1/99", d, fs));
    EXPECT_EQ(DecodeDate(d).year, currentCentury() + 99);
}

TEST(TryStrToTime, HoursMinutesSecondsAndAmPm)
{
    const FormatSettings fs = FormatSettings::fixed();
    // The hour 9 alone reads as a time, and AM or PM may come before or after it; 12 AM is
    // midnight. An hour above 12 with a marker, minute 61, a colon with nothing after it, and
    // empty text are refused.
    const struct {
        const char* text;
        int h, m, s, ms; // h < 0: must not read
    } cases[] = {
        { "14:07", 14, 7, 0, 0 },
        { "14:07:09.045", 14, 7, 9, 45 },
        { "2:07 PM", 14, 7, 0, 0 },
        { "2:07 pm", 14, 7, 0, 0 },
        { "12:00 AM", 0, 0, 0, 0 },
        { "12:30 PM", 12, 30, 0, 0 },
        { "PM 3:00", 15, 0, 0, 0 },
        { "9", 9, 0, 0, 0 },
        { "13:00 PM", -1, 0, 0, 0 },
        { "25:00", -1, 0, 0, 0 },
        { "10:61", -1, 0, 0, 0 },
        { "10:", -1, 0, 0, 0 },
        { "", -1, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        DateTime t = -1;
        const bool ok = TryStrToTime(c.text, t, fs);
        EXPECT_EQ(ok, c.h >= 0) << c.text;
        if (ok && c.h >= 0) {
            // A time read alone has day 0, so it equals EncodeTime exactly.
            EXPECT_DOUBLE_EQ(t, EncodeTime(c.h, c.m, c.s, c.ms)) << c.text;
        }
    }
}

TEST(TryStrToDateTime, DateTimeOrEither)
{
    const FormatSettings fs = FormatSettings::fixed();
    DateTime v = 0;
    // With a time after the date both are read; alone, either part reads with the other at zero,
    // and an unread trailing word refuses the whole text.
    ASSERT_TRUE(TryStrToDateTime("3/5/2024 14:07:09", v, fs));
    EXPECT_DOUBLE_EQ(v, at(2024, 3, 5, 14, 7, 9));
    ASSERT_TRUE(TryStrToDateTime("3/5/2024", v, fs));
    EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5));
    ASSERT_TRUE(TryStrToDateTime("14:07", v, fs));
    EXPECT_DOUBLE_EQ(v, EncodeTime(14, 7, 0, 0));
    EXPECT_FALSE(TryStrToDateTime("3/5/2024 nonsense", v, fs));
}

// A fraction of a second is a decimal fraction of one to nine digits, read
// as a date-time to the millisecond and the nanoseconds below it.
TEST(TryStrToDateTime, AFractionOfASecondIsADecimalFraction)
{
    const FormatSettings fs = FormatSettings::fixed();
    // .12345 is 123 ms with 0.45 ms left, which is 450000 ns; .999999999 is 999 ms and 999999 ns.
    // Ten digits or a bare dot are refused.
    const struct {
        const char* fraction;
        int ms; // -1: must not read
        std::int32_t nanoseconds;
    } cases[] = {
        { ".5", 500, 0 },
        { ".05", 50, 0 },
        { ".045", 45, 0 },
        { ".0005", 0, 500000 },
        { ".12345", 123, 450000 },
        { ".000002", 0, 2000 },
        { ".000456", 0, 456000 },
        { ".123456", 123, 456000 },
        { ".999999999", 999, 999999 },
        { ".1234567891", -1, 0 },
        { ".", -1, 0 },
    };
    for (const auto& c : cases) {
        // 14:07:09 has eight characters, so the longer prefix is the one with a date and goes to
        // the date-time reader.
        for (const std::string prefix : { "3/5/2024 14:07:09", "14:07:09" }) {
            const std::string text = prefix + c.fraction;
            DateTime v = -1;
            std::int32_t nanoseconds = -1;
            const bool ok = prefix.size() > 8 ? TryStrToDateTime(text, v, nanoseconds, fs)
                                              : TryStrToTime(text, v, nanoseconds, fs);
            EXPECT_EQ(ok, c.ms >= 0) << text;
            if (!ok || c.ms < 0)
                continue;
            const DateTime day = prefix.size() > 8 ? EncodeDate(2024, 3, 5) : 0;
            EXPECT_DOUBLE_EQ(v, day + EncodeTime(14, 7, 9, c.ms)) << text;
            EXPECT_EQ(nanoseconds, c.nanoseconds) << text;
            // The readers without a nanosecond output give the same value, so digits below the
            // millisecond are dropped, not rounded: .0005 reads as 0 ms rather than 1.
            DateTime toMillisecond = -1;
            ASSERT_TRUE(prefix.size() > 8 ? TryStrToDateTime(text, toMillisecond, fs)
                                          : TryStrToTime(text, toMillisecond, fs));
            EXPECT_DOUBLE_EQ(toMillisecond, v) << text;
        }
    }
}

// A date text is read whole as one value or refused: a run of digits is
// never cut short and its rest read as another part, and the ISO form reads
// in every locale, through every date reader.
TEST(DateTexts, WholeTextOrNoValue)
{
    FormatSettings us = FormatSettings::fixed();
    FormatSettings de = us;
    de.ShortDateFormat = "dd/mm/yyyy";
    de.DateSeparator = '.';
    // Reader values are bit positions in readers: 7 is all three readers, 3 is Date and
    // DateAndTime only, and 1 << DateAndTime is 2.
    enum Reader { Date, DateAndTime, Script };
    const struct {
        const char* text;
        DateTime us; // expected value, -1 when the text must be refused
        DateTime de;
        int readers; // bit mask of Reader: where the row applies
    } cases[] = {
        { "12/31/20245", -1, -1, 7 },
        { "31.12.20245", -1, -1, 7 },
        { "1/1/10000", -1, -1, 7 },
        { "1.1.10000", -1, -1, 7 },
        { "12/31/9999", at(9999, 12, 31), -1, 7 },
        { "31.12.9999", -1, at(9999, 12, 31), 3 },
        { "1/100001/2024", -1, -1, 7 },
        { "2024-03-04", at(2024, 3, 4), at(2024, 3, 4), 7 },
        { " 2024-03-04 ", at(2024, 3, 4), at(2024, 3, 4), 7 },
        { "2024-03-045", -1, -1, 7 },
        { "20245-03-04", -1, -1, 7 },
        { "2024-02-30", -1, -1, 7 },
        { "2024-03-04 10:20:30.5", at(2024, 3, 4, 10, 20, 30, 500), at(2024, 3, 4, 10, 20, 30, 500),
            1 << DateAndTime },
        { "2024-03-04T10:20", at(2024, 3, 4, 10, 20), at(2024, 3, 4, 10, 20), 1 << DateAndTime },
        { "12/31/2024 5", at(2024, 12, 31, 5), -1, 1 << DateAndTime },
        { "12/31/2024 100000", -1, -1, 1 << DateAndTime },
        { "12/31/2024PM 5", -1, -1, 1 << DateAndTime },
    };
    // 12/31/2024 5 gives 05:00 under the US order and is refused under the german settings;
    // 31.12.9999 reads only day first and is kept from the script reader by its mask.
    for (const auto& c : cases) {
        for (const auto* fs : { &us, &de }) {
            const DateTime expected = fs == &us ? c.us : c.de;
            for (const Reader r : { Date, DateAndTime, Script }) {
                if (!(c.readers & (1 << r)))
                    continue;
                // v starts at -7 and must stay so when the text is refused.
                DateTime v = -7;
                const bool ok = r == Date ? TryStrToDate(c.text, v, *fs)
                    : r == DateAndTime    ? TryStrToDateTime(c.text, v, *fs)
                                          : TryTextToDate(c.text, "Default", v, *fs);
                SCOPED_TRACE(std::string(c.text) + (fs == &us ? " us" : " de") + " reader "
                    + std::to_string(r));
                EXPECT_EQ(ok, expected != -1);
                EXPECT_DOUBLE_EQ(v, expected != -1 ? expected : -7);
            }
        }
    }
}

TEST(TryTextToDate, ScriptDates)
{
    FormatSettings us = FormatSettings::fixed();
    FormatSettings dotted = us;
    dotted.DateSeparator = '.';
    dotted.ShortDateFormat = "dd/mm/yyyy";
    // The word picks the order of the parts. With m/d/y, d/m/y or y/m/d, dashes, backslashes and
    // slashes all read as separators, whatever the settings' separator.
    const struct {
        const FormatSettings* fs;
        const char* text;
        const char* word;
        DateTime expected;
    } cases[] = {
        { &us, "12-31-2024", "m/d/y", EncodeDate(2024, 12, 31) },
        { &us, "31/12/2024", "d/m/y", EncodeDate(2024, 12, 31) },
        { &us, "2024\\12\\31", "y/m/d", EncodeDate(2024, 12, 31) },
        { &us, "2024-12-31", "yyyy-mm-dd", EncodeDate(2024, 12, 31) },
        { &us, "12/31/2024", "Default", EncodeDate(2024, 12, 31) },
        { &us, "31/12/2024", "default", 0 },
        { &dotted, "31-12-2024", "d/m/y", EncodeDate(2024, 12, 31) },
        { &dotted, "31.12.2024", "Default", EncodeDate(2024, 12, 31) },
        { &dotted, "12/31/2024", "m/d/y", EncodeDate(2024, 12, 31) },
        { &us, "31/12/2024", "m/d/y", 0 },
        { &us, "not a date", "m/d/y", 0 },
    };
    for (const auto& c : cases) {
        // d starts at -3 and must be unchanged on refusal.
        DateTime d = -3;
        EXPECT_EQ(TryTextToDate(c.text, c.word, d, *c.fs), c.expected != 0)
            << c.text << " " << c.word;
        EXPECT_EQ(d, c.expected != 0 ? c.expected : -3) << c.text;
    }
    // Two-digit years fall in the current century, whatever the settings' window.
    us.TwoDigitYearCenturyWindow = 50;
    DateTime d = 0;
    ASSERT_TRUE(TryTextToDate("1/2/99", "m/d/y", d, us));
    EXPECT_EQ(DecodeDate(d).year, currentCentury() + 99);
    // The call leaves the settings' window and separator as they were.
    EXPECT_EQ(us.TwoDigitYearCenturyWindow, 50);
    EXPECT_EQ(us.DateSeparator, '/');
}

TEST(FormatSettings, ReadFromTheEnvironmentWithoutTouchingTheProcessLocale)
{
    // The process locale and the LC_ALL variable are saved, so that both can be compared or
    // restored after the read.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    // Setting LC_ALL to C makes fromSystemLocale read the C locale, whatever the environment held.
    setenv("LC_ALL", "C", 1);
    const FormatSettings fs = FormatSettings::fromSystemLocale();
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // The process locale must be what it was before the read.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    // The C locale: "%m/%d/%y" and "%H:%M:%S".
    EXPECT_EQ(fs.DecimalSeparator, '.');
    EXPECT_EQ(fs.DateSeparator, '/');
    // %m/%d/%y becomes mm/dd/yy, %y being a two-digit year.
    EXPECT_EQ(fs.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(fs.LongMonthNames[0], "January");
    // ddddd writes the short date and t the short time: 03/05/24 14:07.
    EXPECT_EQ(FormatDateTime("ddddd t", at(2024, 3, 5, 14, 7), fs), "03/05/24 14:07");
}

} // namespace
} // namespace omx
