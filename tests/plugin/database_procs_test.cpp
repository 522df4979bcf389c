// Words and values of stored-procedure parameter lines.

#include "plugin/core/database/ado_form_procs.h"

#include "base/format_settings.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace omx::plugin;

namespace omx
{
namespace
{

using db::FieldType;
using db::ParameterDirection;
using db::Value;

class ParameterValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FormatSettings fs = FormatSettings::fixed();
        fs.DecimalSeparator = ',';
        fs.ShortDateFormat = "d/m/yyyy";
        fs.DateSeparator = '.';
        SetDefaultFormatSettings(fs);
    }
    void TearDown() override { SetDefaultFormatSettings(FormatSettings::fixed()); }
};

TEST_F(ParameterValues, IntegersOfTheirWidthOrZero)
{
    struct Case {
        FieldType type;
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        { FieldType::SmallInt, "300", 300 },
        { FieldType::SmallInt, "-32768", -32768 },
        { FieldType::SmallInt, "40000", 0 },
        { FieldType::SmallInt, "abc", 0 },
        { FieldType::Integer, "2147483647", 2147483647 },
        { FieldType::Integer, "2147483648", 0 },
        { FieldType::AutoInc, " 12 ", 12 },
        { FieldType::Word, "65535", 65535 },
        { FieldType::Word, "-1", 0 },
        { FieldType::BigInt, "9000000000", 9000000000 },
        { FieldType::Integer, "", 0 },
    };
    for (const auto& c : cases) {
        const Value v = ConvertParameterValue(c.type, c.text);
        EXPECT_EQ(v, Value::integer(c.expected)) << c.text;
    }
}

TEST_F(ParameterValues, LocaleNumbersDatesAndBooleansRaiseWhenUnreadable)
{
    EXPECT_EQ(ConvertParameterValue(FieldType::Float, "2,5"), Value::real(2.5));
    EXPECT_EQ(ConvertParameterValue(FieldType::Currency, "10,25"), Value::real(10.25));
    EXPECT_THROW(ConvertParameterValue(FieldType::Float, "2.5x"), std::invalid_argument);
    EXPECT_THROW(ConvertParameterValue(FieldType::BCD, ""), std::invalid_argument);

    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "true"), Value::boolean(true));
    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "False"), Value::boolean(false));
    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "0"), Value::boolean(false));
    EXPECT_THROW(ConvertParameterValue(FieldType::Boolean, "maybe"), std::invalid_argument);

    const Value d = ConvertParameterValue(FieldType::Date, "2.1.2024");
    ASSERT_EQ(d.kind(), Value::Kind::DateTime);
    EXPECT_EQ(db::formatIsoDateTime(d.toDateTime().value(), db::DateTimePart::Date), "2024-01-02");
    EXPECT_THROW(ConvertParameterValue(FieldType::DateTime, "not a date"), std::invalid_argument);
    // A date is read whole: a fifth digit of the year is no hour, and the ISO
    // form reads in this day-first locale too.
    for (const char* text : { "31.12.20245", "1.1.10000", "2024-03-045" }) {
        EXPECT_THROW(ConvertParameterValue(FieldType::DateTime, text), std::invalid_argument)
            << text;
        EXPECT_THROW(ConvertParameterValue(FieldType::Date, text), std::invalid_argument) << text;
    }
    const Value iso = ConvertParameterValue(FieldType::DateTime, "2024-03-04 10:20:30");
    EXPECT_EQ(db::formatIsoDateTime(iso.toDateTime().value()), "2024-03-04 10:20:30");
}

TEST_F(ParameterValues, OtherTypesKeepTheText)
{
    EXPECT_EQ(ConvertParameterValue(FieldType::Char, "abc"), Value::text("abc"));
    EXPECT_EQ(ConvertParameterValue(FieldType::Memo, ""), Value::text(""));
    EXPECT_EQ(ConvertParameterValue(FieldType::FMTBcd, "1,5"), Value::text("1,5"));
}

TEST(ParameterWords, TypeAndDirectionWords)
{
    // The class library's names, in its field-type order: every one reads
    // as its own type, without case.
    const char* const typeWords[db::kFieldTypeCount] = { "Unknown", "String", "SmallInt", "Integer",
        "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time", "DateTime", "Bytes",
        "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle",
        "TypedBinary", "Cursor", "FixedChar", "WideString", "LargeInt", "ADT", "Array", "Reference",
        "DataSet", "HugeBlob", "HugeClob", "Variant", "Interface", "Dispatch", "Guid",
        "SQLTimeStamp", "FMTBcdField" };
    for (int i = 0; i < db::kFieldTypeCount; ++i) {
        EXPECT_EQ(ParameterTypeFromWord(typeWords[i]), static_cast<FieldType>(i)) << typeWords[i];
        EXPECT_EQ(ParameterTypeFromWord(upperCase(typeWords[i])), static_cast<FieldType>(i))
            << typeWords[i];
    }
    // The data layer's own names where the class library's differ are no
    // parameter words (String is the class library's Char).
    EXPECT_EQ(ParameterTypeFromWord("Picture"), FieldType::Char);
    EXPECT_EQ(ParameterTypeFromWord("TimeStamp"), FieldType::Char);
    EXPECT_EQ(ParameterTypeFromWord("FMTBcd"), FieldType::Char);
    EXPECT_EQ(ParameterTypeFromWord("smallint"), FieldType::SmallInt);
    EXPECT_EQ(ParameterTypeFromWord("LargeInt"), FieldType::BigInt);
    EXPECT_EQ(ParameterTypeFromWord("WideString"), FieldType::String);
    EXPECT_EQ(ParameterTypeFromWord("String"), FieldType::Char);
    EXPECT_EQ(ParameterTypeFromWord(""), FieldType::Char);
    EXPECT_EQ(ParameterTypeFromWord("nonsense"), FieldType::Char);
    EXPECT_EQ(ParameterDirectionFromWord("InputOutput"), ParameterDirection::InputOutput);
    EXPECT_EQ(ParameterDirectionFromWord("returnvalue"), ParameterDirection::ReturnValue);
    EXPECT_EQ(ParameterDirectionFromWord(""), ParameterDirection::Unknown);
    EXPECT_EQ(ParameterDirectionFromWord("sideways"), ParameterDirection::Unknown);
}

} // namespace
} // namespace omx
