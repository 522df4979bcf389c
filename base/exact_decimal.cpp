/*
 * Holds a decimal exactly as a digit string, how many of those digits follow the point, a sign,
 * and a kind for NaN and the infinities. Arithmetic works on the digit strings column by column:
 * align gives two values the same places by appending zeros, widen left-pads with zeros, and
 * normalize restores the canonical form after each change. Division is long division by an
 * integer, rounded afterwards on the kept digits.
 */
#include "base/exact_decimal.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace omx
{
namespace
{

__extension__ typedef __int128 Int128;

// Compares two runs of digits of the same places (a zero aligned to
// places has leading zeros).
int compareDigits(std::string_view a, std::string_view b)
{
    // Valid only when both runs share their places: after leading zeros go, the longer run is
    // larger and equal lengths compare digit by digit, so "0120" is above "95".
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string addDigits(const std::string& a, const std::string& b)
{
    std::string out;
    int carry = 0;
    // Adds from the right and takes one more step while a carry is left; "95" + "7" gives "102".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size())
            d += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            d += b[b.size() - 1 - i] - '0';
        out += static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    return { out.rbegin(), out.rend() };
}

// a - b for a >= b.
std::string subtractDigits(const std::string& a, const std::string& b)
{
    std::string out;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size())
            d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0;
        // Leading zeros stay in the result, "100" - "1" gives "099", and normalize strips them.
        out += static_cast<char>('0' + (d + 10) % 10);
    }
    return { out.rbegin(), out.rend() };
}

} // namespace

std::optional<ExactDecimal> ExactDecimal::fromText(std::string_view text, char separator)
{
    text = trimView(text);
    ExactDecimal x;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (sameText(text, "NaN")) {
        x.m_special = Special::NaN;
        return x;
    }
    if (sameText(text, "Infinity") || sameText(text, "Inf")) {
        x.m_special = negative ? Special::MinusInfinity : Special::PlusInfinity;
        x.m_negative = negative;
        return x;
    }
    std::string digits;
    // places stays -1 until the separator is met, which makes a second separator fail. Example:
    // "-12.50" gives "1250" with 2 places, normalized to "125" with 1; ".5" and "5." read, while
    // "", "-", "." and an exponent do not.
    int places = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
            if (places >= 0)
                ++places;
        } else if (c == separator && places < 0) {
            places = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty())
        return std::nullopt;
    x.m_negative = negative;
    x.m_digits = std::move(digits);
    x.m_places = std::max(places, 0);
    x.normalize();
    return x;
}

ExactDecimal ExactDecimal::fromDouble(double value)
{
    ExactDecimal x;
    if (std::isnan(value)) {
        x.m_special = Special::NaN;
    } else if (std::isinf(value)) {
        x.m_negative = value < 0;
        x.m_special = x.m_negative ? Special::MinusInfinity : Special::PlusInfinity;
    } else {
        // The shortest text that reads back, written without an exponent
        // (at most 309 digits before the point, 1074 after it).
        char buf[1400];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        if (auto read = fromText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))))
            x = *read;
    }
    return x;
}

ExactDecimal ExactDecimal::fromScaled(std::int64_t value, int places)
{
    ExactDecimal x;
    x.m_negative = value < 0;
    const std::uint64_t magnitude
        = x.m_negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    x.m_digits = std::to_string(magnitude);
    x.m_places = std::max(places, 0);
    x.normalize();
    return x;
}

ExactDecimal ExactDecimal::notANumber()
{
    ExactDecimal x;
    x.m_special = Special::NaN;
    return x;
}

int ExactDecimal::wholeDigits() const
{
    if (!isFinite() || isZero())
        return 0;
    return std::max(0, static_cast<int>(m_digits.size()) - m_places);
}

int ExactDecimal::significantDigits() const
{
    if (!isFinite() || isZero())
        return 0;
    // Counts digits up to the last non-zero one, since normalize leaves no leading zeros: 1200
    // gives 2, 0.05 gives 1.
    return static_cast<int>(m_digits.find_last_not_of('0') + 1);
}

void ExactDecimal::add(const ExactDecimal& other)
{
    if (isNaN() || other.isNaN()) {
        *this = notANumber();
        return;
    }
    if (!isFinite() || !other.isFinite()) {
        // Opposite infinities give NaN; a finite value plus an infinity takes the infinity, and an
        // infinity otherwise stays as it is.
        if (!isFinite() && !other.isFinite() && m_special != other.m_special)
            *this = notANumber();
        else if (isFinite())
            *this = other;
        return;
    }
    ExactDecimal o = other;
    align(o);
    if (m_negative == o.m_negative) {
        m_digits = addDigits(m_digits, o.m_digits);
    } else if (compareDigits(m_digits, o.m_digits) >= 0) {
        m_digits = subtractDigits(m_digits, o.m_digits);
    } else {
        m_digits = subtractDigits(o.m_digits, m_digits);
        m_negative = o.m_negative;
    }
    normalize();
}

int compare(const ExactDecimal& a, const ExactDecimal& b)
{
    // Below every number, the numbers, above them, and NaN above all.
    const auto rank = [](const ExactDecimal& x) {
        switch (x.m_special) {
        case ExactDecimal::Special::MinusInfinity:
            return 0;
        case ExactDecimal::Special::None:
            return 1;
        case ExactDecimal::Special::PlusInfinity:
            return 2;
        case ExactDecimal::Special::NaN:
            break;
        }
        return 3;
    };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    // Two infinities of one sign, or two NaNs, compare equal.
    if (!a.isFinite())
        return 0;
    // Zero is never negative after normalize, so the sign alone orders unlike signs; for two
    // negatives the magnitude order is reversed.
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    ExactDecimal x = a, y = b;
    x.align(y);
    const int c = compareDigits(x.m_digits, y.m_digits);
    return x.m_negative ? -c : c;
}

ExactDecimal ExactDecimal::rounded(int places) const
{
    if (!isFinite() || places < 0 || places >= m_places)
        return *this;
    ExactDecimal x = *this;
    // Example: 0.0049 to 2 places widens "49" to "049", reads '4' and keeps "0".
    const auto cut = static_cast<std::size_t>(m_places - places);
    // A value below its last kept place has fewer digits than it cuts.
    x.widen(cut + 1);
    // Only the first cut digit decides, and ties go up in magnitude: 2.345 to 2 places gives 2.35,
    // -2.345 gives -2.35.
    const bool up = x.m_digits[x.m_digits.size() - cut] >= '5';
    x.m_digits.erase(x.m_digits.size() - cut);
    x.m_places = places;
    if (up)
        x.m_digits = addDigits(x.m_digits, "1");
    x.normalize();
    return x;
}

ExactDecimal ExactDecimal::truncated(int places) const
{
    if (!isFinite() || places < 0 || places >= m_places)
        return *this;
    ExactDecimal x = *this;
    const auto cut = static_cast<std::size_t>(m_places - places);
    x.widen(cut + 1);
    x.m_digits.erase(x.m_digits.size() - cut);
    x.m_places = places;
    x.normalize();
    return x;
}

ExactDecimal ExactDecimal::divided(std::int64_t count, int places, bool round) const
{
    // A zero count gives NaN even for an infinity; other non-finite values come back unchanged.
    if (!isFinite() || count == 0)
        return count == 0 ? notANumber() : *this;
    ExactDecimal x = *this;
    if (count < 0) {
        x.m_negative = !x.m_negative;
        count = -count;
    }
    // One place more than asked for, to round by.
    x.m_digits.append(static_cast<std::size_t>(std::max(0, places + 1 - m_places)), '0');
    x.m_places = std::max(m_places, places + 1);
    std::string q;
    // The remainder stays below count, so rest * 10 + 9 fits in 128 bits for any 64-bit count.
    Int128 rest = 0;
    for (const char c : x.m_digits) {
        rest = rest * 10 + (c - '0');
        // Example: 1 divided by 3 to 2 places extends "1" to "1000" with 3 places, yields "0333",
        // that is 0.333, and rounds to 0.33.
        q += static_cast<char>('0' + static_cast<int>(rest / count));
        rest %= count;
    }
    x.m_digits = std::move(q);
    x.normalize();
    return round ? x.rounded(places) : x.truncated(places);
}

ExactDecimal ExactDecimal::average(std::int64_t count, int places) const
{
    // A non-positive count gives a default-constructed value.
    if (count <= 0)
        return {};
    if (!isFinite())
        return *this;
    // The places grow so the quotient keeps about 15 significant digits: 10 averaged over 3 has
    // one whole digit and gets 14 places.
    const int whole = divided(count, 0, false).wholeDigits();
    return divided(count, std::max({ places, m_places, 15 - whole }));
}

std::string ExactDecimal::text(char separator, int fixedPlaces) const
{
    switch (m_special) {
    case Special::NaN:
        return "NAN";
    case Special::PlusInfinity:
        return "INF";
    case Special::MinusInfinity:
        return "-INF";
    case Special::None:
        break;
    }
    // A non-negative fixedPlaces rounds the value and then pads it with zeros to exactly that many
    // places; a negative one writes it as held.
    ExactDecimal x = fixedPlaces >= 0 ? rounded(fixedPlaces) : *this;
    int places = x.m_places;
    if (fixedPlaces > places) {
        x.m_digits.append(static_cast<std::size_t>(fixedPlaces - places), '0');
        places = fixedPlaces;
    }
    // Widening to places + 1 digits puts a 0 before the separator: 0.05 is "5" with 2 places,
    // widened to "005" and written "0.05".
    x.widen(static_cast<std::size_t>(places) + 1);
    const std::string& digits = x.m_digits;
    const std::size_t point = digits.size() - static_cast<std::size_t>(places);
    std::string t = digits.substr(0, point);
    if (places > 0)
        t += separator + digits.substr(point);
    return x.m_negative && !x.isZero() ? "-" + t : t;
}

// Leading zeros dropped and trailing zeros after the point; never "-0".
void ExactDecimal::normalize()
{
    // Trailing zeros go only while places remain, so zeros of the whole part stay; "01200" with 3
    // places becomes "012" with 1, then "12", that is 1.2.
    while (m_places > 0 && m_digits.size() > 1 && m_digits.back() == '0') {
        m_digits.pop_back();
        --m_places;
    }
    const auto first = m_digits.find_first_not_of('0');
    if (first == std::string::npos)
        m_digits.assign(1, '0');
    else if (first > 0)
        m_digits.erase(0, first);
    if (m_digits == "0") {
        m_negative = false;
        m_places = 0;
    }
}

void ExactDecimal::widen(std::size_t count)
{
    if (m_digits.size() < count)
        m_digits.insert(0, count - m_digits.size(), '0');
}

void ExactDecimal::align(ExactDecimal& other)
{
    const int places = std::max(m_places, other.m_places);
    m_digits.append(static_cast<std::size_t>(places - m_places), '0');
    other.m_digits.append(static_cast<std::size_t>(places - other.m_places), '0');
    m_places = other.m_places = places;
}

} // namespace omx
