/*
 * Converts and compares the values a Value can hold: integers, doubles, exact decimals kept as
 * normalised digit text, date-times, text and blobs. A date-time is a double counting days from
 * 1899-12-30, its fraction being the time of day, with an optional sub-millisecond remainder in
 * nanoseconds. encodeDateTime and decodeDateTime turn parts into that count and back through a
 * civil day count from 1970-01-01, and the ISO parsers and the formatter are built on them.
 * Decimal text is normalised once by normalDecimal, so that compareDecimals can compare it as
 * strings. Value's conversions switch on kind() to reach these helpers, and compare orders first
 * by kindRank and then within a kind.
 */
#include "db/value.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace omx::db
{

namespace
{

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is taken to start in March: January and February count to the previous year, so the
    // leap day falls at the end of a year and the month lengths from March on follow one formula.
    y -= m <= 2;
    // era is the 400-year cycle of 146097 days; subtracting 399 first makes the division floor for
    // negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy is the day within the March-based year; for 1 January the month index is 10, and (153 *
    // 10 + 2) / 5 gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01; tracing 1970-01-01 gives era 4, yoe
    // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    // Inverse of daysFromCivil: shifts to the March-based origin, splits into era and day of era,
    // then recovers the year of era, the day of year and the month, turning March-based months 10
    // and 11 back into January and February of the following year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The stored serial counts from this date: kEpochOffset is the day count of 1899-12-30 from
// 1970-01-01, so 1970-01-01 becomes serial 25569.
const long long kEpochOffset = daysFromCivil(1899, 12, 30);

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // m must be 1 to 12; encodeDateTime tests the month before it calls this.
    return (m == 2 && isLeap(y)) ? 29 : days[m - 1];
}

// Reads exactly `n` digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int n, int& out)
{
    // Fails without reading when fewer than n characters remain; pos moves only on success, though
    // out may have been partly written.
    if (pos + std::size_t(n) > s.size())
        return false;
    out = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + std::size_t(i)];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    pos += std::size_t(n);
    return true;
}

// "HH:MM[:SS[.fff]]" at pos; leaves pos after it. The fraction of the
// second is read to the nanosecond (further digits are dropped).
bool readTime(std::string_view s, std::size_t& pos, int& h, int& mi, int& sec, long& nanos)
{
    sec = 0;
    nanos = 0;
    if (!readDigits(s, pos, 2, h) || pos >= s.size() || s[pos] != ':')
        return false;
    ++pos;
    if (!readDigits(s, pos, 2, mi))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readDigits(s, pos, 2, sec))
            return false;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            int digits = 0;
            // unit starts at a tenth of a second in nanoseconds and drops tenfold per digit, so
            // from the tenth digit on it is 0 and those digits are consumed but add nothing; ".25"
            // gives 250000000.
            long unit = 100000000;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                nanos += (s[pos] - '0') * unit;
                unit /= 10;
                ++pos;
                ++digits;
            }
            // A point with no digit after it is refused.
            if (digits == 0)
                return false;
        }
    }
    // The ranges are checked only once all is read; a second of 60 is refused.
    return h < 24 && mi < 60 && sec < 60;
}

// A time zone suffix ("Z", "+02", "-05:30") is accepted and ignored.
bool atEndOrZone(std::string_view s, std::size_t pos)
{
    if (pos == s.size())
        return true;
    if (s[pos] == 'Z' && pos + 1 == s.size())
        return true;
    if (s[pos] != '+' && s[pos] != '-')
        return false;
    for (std::size_t i = pos + 1; i < s.size(); ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ':'))
            return false;
    // A sign must be followed by at least one character, all digits or colons: "+02" and "-05:30"
    // pass, a lone "+" does not; "Z" passes only as the last character.
    return s.size() > pos + 1;
}

// The text std::to_chars gives `d` (the shortest that reads back exactly,
// fixed unless scientific is shorter), found without it for the common
// doubles that are a decimal of at most 15 significant digits with at most
// eight after the point, when the fixed form is the one chosen; false for
// any other. Why the text is the same: the decimal m / 10^k found for the
// smallest k reads back as `d` (the division of two exact doubles is rounded
// once, like reading the decimal), and no other decimal of at most 15
// significant digits reads back as `d` (two of them lie further apart than
// the doubles that round to one value), so it is the shortest one.
bool formatShortDecimal(double d, std::string& out)
{
    static constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8 };
    const double magnitude = std::fabs(d);
    if (!(magnitude >= 1e-6 && magnitude < 1e15))
        return false; // also zero, NaN and infinities
    int k = 0;
    double m = 0;
    // Looks for the smallest k from 0 to 8 at which magnitude times 10^k rounds to a whole m that
    // divides back to exactly magnitude; for 0.1, k 0 gives m 0 (skipped) and k 1 gives m 1.
    for (;; ++k) {
        if (k == int(std::size(kPow10)))
            return false;
        m = std::nearbyint(magnitude * kPow10[k]);
        if (m >= 1e15)
            return false; // past 15 digits
        if (m != 0 && m / kPow10[k] == magnitude)
            break;
    }
    char digits[24];
    const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, std::int64_t(m)).ptr;
    const int length = int(digitsEnd - digits);
    int significant = length;
    // Without a point the trailing zeros of m are not significant in scientific form, so 1e14
    // counts one significant digit.
    if (k == 0)
        while (significant > 1 && digits[significant - 1] == '0')
            --significant;
    const int exponent = length - 1 - k;
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    // Lengths without the sign: scientific is the digits, a point when there are several, 'e', the
    // exponent's sign and digits; fixed is the digits, the digits with a point, or "0." and k
    // digits. For 0.1 scientific "1e-01" is 5 long and fixed "0.1" is 3; for 1e14 fixed is 15
    // against 5, so it goes to std::to_chars.
    const int scientific = significant + (significant > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixed = k == 0 ? length : (length > k ? length + 1 : k + 2);
    if (fixed > scientific)
        return false;
    out.clear();
    out.reserve(std::size_t(fixed) + 1);
    if (d < 0)
        out += '-';
    if (k == 0) {
        out.append(digits, digitsEnd);
    } else if (length > k) {
        out.append(digits, std::size_t(length - k));
        out += '.';
        out.append(digits + (length - k), digitsEnd);
    } else {
        out += "0.";
        out.append(std::size_t(k - length), '0');
        out.append(digits, digitsEnd);
    }
    return true;
}

std::string formatDouble(double d)
{
    // NaN and the infinities get fixed words instead of std::to_chars's lower-case "nan" and
    // "inf".
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "INF" : "-INF";
    std::string text;
    if (formatShortDecimal(d, text))
        return text;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::optional<double> parseDouble(std::string_view text)
{
    const std::string_view t = trimView(text);
    if (t.empty())
        return std::nullopt;
    std::string_view digits = t;
    // std::from_chars refuses a leading '+', so it is skipped here; any character left after the
    // number fails the whole text.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::string_view t = trimView(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    std::int64_t v = 0;
    // A value outside the 64-bit range is an error from std::from_chars, so it yields nothing
    // instead of wrapping.
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

// The nearest whole number; nothing outside the 64-bit range.
std::optional<std::int64_t> roundedInteger(double d)
{
    // 9.2e18 lies below 2^63 (about 9.22e18), so the cast stays in range; std::nearbyint rounds
    // halves to even under the default rounding mode.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(d));
}

// The nearest whole number of an exact decimal's digits, worked out on the
// digits (a double holds 53 bits): a half goes to the even neighbour, as
// roundedInteger does; nothing outside the 64-bit range.
std::optional<std::int64_t> roundedDecimalInteger(std::string_view digits)
{
    const std::size_t point = digits.find('.');
    if (point == std::string_view::npos)
        return parseInteger(digits);
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = digits.substr(point + 1);
    std::optional<std::int64_t> v
        = whole.empty() || whole == "-" ? std::optional<std::int64_t>(0) : parseInteger(whole);
    // A first fraction digit below 5 truncates toward zero: "-2.49" gives -2.
    if (!v || fraction.empty() || fraction.front() < '5')
        return v;
    const bool half
        = fraction.front() == '5' && fraction.find_first_not_of('0', 1) == std::string_view::npos;
    if (half && *v % 2 == 0)
        return v;
    std::int64_t rounded = 0;
    // Rounding away from zero adds 1 or -1 by sign; going past the 64-bit range yields nothing.
    if (__builtin_add_overflow(*v, negative ? -1 : 1, &rounded))
        return std::nullopt;
    return rounded;
}

// The digits of an exact decimal in the normal form DecimalValue keeps, from
// C-form text with an optional sign, point and exponent; nothing for any
// other text or an exponent that would write more than a few hundred digits.
std::optional<std::string> normalDecimal(std::string_view text)
{
    std::string_view t = trimView(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    std::string digits;
    long point = -1; // digits before the point
    std::size_t i = 0;
    // Collects the digits and the first point; the loop stops at the first other character, which
    // may only begin an exponent.
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '.' && point < 0)
            point = long(digits.size());
        else
            break;
    }
    if (digits.empty())
        return std::nullopt;
    if (point < 0)
        point = long(digits.size());
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E')
            return std::nullopt;
        int exponent = 0;
        std::string_view e = t.substr(i + 1);
        if (!e.empty() && e.front() == '+')
            e.remove_prefix(1);
        const auto [end, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (e.empty() || ec != std::errc() || end != e.data() + e.size()
            || std::abs(exponent) > 400)
            return std::nullopt;
        point += exponent;
    }
    // Moving the point past either end pads with zeros: "1e-3" gives "001" with the point at 0,
    // and "12e2" gives "1200".
    if (point < 0) {
        digits.insert(0, std::size_t(-point), '0');
        point = 0;
    } else if (point > long(digits.size())) {
        digits.append(std::size_t(point) - digits.size(), '0');
    }
    std::string whole = digits.substr(0, std::size_t(point));
    std::string fraction = digits.substr(std::size_t(point));
    // Normal form: no leading zeros in the whole part (at least "0"), no trailing zeros in the
    // fraction, no point for an empty fraction, no sign on zero. "-00123.4500e1" becomes "-1234.5"
    // and "-0.00" becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (whole.empty())
        whole = "0";
    std::string out;
    if (negative && (whole != "0" || !fraction.empty()))
        out += '-';
    out += whole;
    if (!fraction.empty())
        out += '.' + fraction;
    return out;
}

// Compares two exact decimals in normal form: <0, 0 or >0.
int compareDecimals(std::string_view a, std::string_view b)
{
    const bool negA = !a.empty() && a.front() == '-';
    const bool negB = !b.empty() && b.front() == '-';
    if (negA != negB)
        return negA ? -1 : 1;
    if (negA) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    // Relies on the normal form: with no leading zeros a longer whole part means a larger
    // magnitude, and with equal lengths byte order matches numeric order, so "1.5" is above "1.25"
    // and "1" below "1.5"; for negatives the result is flipped.
    const std::size_t pointA = std::min(a.find('.'), a.size());
    const std::size_t pointB = std::min(b.find('.'), b.size());
    int c = 0;
    if (pointA != pointB)
        c = pointA < pointB ? -1 : 1;
    else
        c = a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
    return negA ? -c : c;
}

int kindRank(Value::Kind k)
{
    switch (k) {
    case Value::Kind::Null:
        return 0;
    case Value::Kind::Integer:
    case Value::Kind::Float:
    case Value::Kind::DateTime:
    case Value::Kind::Decimal:
        return 1;
    case Value::Kind::Text:
        return 2;
    case Value::Kind::Blob:
        return 3;
    }
    return 4;
}

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::optional<double> encodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // The fields are checked against the calendar, leap years included through daysInMonth.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0
        || millisecond > 999)
        return std::nullopt;
    const double date = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kEpochOffset);
    const double time
        = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
    // Before the epoch the time is subtracted, so the fraction measures the time of day away from
    // zero on both sides: 1899-12-29 06:00 is -1.25, which decodeDateTime splits by truncation
    // into day -1 and a quarter day.
    return date >= 0 ? date + time : date - time;
}

DateTimeParts decodeDateTime(double days)
{
    DateTimeParts p;
    double whole = std::trunc(days);
    long long ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    // A fraction that rounds up to a whole day carries one day away from zero.
    if (ms >= static_cast<long long>(kMsPerDay)) {
        ms -= static_cast<long long>(kMsPerDay);
        whole += days >= 0 ? 1 : -1;
    }
    civilFromDays(static_cast<long long>(whole) + kEpochOffset, p.year, p.month, p.day);
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.millisecond = int(ms % 1000);
    return p;
}

namespace
{

// The parts of ISO date, time or date-time text, the second's fraction in
// nanoseconds; false when the text is none.
bool readIsoDateTime(std::string_view text, DateTimeParts& p, long& nanos)
{
    const std::string_view s = trimView(text);
    std::size_t pos = 0;
    p = DateTimeParts {};
    // Text whose third character is a colon is a time alone, and the date parts keep what
    // DateTimeParts {} gave them.
    if (s.size() >= 5 && s[2] == ':') // time alone
        return readTime(s, pos, p.hour, p.minute, p.second, nanos) && atEndOrZone(s, pos);
    nanos = 0;
    // The pos++ inside each separator test consumes the '-'; whether the day exists is left to
    // encodeDateTime.
    if (!readDigits(s, pos, 4, p.year) || pos >= s.size() || s[pos++] != '-'
        || !readDigits(s, pos, 2, p.month) || pos >= s.size() || s[pos++] != '-'
        || !readDigits(s, pos, 2, p.day))
        return false;
    p.hour = p.minute = p.second = 0;
    // A time may follow after a space or 'T'; a date with nothing after it stays at midnight.
    if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) {
        ++pos;
        if (!readTime(s, pos, p.hour, p.minute, p.second, nanos))
            return false;
    }
    return atEndOrZone(s, pos);
}

} // namespace

bool isUnsigned64Text(std::string_view text)
{
    // Only plain digits with no leading zero pass, and only values from INT64_MAX + 1 up to the
    // largest 64-bit unsigned value; anything larger fails in std::from_chars.
    if (text.empty() || text.front() == '0'
        || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    std::uint64_t u = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), u);
    return r.ec == std::errc() && r.ptr == text.data() + text.size()
        && u > std::uint64_t(INT64_MAX);
}

bool isDurationText(std::string_view text)
{
    // Takes an optional '-', hour digits, ":MM", optionally ":SS" and then a fraction, with minute
    // and second tens digits 0 to 5: "-123:45" and "1:30:15.5" pass, "1:60" and "1:30.5" do not.
    std::size_t pos = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t hours = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    if (pos == hours)
        return false;
    for (int part = 0; part < 2; ++part) {
        if (part == 1 && pos == text.size())
            return true;
        if (pos + 3 > text.size() || text[pos] != ':' || text[pos + 1] < '0' || text[pos + 1] > '5'
            || text[pos + 2] < '0' || text[pos + 2] > '9')
            return false;
        pos += 3;
    }
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fraction = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == fraction)
            return false;
    }
    return pos == text.size();
}

bool isZeroDateText(std::string_view text)
{
    constexpr std::string_view zero = "0000-00-00";
    if (text.substr(0, zero.size()) != zero)
        return false;
    text.remove_prefix(zero.size());
    if (text.empty())
        return true;
    if (text.front() != ' ' && text.front() != 'T')
        return false;
    text.remove_prefix(1);
    // A time of day: two digits each for hours, minutes and seconds.
    return text.size() >= 8 && text[2] == ':' && text[5] == ':' && isDurationText(text)
        && text.front() != '-';
}

std::optional<double> parseIsoDateTime(std::string_view text)
{
    DateTimeParts p;
    long nanos = 0;
    if (!readIsoDateTime(text, p, nanos))
        return std::nullopt;
    // Rounds to the nearest millisecond but caps at 999, so ".9996" stays in its own second
    // instead of carrying.
    const int ms = std::min(999, int((nanos + 500000) / 1000000));
    return encodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, ms);
}

std::optional<ExactDateTime> parseIsoDateTimeExact(std::string_view text)
{
    DateTimeParts p;
    long nanos = 0;
    if (!readIsoDateTime(text, p, nanos))
        return std::nullopt;
    const auto days
        = encodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, int(nanos / 1000000));
    if (!days)
        return std::nullopt;
    return ExactDateTime { *days, std::int32_t(nanos % 1000000) };
}

namespace
{

// Writes `value` as `width` digits (zero padded).
char* putDigits(char* out, int value, int width)
{
    // Fills from the right, so the value is zero padded to width.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

std::string formatIsoDateTime(double days, DateTimePart part)
{
    return formatIsoDateTime(days, part, 0);
}

std::string formatIsoDateTime(double days, DateTimePart part, std::int32_t nanoseconds)
{
    const DateTimeParts p = decodeDateTime(days);
    char buffer[48];
    char* out = buffer;
    if (part != DateTimePart::Time) {
        if (p.year < 0 || p.year > 9999) {
            // Outside four digits: the year as it is (rare; the class library stops at 9999).
            const std::string year = std::to_string(p.year);
            out = std::copy(year.begin(), year.end(), out);
        } else {
            out = putDigits(out, p.year, 4);
        }
        *out++ = '-';
        out = putDigits(out, p.month, 2);
        *out++ = '-';
        out = putDigits(out, p.day, 2);
        if (part == DateTimePart::DateTime)
            *out++ = ' ';
    }
    if (part != DateTimePart::Date) {
        out = putDigits(out, p.hour, 2);
        *out++ = ':';
        out = putDigits(out, p.minute, 2);
        *out++ = ':';
        out = putDigits(out, p.second, 2);
        // A fraction is written only when there is one: three millisecond digits, then the
        // sub-millisecond nanoseconds without trailing zeros.
        if (p.millisecond != 0 || nanoseconds != 0) {
            *out++ = '.';
            out = putDigits(out, p.millisecond, 3);
        }
        if (nanoseconds != 0) {
            int digits = 6;
            // nanoseconds is non-zero here, so the loop ends; 123 ms with 456700 ns drops two
            // zeros to 4567 over four digits, giving ".1234567".
            while (nanoseconds % 10 == 0) {
                nanoseconds /= 10;
                --digits;
            }
            out = putDigits(out, nanoseconds, digits);
        }
    }
    return std::string(buffer, out);
}

std::optional<Value> Value::decimal(std::string_view text)
{
    std::optional<std::string> digits = normalDecimal(text);
    if (!digits)
        return std::nullopt;
    // Starts from a default Value and replaces its content with the normalised digits.
    std::optional<Value> out(std::in_place);
    out->m_data.emplace<DecimalValue>(DecimalValue { std::move(*digits) });
    return out;
}

std::int32_t Value::subMillisecondNanoseconds() const
{
    const auto* d = std::get_if<DateTimeValue>(&m_data);
    // Zero for every kind but DateTime.
    return d ? d->nanoseconds : 0;
}

std::optional<std::int64_t> Value::toInteger() const
{
    switch (kind()) {
    case Kind::Decimal: {
        const std::string& digits = std::get<DecimalValue>(m_data).digits;
        // Rounds on the digits, halves to even, so decimals beyond a double's precision still
        // round exactly.
        return roundedDecimalInteger(digits);
    }
    case Kind::Integer:
        return std::get<std::int64_t>(m_data);
    case Kind::Float:
        return roundedInteger(std::get<double>(m_data));
    case Kind::DateTime:
        // The day count is truncated toward zero, dropping the time of day.
        return static_cast<std::int64_t>(std::trunc(std::get<DateTimeValue>(m_data).days));
    case Kind::Text: {
        const std::string& t = std::get<std::string>(m_data);
        // Only whole-number text converts; "2.5" or "1e3" as text yields nothing.
        if (auto i = parseInteger(t))
            return i;
        return std::nullopt;
    }
    case Kind::Null:
    case Kind::Blob:
        break;
    }
    return std::nullopt;
}

std::optional<double> Value::toFloat() const
{
    switch (kind()) {
    case Kind::Integer:
        return static_cast<double>(std::get<std::int64_t>(m_data));
    case Kind::Float:
        return std::get<double>(m_data);
    case Kind::DateTime:
        return std::get<DateTimeValue>(m_data).days;
    case Kind::Text:
        return parseDouble(std::get<std::string>(m_data));
    case Kind::Decimal:
        // The digits are read as the nearest double, so precision beyond it is lost.
        return parseDouble(std::get<DecimalValue>(m_data).digits);
    case Kind::Null:
    case Kind::Blob:
        break;
    }
    return std::nullopt;
}

std::optional<double> Value::toDateTime() const
{
    switch (kind()) {
    case Kind::DateTime:
        return std::get<DateTimeValue>(m_data).days;
    case Kind::Integer:
    case Kind::Float:
    case Kind::Decimal:
        // A number is taken as a day count as it stands.
        return toFloat();
    case Kind::Text:
        return parseIsoDateTime(std::get<std::string>(m_data));
    case Kind::Null:
    case Kind::Blob:
        break;
    }
    return std::nullopt;
}

std::string Value::asText() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(std::get<std::int64_t>(m_data));
    case Kind::Float:
        return formatDouble(std::get<double>(m_data));
    case Kind::Text:
        return std::get<std::string>(m_data);
    case Kind::Decimal:
        return std::get<DecimalValue>(m_data).digits;
    case Kind::Blob: {
        const Blob& b = std::get<Blob>(m_data);
        return std::string(b.begin(), b.end());
    }
    case Kind::DateTime: {
        const double days = std::get<DateTimeValue>(m_data).days;
        // A whole-day value prints as a date alone, any other with its time; sub-millisecond
        // nanoseconds are not printed here.
        const bool midnight = days == std::trunc(days);
        return formatIsoDateTime(days, midnight ? DateTimePart::Date : DateTimePart::DateTime);
    }
    }
    return {};
}

Blob Value::asBlob() const
{
    if (kind() == Kind::Blob)
        return std::get<Blob>(m_data);
    // Any other kind becomes the bytes of its text form; null gives an empty blob.
    const std::string t = asText();
    return Blob(t.begin(), t.end());
}

int Value::compare(const Value& a, const Value& b, bool caseInsensitive)
{
    const int ra = kindRank(a.kind()), rb = kindRank(b.kind());
    // Different ranks order by rank alone, so any number sorts before any text.
    if (ra != rb)
        return threeWay(ra, rb);
    switch (ra) {
    case 0:
        return 0;
    case 1:
        if (a.kind() == Kind::Integer && b.kind() == Kind::Integer)
            return threeWay(std::get<std::int64_t>(a.m_data), std::get<std::int64_t>(b.m_data));
        // A decimal against a decimal or an integer is compared exactly on normal-form text
        // (std::to_string of an integer already has that form); every other numeric pair, a
        // decimal against a float or a date-time included, goes through doubles.
        if ((a.kind() == Kind::Decimal || b.kind() == Kind::Decimal)
            && (a.kind() == Kind::Decimal || a.kind() == Kind::Integer)
            && (b.kind() == Kind::Decimal || b.kind() == Kind::Integer))
            return compareDecimals(a.asText(), b.asText());
        return threeWay(a.asFloat(), b.asFloat());
    case 2:
        if (caseInsensitive)
            return threeWay(foldCase(a.textRef()), foldCase(b.textRef()));
        return threeWay(a.textRef(), b.textRef());
    default:
        return threeWay(a.blobRef(), b.blobRef());
    }
}

} // namespace omx::db
