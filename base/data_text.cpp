/*
 * Writes floats, currency, dates and times as data texts and reads data texts back, all under the
 * given FormatSettings. Floats are written in the shortest form that reads back exactly, currency
 * with two to four decimals, dates with a four-digit year, and times with milliseconds plus digits
 * from a separate nanosecond count only when these are present. The readers take an optional sign
 * and plain digits for integers, the settings' decimal separator for floats, and yes or no words
 * for booleans. Dates and times are read either by FormatReader, letter by letter along an
 * explicit format, or by the library's date and time parsers, with a retry in ISO form when the
 * format does not fit.
 */
#include "base/data_text.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/option_text.h"
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace omx
{

namespace
{

// The long time format with ".zzz" (the settings' decimal separator) after
// its seconds; with seconds added when the format shows none.
// The long time format with the milliseconds after the seconds, followed by
// `below` (digits under the millisecond) when given.
std::string timeFormatWithMilliseconds(const FormatSettings& fs, const std::string& below = {})
{
    const std::string& f = fs.LongTimeFormat;
    // The separator and any `below` digits are quoted so that FormatDateTime prints them as they
    // are: with '.' and below "5" the fraction is '.'zzz'5'.
    const std::string fraction = std::string("'") + fs.DecimalSeparator + "'zzz"
        + (below.empty() ? std::string() : "'" + below + "'");
    bool quoted = false;
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        // Letters inside a quoted literal are not format letters; the matching quote ends the
        // literal.
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == '"' || c == '\'') {
            quoted = true;
            quote = c;
            continue;
        }
        // The fraction goes after the whole run of s letters, so "hh:nn:ss" becomes
        // "hh:nn:ss'.'zzz".
        if (c == 's' || c == 'S') {
            std::size_t end = i;
            while (end < f.size() && (f[end] == 's' || f[end] == 'S'))
                ++end;
            return f.substr(0, end) + fraction + f.substr(end);
        }
    }
    // A format that shows no seconds is replaced by a fixed hours, minutes and seconds layout.
    return "hh:nn:ss" + fraction;
}

int milliseconds(DateTime value)
{
    return DecodeTime(value).msec;
}

} // namespace

std::string DataFloatText(double value, const FormatSettings& fs)
{
    // NaN and infinities take FloatToStr's texts instead of to_chars' spelling.
    if (std::isnan(value) || std::isinf(value))
        return FloatToStr(value, fs);
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back to the same double:
    // 0.1 gives "0.1" and 1e21 gives "1e+21".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, r.ptr);
    // Only the point and the exponent letter change, so with ',' 2.5 becomes "2,5" and 1e21
    // becomes "1E+21".
    for (char& c : out) {
        if (c == '.')
            c = fs.DecimalSeparator;
        else if (c == 'e')
            c = 'E';
    }
    return out;
}

std::string DataCurrencyText(double value, bool symbol, const FormatSettings& fs)
{
    // The currency type keeps four decimals: show as many of them as differ
    // from zero, but never fewer than two.
    int digits = 2;
    // Rounded to whole ten-thousandths: 1.2345 gives 12345, whose remainder by 100 is 45 and by 10
    // is 5, so four digits; 1.255 gives 12550 and three digits; 1.25 gives 12500 and keeps two.
    const double scaled = std::nearbyint(value * 10000.0);
    if (std::fmod(scaled, 100.0) != 0.0)
        digits = std::fmod(scaled, 10.0) != 0.0 ? 4 : 3;
    // `symbol` chooses the currency format; otherwise a plain fixed number with the same decimals
    // is written.
    return FloatToStrF(value, symbol ? FloatFormat::Currency : FloatFormat::Fixed, 19, digits, fs);
}

std::string DataDateFormat(const FormatSettings& fs)
{
    const std::string& f = fs.ShortDateFormat;
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        // Quoted literals are copied whole with their quotes; an unclosed quote copies the rest of
        // the format.
        if (c == '"' || c == '\'') {
            const std::size_t close = f.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? f.size() : close + 1;
            out += f.substr(i, end - i);
            i = end;
        } else if (c == 'y' || c == 'Y') {
            while (i < f.size() && (f[i] == 'y' || f[i] == 'Y'))
                ++i;
            out += "yyyy";
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string DataDateTimeText(
    DateTime value, DataDatePart part, const FormatSettings& fs, int nanoseconds)
{
    std::string below;
    // Only 1 to 999999 nanoseconds are shown; they are padded to six digits and trailing zeros
    // dropped: 1500 gives "001500" and then "0015".
    if (nanoseconds > 0 && nanoseconds < 1000000) {
        below = std::to_string(nanoseconds);
        below.insert(0, 6 - below.size(), '0');
        while (below.back() == '0')
            below.pop_back();
    }
    // Milliseconds are added only when the value has some or there are digits below them;
    // otherwise the plain long time format is used.
    const bool withMs = milliseconds(value) != 0 || !below.empty();
    const std::string time = withMs ? timeFormatWithMilliseconds(fs, below) : fs.LongTimeFormat;
    switch (part) {
    case DataDatePart::Date:
        return FormatDateTime(DataDateFormat(fs), value, fs);
    case DataDatePart::Time:
        return FormatDateTime(time, value, fs);
    case DataDatePart::DateTime:
        break;
    }
    const std::string date = FormatDateTime(DataDateFormat(fs), value, fs);
    // A date-time whose time is zero, or prints as 00:00:00.000, is written as the date alone,
    // unless it has sub-millisecond digits.
    if (below.empty()
        && (TimeOf(value) == 0.0 || FormatDateTime("hh:nn:ss.zzz", value, fs) == "00:00:00.000"))
        return date;
    return date + " " + FormatDateTime(time, value, fs);
}

} // namespace omx

// ---- reading ----------------------------------------------------------------

namespace omx
{

namespace
{

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits after an optional sign; false when there are none or anything
// else is there.
bool signedDigits(std::string_view text, bool& negative, std::string_view& digits)
{
    // Surrounding blanks are ignored and a '+' is dropped, so " +12 " gives digits "12".
    std::string_view t = trimView(text);
    negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // An empty text, a bare sign or any non-digit gives false.
    if (t.empty() || !std::all_of(t.begin(), t.end(), isAsciiDigit))
        return false;
    digits = t;
    return true;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return sameText(a, b);
}

} // namespace

bool ReadDataInteger(std::string_view text, std::int64_t& value)
{
    bool negative = false;
    std::string_view digits;
    if (!signedDigits(text, negative, digits))
        return false;
    // from_chars rejects a leading '+', so the text is rebuilt with a '-' only when negative; this
    // also lets -9223372036854775808 read as a whole.
    std::string withSign;
    withSign.reserve(digits.size() + 1);
    if (negative)
        withSign += '-';
    withSign += digits;
    std::int64_t v = 0;
    const auto r = std::from_chars(withSign.data(), withSign.data() + withSign.size(), v);
    // A value outside int64 gives result_out_of_range and false; `value` is left untouched on
    // failure.
    if (r.ec != std::errc() || r.ptr != withSign.data() + withSign.size())
        return false;
    value = v;
    return true;
}

bool ReadDataUnsignedDigits(std::string_view text, std::string& digits)
{
    bool negative = false;
    std::string_view d;
    if (!signedDigits(text, negative, d) || negative)
        return false;
    std::uint64_t v = 0;
    const auto r = std::from_chars(d.data(), d.data() + d.size(), v);
    // Succeeds only for values above INT64_MAX that still fit in uint64, the ones ReadDataInteger
    // rejects; the digits are rewritten without leading zeros, so "009223372036854775808" gives
    // "9223372036854775808".
    if (r.ec != std::errc() || r.ptr != d.data() + d.size()
        || v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    digits = std::to_string(v);
    return true;
}

bool ReadDataNumber(std::string_view text, std::string& plain, const FormatSettings& fs)
{
    const std::string_view t = trimView(text);
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            out += '-';
        ++i;
    }
    bool digit = false, point = false;
    // Digits and at most one settings separator, which becomes '.' so from_chars can read the
    // result: with ',' the text "-1,5e3" gives "-1.5e3".
    for (; i < t.size(); ++i) {
        if (isAsciiDigit(t[i])) {
            out += t[i];
            digit = true;
        } else if (t[i] == fs.DecimalSeparator && !point) {
            out += '.';
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is needed on either side of the separator: ",5" reads as ".5", while ","
    // alone is rejected.
    if (!digit)
        return false;
    // An exponent needs a digit after its optional sign, so "1e" and "1e+" are rejected.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            out += t[i++];
        const std::size_t start = i;
        while (i < t.size() && isAsciiDigit(t[i]))
            out += t[i++];
        if (i == start)
            return false;
    }
    // Anything left over, such as a second separator, rejects the text.
    if (i != t.size())
        return false;
    plain = std::move(out);
    return true;
}

bool ReadDataFloat(std::string_view text, double& value, const FormatSettings& fs)
{
    std::string plain;
    if (!ReadDataNumber(text, plain, fs))
        return false;
    double d = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), d);
    // Overflow such as "1e999" gives result_out_of_range and false.
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size())
        return false;
    value = d;
    return true;
}

bool ReadDataBoolean(std::string_view text, bool& value)
{
    const std::string_view t = trimView(text);
    // Besides the yes words and "On", the text "-1" reads as true; "On" and "Off" match in any
    // case.
    if (IsInWordList(t, YesWords()) || sameWord(t, "On") || t == "-1") {
        value = true;
        return true;
    }
    if (IsInWordList(t, NoWords()) || sameWord(t, "Off")) {
        value = false;
        return true;
    }
    return false;
}

namespace
{

// Reads a text in a date format of class-library letters, part by part.
class FormatReader
{
public:
    // The text is trimmed once, and m_pos advances through it as the format's parts match.
    FormatReader(std::string_view text, const FormatSettings& fs)
        : m_s(trimView(text))
        , m_fs(fs)
    {
    }

    // Consumes the part of the text that each format element matches and keeps the numbers in the
    // m_ fields, stopping at the first mismatch; depth bounds the nesting of elements that expand
    // into the settings' own formats (five or more d, t, tt, c) to two levels.
    bool run(std::string_view format, int depth = 0)
    {
        if (depth > 2)
            return false;
        for (std::size_t i = 0; i < format.size();) {
            const char c = format[i];
            const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (c == '"' || c == '\'') {
                const std::size_t close = format.find(c, i + 1);
                if (close == std::string_view::npos)
                    return false;
                if (!literal(format.substr(i + 1, close - i - 1)))
                    return false;
                i = close + 1;
                continue;
            }
            // The AM/PM markers are tested before the letter runs, in any case; "ampm" uses the
            // settings' strings and the other two fixed ones.
            if (startsWithText(format.substr(i), "ampm")) {
                if (!amPm(m_fs.TimeAMString, m_fs.TimePMString))
                    return false;
                i += 4;
                continue;
            }
            if (startsWithText(format.substr(i), "am/pm")) {
                if (!amPm("am", "pm"))
                    return false;
                i += 5;
                continue;
            }
            if (startsWithText(format.substr(i), "a/p")) {
                if (!amPm("a", "p"))
                    return false;
                i += 3;
                continue;
            }
            // Counts the run of one letter regardless of case, so "MMMM" gives a count of 4.
            std::size_t count = 1;
            while (i + count < format.size()
                && std::tolower(static_cast<unsigned char>(format[i + count])) == l)
                ++count;
            bool ok = true;
            switch (l) {
            // One or two d read the day number, three or four a day name that is read and
            // discarded, and five or more the whole short date format.
            case 'd':
                if (count <= 2)
                    ok = number(2, m_day);
                else if (count <= 4)
                    ok = name(count == 3 ? m_fs.ShortDayNames.data() : m_fs.LongDayNames.data(), 7,
                        m_ignored);
                else
                    ok = run(m_fs.ShortDateFormat, depth + 1);
                m_lastHour = false;
                break;
            case 'm':
                // m_lastHour survives separators and literals, so the m of "hh:mm" reads minutes;
                // each d, m or s element clears it.
                if (m_lastHour && count <= 2) {
                    ok = number(2, m_minute);
                } else if (count <= 2) {
                    ok = number(2, m_month);
                } else {
                    int index = -1;
                    ok = name(count == 3 ? m_fs.ShortMonthNames.data() : m_fs.LongMonthNames.data(),
                        12, index);
                    // An unmatched name fails the read anyway, so the index of -1 never yields a
                    // used month.
                    m_month = index + 1;
                }
                m_lastHour = false;
                break;
            case 'y': {
                int digits = 0;
                // y and yy allow two digits and longer runs four; the number of digits actually
                // read decides whether the year is widened later, so "yyyy" reading "24" still
                // counts as a two-digit year.
                ok = number(count <= 2 ? 2 : 4, m_year, &digits);
                m_yearDigits = digits;
                break;
            }
            case 'h':
                ok = number(2, m_hour);
                m_lastHour = true;
                i += count;
                continue;
            case 'n':
                ok = number(2, m_minute);
                break;
            case 's':
                ok = number(2, m_second);
                m_lastHour = false;
                break;
            case 'z':
                ok = number(3, m_msec);
                break;
            case 't':
                // A single t reads the short time format; tt or more read the long one.
                ok = run(count == 1 ? m_fs.ShortTimeFormat : m_fs.LongTimeFormat, depth + 1);
                break;
            case 'c':
                ok = run(m_fs.ShortDateFormat, depth + 1);
                // c reads the short date and, when text remains, a blank and the long time.
                if (ok && !atEnd())
                    ok = literal(" ") && run(m_fs.LongTimeFormat, depth + 1);
                break;
            case '/':
                // '/' and ':' in a format match the settings' separators, not those characters
                // themselves.
                ok = character(m_fs.DateSeparator);
                break;
            case ':':
                ok = character(m_fs.TimeSeparator);
                break;
            default:
                // Any other run must appear as written, and a blank in it matches a run of blanks.
                ok = literal(format.substr(i, count));
                break;
            }
            if (!ok)
                return false;
            i += count;
        }
        return true;
    }

    bool atEnd() const { return m_pos >= m_s.size(); }

    // The value read; false when its parts make no date or time.
    bool value(DateTime& out) const
    {
        // With one or two year digits the century comes from twoDigitYear.
        int year = m_year;
        if (m_yearDigits > 0 && m_yearDigits <= 2)
            year = twoDigitYear(year);
        DateTime date = 0;
        // Once any of day, month or year has been read all three are required; with none of them
        // the date part is 0.
        if (m_day >= 0 || m_month >= 0 || m_year >= 0) {
            if (m_day < 0 || m_month < 0 || m_year < 0)
                return false;
            if (!TryEncodeDate(year, m_month, m_day, date))
                return false;
        }
        double time = 0;
        // Time parts that were not read count as zero.
        int hour = std::max(m_hour, 0);
        // With an AM/PM marker the hour must be 1 to 12: 12 AM gives 0, 12 PM gives 12 and 3 PM
        // gives 15.
        if (m_pm >= 0) {
            if (hour == 0 || hour > 12)
                return false;
            hour = (hour == 12 ? 0 : hour) + (m_pm ? 12 : 0);
        }
        if (!TryEncodeTime(
                hour, std::max(m_minute, 0), std::max(m_second, 0), std::max(m_msec, 0), time))
            return false;
        out = CombineDateTime(date, time);
        return true;
    }

    bool hasDate() const { return m_year >= 0 || m_month >= 0 || m_day >= 0; }

private:
    // The base is the current year minus the window; the year is placed in the base's century and
    // moved up a century when it falls below the base, so two digits map into the hundred years
    // from the base, and a window of 0 keeps the current century.
    int twoDigitYear(int year) const
    {
        const int window = m_fs.TwoDigitYearCenturyWindow;
        const int current = DecodeDate(Now()).year;
        const int base = current - window;
        year += base / 100 * 100;
        if (window > 0 && year < base)
            year += 100;
        return year;
    }

    // Reads at most maxDigits digits and fails when none are there or another digit follows, so
    // "123" for a two-digit day is rejected rather than split.
    bool number(int maxDigits, int& out, int* count = nullptr)
    {
        int digits = 0, v = 0;
        while (m_pos < m_s.size() && isAsciiDigit(m_s[m_pos]) && digits < maxDigits) {
            v = v * 10 + (m_s[m_pos++] - '0');
            ++digits;
        }
        if (digits == 0 || (m_pos < m_s.size() && isAsciiDigit(m_s[m_pos])))
            return false;
        out = v;
        if (count)
            *count = digits;
        return true;
    }

    bool character(char c)
    {
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A literal of the format; a blank in it matches one or more blanks.
    bool literal(std::string_view text)
    {
        for (const char c : text) {
            if (c == ' ') {
                if (m_pos >= m_s.size() || m_s[m_pos] != ' ')
                    return false;
                while (m_pos < m_s.size() && m_s[m_pos] == ' ')
                    ++m_pos;
            } else if (!character(c)) {
                return false;
            }
        }
        return true;
    }

    // The longest of the names at the position, any case.
    bool name(const std::string* names, int count, int& index)
    {
        // The longest matching name wins, so a name is not cut short by a shorter one it starts
        // with; empty names are skipped.
        std::size_t best = 0;
        for (int k = 0; k < count; ++k) {
            const std::string& n = names[k];
            if (!n.empty() && n.size() > best && startsWithText(m_s.substr(m_pos), n)) {
                best = n.size();
                index = k;
            }
        }
        m_pos += best;
        return best > 0;
    }

    bool amPm(std::string_view am, std::string_view pm)
    {
        const std::string_view rest = m_s.substr(m_pos);
        // AM is tried first, and m_pm records 0 for AM and 1 for PM.
        if (!am.empty() && startsWithText(rest, am)) {
            m_pos += am.size();
            m_pm = 0;
            return true;
        }
        if (!pm.empty() && startsWithText(rest, pm)) {
            m_pos += pm.size();
            m_pm = 1;
            return true;
        }
        return false;
    }

    std::string_view m_s;
    const FormatSettings& m_fs;
    std::size_t m_pos = 0;
    // -1 marks a part that was not read.
    int m_year = -1, m_month = -1, m_day = -1, m_yearDigits = 0;
    int m_hour = -1, m_minute = -1, m_second = -1, m_msec = -1, m_pm = -1, m_ignored = 0;
    bool m_lastHour = false;
};

// The settings an ISO time is read with: ":" between its parts and "."
// before the fraction of the second.
FormatSettings isoTimeSettings(const FormatSettings& fs)
{
    FormatSettings iso = fs;
    iso.TimeSeparator = ':';
    iso.DecimalSeparator = '.';
    return iso;
}

// A time with at least its hours and minutes, in the settings' form or the
// ISO form.
bool readTime(
    std::string_view text, DateTime& value, std::int32_t& nanoseconds, const FormatSettings& fs)
{
    // The settings' form is tried only when the text contains the settings' time separator and the
    // ISO form only when it contains ':', so a text such as "1230" is no time.
    if (text.find(fs.TimeSeparator) != std::string_view::npos
        && TryStrToTime(text, value, nanoseconds, fs))
        return true;
    return text.find(':') != std::string_view::npos
        && TryStrToTime(text, value, nanoseconds, isoTimeSettings(fs));
}

} // namespace

bool ReadDataDateTime(std::string_view text, DataDatePart part, DateTime& value,
    std::int32_t& nanoseconds, const FormatSettings& fs, std::string_view format)
{
    DateTime d = 0;
    std::int32_t below = 0;
    bool ok = false;
    // With a format the reader must consume the whole text; a Time must have no date part, the
    // other parts must have one, and a Date must have no time.
    if (!format.empty()) {
        FormatReader reader(text, fs);
        if (reader.run(format) && reader.atEnd() && reader.value(d)
            && (part == DataDatePart::Time ? !reader.hasDate() : reader.hasDate())
            && (part != DataDatePart::Date || TimeOf(d) == 0)) {
            value = d;
            nanoseconds = 0;
            return true;
        }
        // Else the ISO form alone: the settings' short date may read the
        // same digits in another order than the format shows them.
        FormatSettings iso = fs;
        // '\x01' as date separator, which ordinary texts do not contain; the call passes no
        // format, so it recurses only once.
        iso.DateSeparator = '\x01';
        return ReadDataDateTime(text, part, value, nanoseconds, iso);
    }
    switch (part) {
    case DataDatePart::Date:
        ok = TryStrToDate(text, d, fs);
        break;
    case DataDatePart::Time:
        ok = readTime(text, d, below, fs);
        break;
    case DataDatePart::DateTime:
        // A bare date is accepted first, a text that reads as a time alone is refused, and only
        // then is the text read as date and time together.
        if (TryStrToDate(text, d, fs)) {
            ok = true;
        } else if (DateTime t = 0; readTime(text, t, below, fs)) {
            ok = false; // a time without its date
        } else {
            ok = TryStrToDateTime(text, d, below, fs);
        }
        break;
    }
    if (!ok)
        return false;
    value = d;
    // The nanoseconds come from the time readers; a date alone leaves 0.
    nanoseconds = below;
    return true;
}

} // namespace omx
