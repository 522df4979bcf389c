/*
 * Converts between the class library's day-count date-times and calendar dates, times of day and
 * Unix seconds. Calendar math works in days since 1970-01-01, shifted by kUnixEpochDays into the
 * library's day numbers. Every decoder first goes through split, so date, time of day and weekday
 * are all read from one rounded millisecond count. The encoders report failure and the throwing
 * forms wrap them.
 */
#include "base/date_time.h"

#include "base/rounding.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace omx
{
namespace
{

constexpr std::int64_t kMsecPerDay = 86400000;
constexpr std::int64_t kUnixEpochDays = 25569; // 1970-01-01 as a day number

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts March as month one so the leap day ends a year, which puts January and February in
    // the previous year. Example: 1970-01-01 gives y 1969, doy 306, doe 135080, era 4, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DateParts civilFromDays(std::int64_t z)
{
    // Inverse of daysFromCivil: day 0 is moved to 0000-03-01 and split into 400-year eras of
    // 146097 days, then the year of the era and the March-based day and month are found.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return { static_cast<int>(y), static_cast<int>(m), static_cast<int>(d) };
}

// Milliseconds split into whole days (toward zero) and time of day, as the
// class library splits a date-time.
void split(DateTime value, std::int64_t& days, std::int64_t& msecOfDay)
{
    // Rounding to whole milliseconds first makes 0.99999999 the next day's midnight instead of
    // 24:00. Example: -1.25 gives -108000000 ms, days -1 and 21600000 ms (06:00), because the time
    // of day is taken from the magnitude.
    const std::int64_t ms = Round(value * kMsecPerDay);
    days = ms / kMsecPerDay;
    msecOfDay = (ms < 0 ? -ms : ms) % kMsecPerDay;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, DateTime& out)
{
    // An out-of-range month makes DaysInMonth return 0, so any day fails.
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochDays);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    // The largest total, 86399999 for 23:59:59.999, fits in int; 12:00 gives 43200000 / 86400000 =
    // 0.5.
    out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsecPerDay;
    return true;
}

DateTime EncodeDate(int year, int month, int day)
{
    DateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw std::invalid_argument("Invalid argument to date encode");
    return d;
}

double EncodeTime(int hour, int minute, int second, int msec)
{
    double t = 0;
    if (!TryEncodeTime(hour, minute, second, msec, t))
        throw std::invalid_argument("Invalid argument to time encode");
    return t;
}

DateParts DecodeDate(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    return civilFromDays(days - kUnixEpochDays);
}

TimeParts DecodeTime(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.hour = static_cast<int>(ms / 3600000);
    return t;
}

int DayOfWeek(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    // Day 0 (1899-12-30) was a Saturday.
    const std::int64_t w = ((days + 6) % 7 + 7) % 7; // 0 = Sunday
    return static_cast<int>(w) + 1;
}

DateTime DateOf(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    return static_cast<double>(days);
}

double TimeOf(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    return static_cast<double>(ms) / kMsecPerDay;
}

DateTime CombineDateTime(DateTime date, double time)
{
    // Example: date -1 with time 0.25 gives -1.25, which split reads back as day -1 at 06:00.
    return date >= 0 ? date + time : date - time;
}

DateTime Now()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local {};
    localtime_r(&ts.tv_sec, &local);
    const DateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // localtime_r can report a leap second as 60, which EncodeTime would refuse.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    return date
        + EncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(ts.tv_nsec / 1000000));
}

DateTime Today()
{
    return DateOf(Now());
}

DateTime UnixToDateTime(std::int64_t seconds)
{
    // Floors the division for negative seconds: -1 gives day -1 and rest 86399, the last second of
    // 1969-12-31.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t rest = seconds - days * 86400;
    return CombineDateTime(
        static_cast<double>(days + kUnixEpochDays), static_cast<double>(rest) / 86400.0);
}

std::int64_t DateTimeToUnix(DateTime value)
{
    std::int64_t days = 0, ms = 0;
    split(value, days, ms);
    // A negative date-time counts its time forward from the day's midnight.
    const std::int64_t dayNumber = days - kUnixEpochDays;
    // Example: 25569.5 gives day number 0 and 43200000 ms, so 43200.
    return dayNumber * 86400 + ms / 1000;
}

} // namespace omx
