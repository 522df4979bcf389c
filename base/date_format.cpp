#include "base/date_format.h"

#include "base/text.h"

#include <cctype>

namespace omx
{
namespace
{

char upperOf(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void appendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// Length of the run of the same letter (any case) at `i`.
std::size_t runLength(std::string_view f, std::size_t i)
{
    std::size_t n = 1;
    while (i + n < f.size() && upperOf(f[i + n]) == upperOf(f[i]))
        ++n;
    return n;
}

// Index just past a quoted literal that opens at `i` (to the end when the
// closing quote is missing).
std::size_t skipQuoted(std::string_view f, std::size_t i)
{
    const auto close = f.find(f[i], i + 1);
    return close == std::string_view::npos ? f.size() : close + 1;
}

// Whether the hour at `from` is written in 12-hour form: the text after it
// is scanned up to the next hour letter or the first "a" outside quotes, and
// only an am/pm marker there switches the clock.
bool amPmFollows(std::string_view f, std::size_t from)
{
    bool quoted = false;
    for (std::size_t i = from; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            quoted = !quoted;
        } else if (!quoted && (c == 'h' || c == 'H')) {
            return false;
        } else if (!quoted && (c == 'a' || c == 'A')) {
            const auto rest = f.substr(i);
            return startsWithText(rest, "am/pm") || startsWithText(rest, "a/p")
                || startsWithText(rest, "ampm");
        }
    }
    return false;
}

class DateFormatter
{
public:
    DateFormatter(DateTime value, const FormatSettings& fs)
        : m_fs(fs)
        , m_date(DecodeDate(value))
        , m_time(DecodeTime(value))
        , m_dow(DayOfWeek(value))
    {
    }

    void run(std::string_view f, int depth = 0);
    std::string take() { return std::move(m_out); }

private:
    std::size_t letter(std::string_view f, std::size_t i, char token, int depth);
    std::size_t amPm(std::string_view f, std::size_t i);
    void nested(std::string_view f, int depth)
    {
        if (depth < 3) // a locale format naming itself ends here
            run(f, depth + 1);
    }
    int hour12() const
    {
        const int h = m_time.hour % 12;
        return h == 0 ? 12 : h;
    }

    const FormatSettings& m_fs;
    DateParts m_date;
    TimeParts m_time;
    int m_dow;
    bool m_use12 = false;
    std::string m_out;
};

void DateFormatter::run(std::string_view f, int depth)
{
    if (f.empty())
        f = "c";
    char last = 0;
    for (std::size_t i = 0; i < f.size();) {
        char token = upperOf(f[i]);
        if (token >= 'A' && token <= 'Z') {
            if (token == 'M' && last == 'H')
                token = 'N';
            last = token;
        }
        if (f[i] == '"' || f[i] == '\'') {
            const std::size_t end = skipQuoted(f, i);
            const std::size_t textEnd
                = end > i + 1 && end <= f.size() && f[end - 1] == f[i] ? end - 1 : end;
            m_out.append(f.substr(i + 1, textEnd - i - 1));
            i = end;
        } else if (f[i] == '/') {
            m_out += m_fs.DateSeparator;
            ++i;
        } else if (f[i] == ':') {
            m_out += m_fs.TimeSeparator;
            ++i;
        } else if (token == 'A') {
            i = amPm(f, i);
        } else {
            i = letter(f, i, token, depth);
        }
    }
}

std::size_t DateFormatter::amPm(std::string_view f, std::size_t i)
{
    const auto rest = f.substr(i);
    const bool pm = m_time.hour >= 12;
    if (startsWithText(rest, "am/pm")) {
        m_out.append(rest.substr(pm ? 3 : 0, 2));
        return i + 5;
    }
    if (startsWithText(rest, "a/p")) {
        m_out += rest[pm ? 2 : 0];
        return i + 3;
    }
    if (startsWithText(rest, "ampm")) {
        m_out += pm ? m_fs.TimePMString : m_fs.TimeAMString;
        return i + 4;
    }
    if (startsWithText(rest, "aaaa")) {
        m_out += m_fs.LongDayNames[m_dow - 1];
        return i + 4;
    }
    if (startsWithText(rest, "aaa")) {
        m_out += m_fs.ShortDayNames[m_dow - 1];
        return i + 3;
    }
    m_out += f[i];
    return i + 1;
}

std::size_t DateFormatter::letter(std::string_view f, std::size_t i, char token, int depth)
{
    const std::size_t count = runLength(f, i);
    switch (token) {
    case 'Y':
        if (count <= 2)
            appendNumber(m_out, m_date.year % 100, 2);
        else
            appendNumber(m_out, m_date.year, 4);
        return i + count;
    case 'M':
        if (count <= 2)
            appendNumber(m_out, m_date.month, static_cast<int>(count));
        else
            m_out += count == 3 ? m_fs.ShortMonthNames[m_date.month - 1]
                                : m_fs.LongMonthNames[m_date.month - 1];
        return i + count;
    case 'D':
        if (count <= 2)
            appendNumber(m_out, m_date.day, static_cast<int>(count));
        else if (count == 3)
            m_out += m_fs.ShortDayNames[m_dow - 1];
        else if (count == 4)
            m_out += m_fs.LongDayNames[m_dow - 1];
        else
            nested(count == 5 ? m_fs.ShortDateFormat : m_fs.LongDateFormat, depth);
        return i + count;
    case 'H':
        // Once an hour found a marker, later hours of the format keep 12-hour form.
        m_use12 = m_use12 || amPmFollows(f, i + count);
        appendNumber(m_out, m_use12 ? hour12() : m_time.hour, count >= 2 ? 2 : 1);
        return i + count;
    case 'N':
        appendNumber(m_out, m_time.minute, count >= 2 ? 2 : 1);
        return i + count;
    case 'S':
        appendNumber(m_out, m_time.second, count >= 2 ? 2 : 1);
        return i + count;
    case 'Z':
        appendNumber(m_out, m_time.msec, static_cast<int>(count > 3 ? 3 : count));
        return i + count;
    case 'T':
        nested(count == 1 ? m_fs.ShortTimeFormat : m_fs.LongTimeFormat, depth);
        return i + count;
    case 'C':
        nested(m_fs.ShortDateFormat, depth);
        if (m_time.hour != 0 || m_time.minute != 0 || m_time.second != 0) {
            m_out += ' ';
            nested(m_fs.LongTimeFormat, depth);
        }
        return i + count;
    default:
        m_out += f[i];
        return i + 1;
    }
}

// Reads the parts of date and time texts.
class Scanner
{
public:
    explicit Scanner(std::string_view s)
        : m_s(s)
    {
    }

    void skipBlanks()
    {
        while (m_pos < m_s.size() && static_cast<unsigned char>(m_s[m_pos]) <= 0x20)
            ++m_pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_s.size();
    }
    // Every digit of the run is one number: a run is never cut short and
    // its rest read as the next part ("20245" is no year, not 2024 and an
    // hour of 5). No part of a date or time takes more than four digits of
    // value, so a longer run of significant digits reads as no number.
    bool number(int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        bool tooLarge = false;
        while (m_pos < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_pos]))) {
            value = value * 10 + (m_s[m_pos++] - '0');
            ++digits;
            if (value > kLargestPart) {
                tooLarge = true;
                value = 0;
            }
        }
        return digits > 0 && !tooLarge;
    }
    // The digits after a second's decimal separator as a decimal fraction
    // of the second, in nanoseconds: ".5" is half a second. One to nine
    // digits; more than a nanosecond holds are no time.
    bool fraction(std::int32_t& nanoseconds)
    {
        std::int32_t value = 0;
        int digits = 0;
        while (m_pos < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_pos]))) {
            if (++digits > 9)
                return false;
            value = value * 10 + (m_s[m_pos++] - '0');
        }
        if (digits == 0)
            return false;
        for (; digits < 9; ++digits)
            value *= 10;
        nanoseconds = value;
        return true;
    }
    bool character(char c)
    {
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        skipBlanks();
        if (w.empty() || !startsWithText(m_s.substr(m_pos), w))
            return false;
        m_pos += w.size();
        return true;
    }
    std::size_t pos() const { return m_pos; }
    void setPos(std::size_t p) { m_pos = p; }

    // Whether at least one blank lies at the current position.
    bool atBlank() const
    {
        return m_pos < m_s.size() && static_cast<unsigned char>(m_s[m_pos]) <= 0x20;
    }

private:
    static constexpr int kLargestPart = 9999;

    std::string_view m_s;
    std::size_t m_pos = 0;
};

// Order of the numbers of a date: the first of the letters D, E, Y, M (any
// case) decides; 1 day-month-year, 2 year-month-day, 0 month-day-year.
int dateOrderOf(std::string_view format)
{
    for (char c : format) {
        switch (upperOf(c)) {
        case 'D':
            return 1;
        case 'E':
        case 'Y':
            return 2;
        case 'M':
            return 0;
        default:
            break;
        }
    }
    return 0;
}

int expandYear(int year, int digits, int window)
{
    if (year > 99 || digits > 2)
        return year;
    const int currentYear = DecodeDate(Now()).year;
    const int base = currentYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base)
        year += 100;
    return year;
}

bool scanDate(Scanner& sc, char separator, int order, int window, DateTime& out)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(sc.number(n1, l1) && sc.character(separator) && sc.number(n2, l2)))
        return false;
    int y = 0, m = 0, d = 0;
    if (sc.character(separator)) {
        if (!sc.number(n3, l3))
            return false;
        switch (order) {
        case 1:
            d = n1, m = n2, y = expandYear(n3, l3, window);
            break;
        case 2:
            y = expandYear(n1, l1, window), m = n2, d = n3;
            break;
        default:
            m = n1, d = n2, y = expandYear(n3, l3, window);
            break;
        }
    } else {
        y = DecodeDate(Now()).year;
        if (order == 1)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // A trailing separator is allowed; blanks before anything else are left
    // for the caller, which may need one before a time.
    const std::size_t end = sc.pos();
    if (!sc.character(separator))
        sc.setPos(end);
    return TryEncodeDate(y, m, d, out);
}

// The ISO form of a date, year first with four digits: "2024-03-04".
bool scanIsoDate(Scanner& sc, DateTime& out)
{
    int y = 0, m = 0, d = 0, ly = 0, lm = 0, ld = 0;
    return sc.number(y, ly) && ly == 4 && sc.character('-') && sc.number(m, lm) && sc.character('-')
        && sc.number(d, ld) && TryEncodeDate(y, m, d, out);
}

// The settings an ISO time is read with: ":" between its parts and "." before
// the fraction of the second, whatever the locale's separators.
const FormatSettings& isoTimeSettings()
{
    static const FormatSettings fs = [] {
        FormatSettings iso = FormatSettings::fixed();
        iso.TimeSeparator = ':';
        iso.DecimalSeparator = '.';
        return iso;
    }();
    return fs;
}

bool scanAmPm(Scanner& sc, const FormatSettings& fs, int& base)
{
    if (sc.word(fs.TimeAMString) || sc.word("AM"))
        base = 0;
    else if (sc.word(fs.TimePMString) || sc.word("PM"))
        base = 12;
    else
        return false;
    return true;
}

bool scanTime(Scanner& sc, const FormatSettings& fs, double& out, std::int32_t& nanoseconds)
{
    int base = -1, digits = 0;
    scanAmPm(sc, fs, base);
    int hour = 0, minute = 0, second = 0;
    std::int32_t fraction = 0; // nanoseconds of the second
    if (!sc.number(hour, digits))
        return false;
    if (sc.character(fs.TimeSeparator)) {
        if (!sc.number(minute, digits))
            return false;
        if (sc.character(fs.TimeSeparator)) {
            if (!sc.number(second, digits))
                return false;
            if (sc.character(fs.DecimalSeparator) && !sc.fraction(fraction))
                return false;
        }
    }
    if (base < 0)
        scanAmPm(sc, fs, base);
    if (base >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        hour = (hour == 12 ? 0 : hour) + base;
    }
    if (!TryEncodeTime(hour, minute, second, fraction / 1000000, out))
        return false;
    nanoseconds = fraction % 1000000;
    return true;
}

// Reads the whole text as a date in the given order, else in the ISO form;
// with `withTime` a time may follow the date after blanks (or after a "T" in
// the ISO form). A text is read whole or not at all.
bool readDateTime(std::string_view text, int order, int window, bool withTime, DateTime& out,
    std::int32_t& nanoseconds, const FormatSettings& fs)
{
    const auto finish = [&](Scanner& sc, DateTime date, bool iso) {
        const bool blank = sc.atBlank();
        if (sc.atEnd()) {
            out = date;
            nanoseconds = 0;
            return true;
        }
        if (!withTime)
            return false;
        if (!blank && !(iso && sc.character('T')))
            return false;
        double time = 0;
        std::int32_t below = 0;
        if (!scanTime(sc, iso ? isoTimeSettings() : fs, time, below) || !sc.atEnd())
            return false;
        out = CombineDateTime(date, time);
        nanoseconds = below;
        return true;
    };
    DateTime date = 0;
    Scanner local(text);
    if (scanDate(local, fs.DateSeparator, order, window, date))
        return finish(local, date, false);
    Scanner iso(text);
    if (scanIsoDate(iso, date))
        return finish(iso, date, true);
    return false;
}

bool textToDate(
    std::string_view text, int order, int window, DateTime& out, const FormatSettings& fs)
{
    std::int32_t nanoseconds = 0;
    return readDateTime(text, order, window, false, out, nanoseconds, fs);
}

} // namespace

std::string FormatDateTime(std::string_view format, DateTime value, const FormatSettings& fs)
{
    DateFormatter formatter(value, fs);
    formatter.run(format);
    return formatter.take();
}

bool TryStrToDate(std::string_view text, DateTime& out, const FormatSettings& fs)
{
    return textToDate(text, dateOrderOf(fs.ShortDateFormat), fs.TwoDigitYearCenturyWindow, out, fs);
}

bool TryStrToTime(std::string_view text, DateTime& out, const FormatSettings& fs)
{
    std::int32_t nanoseconds = 0;
    return TryStrToTime(text, out, nanoseconds, fs);
}

bool TryStrToTime(
    std::string_view text, DateTime& out, std::int32_t& nanoseconds, const FormatSettings& fs)
{
    Scanner sc(text);
    double value = 0;
    std::int32_t below = 0;
    if (!scanTime(sc, fs, value, below) || !sc.atEnd())
        return false;
    out = value;
    nanoseconds = below;
    return true;
}

bool TryStrToDateTime(std::string_view text, DateTime& out, const FormatSettings& fs)
{
    std::int32_t nanoseconds = 0;
    return TryStrToDateTime(text, out, nanoseconds, fs);
}

bool TryStrToDateTime(
    std::string_view text, DateTime& out, std::int32_t& nanoseconds, const FormatSettings& fs)
{
    if (readDateTime(text, dateOrderOf(fs.ShortDateFormat), fs.TwoDigitYearCenturyWindow, true, out,
            nanoseconds, fs))
        return true;
    return TryStrToTime(text, out, nanoseconds, fs);
}

std::string FormatDateText(std::string_view format, DateTime value, const FormatSettings& fs)
{
    return FormatDateTime(
        sameText(format, "Default") ? std::string_view(fs.ShortDateFormat) : format, value, fs);
}

bool TryTextToDate(
    std::string_view text, std::string_view formatWord, DateTime& out, const FormatSettings& fs)
{
    std::string normalised(text);
    for (char& c : normalised) {
        if ((c == '-' || c == '\\' || c == '/') && c != fs.DateSeparator)
            c = fs.DateSeparator;
    }
    const int order = sameText(formatWord, "Default") ? dateOrderOf(fs.ShortDateFormat)
                                                      : dateOrderOf(formatWord);
    if (textToDate(normalised, order, 0, out, fs))
        return true;
    std::int32_t nanoseconds = 0;
    return readDateTime(text, order, 0, false, out, nanoseconds, fs); // the ISO form
}

} // namespace omx
