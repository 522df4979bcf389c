/*
 * Tests the value layer: dates as day numbers counted from 1899-12-30 with the time of day as the
 * fraction, ISO text read and written, conversions between Value kinds, doubles written exactly as
 * std::to_chars writes them, exact decimals, sub-millisecond remainders, ordering across kinds,
 * and FieldType names and groupings. Most tests check the functions against tables of expected
 * results, and the double test adds a random sweep with a fixed seed.
 */
#include "db/database_error.h"
#include "db/field.h"
#include "db/value.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace omx::db
{
namespace
{

TEST(DateTimeValue, EncodesTheClassLibraryDayNumbers)
{
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double days;
    };
    // 1900-01-01 lies two days after 1899-12-30, and 6:00 is 0.25 of a day; 45351.75 is 2024-02-29
    // at 18:00.
    const Case cases[] = {
        { 1899, 12, 30, 0, 0, 0, 0, 0.0 },
        { 1900, 1, 1, 0, 0, 0, 0, 2.0 },
        { 1899, 12, 30, 6, 0, 0, 0, 0.25 },
        { 1899, 12, 29, 6, 0, 0, 0, -1.25 }, // before the epoch the time counts forward
        { 2024, 2, 29, 18, 0, 0, 0, 45351.75 },
        { 1600, 3, 1, 0, 0, 0, 0, -109511.0 },
    };
    for (const Case& c : cases) {
        const auto days = encodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        ASSERT_TRUE(days) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_DOUBLE_EQ(*days, c.days);
        // Decoding starts from the table's number rather than the encoded result, so each
        // direction is checked on its own.
        const DateTimeParts p = decodeDateTime(c.days);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
    }
    // Omitted time parts default to midnight; an invalid date such as 29 February in a non-leap
    // year, or an invalid hour, gives an empty optional.
    EXPECT_FALSE(encodeDateTime(2023, 2, 29));
    EXPECT_FALSE(encodeDateTime(2024, 13, 1));
    EXPECT_FALSE(encodeDateTime(2024, 1, 1, 24));
}

TEST(DateTimeValue, ReadsAndWritesIsoText)
{
    struct Case {
        const char* text;
        const char* formatted; // nullptr: not readable
    };
    // A zone offset or Z is dropped, not converted; a bare time lands on day 0, 1899-12-30; a
    // month written without its leading zero is rejected.
    const Case cases[] = {
        { "2024-05-01", "2024-05-01 00:00:00" },
        { "2024-05-01 13:45:10", "2024-05-01 13:45:10" },
        { "2024-05-01T13:45", "2024-05-01 13:45:00" },
        { " 2024-05-01 13:45:10.250 ", "2024-05-01 13:45:10.250" },
        { "2024-05-01 13:45:10+02:00", "2024-05-01 13:45:10" },
        { "2024-05-01T13:45:10Z", "2024-05-01 13:45:10" },
        { "13:45:10", "1899-12-30 13:45:10" },
        { "2023-02-29", nullptr },
        { "2024-05-01 25:00", nullptr },
        { "2024-5-1", nullptr },
        { "yesterday", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        const auto days = parseIsoDateTime(c.text);
        if (!c.formatted) {
            EXPECT_FALSE(days) << c.text;
            continue;
        }
        ASSERT_TRUE(days) << c.text;
        // Milliseconds are written only when they are nonzero.
        EXPECT_EQ(formatIsoDateTime(*days), c.formatted) << c.text;
    }
    // The part selector writes just the date or just the time of the same day number.
    EXPECT_EQ(formatIsoDateTime(45351.75, DateTimePart::Date), "2024-02-29");
    EXPECT_EQ(formatIsoDateTime(45351.75, DateTimePart::Time), "18:00:00");
}

TEST(Value, ConvertsBetweenKinds)
{
    // Surrounding blanks are ignored, but trailing junk or a null gives no integer.
    EXPECT_EQ(Value::text(" 42 ").toInteger(), 42);
    EXPECT_FALSE(Value::text("4x").toInteger());
    EXPECT_FALSE(Value().toInteger());
    EXPECT_EQ(Value::real(2.5).toInteger(), 2); // halves to even
    EXPECT_EQ(Value::real(3.5).toInteger(), 4);
    EXPECT_DOUBLE_EQ(*Value::text("1e3").toFloat(), 1000.0);
    EXPECT_EQ(Value::real(0.1).asText(), "0.1");
    EXPECT_EQ(Value::integer(-7).asText(), "-7");
    // A whole day number prints as a date alone; a fraction adds the time.
    EXPECT_EQ(Value::dateTime(45351.0).asText(), "2024-02-29");
    EXPECT_EQ(Value::dateTime(45351.5).asText(), "2024-02-29 12:00:00");
    EXPECT_EQ(Value::text("2024-02-29").toDateTime(), 45351.0);
    EXPECT_EQ(Value::blob({ 'a', 'b' }).asText(), "ab");
    EXPECT_EQ(Value().asText(), "");
    // Equality also distinguishes kind, while compare orders by numeric value, so integer 1 and
    // real 1.0 are unequal yet compare as 0.
    EXPECT_NE(Value::integer(1), Value::real(1.0));
    EXPECT_EQ(Value::compare(Value::integer(1), Value::real(1.0)), 0);
}

// Doubles are written as std::to_chars writes them (shortest text that
// reads back, fixed unless scientific is shorter); the common short
// decimals take a quicker path that must give the same text.
TEST(Value, WritesDoublesAsTheShortestTextThatReadsBack)
{
    // The reference text is std::to_chars's shortest round-trip form.
    const auto expected = [](double d) {
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
    };
    // The cases include signed zeros, the smallest subnormal and the largest double, values around
    // the switch between fixed and scientific form, and 9007199254740993.0, which no double holds
    // exactly.
    const double cases[]
        = { 0.0, -0.0, 1.0, -1.0, 0.1, 0.3, 1.5, 12.34, 999.99, 1200.0, 1e4, 1e5, 123456.0, 1e14,
              999999999999999.0, 1e15, 1e16, 1e-4, 1e-5, 1e-6, 0.000123, 0.001234, 0.00001234,
              0.12345678, 0.123456789, 1.0 / 3, 2.0 / 3, 0.1 + 0.2, 5e-324, 1.7976931348623157e308,
              123456789012345.6, 12345678901234.56, 4503599627370495.5, 9007199254740993.0, 1e21,
              1e22, 3.14159265358979, 100000.5, 10000000.0, 12300000.0, 0.0001234, -98765.4321 };
    for (const double d : cases) {
        SCOPED_TRACE(expected(d));
        EXPECT_EQ(Value::real(d).asText(), expected(d));
    }
    // Decimals with up to 17 digits and up to 10 places, and doubles of any bits.
    std::mt19937_64 rng(42);
    for (int i = 0; i < 200000; ++i) {
        const int places = int(rng() % 11);
        // The mantissa stays below 10^17, and the right shift by 0 to 56 bits spreads the
        // magnitudes down toward single digits.
        const auto mantissa = std::int64_t(rng() % 100000000000000000ULL) >> (rng() % 57);
        double d = double(mantissa) / std::pow(10.0, places);
        if (i % 3 == 0)
            d = -d;
        // Every seventh value is replaced by random bits; NaN and infinity are skipped because
        // they are not finite.
        if (i % 7 == 0) {
            const std::uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
            if (!std::isfinite(d))
                continue;
        }
        // On failure the raw bits are printed so that the double can be rebuilt.
        ASSERT_EQ(Value::real(d).asText(), expected(d))
            << "bits of the double: " << std::hex << std::bit_cast<std::uint64_t>(d);
    }
}

// An exact decimal keeps its digits in one form whatever text wrote it, and
// orders exactly where a double could not tell two apart.
TEST(Value, ExactDecimalsKeepTheirDigits)
{
    // The cases show the normalisation: leading and trailing zeros are dropped, a plus sign
    // disappears, -0.00 becomes 0 and exponents are spread into plain digits; commas, a lone dot,
    // a cut-off exponent and 1e999 are rejected.
    const struct {
        const char* text;
        const char* digits; // nullptr: no decimal
    } cases[] = {
        { "0.990", "0.99" },
        { " -0010.100 ", "-10.1" },
        { "-0.00", "0" },
        { "+7", "7" },
        { "1.", "1" },
        { ".5", "0.5" },
        { "1.5e3", "1500" },
        { "-25E-4", "-0.0025" },
        { "12345678901234567890.0123456789", "12345678901234567890.0123456789" },
        { "", nullptr },
        { ".", nullptr },
        { "1,5", nullptr },
        { "1e", nullptr },
        { "1e999", nullptr },
        { "abc", nullptr },
    };
    for (const auto& c : cases) {
        const std::optional<Value> v = Value::decimal(c.text);
        ASSERT_EQ(v.has_value(), c.digits != nullptr) << c.text;
        if (!v)
            continue;
        EXPECT_EQ(v->kind(), Value::Kind::Decimal);
        EXPECT_EQ(v->asText(), c.digits) << c.text;
    }
    // These two decimals collapse to the same double, yet compare still orders them by their
    // digits.
    const Value big = *Value::decimal("12345678901234567890.5");
    const Value bigger = *Value::decimal("12345678901234567890.51");
    EXPECT_EQ(big.asFloat(), bigger.asFloat());
    EXPECT_LT(Value::compare(big, bigger), 0);
    EXPECT_GT(Value::compare(*Value::decimal("-1.5"), *Value::decimal("-1.55")), 0);
    EXPECT_LT(Value::compare(*Value::decimal("9.99"), *Value::decimal("10")), 0);
    // A decimal compares numerically with an integer or a real of the same value.
    EXPECT_EQ(Value::compare(*Value::decimal("3"), Value::integer(3)), 0);
    // A decimal can exceed the int64 range, here 2^64 - 1 against 2^63 - 1, and still order
    // correctly.
    EXPECT_LT(Value::compare(
                  Value::integer(9223372036854775807), *Value::decimal("18446744073709551615")),
        0);
    EXPECT_EQ(Value::compare(*Value::decimal("0.5"), Value::real(0.5)), 0);
    // A decimal outside the int64 range gives no integer; 2.5 halves to the even 2.
    EXPECT_EQ(Value::decimal("18446744073709551615")->toInteger(), std::nullopt);
    EXPECT_EQ(Value::decimal("-42")->toInteger(), -42);
    EXPECT_EQ(Value::decimal("2.5")->toInteger(), 2);
    // Worked out on the digits, never through a double (53 bits).
    const struct {
        const char* digits;
        std::optional<std::int64_t> whole;
    } wholes[] = {
        { "9007199254740993.4", 9007199254740993 },
        { "9007199254740993.5", 9007199254740994 },
        { "9007199254740994.5", 9007199254740994 },
        { "-9007199254740993.6", -9007199254740994 },
        { "9223372036854775807.49", 9223372036854775807 },
        { "9223372036854775807.5", std::nullopt },
        { "-0.5", 0 },
        { "0.51", 1 },
    };
    // Halves go to the even neighbour: .5 after ...993 gives ...994, and after ...994 it stays at
    // ...994; 9223372036854775807.5 would round past the int64 maximum, so it yields nothing.
    for (const auto& w : wholes)
        EXPECT_EQ(Value::decimal(w.digits)->toInteger(), w.whole) << w.digits;
}

// Text with more than milliseconds keeps what lies below them apart from the
// day number, and writes it back.
TEST(DateTimeValue, KeepsWhatLiesBelowTheMillisecond)
{
    // Six fractional digits are split: 123 ms goes into the day number, and the remaining 456 µs
    // are kept as 456000 ns.
    const auto exact = parseIsoDateTimeExact("2024-05-01 12:34:56.123456");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->days, *encodeDateTime(2024, 5, 1, 12, 34, 56, 123));
    EXPECT_EQ(exact->nanoseconds, 456000);
    EXPECT_EQ(formatIsoDateTime(exact->days, DateTimePart::DateTime, exact->nanoseconds),
        "2024-05-01 12:34:56.123456");
    // The 7 ns remainder adds digits after the milliseconds, giving nine fractional digits.
    EXPECT_EQ(formatIsoDateTime(exact->days, DateTimePart::Time, 7), "12:34:56.123000007");
    EXPECT_EQ(parseIsoDateTimeExact("12:00:00.000001")->nanoseconds, 1000);
    EXPECT_EQ(parseIsoDateTimeExact("2024-05-01")->nanoseconds, 0);
    // Without the exact parse, .1236 s rounds to 124 ms and the remainder is lost.
    EXPECT_EQ(
        *parseIsoDateTime("2024-05-01 12:34:56.1236"), *encodeDateTime(2024, 5, 1, 12, 34, 56, 124))
        << "rounded to the millisecond";
    // The nanosecond remainder takes part in equality.
    EXPECT_NE(Value::dateTime(exact->days, 456000), Value::dateTime(exact->days));
}

TEST(Value, OrdersNullsNumbersTextAndBytes)
{
    // Nulls come first, then numbers of any kind compared by value (-3 < 2.5 < 3 < 4), then text,
    // then bytes; without folding, "A" sorts before "a".
    const Value ordered[]
        = { Value(), Value::integer(-3), Value::real(2.5), Value::dateTime(3), Value::integer(4),
              Value::text("A"), Value::text("a"), Value::text("é"), Value::blob({ 0 }) };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(Value::compare(ordered[i], ordered[i + 1]), 0) << i;
    // The third argument folds case, which here covers Latin-1, Latin Extended-A and Greek
    // capitals.
    EXPECT_EQ(Value::compare(Value::text("ÉCOLE"), Value::text("école"), true), 0);
    EXPECT_EQ(Value::compare(Value::text("ŁÓDŹ"), Value::text("łódź"), true), 0);
    EXPECT_EQ(Value::compare(Value::text("ΑΒΓ"), Value::text("αβγ"), true), 0);
    EXPECT_NE(Value::compare(Value::text("ÉCOLE"), Value::text("école")), 0);
}

TEST(FieldType, NamesFollowTheClassLibraryOrder)
{
    EXPECT_EQ(fieldTypeName(FieldType::Unknown), "Unknown");
    EXPECT_EQ(fieldTypeName(FieldType::Char), "Char");
    EXPECT_EQ(fieldTypeName(FieldType::String), "String");
    EXPECT_EQ(fieldTypeName(FieldType::FMTBcd), "FMTBcd");
    // These ordinals are pinned, so the order of the enum must not change.
    EXPECT_EQ(static_cast<int>(FieldType::String), 24);
    EXPECT_EQ(static_cast<int>(FieldType::FMTBcd), 37);
    // Every ordinal's name reads back to the same type.
    for (int i = 0; i < kFieldTypeCount; ++i)
        EXPECT_EQ(
            fieldTypeFromName(fieldTypeName(static_cast<FieldType>(i))), static_cast<FieldType>(i));
    // Name lookup ignores case, and a name that is not in the list gives Unknown.
    EXPECT_EQ(fieldTypeFromName("dbaseole"), FieldType::dBaseOle);
    EXPECT_EQ(fieldTypeFromName("WideString"), FieldType::Unknown);
}

// The table object's whole-number and fractional groups leave out the
// auto-increment and the wide BCD types, which the integer and float
// families take in: an AutoInc key links to an integer detail field and a
// FMTBcd value converts as a float, yet neither is a record variable written
// back as a number.
TEST(FieldType, ClassificationKeepsAutoIncAndWideBcdApart)
{
    struct Case {
        FieldType type;
        bool whole, fractional, integer, floating;
    };
    // AutoInc counts as an integer but not as a whole-number type; FMTBcd counts as a float but
    // not as fractional; Boolean, String and DateTime belong to none of the groups.
    const Case cases[] = {
        { FieldType::SmallInt, true, false, true, false },
        { FieldType::Word, true, false, true, false },
        { FieldType::BigInt, true, false, true, false },
        { FieldType::AutoInc, false, false, true, false },
        { FieldType::Float, false, true, false, true },
        { FieldType::Currency, false, true, false, true },
        { FieldType::BCD, false, true, false, true },
        { FieldType::FMTBcd, false, false, false, true },
        { FieldType::Boolean, false, false, false, false },
        { FieldType::String, false, false, false, false },
        { FieldType::DateTime, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(fieldTypeName(c.type)));
        EXPECT_EQ(isWholeNumberType(c.type), c.whole);
        EXPECT_EQ(isFractionalType(c.type), c.fractional);
        EXPECT_EQ(isIntegerType(c.type), c.integer);
        EXPECT_EQ(isFloatType(c.type), c.floating);
    }
}

} // namespace
} // namespace omx::db
