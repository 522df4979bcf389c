#include "base/variant.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/rounding.h"
#include "base/text.h"

#include <cmath>
#include <limits>

namespace omx
{
namespace
{

// Currency values are held as this many units per whole, so 1.2345 is stored as 12345.
constexpr std::int64_t kCurrencyScale = 10000;

// The message uses varTypeName for both types, for example "Could not convert variant of type
// (Null) into type (Double)".
[[noreturn]] void cannotConvert(VarType from, VarType to)
{
    throw VariantError("Could not convert variant of type (" + std::string(varTypeName(from))
        + ") into type (" + std::string(varTypeName(to)) + ")");
}

[[noreturn]] void invalidOperation()
{
    throw VariantError("Invalid variant operation");
}

[[noreturn]] void divisionByZero()
{
    throw VariantError("Division by zero");
}

// Turns a double into scaled currency units, for example 1.23456 gives 12345.6 and then rounds to
// 12346.
std::int64_t scaledFromDouble(double value)
{
    const double scaled = value * kCurrencyScale;
    // Rejects infinities, NaN and anything at or beyond about 9.2e18, just under the 64-bit
    // maximum, so the rounding below cannot overflow.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw VariantError("Floating point overflow");
    return Round(scaled);
}

// The type two operands are brought to for arithmetic.
enum class Domain { Empty, Integer, Double, Currency, Date, String };

// Booleans land in the Integer domain, so in arithmetic they count as -1 or 0 through toInt64.
// Every type not listed, including Null, falls to String, but callers check Null before calling
// this.
Domain domainOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return Domain::Empty;
    case VarType::Integer:
    case VarType::Boolean:
        return Domain::Integer;
    case VarType::Double:
        return Domain::Double;
    case VarType::Currency:
        return Domain::Currency;
    case VarType::Date:
        return Domain::Date;
    default:
        return Domain::String;
    }
}

// Text meeting a number is read as a Double; Empty takes the other's type.
Domain common(Domain a, Domain b)
{
    // Two Empty operands become Integer, so 0; one Empty takes the other's domain, for example
    // Empty + Currency is Currency.
    if (a == Domain::Empty)
        a = b == Domain::Empty ? Domain::Integer : b;
    if (b == Domain::Empty)
        b = a;
    // Text stays text only against text; against any other domain it becomes Double before the
    // ranking below, so "2" + 3 is reached as Double + Integer.
    if (a == Domain::String)
        a = b == Domain::String ? Domain::String : Domain::Double;
    if (b == Domain::String)
        b = a == Domain::String ? Domain::String : Domain::Double;
    // The ranking is Date, then Currency, then Double, then Integer. For example, Currency with
    // Double gives Currency and Date with Currency gives Date.
    if (a == Domain::Date || b == Domain::Date)
        return Domain::Date;
    if (a == Domain::Currency || b == Domain::Currency)
        return Domain::Currency;
    if (a == Domain::Double || b == Domain::Double)
        return Domain::Double;
    return a == Domain::String ? Domain::String : Domain::Integer;
}

// These compiler builtins store the wrapped result in r and return true when the exact result does
// not fit in 64 bits.
bool addOverflows(std::int64_t a, std::int64_t b, std::int64_t& r)
{
    return __builtin_add_overflow(a, b, &r);
}
bool subOverflows(std::int64_t a, std::int64_t b, std::int64_t& r)
{
    return __builtin_sub_overflow(a, b, &r);
}
bool mulOverflows(std::int64_t a, std::int64_t b, std::int64_t& r)
{
    return __builtin_mul_overflow(a, b, &r);
}

enum class Op { Add, Sub, Mul };

double applyDouble(Op op, double a, double b)
{
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Sub:
        return a - b;
    default:
        return a * b;
    }
}

// Add, Sub and Mul share one path. The common domain picks the conversion both operands go
// through, so a text operand must parse as a number unless both are text.
Variant arithmetic(Op op, const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const Domain d = common(domainOf(a), domainOf(b));
    switch (d) {
    case Domain::String:
        // Only text plus text concatenates. "3" - "1" reads both as numbers and gives the Double
        // 2.
        if (op == Op::Add)
            return Variant(a.stringRef() + b.stringRef());
        return Variant(applyDouble(op, a.toDouble(fs), b.toDouble(fs)));
    case Domain::Empty:
    case Domain::Integer: {
        std::int64_t r = 0;
        const std::int64_t x = a.toInt64(fs), y = b.toInt64(fs);
        // Booleans reach this point as -1 or 0, so true + 1 gives the Integer 0.
        const bool overflow = op == Op::Add ? addOverflows(x, y, r)
            : op == Op::Sub                 ? subOverflows(x, y, r)
                                            : mulOverflows(x, y, r);
        // On overflow the same operation is redone in doubles, so the maximum Integer plus 1 gives
        // a Double near 9.22e18 and not a wrapped negative number.
        if (overflow)
            return Variant(applyDouble(op, static_cast<double>(x), static_cast<double>(y)));
        return Variant(r);
    }
    case Domain::Double:
        return Variant(applyDouble(op, a.toDouble(fs), b.toDouble(fs)));
    case Domain::Currency:
        // Multiplication goes through doubles, and currency() then rounds the product to four
        // decimals and throws when it is out of range; adding or subtracting the scaled integers
        // keeps the result exact.
        if (op == Op::Mul)
            return Variant::currency(a.toDouble(fs) * b.toDouble(fs));
        return Variant::currencyScaled(op == Op::Add
                ? a.toCurrencyScaled(fs) + b.toCurrencyScaled(fs)
                : a.toCurrencyScaled(fs) - b.toCurrencyScaled(fs));
    case Domain::Date:
        if (op == Op::Sub && a.type() == VarType::Date && b.type() == VarType::Date)
            return Variant(a.toDouble(fs) - b.toDouble(fs));
        // A product involving a date is not treated as a date, so it is returned as a Double.
        if (op == Op::Mul)
            return Variant(a.toDouble(fs) * b.toDouble(fs));
        return Variant::date(applyDouble(op, a.toDouble(fs), b.toDouble(fs)));
    }
    invalidOperation();
}

// Maps the sign of a three-way result to a relationship; this helper never produces NotEqual.
VarRelationship relation(int c)
{
    return c < 0 ? VarRelationship::LessThan
        : c > 0  ? VarRelationship::GreaterThan
                 : VarRelationship::Equal;
}

} // namespace

std::string_view varTypeName(VarType type)
{
    // The table is indexed by the enum's value, so its order must match VarType's declaration
    // order.
    static constexpr std::string_view names[]
        = { "Empty", "Null", "Integer", "Double", "Currency", "Date", "String", "Boolean" };
    return names[static_cast<int>(type)];
}

Variant::Variant(int value)
    : Variant(static_cast<std::int64_t>(value))
{
}

Variant::Variant(std::int64_t value)
    : m_type(VarType::Integer)
    , m_int(value)
{
}

Variant::Variant(double value)
    : m_type(VarType::Double)
    , m_double(value)
{
}

// True is stored as 1, but every numeric conversion reads it as -1.
Variant::Variant(bool value)
    : m_type(VarType::Boolean)
    , m_int(value ? 1 : 0)
{
}

Variant::Variant(std::string value)
    : m_type(VarType::String)
    , m_string(std::move(value))
{
}

Variant::Variant(std::string_view value)
    : Variant(std::string(value))
{
}

Variant::Variant(const char* value)
    : Variant(std::string(value))
{
}

// Starts from an Empty default and retags it, leaving all stored fields at zero.
Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

// Overflow and NaN checks happen in scaledFromDouble, so this throws VariantError for values that
// do not fit.
Variant Variant::currency(double value)
{
    return currencyScaled(scaledFromDouble(value));
}

Variant Variant::currencyScaled(std::int64_t tenThousandths)
{
    Variant v;
    v.m_type = VarType::Currency;
    v.m_int = tenThousandths;
    return v;
}

Variant Variant::date(DateTime value)
{
    Variant v;
    v.m_type = VarType::Date;
    v.m_double = value;
    return v;
}

bool Variant::tryToDouble(double& out, const FormatSettings& fs) const
{
    switch (m_type) {
    case VarType::Empty:
        out = 0;
        return true;
    case VarType::Null:
        return false;
    case VarType::Integer:
        out = static_cast<double>(m_int);
        return true;
    case VarType::Boolean:
        // Booleans become -1 and 0 here, while stored as 1 and 0.
        out = m_int ? -1 : 0;
        return true;
    case VarType::Currency:
        out = static_cast<double>(m_int) / kCurrencyScale;
        return true;
    case VarType::Double:
    case VarType::Date:
        out = m_double;
        return true;
    case VarType::String:
        // Text is read with the settings' number format; a date-formatted text is not parsed as a
        // date on this path.
        return TryStrToFloat(m_string, out, fs);
    }
    return false;
}

double Variant::toDouble(const FormatSettings& fs) const
{
    double d = 0;
    if (!tryToDouble(d, fs))
        cannotConvert(m_type, VarType::Double);
    return d;
}

std::int64_t Variant::toInt64(const FormatSettings& fs) const
{
    switch (m_type) {
    case VarType::Integer:
        return m_int;
    case VarType::Boolean:
        return m_int ? -1 : 0;
    case VarType::String: {
        // A whole-number text is read as an integer first, which keeps integers above 2^53 exact;
        // only otherwise is it read as a float and rounded.
        std::int64_t i = 0;
        if (TryStrToInt(m_string, i))
            return i;
        double d = 0;
        if (!TryStrToFloat(m_string, d, fs))
            cannotConvert(m_type, VarType::Integer);
        return Round(d);
    }
    case VarType::Null:
        cannotConvert(m_type, VarType::Integer);
    default:
        return Round(toDouble(fs));
    }
}

bool Variant::toBool(const FormatSettings& fs) const
{
    if (m_type == VarType::Boolean)
        return m_int != 0;
    if (m_type == VarType::String) {
        // Surrounding blanks are trimmed before the comparison with "True" and "False", and before
        // the number parse below.
        const std::string t = trim(m_string);
        if (sameText(t, "True"))
            return true;
        if (sameText(t, "False"))
            return false;
        double d = 0;
        // Other text must read as a number; any nonzero value, such as "0.1", gives true.
        if (!TryStrToFloat(t, d, fs))
            cannotConvert(m_type, VarType::Boolean);
        return d != 0;
    }
    if (m_type == VarType::Null)
        cannotConvert(m_type, VarType::Boolean);
    return toDouble(fs) != 0;
}

DateTime Variant::toDate(const FormatSettings& fs) const
{
    if (m_type == VarType::String) {
        DateTime dt = 0;
        // A date in the settings' format is tried first, then a plain number of days.
        if (TryStrToDateTime(m_string, dt, fs) || TryStrToFloat(m_string, dt, fs))
            return dt;
        cannotConvert(m_type, VarType::Date);
    }
    if (m_type == VarType::Null)
        cannotConvert(m_type, VarType::Date);
    // Non-text types use their numeric value as the day number, so Empty gives 0 and true gives
    // -1.
    return toDouble(fs);
}

std::int64_t Variant::toCurrencyScaled(const FormatSettings& fs) const
{
    switch (m_type) {
    case VarType::Currency:
        return m_int;
    case VarType::Integer:
        // The bound keeps the multiplication by 10000 from overflowing; above it the same overflow
        // error as scaledFromDouble is thrown.
        if (std::llabs(m_int) > std::numeric_limits<std::int64_t>::max() / kCurrencyScale)
            throw VariantError("Floating point overflow");
        return m_int * kCurrencyScale;
    case VarType::Null:
        cannotConvert(m_type, VarType::Currency);
    default:
        return scaledFromDouble(toDouble(fs));
    }
}

std::string Variant::toString(const FormatSettings& fs) const&
{
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return "";
    case VarType::Integer:
        return std::to_string(m_int);
    case VarType::Boolean:
        return m_int ? "True" : "False";
    case VarType::Currency:
        return FloatToStr(static_cast<double>(m_int) / kCurrencyScale, fs);
    case VarType::Double:
        return FloatToStr(m_double, fs);
    case VarType::Date: {
        // A value whose day part is zero but has a time, such as 0.5, is shown with the long time
        // format alone; anything else, including exactly 0, uses the "c" format.
        const double timePart = std::fabs(m_double - std::trunc(m_double));
        if (std::trunc(m_double) == 0 && timePart != 0)
            return FormatDateTime(fs.LongTimeFormat, m_double, fs);
        return FormatDateTime("c", m_double, fs);
    }
    case VarType::String:
        return m_string;
    }
    return "";
}

std::string Variant::toString(const FormatSettings& fs) &&
{
    // The string is moved out, leaving this expiring variant's text in a moved-from state; other
    // types reuse the copying overload.
    if (m_type == VarType::String)
        return std::move(m_string);
    return static_cast<const Variant&>(*this).toString(fs);
}

Variant VarAdd(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    return arithmetic(Op::Add, a, b, fs);
}

Variant VarSub(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    return arithmetic(Op::Sub, a, b, fs);
}

Variant VarMul(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    return arithmetic(Op::Mul, a, b, fs);
}

Variant VarDiv(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    // The divisor is read and checked before the dividend, so an Empty or zero divisor raises
    // "Division by zero" whatever the dividend is.
    const double divisor = b.toDouble(fs);
    if (divisor == 0)
        divisionByZero();
    const double quotient = a.toDouble(fs) / divisor;
    // Only a Currency dividend gives a Currency result; a number divided by Currency gives a
    // Double.
    if (a.type() == VarType::Currency)
        return Variant::currency(quotient);
    return Variant(quotient);
}

Variant VarIntDiv(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const std::int64_t x = a.toInt64(fs), y = b.toInt64(fs);
    if (y == 0)
        divisionByZero();
    // The minimum divided by -1 does not fit in 64 bits, so it is returned as a Double. Other
    // quotients truncate toward zero, so -7 div 2 is -3.
    if (y == -1 && x == std::numeric_limits<std::int64_t>::min())
        return Variant(-static_cast<double>(x));
    return Variant(x / y);
}

Variant VarMod(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const std::int64_t x = a.toInt64(fs), y = b.toInt64(fs);
    if (y == 0)
        divisionByZero();
    // Any value mod -1 is 0; answering here avoids evaluating the minimum % -1, which overflows.
    if (y == -1)
        return Variant(std::int64_t { 0 });
    // The remainder takes the dividend's sign, so -7 mod 2 is -1.
    return Variant(x % y);
}

Variant VarNeg(const Variant& a, const FormatSettings& fs)
{
    switch (a.type()) {
    case VarType::Null:
        return a;
    // Empty negates to the Integer 0 and true (-1) to the Integer 1; the 64-bit minimum has no
    // Integer negation, so it becomes a Double.
    case VarType::Integer:
    case VarType::Empty:
    case VarType::Boolean: {
        const std::int64_t i = a.toInt64(fs);
        if (i == std::numeric_limits<std::int64_t>::min())
            return Variant(-static_cast<double>(i));
        return Variant(-i);
    }
    case VarType::Currency:
        // Negates the scaled integer directly, with no round trip through doubles.
        return Variant::currencyScaled(-a.currencyScaled());
    case VarType::Date:
        return Variant::date(-a.toDouble(fs));
    default:
        // Double and text both give a Double, so negating "2" gives -2.0.
        return Variant(-a.toDouble(fs));
    }
}

VarRelationship VarCompare(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    // Null equals Null and is below every other value, so Null compared with Empty is LessThan.
    if (a.isNull() || b.isNull()) {
        if (a.isNull() && b.isNull())
            return VarRelationship::Equal;
        return a.isNull() ? VarRelationship::LessThan : VarRelationship::GreaterThan;
    }
    if (a.type() == VarType::Boolean && b.type() == VarType::Boolean)
        return relation(a.toBool(fs) - b.toBool(fs)); // false before true
    const Domain d = common(domainOf(a), domainOf(b));
    // Only text with text lands here, compared by std::string::compare on bytes; text against a
    // number or date is read as a number below.
    if (d == Domain::String) {
        return relation(a.stringRef().compare(b.stringRef()));
    }
    // Currency compares exactly in scaled units unless one side is a Double, in which case both
    // fall through to the double comparison.
    if (d == Domain::Currency && a.type() != VarType::Double && b.type() != VarType::Double) {
        const std::int64_t x = a.toCurrencyScaled(fs), y = b.toCurrencyScaled(fs);
        return relation(x < y ? -1 : x > y ? 1 : 0);
    }
    if (d == Domain::Integer) {
        const std::int64_t x = a.toInt64(fs), y = b.toInt64(fs);
        return relation(x < y ? -1 : x > y ? 1 : 0);
    }
    const double x = a.toDouble(fs), y = b.toDouble(fs);
    // NaN on either side gives NotEqual, the only path that returns it.
    if (std::isnan(x) || std::isnan(y))
        return VarRelationship::NotEqual;
    return relation(x < y ? -1 : x > y ? 1 : 0);
}

} // namespace omx
