#include "base/format_settings.h"

#include <cctype>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace omx
{
namespace
{

// Reads the locale named by the environment without making it the process
// locale: only the categories the settings come from (numbers, dates and
// times, the currency), so that no other category's files are loaded. When
// one of them is not installed, all of them are "C".
class EnvLocale
{
public:
    EnvLocale()
    {
        constexpr int kCategories = LC_NUMERIC_MASK | LC_TIME_MASK | LC_MONETARY_MASK;
        m_loc = newlocale(kCategories, "", locale_t(nullptr));
        if (!m_loc)
            m_loc = newlocale(kCategories, "C", locale_t(nullptr));
    }
    ~EnvLocale()
    {
        if (m_loc)
            freelocale(m_loc);
    }
    EnvLocale(const EnvLocale&) = delete;
    EnvLocale& operator=(const EnvLocale&) = delete;

    std::string item(nl_item what) const
    {
        const char* s = m_loc ? nl_langinfo_l(what, m_loc) : nullptr;
        return s ? std::string(s) : std::string();
    }
    explicit operator bool() const { return m_loc != nullptr; }

private:
    locale_t m_loc = nullptr;
};

struct Conversion {
    char spec;
    const char* text; // class-library letters; may itself hold "/" or ":"
};

// strftime conversions and their class-library counterparts.
constexpr Conversion kConversions[] = {
    { 'd', "dd" },
    { 'e', "d" },
    { 'm', "mm" },
    { 'y', "yy" },
    { 'Y', "yyyy" },
    { 'b', "mmm" },
    { 'h', "mmm" },
    { 'B', "mmmm" },
    { 'a', "ddd" },
    { 'A', "dddd" },
    { 'H', "hh" },
    { 'k', "h" },
    { 'I', "hh" },
    { 'l', "h" },
    { 'M', "nn" },
    { 'S', "ss" },
    { 'p', "ampm" },
    { 'P', "ampm" },
    { 'T', "hh:nn:ss" },
    { 'R', "hh:nn" },
    { 'r', "hh:nn:ss ampm" },
    { 'D', "mm/dd/yy" },
    { 'F', "yyyy/mm/dd" },
    { 'n', " " },
    { 't', " " },
    { '%', "%" },
};

// Unpadded variants ("%-d").
std::string unpadded(std::string text)
{
    if (text == "dd" || text == "mm" || text == "hh")
        text.pop_back();
    return text;
}

// Converts a strftime format into class-library letters. The first literal
// separator found becomes `separator` and is written as `sepToken`; letters
// and other special characters are quoted.
std::string convertFormat(std::string_view fmt, char& separator, char sepToken)
{
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c == '%' && i + 1 < fmt.size()) {
            bool noPad = false;
            while (i + 1 < fmt.size()
                && std::string_view("-_0^#EO").find(fmt[i + 1]) != std::string_view::npos) {
                noPad = noPad || fmt[i + 1] == '-';
                ++i;
            }
            while (i + 1 < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i + 1])))
                ++i;
            if (i + 1 >= fmt.size())
                break;
            const char spec = fmt[++i];
            for (const auto& conv : kConversions) {
                if (conv.spec == spec)
                    out += noPad ? unpadded(conv.text) : std::string(conv.text);
            }
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '"' && c != '\''
            && separator == 0)
            separator = c;
        if (c == separator) {
            out += sepToken;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == ':' || c == '\''
            || c == '"') {
            out += c == '"' ? std::string("'\"'") : std::string("\"") + c + "\"";
        } else {
            out += c;
        }
    }
    return out;
}

// Long date layout chosen by the short format's day-month-year order.
std::string longDateFor(std::string_view shortFormat)
{
    for (char c : shortFormat) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'D')
            return "dddd, d mmmm yyyy";
        if (u == 'Y')
            return "yyyy mmmm d, dddd";
        if (u == 'M')
            break;
    }
    return "dddd, mmmm d, yyyy";
}

// The long time format without its seconds.
std::string withoutSeconds(std::string format)
{
    const auto pos = format.find(":ss");
    if (pos != std::string::npos)
        format.erase(pos, 3);
    return format;
}

void readNames(const EnvLocale& loc, FormatSettings& fs)
{
    for (int i = 0; i < 12; ++i) {
        if (auto s = loc.item(ABMON_1 + i); !s.empty())
            fs.ShortMonthNames[i] = s;
        if (auto s = loc.item(MON_1 + i); !s.empty())
            fs.LongMonthNames[i] = s;
    }
    for (int i = 0; i < 7; ++i) {
        if (auto s = loc.item(ABDAY_1 + i); !s.empty())
            fs.ShortDayNames[i] = s;
        if (auto s = loc.item(DAY_1 + i); !s.empty())
            fs.LongDayNames[i] = s;
    }
}

// Whether a short date format writes the day, the month and the year as
// numbers only: "dd/mm/yyyy", not "dd mmm/ yyyy".
bool isNumericDate(std::string_view format)
{
    int days = 0, months = 0, years = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        if (format[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        std::size_t run = 1;
        while (i + run < format.size()
            && std::tolower(static_cast<unsigned char>(format[i + run])) == c)
            ++run;
        if (c == 'd')
            days += run <= 2 ? 1 : 2;
        else if (c == 'm')
            months += run <= 2 ? 1 : 2;
        else if (c == 'y')
            ++years;
        i += run - 1;
    }
    return days == 1 && months == 1 && years == 1;
}

// The numeric short date in the day, month and year order of `format`.
std::string numericDateFor(std::string_view format)
{
    for (char c : format) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'd':
            return "dd/mm/yyyy";
        case 'y':
            return "yyyy/mm/dd";
        case 'm':
            return "mm/dd/yyyy";
        default:
            break;
        }
    }
    return "mm/dd/yyyy";
}

FormatSettings& defaultSlot()
{
    static FormatSettings settings = FormatSettings::fromSystemLocale();
    return settings;
}

} // namespace

FormatSettings FormatSettings::fixed()
{
    return FormatSettings {};
}

FormatSettings FormatSettings::fromSystemLocale()
{
    FormatSettings fs;
    const EnvLocale loc;
    if (!loc)
        return fs;
    if (auto s = loc.item(RADIXCHAR); s.size() == 1)
        fs.DecimalSeparator = s[0];
    // The grouping mark as the locale writes it, whatever its length; a
    // locale without one (C) groups with the mark the decimal separator
    // leaves free.
    std::string thousands = loc.item(THOUSEP);
    if (thousands.empty())
        thousands.assign(1, fs.DecimalSeparator == ',' ? '.' : ',');
    fs.ThousandSeparator.swap(thousands);

    char dateSep = 0, timeSep = 0;
    if (auto s = loc.item(D_FMT); !s.empty()) {
        fs.ShortDateFormat = convertFormat(s, dateSep, '/');
        fs.LongDateFormat = longDateFor(fs.ShortDateFormat);
        if (!isNumericDate(fs.ShortDateFormat)) {
            // A short date with a month name or without all three numbers
            // ("05 <month>, 2024") is no text the date readers take back:
            // the same order in numbers, with "/" between them.
            fs.ShortDateFormat = numericDateFor(fs.ShortDateFormat);
            dateSep = '/';
        }
    }
    if (auto s = loc.item(T_FMT); !s.empty()) {
        fs.LongTimeFormat = convertFormat(s, timeSep, ':');
        fs.ShortTimeFormat = withoutSeconds(fs.LongTimeFormat);
    }
    fs.DateSeparator = dateSep ? dateSep : '/';
    fs.TimeSeparator = timeSep ? timeSep : ':';
    if (auto s = loc.item(AM_STR); !s.empty())
        fs.TimeAMString = s;
    if (auto s = loc.item(PM_STR); !s.empty())
        fs.TimePMString = s;
    if (auto s = loc.item(CRNCYSTR); s.size() > 1)
        fs.CurrencyString = s.substr(1);
    readNames(loc, fs);
    return fs;
}

const FormatSettings& DefaultFormatSettings()
{
    return defaultSlot();
}

void SetDefaultFormatSettings(const FormatSettings& settings)
{
    defaultSlot() = settings;
}

} // namespace omx
