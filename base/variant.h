#pragma once

#include "base/date_time.h"
#include "base/format_settings.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace omx
{

// The class library's variant types that this system uses.
enum class VarType : std::uint8_t { Empty, Null, Integer, Double, Currency, Date, String, Boolean };

// "Empty", "Null", "Integer", "Double", "Currency", "Date", "String", "Boolean".
std::string_view varTypeName(VarType type);

// Raised when a variant cannot be converted ("Could not convert variant of
// type (String) into type (Double)") or an operation does not apply to its
// operands ("Invalid variant operation", "Division by zero").
class VariantError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How two variants compare.
enum class VarRelationship : std::uint8_t { LessThan, Equal, GreaterThan, NotEqual };

// A value of one of the variant types, with the class library's conversions,
// arithmetic and comparison. Integers are 64 bits; currency keeps four
// decimals exactly (a scaled 64-bit integer); dates are DateTime day numbers;
// booleans convert to numbers as -1 (true) and 0 (false).
//
// Conversions and operations that read text take FormatSettings (decimal
// separator, date order); the overloads without them use
// DefaultFormatSettings().
class Variant
{
public:
    Variant() = default; // Empty
    Variant(int value);
    Variant(std::int64_t value);
    Variant(double value);
    Variant(bool value);
    Variant(std::string value);
    Variant(std::string_view value);
    Variant(const char* value);

    static Variant null();
    static Variant currency(double value); // rounded to four decimals
    static Variant currencyScaled(std::int64_t tenThousandths);
    static Variant date(DateTime value);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isString() const { return m_type == VarType::String; }

    // Direct access; valid only for the matching type.
    const std::string& stringRef() const { return m_string; }
    std::int64_t currencyScaled() const { return m_int; }

    // Conversions. Empty gives 0, "" or false; Null raises for every target
    // but text (where it gives ""). Text is read with the settings: numbers
    // with their decimal separator (blanks around allowed), dates in their
    // date order, booleans as "True"/"False" (any case) or a number.
    double toDouble(const FormatSettings& fs = DefaultFormatSettings()) const;
    bool tryToDouble(double& out, const FormatSettings& fs = DefaultFormatSettings()) const;
    // Doubles, currency and dates are rounded, halves to even.
    std::int64_t toInt64(const FormatSettings& fs = DefaultFormatSettings()) const;
    bool toBool(const FormatSettings& fs = DefaultFormatSettings()) const;
    DateTime toDate(const FormatSettings& fs = DefaultFormatSettings()) const;
    std::int64_t toCurrencyScaled(const FormatSettings& fs = DefaultFormatSettings()) const;
    // Integers in decimal, doubles and currency as FloatToStr, dates as the
    // short date (no time part), the long time (no date part) or both,
    // booleans "True"/"False", Empty and Null "".
    std::string toString(const FormatSettings& fs = DefaultFormatSettings()) const&;
    // The same text; a text value hands over its string instead of copying it.
    std::string toString(const FormatSettings& fs = DefaultFormatSettings()) &&;

private:
    VarType m_type = VarType::Empty;
    std::int64_t m_int = 0; // Integer, Boolean (0/1), Currency (scaled by 10000)
    double m_double = 0; // Double, Date
    std::string m_string;
};

// The class library's variant arithmetic. Null in an operand gives Null;
// Empty counts as 0 (or "" for text). Text meets a number as the number it
// reads as (VariantError when it does not); text + text concatenates.
// Result types: Integer with Integer stays Integer (Double on overflow);
// Double wins over Integer; Currency over Integer and Double; a Date plus or
// minus a number is a Date, Date minus Date a Double; "/" always gives a
// Double (Currency / number a Currency); div and mod work on integers
// (operands rounded, halves to even) and raise "Division by zero" for 0.
Variant VarAdd(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarSub(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarMul(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarDiv(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarIntDiv(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarMod(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());
Variant VarNeg(const Variant& a, const FormatSettings& fs = DefaultFormatSettings());

// Comparison: Null equals Null and is less than anything else; text with
// text byte by byte (case matters); text with a number or date as the number
// it reads as (VariantError when it does not); false before true, a boolean
// with a number as -1 or 0; numbers and dates by value.
VarRelationship VarCompare(
    const Variant& a, const Variant& b, const FormatSettings& fs = DefaultFormatSettings());

} // namespace omx
