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
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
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

const long long kEpochOffset = daysFromCivil(1899, 12, 30);

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return (m == 2 && isLeap(y)) ? 29 : days[m - 1];
}

// Reads exactly `n` digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int n, int& out)
{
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

// "HH:MM[:SS[.fff]]" at pos; leaves pos after it.
bool readTime(std::string_view s, std::size_t& pos, int& h, int& mi, int& sec, int& ms)
{
    sec = ms = 0;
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
            double frac = 0, scale = 0.1;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                frac += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
                ++digits;
            }
            if (digits == 0)
                return false;
            ms = static_cast<int>(std::lround(frac * 1000));
            if (ms > 999)
                ms = 999;
        }
    }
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
    if (k == 0)
        while (significant > 1 && digits[significant - 1] == '0')
            --significant;
    const int exponent = length - 1 - k;
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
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
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

int kindRank(Value::Kind k)
{
    switch (k) {
    case Value::Kind::Null:
        return 0;
    case Value::Kind::Integer:
    case Value::Kind::Float:
    case Value::Kind::DateTime:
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
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0
        || millisecond > 999)
        return std::nullopt;
    const double date = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kEpochOffset);
    const double time
        = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
    return date >= 0 ? date + time : date - time;
}

DateTimeParts decodeDateTime(double days)
{
    DateTimeParts p;
    double whole = std::trunc(days);
    long long ms = std::llround(std::fabs(days - whole) * kMsPerDay);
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

std::optional<double> parseIsoDateTime(std::string_view text)
{
    const std::string_view s = trimView(text);
    std::size_t pos = 0;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() >= 5 && s[2] == ':') { // time alone
        if (!readTime(s, pos, h, mi, sec, ms) || !atEndOrZone(s, pos))
            return std::nullopt;
        return encodeDateTime(1899, 12, 30, h, mi, sec, ms);
    }
    int y = 0, mo = 0, d = 0;
    if (!readDigits(s, pos, 4, y) || pos >= s.size() || s[pos++] != '-'
        || !readDigits(s, pos, 2, mo) || pos >= s.size() || s[pos++] != '-'
        || !readDigits(s, pos, 2, d))
        return std::nullopt;
    if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) {
        ++pos;
        if (!readTime(s, pos, h, mi, sec, ms))
            return std::nullopt;
    }
    if (!atEndOrZone(s, pos))
        return std::nullopt;
    return encodeDateTime(y, mo, d, h, mi, sec, ms);
}

namespace
{

// Writes `value` as `width` digits (zero padded).
char* putDigits(char* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

std::string formatIsoDateTime(double days, DateTimePart part)
{
    const DateTimeParts p = decodeDateTime(days);
    char buffer[32];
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
        if (p.millisecond != 0) {
            *out++ = '.';
            out = putDigits(out, p.millisecond, 3);
        }
    }
    return std::string(buffer, out);
}

std::optional<std::int64_t> Value::toInteger() const
{
    switch (kind()) {
    case Kind::Integer:
        return std::get<std::int64_t>(m_data);
    case Kind::Float: {
        const double d = std::get<double>(m_data);
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::nearbyint(d));
    }
    case Kind::DateTime:
        return static_cast<std::int64_t>(std::trunc(std::get<DateTimeValue>(m_data).days));
    case Kind::Text: {
        const std::string& t = std::get<std::string>(m_data);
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
    case Kind::Blob: {
        const Blob& b = std::get<Blob>(m_data);
        return std::string(b.begin(), b.end());
    }
    case Kind::DateTime: {
        const double days = std::get<DateTimeValue>(m_data).days;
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
    const std::string t = asText();
    return Blob(t.begin(), t.end());
}

int Value::compare(const Value& a, const Value& b, bool caseInsensitive)
{
    const int ra = kindRank(a.kind()), rb = kindRank(b.kind());
    if (ra != rb)
        return threeWay(ra, rb);
    switch (ra) {
    case 0:
        return 0;
    case 1:
        if (a.kind() == Kind::Integer && b.kind() == Kind::Integer)
            return threeWay(std::get<std::int64_t>(a.m_data), std::get<std::int64_t>(b.m_data));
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
