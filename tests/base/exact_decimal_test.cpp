/*
 * Checks ExactDecimal, a decimal read from plain text that sums, averages, divides, rounds and
 * compares without losing digits, and carries NaN and the infinities. Values are built by reading
 * text, combined with add, average or divided, and checked through the text they write, with an
 * optional decimal separator and a fixed count of places.
 */
#include "base/exact_decimal.h"

#include <gtest/gtest.h>

namespace omx
{
namespace
{

// A text that does not read fails the test but still returns a default value, so the later checks
// run.
ExactDecimal dec(std::string_view text)
{
    const auto x = ExactDecimal::fromText(text);
    EXPECT_TRUE(x) << text;
    return x.value_or(ExactDecimal());
}

ExactDecimal sum(std::initializer_list<std::string_view> texts)
{
    ExactDecimal total;
    for (const auto t : texts)
        total.add(dec(t));
    return total;
}

TEST(ExactDecimal, ReadsPlainNumbersOnly)
{
    // Leading and trailing zeros are dropped, and a negative zero is written as 0.
    EXPECT_EQ(dec(" -012.50 ").text(), "-12.5");
    EXPECT_EQ(dec("+.5").text(), "0.5");
    EXPECT_EQ(dec("5.").text(), "5");
    EXPECT_EQ(dec("-0.000").text(), "0");
    EXPECT_EQ(ExactDecimal::fromText("2,25", ',')->text(','), "2,25");
    // With the default separator a comma is refused, as are exponents, hex, grouping, and a sign
    // or dot alone.
    for (const char* bad : { "", "-", ".", "1e3", "1.2.3", "1 000", "0x10", "12a", "2,5" })
        EXPECT_FALSE(ExactDecimal::fromText(bad)) << bad;
}

// Values below the last place a result keeps are rounded or cut there,
// never read past their digits: an average of cents, a sum rounded to one
// place, and the texts with fixed places.
TEST(ExactDecimal, ValuesBelowTheKeptPlacesRoundWithinTheirDigits)
{
    const struct {
        const char* value;
        int places;
        const char* rounded;
        const char* truncated;
    } cases[] = {
        { "0.005", 1, "0", "0" },
        { "0.05", 1, "0.1", "0" },
        { "-0.05", 1, "-0.1", "0" },
        { "0.0000001", 0, "0", "0" },
        { "0.5", 0, "1", "0" },
        { "9.96", 1, "10", "9.9" },
        { "-0.994", 2, "-0.99", "-0.99" },
        { "123.456", 5, "123.456", "123.456" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(c.value).rounded(c.places).text(), c.rounded) << c.value;
        EXPECT_EQ(dec(c.value).truncated(c.places).text(), c.truncated) << c.value;
    }
    EXPECT_EQ(sum({ "0.01", "0.02" }).average(2, 2).text(), "0.015");
    EXPECT_EQ(sum({ "0.04", "0.03" }).rounded(1).text(), "0.1");
    // With two fixed places, 0.004 rounds to 0.00 and 0.005 up to 0.01; a negative value that
    // rounds to zero loses its sign.
    EXPECT_EQ(dec("0.004").text('.', 2), "0.00");
    EXPECT_EQ(dec("0.005").text('.', 2), "0.01");
    EXPECT_EQ(dec("-0.004").text('.', 2), "0.00");
    EXPECT_EQ(dec("1.3").text(',', 2), "1,30");
    EXPECT_EQ(dec("0.03").divided(2, 0, false).text(), "0");
    EXPECT_EQ(dec("0.03").divided(2, 3).text(), "0.015");
}

TEST(ExactDecimal, SumsAndAveragesKeepEveryDigit)
{
    EXPECT_EQ(sum({ "0.10", "0.20", "-0.30" }).text(), "0");
    EXPECT_EQ(sum({ "999999999999999.99", "0.01" }).text(), "1000000000000000");
    EXPECT_EQ(sum({ "0.10", "0.20", "0.30" }).average(3, 2).text(), "0.2");
    // One third is written with 15 decimal places: 0.333333333333333.
    EXPECT_EQ(sum({ "1", "0", "0" }).average(3, 0).text(), "0.333333333333333");
    EXPECT_EQ(sum({ "12345678901234.25", "0.5" }).average(2, 2).text(), "6172839450617.38");
    EXPECT_EQ(sum({ "-2", "1" }).average(3, 0).text(), "-0.333333333333333");
    EXPECT_EQ(ExactDecimal().average(0, 2).text(), "0");
    EXPECT_LT(compare(dec("-0.5"), dec("0.25")), 0);
    EXPECT_GT(compare(dec("10"), dec("9.99")), 0);
    EXPECT_EQ(compare(dec("1.50"), dec("1.5")), 0);
    EXPECT_EQ(dec("1000").significantDigits(), 1);
    EXPECT_EQ(dec("0.0120").significantDigits(), 2);
    // Trailing zeros are not counted, so 1000 has one significant digit and 0.0120 has two;
    // 12345678901234.5678 has 14 + 4 = 18.
    EXPECT_EQ(dec("12345678901234.5678").significantDigits(), 18);
}

// NaN and the infinities a server's numeric type holds are carried, never
// taken for 0.
TEST(ExactDecimal, NotANumberAndInfinitiesAreCarried)
{
    EXPECT_EQ(sum({ "2.5", "NaN", "1" }).text(), "NAN");
    EXPECT_EQ(sum({ "2.5", "Infinity", "1" }).text(), "INF");
    EXPECT_EQ(sum({ "-inf", "1" }).text(), "-INF");
    // Infinity plus minus infinity gives NaN, and NaN compares above Infinity.
    EXPECT_EQ(sum({ "Infinity", "-Infinity" }).text(), "NAN");
    EXPECT_EQ(sum({ "NaN", "1" }).average(2, 0).text(), "NAN");
    EXPECT_EQ(dec("Infinity").rounded(2).text('.', 2), "INF");
    EXPECT_GT(compare(dec("NaN"), dec("Infinity")), 0);
    EXPECT_GT(compare(dec("Infinity"), dec("1")), 0);
    EXPECT_LT(compare(dec("-Infinity"), dec("-99999999")), 0);
    EXPECT_EQ(compare(dec("NaN"), dec("nan")), 0);
    // Dividing by zero gives NaN.
    EXPECT_EQ(dec("1").divided(0, 2).text(), "NAN");
}

} // namespace
} // namespace omx
