#pragma once

#include <cstdint>

namespace omx
{

// The class library's date-time: days since 1899-12-30 00:00 as a double, the
// fraction being the time of day. For dates before 1899-12-30 the integer
// part is negative and the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00), as the class library stores them.
using DateTime = double;

struct DateParts {
    int year = 1899; // 1..9999
    int month = 12; // 1..12
    int day = 30; // 1..31
};

struct TimeParts {
    int hour = 0; // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
    int msec = 0; // 0..999
};

bool IsLeapYear(int year);
// Days in `month` (1..12) of `year`; 0 for a month out of range.
int DaysInMonth(int year, int month);

// Whole days of a valid calendar date (year 1..9999); false when invalid.
bool TryEncodeDate(int year, int month, int day, DateTime& out);
// Fraction of a day of a valid time; false when out of range.
bool TryEncodeTime(int hour, int minute, int second, int msec, double& out);
// As the Try forms; throw std::invalid_argument when the parts are invalid.
DateTime EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int msec);

// Calendar date and time of day of a date-time (milliseconds rounded, so that
// 0.99999999 reads as the next day's midnight, never as 24:00).
DateParts DecodeDate(DateTime value);
TimeParts DecodeTime(DateTime value);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(DateTime value);

// The date part only / the time part only.
DateTime DateOf(DateTime value);
double TimeOf(DateTime value);

// Combines a date and a time of day the way the class library adds them
// (the time counts away from zero for dates before 1899-12-30).
DateTime CombineDateTime(DateTime date, double time);

// Local date and time now; today at midnight.
DateTime Now();
DateTime Today();

// Seconds since 1970-01-01 00:00 UTC <-> date-time (no time zone applied).
DateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnix(DateTime value);

} // namespace omx
