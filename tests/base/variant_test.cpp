/*
 * Tests Variant arithmetic, comparison and conversions, all using one FormatSettings::fixed object
 * that is built on first use and shared by every call. Each table case is rendered as its type
 * name, a colon and its toString text, so a single check covers both the type that a mix of
 * operands yields and its value. Failures are checked through the VariantError they throw, and one
 * of them through its message.
 */
#include "base/date_time.h"
#include "base/variant.h"

#include <gtest/gtest.h>

namespace omx
{
namespace
{

const FormatSettings& fixed()
{
    // A function-local static is built on the first call, so every case reuses the same settings
    // object.
    static const FormatSettings fs = FormatSettings::fixed();
    return fs;
}

std::string describe(const Variant& v)
{
    // A Null result leaves nothing after the colon, giving "Null:".
    return std::string(varTypeName(v.type())) + ":" + v.toString(fixed());
}

TEST(Variant, ArithmeticResultTypes)
{
    const Variant i2(2), i3(3), d(1.5), s("4"), word("ab"), t(true);
    const Variant c = Variant::currency(1.25);
    const Variant day = Variant::date(EncodeDate(2024, 3, 5));
    // Every result is computed while the array is built, so an unexpected throw fails the whole
    // test before any comparison runs.
    const struct {
        Variant result;
        const char* expected;
    } cases[] = {
        { VarAdd(i2, i3, fixed()), "Integer:5" },
        { VarAdd(i2, d, fixed()), "Double:3.5" },
        { VarAdd(s, i2, fixed()), "Double:6" }, // text meets a number as a number
        { VarAdd(s, Variant("1"), fixed()), "String:41" }, // text + text concatenates
        { VarAdd(word, Variant(), fixed()), "String:ab" },
        { VarAdd(Variant(), Variant(), fixed()), "Integer:0" },
        { VarAdd(t, i2, fixed()), "Integer:1" }, // true counts -1
        { VarAdd(c, i2, fixed()), "Currency:3.25" },
        { VarAdd(c, d, fixed()), "Currency:2.75" },
        { VarAdd(day, i2, fixed()), "Date:3/7/2024" },
        { VarSub(day, Variant::date(EncodeDate(2024, 3, 1)), fixed()), "Double:4" },
        { VarSub(i2, i3, fixed()), "Integer:-1" },
        { VarMul(i3, d, fixed()), "Double:4.5" },
        { VarMul(c, i3, fixed()), "Currency:3.75" },
        { VarDiv(i3, i2, fixed()), "Double:1.5" },
        { VarDiv(c, i2, fixed()), "Currency:0.625" },
        { VarIntDiv(Variant(7), i2, fixed()), "Integer:3" },
        { VarIntDiv(Variant(-7), i2, fixed()), "Integer:-3" },
        { VarMod(Variant(7), i3, fixed()), "Integer:1" },
        { VarMod(Variant(-7), i3, fixed()), "Integer:-1" },
        { VarMod(Variant(7.5), i3, fixed()), "Integer:2" }, // 7.5 rounds to 8 (even)
        { VarMod(Variant(6.5), i3, fixed()), "Integer:0" }, // 6.5 rounds to 6
        { VarNeg(c, fixed()), "Currency:-1.25" },
        { VarNeg(s, fixed()), "Double:-4" },
        { VarAdd(Variant::null(), i2, fixed()), "Null:" },
        { VarMul(i2, Variant::null(), fixed()), "Null:" },
        { VarAdd(Variant(INT64_MAX), Variant(1), fixed()), "Double:9.22337203685478E18" },
    };
    // Worked traces: a Date plus the Integer 2 moves 5 March to 7 March and stays a Date, while
    // subtracting two Dates gives a Double day count, 5 − 1 = 4; Currency 1.25 × 3 = 3.75 and 1.25
    // / 2 = 0.625 both stay Currency.
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.result), c.expected);
}

TEST(Variant, ArithmeticErrors)
{
    // Text that reads as no number fails wherever arithmetic needs a number; only adding two texts
    // joins them instead.
    EXPECT_THROW(VarAdd(Variant("abc"), Variant(1), fixed()), VariantError);
    EXPECT_THROW(VarSub(Variant("a"), Variant("b"), fixed()), VariantError);
    // Division by zero throws VariantError instead of returning a Double.
    EXPECT_THROW(VarDiv(Variant(1), Variant(0), fixed()), VariantError);
    EXPECT_THROW(VarMod(Variant(1), Variant(0.4), fixed()), VariantError); // 0.4 rounds to 0
    try {
        Variant("x1").toDouble(fixed());
        FAIL();
    } catch (const VariantError& e) {
        // The message names both the source type and the target type in parentheses.
        EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
    }
    // Null has no number to convert to, even though in arithmetic it passes through as Null.
    EXPECT_THROW(Variant::null().toDouble(fixed()), VariantError);
}

TEST(Variant, Comparison)
{
    using R = VarRelationship;
    const struct {
        Variant a, b;
        R expected;
    } cases[] = {
        { Variant(1), Variant(1.0), R::Equal },
        { Variant(2), Variant("10"), R::LessThan }, // text read as a number
        { Variant("2"), Variant("10"), R::GreaterThan }, // text with text: characters
        { Variant("abc"), Variant("ABC"), R::GreaterThan }, // case matters
        { Variant::null(), Variant::null(), R::Equal },
        { Variant::null(), Variant(-5), R::LessThan },
        { Variant(true), Variant(-1), R::Equal },
        { Variant(false), Variant(true), R::LessThan },
        { Variant::currency(0.1), Variant(0.1), R::Equal },
        { Variant::currency(2), Variant(2), R::Equal },
        { Variant(), Variant(0), R::Equal },
        { Variant(), Variant(""), R::Equal },
        { Variant::date(45000.5), Variant(45000), R::GreaterThan },
    };
    // Numbers compare by value whatever their type, so 1 equals 1.0 and Currency 0.1 equals Double
    // 0.1; an empty Variant matches both 0 and empty text, and Null sorts below every number, even
    // −5.
    for (const auto& c : cases)
        EXPECT_EQ(VarCompare(c.a, c.b, fixed()), c.expected)
            << describe(c.a) << " vs " << describe(c.b);
    // Text that reads as no number cannot be compared with a number, so the call throws instead of
    // falling back to text order.
    EXPECT_THROW(VarCompare(Variant("x"), Variant(1), fixed()), VariantError);
}

TEST(Variant, TextConversions)
{
    // A copy of the fixed settings with only the decimal separator changed, so the checks below
    // show which conversions follow it.
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    // Spaces around the number are ignored and the comma is read as the decimal point, while a dot
    // then no longer parses.
    EXPECT_DOUBLE_EQ(Variant(" 2,5 ").toDouble(comma), 2.5);
    EXPECT_THROW(Variant("2.5").toDouble(comma), VariantError);
    EXPECT_EQ(Variant(2.5).toString(comma), "2,5");
    EXPECT_EQ(Variant::currency(12.5).toString(fixed()), "12.5");
    EXPECT_EQ(Variant(std::int64_t { -42 }).toString(fixed()), "-42");
    EXPECT_EQ(Variant(false).toString(fixed()), "False");
    EXPECT_EQ(Variant::null().toString(fixed()), "");
    Variant text("kept"); // a named text gives copies; a temporary hands its text over
    EXPECT_EQ(text.toString(fixed()), "kept");
    EXPECT_EQ(text.toString(fixed()), "kept");
    EXPECT_EQ(std::move(text).toString(fixed()), "kept");

    const DateTime noon = EncodeDate(2024, 3, 5) + 0.5;
    EXPECT_EQ(Variant::date(noon).toString(fixed()), "3/5/2024 12:00:00 PM");
    // A date with no fraction prints only the date, and 0.25, a quarter of a day past day 0,
    // prints only the time, 6:00 AM.
    EXPECT_EQ(Variant::date(EncodeDate(2024, 3, 5)).toString(fixed()), "3/5/2024");
    EXPECT_EQ(Variant::date(0.25).toString(fixed()), "6:00:00 AM");
    EXPECT_DOUBLE_EQ(Variant("3/5/2024").toDate(fixed()), EncodeDate(2024, 3, 5));

    EXPECT_TRUE(Variant("true").toBool(fixed()));
    EXPECT_FALSE(Variant("0").toBool(fixed()));
    EXPECT_THROW(Variant("maybe").toBool(fixed()), VariantError);
    EXPECT_EQ(Variant(2.5).toInt64(fixed()), 2); // halves to even
    EXPECT_EQ(Variant("3.5").toInt64(fixed()), 4);
    // The value is scaled by 10000 to an integer: 1.23456 becomes 12345.6, which rounds to 12346.
    EXPECT_EQ(Variant::currency(1.23456).currencyScaled(), 12346);
}

} // namespace
} // namespace omx
