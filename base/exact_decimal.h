#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace omx
{

// An exact decimal number held as its digits (the value times 10^places,
// most significant first) and its sign, for totals: exact decimals are
// added, compared, rounded and divided in it, never in a double, so that a
// total keeps every digit its values have, whatever their size. Every
// total of exact decimals goes through it: the aggregate actions over a
// table's records and the report's SUM, AVG, MIN and MAX.
//
// Besides numbers it holds what a database's numeric type may hold beside
// them (PostgreSQL's NaN, Infinity and -Infinity), carried as that type
// carries them: NaN with anything gives NaN, an infinity plus a number that
// infinity, the two infinities added NaN; NaN sorts above every number.
class ExactDecimal
{
public:
    ExactDecimal() = default; // 0

    // The number a text writes: blanks around, an optional sign, digits
    // with at most one `separator` among or around them ("-12.5", "+3",
    // ".5", "5."); NaN and the infinities as "NaN", "Infinity", "Inf"
    // (signed, in any case). No exponent and no other character: nullopt.
    static std::optional<ExactDecimal> fromText(std::string_view text, char separator = '.');
    // A double as the shortest decimal that reads back as it ("0.1", not
    // 0.1000000000000000055...); NaN and the infinities as themselves.
    static ExactDecimal fromDouble(double value);
    // `value` / 10^places: a currency's ten-thousandths with 4.
    static ExactDecimal fromScaled(std::int64_t value, int places);
    static ExactDecimal notANumber();

    bool isNaN() const { return m_special == Special::NaN; }
    bool isFinite() const { return m_special == Special::None; }
    bool isZero() const { return isFinite() && m_digits == "0"; }
    bool negative() const { return m_negative; }
    // Digits after the point (trailing zeros never count).
    int places() const { return m_places; }
    // The number of digits before the point (0 for a value below 1).
    int wholeDigits() const;
    // The number of digits from the first that is not zero to the last.
    int significantDigits() const;

    void add(const ExactDecimal& other);
    // -1, 0 or 1; NaN equals NaN and is above every number.
    friend int compare(const ExactDecimal& a, const ExactDecimal& b);

    // Rounded half away from zero, or cut, to `places` decimal places
    // (fewer than it has; more keep it as it is). A value below the last
    // place rounds to 0 or to one unit of it.
    ExactDecimal rounded(int places) const;
    ExactDecimal truncated(int places) const;
    // The quotient by a count, rounded half away from zero (or cut) to
    // `places`; NaN for a count of 0.
    ExactDecimal divided(std::int64_t count, int places, bool round = true) const;
    // The average of `count` values whose sum this is: to `places` places,
    // to as many as the sum has, and to at least 15 significant digits
    // before and after the point together; 0 without values.
    ExactDecimal average(std::int64_t count, int places) const;

    // The number written out, `separator` before its places (trailing
    // zeros dropped), or `fixedPlaces` places when given (rounded to them,
    // zeros added). NaN and the infinities as the system writes them for
    // fractional values: "NAN", "INF", "-INF".
    std::string text(char separator = '.', int fixedPlaces = -1) const;

private:
    enum class Special : std::uint8_t { None, NaN, PlusInfinity, MinusInfinity };

    void normalize();
    // At least `count` digits, zeros put before them.
    void widen(std::size_t count);
    void align(ExactDecimal& other);

    Special m_special = Special::None;
    bool m_negative = false;
    std::string m_digits = "0";
    int m_places = 0;
};

} // namespace omx
