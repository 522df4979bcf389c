#include "base/data_text.h"

#include "base/date_format.h"
#include "base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
    const std::string fraction = std::string("'") + fs.DecimalSeparator + "'zzz"
        + (below.empty() ? std::string() : "'" + below + "'");
    bool quoted = false;
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == '"' || c == '\'') {
            quoted = true;
            quote = c;
            continue;
        }
        if (c == 's' || c == 'S') {
            std::size_t end = i;
            while (end < f.size() && (f[end] == 's' || f[end] == 'S'))
                ++end;
            return f.substr(0, end) + fraction + f.substr(end);
        }
    }
    return "hh:nn:ss" + fraction;
}

int milliseconds(DateTime value)
{
    return DecodeTime(value).msec;
}

} // namespace

std::string DataFloatText(double value, const FormatSettings& fs)
{
    if (std::isnan(value) || std::isinf(value))
        return FloatToStr(value, fs);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, r.ptr);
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
    const double scaled = std::nearbyint(value * 10000.0);
    if (std::fmod(scaled, 100.0) != 0.0)
        digits = std::fmod(scaled, 10.0) != 0.0 ? 4 : 3;
    return FloatToStrF(value, symbol ? FloatFormat::Currency : FloatFormat::Fixed, 19, digits, fs);
}

std::string DataDateFormat(const FormatSettings& fs)
{
    const std::string& f = fs.ShortDateFormat;
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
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
    if (nanoseconds > 0 && nanoseconds < 1000000) {
        below = std::to_string(nanoseconds);
        below.insert(0, 6 - below.size(), '0');
        while (below.back() == '0')
            below.pop_back();
    }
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
    if (below.empty()
        && (TimeOf(value) == 0.0 || FormatDateTime("hh:nn:ss.zzz", value, fs) == "00:00:00.000"))
        return date;
    return date + " " + FormatDateTime(time, value, fs);
}

} // namespace omx
