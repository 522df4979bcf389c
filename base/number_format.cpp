/*
 * Turns doubles and exact decimal texts into text by the class library's format rules, and parses
 * numbers from text. Every value to be written first becomes a BasicDecimal, a digit string with a
 * point position: decimalOf gives one for a double, and exactDigits gives one for a decimal's
 * C-form text. Rounding then works on those digits alone. general, scientific, FloatToStrF and the
 * section formatter (parsedFormat, then formatSections, then SectionWriter) build their text from
 * its integer and fraction parts. The parsers trim blanks, rewrite the decimal separator and pass
 * the digits to from_chars or to an overflow-checked accumulator.
 */
#include "base/number_format.h"

#include "base/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace omx
{
namespace
{

// Takes a plain char, with none of the unsigned char casts that the <cctype> tests need.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Up to 20 decimal digits in place (no allocation).
class DigitText
{
public:
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    char operator[](std::size_t i) const { return m_text[i]; }
    char& operator[](std::size_t i) { return m_text[i]; }
    char back() const { return m_text[m_size - 1]; }
    void pop_back() { --m_size; }
    // Only ever shortens.
    void resize(std::size_t n)
    {
        // A larger n leaves the size as it is, so resize never exposes bytes that were never
        // written.
        m_size = static_cast<std::uint8_t>(std::min<std::size_t>(n, m_size));
    }
    void assign(const char* text, std::size_t n)
    {
        // Longer input is cut to the 20 bytes held; decimalOf passes at most 20.
        n = std::min(n, sizeof m_text);
        std::memcpy(m_text, text, n);
        m_size = static_cast<std::uint8_t>(n);
    }
    void pushFront(char c)
    {
        // When the buffer is full, the last digit is dropped to make room for the new first one.
        if (m_size == sizeof m_text)
            --m_size;
        std::memmove(m_text + 1, m_text, m_size);
        m_text[0] = c;
        ++m_size;
    }
    std::string_view view() const { return { m_text, m_size }; }

private:
    // No terminator; only the first m_size bytes are digits.
    char m_text[20];
    std::uint8_t m_size = 0;
};

// Any number of decimal digits: an exact decimal's, which may have more
// than a double gives.
class LongDigitText
{
public:
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    char operator[](std::size_t i) const { return m_text[i]; }
    char& operator[](std::size_t i) { return m_text[i]; }
    char back() const { return m_text.back(); }
    void pop_back() { m_text.pop_back(); }
    void resize(std::size_t n) { m_text.resize(std::min(n, m_text.size())); }
    void assign(const char* text, std::size_t n) { m_text.assign(text, n); }
    // Inserting at the front moves every digit; it is only reached for a carry out of the first
    // digit.
    void pushFront(char c) { m_text.insert(m_text.begin(), c); }
    std::string_view view() const { return m_text; }

private:
    std::string m_text;
};

// 10^k for k in 0..19.
constexpr std::uint64_t kPow10[] = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull };

// 128-bit unsigned is a compiler extension; __extension__ keeps pedantic builds from warning about
// it.
__extension__ typedef unsigned __int128 Uint128;

// 5^k for k in 0..32 (5^32 < 2^75).
constexpr std::array<Uint128, 33> kPow5 = [] {
    // 5^32 needs 75 bits, past 64, so the table holds 128-bit values; it is built at compile time.
    std::array<Uint128, 33> p {};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// The 18 significant digits of a positive normal double, correctly rounded
// (halves to even) as an integer in [10^17, 10^18], and the decimal exponent
// of its first digit. Exact for values from 1e-15 to below 1e18, where
// value * 10^k (k = 17 - exponent, 0..32) is mantissa * 5^k * 2^s and
// mantissa * 5^k fits in 128 bits. False outside that range.
bool eighteenDigits(double value, std::uint64_t& digits, int& exponent)
{
    // Reads the IEEE 754 layout: 11 exponent bits above 52 fraction bits.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff)
        return false; // zero, subnormal, infinite or NaN
    // Restores the implicit leading 1 of a normal double, so the mantissa lies in [2^52, 2^53).
    const std::uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    // 1075 is the bias 1023 plus the 52 fraction bits. For example, 1.0 has biased 1023 and
    // mantissa 2^52, so e2 is -52.
    const int e2 = biased - 1075; // value = mantissa * 2^e2
    // floor(log10(2^(e2 + 52))): the exponent or one less.
    int e10 = static_cast<int>(std::floor((e2 + 52) * 0.30102999566398120));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // 10^k is 5^k times 2^k, so the 2^k goes into the shift. Worked for 1.0: e10 is 0, k is
        // 17, the product is 2^52*5^17, shift is -35, and whole is 2^17*5^17, which is 10^17.
        const int k = 17 - e10;
        if (k < 0 || k > 32)
            return false;
        const Uint128 product = Uint128(mantissa) * kPow5[static_cast<std::size_t>(k)];
        const int shift = e2 + k;
        Uint128 whole = 0;
        bool above = false, half = false;
        if (shift >= 0) {
            // Refuses a left shift that would push set bits out of 128.
            if (shift >= 64 || (product >> (127 - shift)) != 0)
                return false;
            whole = product << shift;
        } else if (-shift >= 128) {
            return false;
        } else {
            const int down = -shift;
            whole = product >> down;
            // The bits shifted out decide the rounding: above half rounds up, and exactly half
            // rounds to an even last digit.
            const Uint128 rest = product & ((Uint128(1) << down) - 1);
            const Uint128 halfWay = Uint128(1) << (down - 1);
            above = rest > halfWay;
            half = rest == halfWay;
        }
        // Nineteen digits means the estimate was one low, so retry with the next exponent;
        // eighteen digits below 10^17 means it was too high.
        if (whole >= kPow10[18]) {
            ++e10;
            continue;
        }
        if (whole < kPow10[17]) {
            --e10;
            continue;
        }
        std::uint64_t n = static_cast<std::uint64_t>(whole);
        // Rounding can give exactly 10^18; decimalOf renormalizes that case.
        if (above || (half && (n & 1)))
            ++n;
        digits = n;
        exponent = e10;
        return true;
    }
    return false;
}

// A non-negative finite value as decimal digits: value = 0.<digits> * 10^point.
// `digits` has no leading zeros ("" for zero): up to 20 of a double's
// digits in place, or any number of an exact decimal's.
template <class Digits> struct BasicDecimal {
    // The magnitude only; each caller keeps the sign apart.
    Digits digits;
    // The value is 0.<digits> times 10^point. For example, 12.5 is digits "125" with point 2, and
    // 0.05 is "5" with point -1.
    int point = 0;

    // Zero is kept as empty digits with point 0, and every caller tests for zero through
    // digits.empty().
    void trim()
    {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (digits.empty())
            point = 0;
    }

    // Keeps the first `count` digits (count may be <= 0), halves rounded
    // away from zero.
    void roundToDigits(int count)
    {
        // A negative count drops every digit and the next one too, leaving zero. For example,
        // 0.004 (point -2) rounded to 0 decimals gives count -2, so 0. Count 0 can still round up:
        // 0.6 becomes 1.
        if (count < 0 || digits.empty()) {
            if (count < 0)
                *this = BasicDecimal {};
            return;
        }
        if (static_cast<std::size_t>(count) >= digits.size())
            return;
        // Only the first dropped digit decides the rounding. For example, 129.96 (digits "12996",
        // point 3) to 4 digits drops the '6', and the carry turns "1299" into "1300". After
        // trimming this is "13" with point 3, that is 130.
        const bool up = digits[static_cast<std::size_t>(count)] >= '5';
        digits.resize(static_cast<std::size_t>(count));
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
                digits[static_cast<std::size_t>(i--)] = '0';
            // Every kept digit was 9, so 999.6 to three digits becomes 1000, with one more digit
            // before the point.
            if (i < 0) {
                digits.pushFront('1');
                ++point;
            } else {
                ++digits[static_cast<std::size_t>(i)];
            }
        }
        trim();
    }

    // Rounds to `decimals` places after the point.
    void roundToDecimals(int decimals) { roundToDigits(point + decimals); }

    // Digits of the integer part ("" for zero) and `decimals` fraction digits.
    std::string integerPart() const
    {
        if (point <= 0)
            return "";
        std::string s(digits.view().substr(0, std::min<std::size_t>(digits.size(), point)));
        // A point past the last digit adds zeros: digits "12" with point 4 give "1200".
        s.append(static_cast<std::size_t>(point) - s.size(), '0');
        return s;
    }
    std::string fractionPart(int decimals) const
    {
        std::string s;
        for (int i = 0; i < decimals; ++i) {
            // Positions before the first digit (negative idx) and past the last read as '0'. For
            // example, 0.05 (digits "5", point -1) with 3 decimals gives "050".
            const int idx = point + i;
            s += (idx >= 0 && idx < static_cast<int>(digits.size()))
                ? digits[static_cast<std::size_t>(idx)]
                : '0';
        }
        return s;
    }
};

using Decimal = BasicDecimal<DigitText>;
using LongDecimal = BasicDecimal<LongDigitText>;

// 18 significant digits, as the class library converts a double.
Decimal decimalOf(double absValue)
{
    Decimal d;
    if (absValue == 0)
        return d;
    std::uint64_t n = 0;
    int exponent = 0;
    if (eighteenDigits(absValue, n, exponent)) {
        if (n == kPow10[18]) { // rounded up to the next power of ten
            n = kPow10[17];
            ++exponent;
        }
        // Two digits at a time, from the last.
        static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                         "25262728293031323334353637383940414243444546474849"
                                         "50515253545556575859606162636465666768697071727374"
                                         "75767778798081828384858687888990919293949596979899";
        // Nine digits from each half, in 32 bits.
        const auto nine = [](std::uint32_t v, char* out) {
            // Writes v's last eight digits as four pairs into out[1..8]; what remains of v is then
            // below 10 and becomes out[0].
            for (int i = 7; i >= 1; i -= 2) {
                const std::uint32_t pair = (v % 100) * 2;
                v /= 100;
                out[i] = kPairs[pair];
                out[i + 1] = kPairs[pair + 1];
            }
            out[0] = static_cast<char>('0' + v);
        };
        char buf[18];
        // The 18 digits are split into two halves of nine; each half is below 10^9 and so fits in
        // 32 bits.
        nine(static_cast<std::uint32_t>(n / 1000000000), buf);
        nine(static_cast<std::uint32_t>(n % 1000000000), buf + 9);
        // trim then drops trailing zeros: 1.0 gives digits "1" with point 1.
        d.digits.assign(buf, 18);
        d.point = exponent + 1;
        d.trim();
        return d;
    }
    // Outside the exact range (below 1e-15, from 1e18 on, or subnormal), to_chars gives 18
    // significant digits in scientific form, correctly rounded.
    char buf[64];
    const auto r
        = std::to_chars(buf, buf + sizeof buf - 1, absValue, std::chars_format::scientific, 17);
    *r.ptr = 0;
    // "d.ddddddddddddddddde+x": the first digit, the point, the rest.
    const char* e = std::strchr(buf, 'e');
    char text[20];
    std::size_t size = 0;
    text[size++] = buf[0];
    for (const char* p = buf + 2; p < e && size < sizeof text; ++p)
        text[size++] = *p;
    d.digits.assign(text, size);
    // The exponent after 'e' is that of the first digit; point is one more because the digits are
    // read as 0.<digits>.
    d.point = std::atoi(e + 1) + 1;
    d.trim();
    return d;
}

std::string withThousands(const std::string& intDigits, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        // Puts a mark before each group of three digits counted from the right: "1234567" gives
        // "1" "," "234" "," "567".
        if (i > 0 && (intDigits.size() - i) % 3 == 0)
            out += separator;
        out += intDigits[i];
    }
    return out;
}

// Infinite or NaN values get these fixed texts whatever the settings.
std::string specialText(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Scientific text of a decimal: mantissa with `mantissaDigits` significant
// digits (trailing zeros dropped when `trimZeros`), "E", exponent.
template <class D>
std::string scientific(const D& d, int mantissaDigits, bool trimZeros, bool plusSign, int expDigits,
    const FormatSettings& fs)
{
    // Rounding may carry into a new digit (9.99 to 2 digits becomes 10, with point one higher), so
    // the exponent is read only after rounding.
    D r = d;
    r.roundToDigits(mantissaDigits);
    std::string mant = r.digits.empty() ? std::string("0") : std::string(r.digits.view());
    // Without trimming, the mantissa is padded with zeros to exactly mantissaDigits: 1.5 with 4
    // gives "1.500".
    if (!trimZeros)
        mant.append(
            static_cast<std::size_t>(std::max(0, mantissaDigits - static_cast<int>(mant.size()))),
            '0');
    std::string out(1, mant[0]);
    if (mant.size() > 1) {
        out += fs.DecimalSeparator;
        out.append(mant.substr(1));
    }
    // Zero gets exponent 0; any other value gets point - 1, the power of its first digit.
    const int exponent = r.digits.empty() ? 0 : r.point - 1;
    out += 'E';
    if (exponent < 0)
        out += '-';
    else if (plusSign)
        out += '+';
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < expDigits)
        e.insert(0, static_cast<std::size_t>(expDigits) - e.size(), '0');
    return out + e;
}

// Fixed notation unless the exponent reaches the precision or falls below -5; then scientific,
// unpadded and without a plus sign.
std::string general(double value, int precision, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    precision = std::clamp(precision, 1, 18);
    Decimal d = decimalOf(std::fabs(value));
    d.roundToDigits(precision);
    if (d.digits.empty())
        return "0";
    const int exponent = d.point - 1;
    // With precision 15, 1e15 has exponent 15 and prints as "1E15". 0.00001 has exponent -5 and
    // prints as "0.00001", while 0.000001 prints as "1E-6".
    if (exponent >= precision || exponent < -5)
        return (value < 0 ? "-" : "") + scientific(d, precision, true, false, 0, fs);
    // Sign, integer digits ("0" for none), then the fraction digits.
    std::string out;
    if (value < 0)
        out += '-';
    const int size = static_cast<int>(d.digits.size());
    if (d.point <= 0) {
        out += '0';
    } else {
        out.append(d.digits.view().substr(0, static_cast<std::size_t>(std::min(size, d.point))));
        out.append(static_cast<std::size_t>(std::max(0, d.point - size)), '0');
    }
    const int decimals = std::max(0, size - d.point);
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        for (int i = 0; i < decimals; ++i) {
            const int idx = d.point + i;
            // idx below 0 gives the zeros between the point and the first digit.
            out += idx >= 0 ? d.digits[static_cast<std::size_t>(idx)] : '0';
        }
    }
    return out;
}

// ---------------------------------------------------------------- FormatFloat

// One section of a FormatFloat format, parsed.
struct Section {
    // Items stay in format order, so literals keep their place among the digits.
    struct Item {
        enum Kind { IntDigit, Point, FracDigit, Exponent, Literal } kind;
        std::string text; // literal text; exponent: "E+" / "e-" ...
        int expDigits = 0;
    };
    std::vector<Item> items;
    int intPlaceholders = 0;
    // Placeholders from the first '0' on: "#0#" needs at least 2 integer digits.
    int minIntDigits = 0;
    int fracPlaceholders = 0;
    // Position of the last '0' after the point: "0.0#0#" keeps at least 3 fraction digits.
    int minFracDigits = 0;
    // Set by any ',' before the point; the commas themselves are never written as items.
    bool thousands = false;
    bool scientific = false;
};

Section parseSection(std::string_view f)
{
    Section s;
    bool afterPoint = false;
    int firstZero = -1;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        // Quoted text is literal; an unclosed quote runs to the end of the section.
        if (c == '"' || c == '\'') {
            auto close = f.find(c, i + 1);
            if (close == std::string_view::npos)
                close = f.size();
            s.items.push_back(
                { Section::Item::Literal, std::string(f.substr(i + 1, close - i - 1)) });
            i = close;
        } else if ((c == '0' || c == '#') && !s.scientific) {
            if (afterPoint) {
                ++s.fracPlaceholders;
                if (c == '0')
                    s.minFracDigits = s.fracPlaceholders;
                s.items.push_back({ Section::Item::FracDigit, {} });
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = s.intPlaceholders;
                ++s.intPlaceholders;
                s.items.push_back({ Section::Item::IntDigit, {} });
            }
        } else if (c == '.' && !afterPoint && !s.scientific) {
            afterPoint = true;
            s.items.push_back({ Section::Item::Point, {} });
        } else if (c == '.') {
            // later points are ignored
        } else if (c == ',' && !s.scientific) {
            if (!afterPoint)
                s.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < f.size()
            && (f[i + 1] == '+' || f[i + 1] == '-') && !s.scientific) {
            // E+ or E- followed by zeros; the zeros give the minimum exponent width, capped at 4.
            // An E without a sign after it is a literal.
            Section::Item item { Section::Item::Exponent, std::string(f.substr(i, 2)) };
            i += 2;
            while (i < f.size() && f[i] == '0') {
                ++item.expDigits;
                ++i;
            }
            // Steps back one place, since the loop increments i again.
            --i;
            item.expDigits = std::min(item.expDigits, 4);
            s.scientific = true;
            s.items.push_back(item);
        } else {
            s.items.push_back({ Section::Item::Literal, std::string(1, c) });
        }
    }
    s.minIntDigits = firstZero < 0 ? 0 : s.intPlaceholders - firstZero;
    return s;
}

// Splits at each ';' outside quotes; a format without ';' gives one section. The quotes stay in
// the sections, for parseSection.
std::vector<std::string_view> splitSections(std::string_view format)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// Writes a value (already non-negative) through a parsed section.
class SectionWriter
{
public:
    // Keeps references to the section and the settings, so a writer must not outlive them;
    // formatSections uses writers only as temporaries.
    SectionWriter(const Section& s, const FormatSettings& fs)
        : m_s(s)
        , m_fs(fs)
    {
    }

    // Walks the items in order. Digits fill their placeholders, and the decimal separator appears
    // only when fraction digits remain. An integer part without placeholders is written at the
    // point, or at the end when there is no point.
    template <class D> std::string write(const D& value, std::string prefix)
    {
        prepare(value);
        m_out = std::move(prefix);
        int intIndex = 0, fracIndex = 0;
        bool pointSeen = false;
        for (const auto& item : m_s.items) {
            switch (item.kind) {
            case Section::Item::IntDigit:
                emitIntDigit(intIndex++);
                break;
            case Section::Item::Point:
                pointSeen = true;
                flushIntegerWithoutPlaceholders();
                // "0.##" with 12 writes "12" with no separator, since both trailing zeros were
                // dropped in prepare.
                if (!m_frac.empty())
                    m_out += m_fs.DecimalSeparator;
                break;
            case Section::Item::FracDigit:
                // Placeholders past the fraction digits kept write nothing.
                if (fracIndex < static_cast<int>(m_frac.size()))
                    m_out += m_frac[static_cast<std::size_t>(fracIndex)];
                ++fracIndex;
                break;
            case Section::Item::Exponent:
                emitExponent(item);
                break;
            case Section::Item::Literal:
                m_out += item.text;
                break;
            }
        }
        if (!pointSeen)
            flushIntegerWithoutPlaceholders();
        return m_out;
    }

private:
    template <class D> void prepare(const D& value)
    {
        D d = value;
        if (m_s.scientific) {
            // Scientific: all placeholders count as significant digits, and point moves to just
            // after the integer placeholders; the difference becomes the exponent. For example,
            // "0.00E+00" with 1234.5 rounds to "123" with point 4, giving exponent 3 and point 1,
            // so the text is 1.23E+03.
            const int total = std::max(1, m_s.intPlaceholders + m_s.fracPlaceholders);
            d.roundToDigits(total);
            m_exponent = d.digits.empty() ? 0 : d.point - m_s.intPlaceholders;
            d.point = d.digits.empty() ? 0 : m_s.intPlaceholders;
        } else {
            d.roundToDecimals(m_s.fracPlaceholders);
        }
        m_int = d.integerPart();
        if (static_cast<int>(m_int.size()) < m_s.minIntDigits)
            m_int.insert(0, static_cast<std::size_t>(m_s.minIntDigits) - m_int.size(), '0');
        m_frac = d.fractionPart(m_s.fracPlaceholders);
        // Trailing zeros beyond the last '0' placeholder are dropped.
        while (static_cast<int>(m_frac.size()) > m_s.minFracDigits && m_frac.back() == '0')
            m_frac.pop_back();
        m_intEmitted = 0;
    }

    void emitDigit(char c)
    {
        m_out += c;
        ++m_intEmitted;
        // The mark goes after a digit when a multiple of three digits remain: 1234567 writes as
        // 1,234,567.
        const std::size_t remaining = m_int.size() - m_intEmitted;
        if (m_s.thousands && remaining > 0 && remaining % 3 == 0)
            m_out += m_fs.ThousandSeparator;
    }

    // Placeholder `k` of the integer part: the first one takes every digit
    // the placeholders cannot hold.
    void emitIntDigit(int k)
    {
        const int p = m_s.intPlaceholders;
        const int l = static_cast<int>(m_int.size());
        // The first placeholder takes the overflow. For example, "#0" with 12345 has p 2 and l 5:
        // k 0 writes digits 0 to 3 ("1234"), and k 1 gets index 1-(2-5), which is 4, so it writes
        // "5".
        if (k == 0 && l > p) {
            for (int i = 0; i <= l - p; ++i)
                emitDigit(m_int[static_cast<std::size_t>(i)]);
            return;
        }
        // Leading placeholders beyond the integer's length get negative indices and write nothing.
        // For example, "###0" with 5 writes only "5" from the last placeholder.
        const int index = k - (p - l);
        if (index >= 0 && index < l && (k > 0 || l <= p))
            emitDigit(m_int[static_cast<std::size_t>(index)]);
    }

    // A format without integer placeholders still shows the integer part.
    void flushIntegerWithoutPlaceholders()
    {
        // Only for sections without integer placeholders: a format such as ".00" still shows the
        // integer digits, before the separator.
        if (m_s.intPlaceholders == 0) {
            while (m_intEmitted < m_int.size())
                emitDigit(m_int[m_intEmitted]);
        }
    }

    void emitExponent(const Section::Item& item)
    {
        // text[0] keeps the case of the E. A '+' in the format signs every exponent; a '-' writes
        // a sign only for negative exponents.
        m_out += item.text[0];
        if (m_exponent < 0)
            m_out += '-';
        else if (item.text[1] == '+')
            m_out += '+';
        std::string e = std::to_string(std::abs(m_exponent));
        if (static_cast<int>(e.size()) < item.expDigits)
            e.insert(0, static_cast<std::size_t>(item.expDigits) - e.size(), '0');
        m_out += e;
    }

    const Section& m_s;
    const FormatSettings& m_fs;
    std::string m_out, m_int, m_frac;
    std::size_t m_intEmitted = 0;
    int m_exponent = 0;
};

// Whether the value shows as zero through the section.
template <class D> bool roundsToZero(const Section& s, const D& d)
{
    // Rounding to significant digits never reaches zero, so a scientific section shows zero only
    // for zero itself.
    if (s.scientific)
        return d.digits.empty();
    D r = d;
    r.roundToDecimals(s.fracPlaceholders);
    return r.digits.empty();
}

bool parseDecimalInt(std::string_view s, std::int64_t& value)
{
    if (s.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        ++i;
    }
    if (i == s.size())
        return false;
    std::uint64_t acc = 0;
    // The limit is 2^63 for negatives, so the minimum int64 value parses.
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return false;
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Checked before multiplying, so acc*10+digit never passes the limit or wraps.
        if (acc > (limit - digit) / 10)
            return false;
        acc = acc * 10 + digit;
    }
    // 0 - acc wraps in unsigned arithmetic to the two's complement value; for 2^63 it gives the
    // minimum int64.
    value = negative ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
    return true;
}

bool parseHexInt(std::string_view s, std::int64_t& value)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    std::uint64_t acc = 0;
    // from_chars takes no sign and no prefix here; a value beyond 64 bits or any trailing
    // character fails.
    const auto res = std::from_chars(s.data(), s.data() + s.size(), acc, 16);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    value = static_cast<std::int64_t>(negative ? 0 - acc : acc);
    return true;
}

} // namespace

namespace
{

// A format split into its sections (at most three count), each parsed.
struct ParsedFormat {
    std::string text;
    // The number of sections split, which may be more than three; only the first three are parsed.
    std::size_t count = 0; // sections
    // A section that is present but empty (as in "0;;") counts as absent when a section is chosen.
    std::array<bool, 3> empty {};
    std::array<Section, 3> sections;
};

// The parsed form of `format`. A report formats value after value with the
// same few formats, so the last few are kept parsed (per thread).
const ParsedFormat& parsedFormat(std::string_view format)
{
    // Four formats are kept per thread and replaced in turn; being thread_local, they need no
    // lock. The returned reference stays valid until four other formats have been parsed on the
    // same thread.
    thread_local std::array<ParsedFormat, 4> kept;
    thread_local std::size_t next = 0;
    for (const ParsedFormat& p : kept)
        if (p.count > 0 && p.text == format)
            return p;
    ParsedFormat& p = kept[next];
    next = (next + 1) % kept.size();
    const auto sections = splitSections(format);
    p.text.assign(format);
    p.count = sections.size();
    for (std::size_t i = 0; i < p.sections.size(); ++i) {
        p.empty[i] = i >= sections.size() || sections[i].empty();
        p.sections[i] = i < sections.size() ? parseSection(sections[i]) : Section {};
    }
    return p;
}

// The magnitude `d` of a value (negative when `negative`) through the
// format's sections.
template <class D>
std::string formatSections(
    std::string_view format, const D& d, bool negative, const FormatSettings& fs)
{
    const ParsedFormat& parsed = parsedFormat(format);
    const Section& first = parsed.sections[0];
    // A negative value uses the second section when there is one, with no minus sign added, since
    // that section writes its own text.
    if (negative && parsed.count > 1 && !parsed.empty[1]) {
        const Section& negativeSection = parsed.sections[1];
        if (!roundsToZero(negativeSection, d))
            return SectionWriter(negativeSection, fs).write(d, "");
    } else if (!roundsToZero(first, d)) {
        // A single-section format, or a positive value, goes through the first section, with a '-'
        // before it for negatives.
        return SectionWriter(first, fs).write(d, negative ? "-" : "");
    }
    // The value shows as zero: the zero section when there is one, else the
    // first section without a sign.
    if (parsed.count > 2 && !parsed.empty[2])
        return SectionWriter(parsed.sections[2], fs).write(D {}, "");
    // For example, "#,##0;(#,##0)" with -0.4 rounds to zero in the second section; there is no
    // third section, so the first writes "0" without a sign.
    return SectionWriter(first, fs).write(D {}, "");
}

// The digits of an exact decimal's text in the C form ("-0.0120",
// "12345678901234.5678"): its magnitude and sign; false for any other text.
bool exactDigits(std::string_view text, LongDecimal& d, bool& negative)
{
    // Blanks around the text are ignored; one sign is allowed.
    text = trimView(text);
    negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    std::string digits;
    // The count of digits before the point; it stays -1 until a point is seen, so a second point
    // fails.
    int whole = -1;
    for (const char c : text) {
        if (isDigit(c))
            digits += c;
        else if (c == '.' && whole < 0)
            whole = static_cast<int>(digits.size());
        else
            return false;
    }
    if (digits.empty())
        return false;
    if (whole < 0)
        whole = static_cast<int>(digits.size());
    // Leading zeros are skipped. For example, "-0.0120" has digits "00120" and whole 1; first is
    // 2, so the digits are "120" with point -1, trimmed to "12", that is 0.012.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    d = LongDecimal {};
    d.digits.assign(digits.data() + first, digits.size() - first);
    d.point = whole - static_cast<int>(first);
    d.trim();
    // A zero keeps no sign: "-0.00" writes as 0.
    negative = negative && !d.digits.empty();
    return true;
}

} // namespace

std::string FormatFloat(std::string_view format, double value, const FormatSettings& fs)
{
    // An empty format, an infinite or NaN value, or a magnitude of 1e18 or more takes FloatToStr's
    // general form.
    if (format.empty() || !std::isfinite(value) || std::fabs(value) >= 1e18)
        return FloatToStr(value, fs);
    return formatSections(format, decimalOf(std::fabs(value)), value < 0, fs);
}

std::string FormatDecimal(
    std::string_view format, std::string_view decimal, const FormatSettings& fs)
{
    LongDecimal d;
    bool negative = false;
    // Text not in the C form is returned unchanged.
    if (!exactDigits(decimal, d, negative))
        return std::string(decimal);
    if (format.empty())
        return DecimalToStr(decimal, fs);
    return formatSections(format, d, negative, fs);
}

std::string DecimalToStr(std::string_view decimal, const FormatSettings& fs)
{
    LongDecimal d;
    bool negative = false;
    if (!exactDigits(decimal, d, negative))
        return std::string(decimal);
    if (d.digits.empty())
        return "0";
    const std::string sign = negative ? "-" : "";
    const int exponent = d.point - 1;
    // What a double's text shows, when it shows every digit.
    if (d.digits.size() <= 15 && (exponent >= 15 || exponent < -5))
        return sign + scientific(d, 15, true, false, 0, fs);
    std::string whole = d.integerPart();
    const int places = std::max(0, static_cast<int>(d.digits.size()) - d.point);
    std::string out = sign + (whole.empty() ? "0" : whole);
    if (places > 0)
        out += fs.DecimalSeparator + d.fractionPart(places);
    return out;
}

std::string FloatToStr(double value, const FormatSettings& fs)
{
    // 15 significant digits, through the general rule of scientific versus fixed notation.
    return general(value, 15, fs);
}

std::string FloatToStrF(
    double value, FloatFormat format, int precision, int digits, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    precision = std::clamp(precision, 1, 18);
    if (format == FloatFormat::General)
        return general(value, precision, fs);
    Decimal d = decimalOf(std::fabs(value));
    // The mantissa is padded to precision digits, and the exponent is always signed, with at least
    // `digits` digits (0 to 4).
    if (format == FloatFormat::Exponent) {
        d.roundToDigits(precision);
        // A value that shows as zero prints without a minus.
        const std::string sign = value < 0 && !d.digits.empty() ? "-" : "";
        return sign + scientific(d, precision, false, true, std::clamp(digits, 0, 4), fs);
    }
    digits = std::clamp(digits, 0, 18);
    d.roundToDigits(precision);
    // More integer digits than the precision (1e20 with precision 15) fall back to the general
    // form.
    if (d.point > precision) // too large for fixed notation
        return general(value, precision, fs);
    d.roundToDecimals(digits);
    std::string intPart = d.integerPart();
    if (intPart.empty())
        intPart = "0";
    // Every format except Fixed groups the integer digits.
    if (format != FloatFormat::Fixed)
        intPart = withThousands(intPart, fs.ThousandSeparator);
    std::string number = intPart;
    if (digits > 0)
        number += fs.DecimalSeparator + d.fractionPart(digits);
    const std::string sign = value < 0 && !d.digits.empty() ? "-" : "";
    // The currency text goes between the sign and the number: -$1,234.50.
    if (format == FloatFormat::Currency)
        return sign + fs.CurrencyString + number;
    return sign + number;
}

bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& fs)
{
    const std::string_view t = trimView(text);
    // The number rewritten with "." for the decimal separator; never longer
    // than the text, so short numbers (nearly all) need no allocation.
    char local[64];
    std::string large;
    char* plain = local;
    // The rewritten text is never longer than the input, so input over 64 bytes gets a heap buffer
    // of its own length.
    if (t.size() > sizeof local) {
        large.resize(t.size());
        plain = large.data();
    }
    std::size_t n = 0;
    std::size_t i = 0;
    // A '+' is dropped, as from_chars does not accept one.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            plain[n++] = '-';
        ++i;
    }
    bool mantissaDigit = false, point = false;
    for (; i < t.size(); ++i) {
        if (isDigit(t[i])) {
            plain[n++] = t[i];
            mantissaDigit = true;
        } else if (t[i] == fs.DecimalSeparator && !point) {
            plain[n++] = '.';
            point = true;
        } else {
            break;
        }
    }
    // The mantissa needs at least one digit, so "." or "-" alone fails.
    if (!mantissaDigit)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plain[n++] = 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            plain[n++] = t[i++];
        const std::size_t expStart = i;
        while (i < t.size() && isDigit(t[i]))
            plain[n++] = t[i++];
        // An exponent mark needs digits: "1e" fails.
        if (i == expStart)
            return false;
    }
    if (i != t.size())
        return false;
    double result = 0;
    const auto res = std::from_chars(plain, plain + n, result);
    // A value beyond the double's range is an error from from_chars, so it fails here too.
    if (res.ec != std::errc() || res.ptr != plain + n)
        return false;
    value = result;
    return true;
}

double StrToFloat(std::string_view text, const FormatSettings& fs)
{
    double value = 0;
    // The exception message quotes the text as given, blanks included.
    if (!TryStrToFloat(text, value, fs))
        throw std::invalid_argument(
            "'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

bool TryStrToInt(std::string_view text, std::int64_t& value)
{
    const std::string_view t = trimView(text);
    std::string_view s = t;
    std::string_view sign;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s.substr(0, 1);
        s.remove_prefix(1);
    }
    // '$', 'x' or 'X' right after the sign marks hex: "-$1F" gives -31.
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        return parseHexInt(std::string(sign) + std::string(s.substr(1)), value);
    // A "0x" prefix; "0x" alone falls through to decimal parsing and fails there.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return parseHexInt(std::string(sign) + std::string(s.substr(2)), value);
    // Decimal parsing gets the trimmed text with its sign.
    return parseDecimalInt(t, value);
}

bool TryStrToInt(std::string_view text, int& value)
{
    std::int64_t wide = 0;
    // Values outside int's range fail rather than being cut.
    if (!TryStrToInt(text, wide) || wide < std::numeric_limits<int>::min()
        || wide > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(wide);
    return true;
}

std::int64_t StrToIntDef(std::string_view text, std::int64_t fallback)
{
    // On failure the fallback is returned.
    std::int64_t value = fallback;
    return TryStrToInt(text, value) ? value : fallback;
}

std::int64_t StrToIntIgnoringBlanks(std::string_view text)
{
    // Only spaces are removed, wherever they are; the rest must be plain decimal, so "1 234" gives
    // 1234 and invalid text gives 0.
    std::string compact;
    for (char c : text) {
        if (c != ' ')
            compact += c;
    }
    std::int64_t value = 0;
    return parseDecimalInt(compact, value) ? value : 0;
}

} // namespace omx
