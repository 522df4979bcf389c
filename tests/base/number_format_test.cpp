/*
 * Checks the number helpers against fixed expected texts: Round and Trunc, FormatFloat and
 * FormatDecimal with format strings, DecimalToStr, FloatToStr and FloatToStrF, and the readers of
 * numbers from text. Every case starts from FormatSettings::fixed(), which the expectations show
 * writes '.' for decimals and ',' between thousands. Round takes halves to even, while the
 * formatters take them away from zero.
 */
#include "base/number_format.h"
#include "base/rounding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace omx
{
namespace
{

TEST(Rounding, HalvesGoToEven)
{
    // Exact halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Doubles below 2^52
    // can still hold halves, so 4503599627370495.5 rounds up to the even 4503599627370496. The
    // last case is the largest double below 0.5, and adding 0.5 to it in double arithmetic already
    // gives 1.0.
    const struct {
        double in;
        std::int64_t out;
    } cases[] = {
        { 0.5, 0 },
        { 1.5, 2 },
        { 2.5, 2 },
        { 3.5, 4 },
        { -0.5, 0 },
        { -1.5, -2 },
        { -2.5, -2 },
        { 2.4999999, 2 },
        { 2.5000001, 3 },
        { -2.5000001, -3 },
        { 7.0, 7 },
        { 1e15 + 0.5, 1000000000000000 },
        // Around 2^52, where the fast path gives way to floor.
        { 4503599627370495.5, 4503599627370496 },
        { 4503599627370494.5, 4503599627370494 },
        { -4503599627370495.5, -4503599627370496 },
        { 4503599627370497.0, 4503599627370497 },
        { -0.49999999999999994, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.in), c.out) << c.in;
    // Values outside the int64 range stop at its limits rather than wrapping, and NaN gives 0.
    EXPECT_EQ(Round(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Round(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(2.9), 2);
}

TEST(FormatFloat, FormatTexts)
{
    const FormatSettings fs = FormatSettings::fixed();
    // Sections split by ';' serve positive, negative and zero values, and the negative section
    // adds no sign of its own: -5.25 rounds to 5.3 and shows as "(5.3)". An empty negative section
    // falls back to the first section with a minus, giving "-3.0". The value 0.04 takes the zero
    // section because it shows as 0.0. In "000-000" the seventh digit of 1234567 joins the
    // leftmost group.
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        { "0.00", 12.5, "12.50" },
        { "#,##0.00", 1234567.891, "1,234,567.89" },
        { "#,##0", 999.5, "1,000" },
        { "0", 2.5, "3" }, // FormatFloat rounds halves away from zero
        { "0", -2.5, "-3" },
        { "0", -0.4, "0" },
        { "0.0;(0.0)", -5.25, "(5.3)" },
        { "0.0;-0.0;\"zero\"", 0.0, "zero" },
        { "0.0;;nothing", 0.04, "nothing" },
        { "0.0;;nothing", -3, "-3.0" },
        { "0.00E+00", 12345, "1.23E+04" },
        { "0.0E-0", 0.00012, "1.2E-4" },
        { "0.0E-0", 12, "1.2E1" },
        { "000-000", 123456, "123-456" },
        { "000-000", 1234567, "1234-567" },
        { "\"$\"#,##0", 1234, "$1,234" },
        { "0.##", 1.5, "1.5" },
        { "0.##", 1.0, "1" },
        { "00.000", 3.14159, "03.142" },
        { "#", 123.4, "123" },
        { ".00", 0.5, ".50" },
        { ".00", 12.5, "12.50" },
        { "0.00", 1.005, "1.00" }, // 1.005 is stored just below the half
        { "0 'kg'", 7, "7 kg" },
        { "#,###", 0, "" }, // "#" never shows a zero
        { "#,##0.00;(#,##0.00);\"-\"", 0, "-" },
        { "00000", -42, "-00042" },
        { "0.0E+00", -0.000123, "-1.2E-04" },
        { "#,##0.00", -0.005, "-0.01" },
        { "#,##0.00 \"EUR\"", 1e6, "1,000,000.00 EUR" },
        { "", 0.1, "0.1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value, fs), c.text) << c.format << " " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators)
{
    FormatSettings fs = FormatSettings::fixed();
    // The format still spells grouping as ',' and the point as '.'; only the output takes the
    // settings' characters, so 1234.5 prints as "1.234,50".
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1.234,50");
    EXPECT_EQ(FloatToStr(-2.25, fs), "-2,25");
}

// An exact decimal goes through a format with every digit it has, where a
// double would have kept 15 to 17 of them.
TEST(FormatDecimal, EveryDigitThroughTheFormat)
{
    const FormatSettings fs = FormatSettings::fixed();
    // The value arrives as decimal text, so all 30 digits of the third case survive. "1.005" is an
    // exact half here and gives "1.01", where the double gave "1.00". "-0.00" counts as zero, and
    // text that is no number comes back unchanged.
    const struct {
        const char* format;
        const char* decimal;
        const char* text;
    } cases[] = {
        { "0.0000", "12345678901234.5678", "12345678901234.5678" },
        { "#,##0.00", "999999999999999.99", "999,999,999,999,999.99" },
        { "#,##0", "123456789012345678901234567890", "123,456,789,012,345,678,901,234,567,890" },
        { "0.00", "1.005", "1.01" }, // exactly half: away from zero
        { "0", "-0.4", "0" },
        { "0.0;(0.0)", "-5.25", "(5.3)" },
        { "0.0;-0.0;\"zero\"", "-0.00", "zero" },
        { "0.00E+00", "12345678901234567890123", "1.23E+22" },
        { "0.##", "0.1000", "0.1" },
        { "00000", "-42", "-00042" },
        { "", "999999999999999.99", "999999999999999.99" },
        { "", "100000000000000000000", "1E20" },
        { "0.00", "abc", "abc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.format, c.decimal, fs), c.text) << c.format << " " << c.decimal;
    FormatSettings comma = fs;
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    EXPECT_EQ(FormatDecimal("#,##0.0000", "12345678901234.5678", comma), "12.345.678.901.234,5678");
}

// Without a format an exact decimal shows as its double would where that
// shows every digit, and with every digit where it would not.
TEST(DecimalToStr, AsTheDoubleWhereThatKeepsEveryDigit)
{
    FormatSettings fs = FormatSettings::fixed();
    const struct {
        const char* decimal;
        const char* text;
    } cases[] = {
        { "0.10", "0.1" },
        { "-0.10", "-0.1" },
        { "0", "0" },
        { "-0.000", "0" },
        { "100000000000000000000", "1E20" },
        { "0.000001", "1E-6" },
        { "999999999999999.99", "999999999999999.99" },
        { "123456789012345678", "123456789012345678" },
        { "0.0000001234567890123456", "0.0000001234567890123456" },
        { "12345678901234.5678", "12345678901234.5678" },
    };
    // The second check runs only for texts of at most 16 characters that also read as a double:
    // "0.10" reads as 0.1 and both paths print "0.1". Longer texts such as
    // "0.0000001234567890123456" keep digits a double would drop.
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalToStr(c.decimal, fs), c.text) << c.decimal;
        double d = 0;
        if (std::string_view(c.decimal).size() <= 16 && TryStrToFloat(c.decimal, d, fs)) {
            EXPECT_EQ(DecimalToStr(c.decimal, fs), FloatToStr(d, fs)) << c.decimal;
        }
    }
    fs.DecimalSeparator = ',';
    EXPECT_EQ(DecimalToStr("-2.25", fs), "-2,25");
}

TEST(FloatToStr, FifteenSignificantDigits)
{
    const FormatSettings fs = FormatSettings::fixed();
    // FloatToStr keeps 15 significant digits. 999999999999999 prints whole, but 1e15 gives "1E15";
    // 0.00001 stays plain, but 0.000001 gives "1E-6". The 18-digit 123456789012345678 is rounded
    // to 15 digits as "1.23456789012346E17".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 0.1, "0.1" },
        { 100, "100" },
        { -2.5, "-2.5" },
        { 1.0 / 3, "0.333333333333333" },
        { 1e20, "1E20" },
        { 1.5e-7, "1.5E-7" },
        { 0.00001, "0.00001" },
        { 0.000001, "1E-6" },
        { 1e15, "1E15" },
        { 999999999999999, "999999999999999" },
        { 123456789012345678.0, "1.23456789012346E17" },
        { 0, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value, fs), c.text) << c.value;
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity(), fs), "INF");
    EXPECT_EQ(FormatFloat("0.00", 1e19, fs), "1E19");
}

TEST(FloatToStrF, Formats)
{
    const FormatSettings fs = FormatSettings::fixed();
    // The two numbers are precision and digits: Fixed rounds 1.23456789 to 4 significant digits,
    // 1.235, then pads it to 6 decimals. With no decimals, 0.5 rounds away from zero to "1".
    EXPECT_EQ(FloatToStrF(1234.5, FloatFormat::Number, 15, 2, fs), "1,234.50");
    EXPECT_EQ(FloatToStrF(-1234.5, FloatFormat::Currency, 15, 2, fs), "-$1,234.50");
    EXPECT_EQ(FloatToStrF(1.23456789, FloatFormat::Fixed, 4, 6, fs), "1.235000");
    EXPECT_EQ(FloatToStrF(12345, FloatFormat::Exponent, 3, 2, fs), "1.23E+04");
    EXPECT_EQ(FloatToStrF(0.5, FloatFormat::Fixed, 15, 0, fs), "1");
    EXPECT_EQ(FloatToStrF(1e20, FloatFormat::Fixed, 15, 2, fs), "1E20");
}

TEST(StrToFloat, ReadsWithTheDecimalSeparator)
{
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    double v = -1;
    EXPECT_TRUE(TryStrToFloat(" 1.5 ", v, FormatSettings::fixed()));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_TRUE(TryStrToFloat("-1,5e3", v, comma));
    EXPECT_DOUBLE_EQ(v, -1500);
    EXPECT_TRUE(TryStrToFloat("+.5", v, FormatSettings::fixed()));
    EXPECT_DOUBLE_EQ(v, 0.5);
    // Longer than any short-number buffer.
    EXPECT_TRUE(TryStrToFloat("1" + std::string(99, '0') + ",0", v, comma));
    EXPECT_DOUBLE_EQ(v, 1e99);
    v = 7;
    for (const char* bad : { "", "1.5", "1,000.5", "abc", "1e", "1.2.3", "." }) {
        // "1.5" is tried with comma settings, so its '.' is no separator, while "1,000.5" under
        // fixed settings shows that ',' is not skipped as a thousands mark. After every failure v
        // still holds 7.
        const FormatSettings& fs = std::string_view(bad) == "1.5" ? comma : FormatSettings::fixed();
        EXPECT_FALSE(TryStrToFloat(bad, v, fs)) << bad;
    }
    EXPECT_DOUBLE_EQ(v, 7);
    EXPECT_THROW(StrToFloat("x1", FormatSettings::fixed()), std::invalid_argument);
}

// Blanks are trimmed, and '$' or "0x" marks hex; int64's minimum reads, but one past its maximum
// fails. With an int target, 3000000000 fails and leaves small at 5.
TEST(StrToInt, DecimalAndHexForms)
{
    std::int64_t v = 0;
    EXPECT_TRUE(TryStrToInt(" -42 ", v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(TryStrToInt("$FF", v));
    EXPECT_EQ(v, 255);
    EXPECT_TRUE(TryStrToInt("0x10", v));
    EXPECT_EQ(v, 16);
    EXPECT_TRUE(TryStrToInt("-9223372036854775808", v));
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(TryStrToInt("9223372036854775808", v));
    EXPECT_FALSE(TryStrToInt("12a", v));
    EXPECT_FALSE(TryStrToInt("", v));
    int small = 5;
    EXPECT_FALSE(TryStrToInt("3000000000", small));
    EXPECT_EQ(small, 5);
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}

TEST(StrToIntIgnoringBlanks, BlanksAnywhere)
{
    // Blanks inside the digits are dropped, so "12 34" gives 1234, but no hex prefix is read, and
    // anything unreadable, empty text included, gives 0.
    EXPECT_EQ(StrToIntIgnoringBlanks(" 12 34 "), 1234);
    EXPECT_EQ(StrToIntIgnoringBlanks("- 5"), -5);
    EXPECT_EQ(StrToIntIgnoringBlanks("0x10"), 0);
    EXPECT_EQ(StrToIntIgnoringBlanks("abc"), 0);
    EXPECT_EQ(StrToIntIgnoringBlanks(""), 0);
}

} // namespace
} // namespace omx
