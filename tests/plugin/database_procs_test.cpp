// Words and values of stored-procedure parameter lines.

#include "plugin/core/database/ado_form_procs.h"

#include "base/format_settings.h"
#include "base/text.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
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

// A parameter's text is read as a field of its type reads it: the whole
// text as one value of the type's range, or refused before the procedure
// runs; never a value nobody gave.
TEST_F(ParameterValues, IntegersOfTheirRangeOrRefused)
{
    struct Case {
        FieldType type;
        bool isUnsigned;
        const char* text;
        const char* expected; // the value's text; nullptr: refused
    };
    const Case cases[] = {
        { FieldType::SmallInt, false, "300", "300" },
        { FieldType::SmallInt, false, "-32768", "-32768" },
        { FieldType::SmallInt, false, "40000", nullptr },
        { FieldType::SmallInt, true, "40000", "40000" },
        { FieldType::SmallInt, true, "65536", nullptr },
        { FieldType::SmallInt, true, "-1", nullptr },
        { FieldType::SmallInt, false, "abc", nullptr },
        { FieldType::Integer, false, "2147483647", "2147483647" },
        { FieldType::Integer, false, "2147483648", nullptr },
        { FieldType::Integer, true, "3000000000", "3000000000" },
        { FieldType::Integer, true, "4294967296", nullptr },
        { FieldType::Integer, false, "1.5", nullptr },
        { FieldType::Integer, false, "forty", nullptr },
        { FieldType::AutoInc, false, " 12 ", "12" },
        { FieldType::Word, false, "65535", "65535" },
        { FieldType::Word, false, "-1", nullptr },
        { FieldType::BigInt, false, "9000000000", "9000000000" },
        { FieldType::BigInt, false, "18000000000000000000", nullptr },
        { FieldType::BigInt, true, "18446744073709551615", "18446744073709551615" },
        { FieldType::BigInt, true, "18446744073709551616", nullptr },
    };
    for (const auto& c : cases) {
        if (!c.expected) {
            EXPECT_THROW(ConvertParameterValue(c.type, c.text, c.isUnsigned), db::DatabaseError)
                << c.text;
            continue;
        }
        EXPECT_EQ(ConvertParameterValue(c.type, c.text, c.isUnsigned).asText(), c.expected)
            << c.text;
    }
    // No text is no value: null, never 0.
    EXPECT_TRUE(ConvertParameterValue(FieldType::Integer, "").isNull());
}

TEST_F(ParameterValues, LocaleNumbersDatesAndBooleansRaiseWhenUnreadable)
{
    EXPECT_EQ(ConvertParameterValue(FieldType::Float, "2,5"), Value::real(2.5));
    // Exact decimals keep every digit.
    EXPECT_EQ(ConvertParameterValue(FieldType::Currency, "10,25").asText(), "10.25");
    EXPECT_EQ(ConvertParameterValue(FieldType::BCD, "12345678901234,5678").asText(),
        "12345678901234.5678");
    EXPECT_THROW(ConvertParameterValue(FieldType::Float, "2.5x"), db::DatabaseError);
    EXPECT_THROW(ConvertParameterValue(FieldType::BCD, "1,5x"), db::DatabaseError);

    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "true"), Value::boolean(true));
    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "False"), Value::boolean(false));
    EXPECT_EQ(ConvertParameterValue(FieldType::Boolean, "0"), Value::boolean(false));
    EXPECT_THROW(ConvertParameterValue(FieldType::Boolean, "maybe"), db::DatabaseError);

    const Value d = ConvertParameterValue(FieldType::Date, "2.1.2024");
    ASSERT_EQ(d.kind(), Value::Kind::DateTime);
    EXPECT_EQ(db::formatIsoDateTime(d.toDateTime().value(), db::DateTimePart::Date), "2024-01-02");
    EXPECT_THROW(ConvertParameterValue(FieldType::DateTime, "not a date"), db::DatabaseError);
    // A date is read whole: a fifth digit of the year is no hour, and the ISO
    // form reads in this day-first locale too.
    for (const char* text : { "31.12.20245", "1.1.10000", "2024-03-045" }) {
        EXPECT_THROW(ConvertParameterValue(FieldType::DateTime, text), db::DatabaseError) << text;
        EXPECT_THROW(ConvertParameterValue(FieldType::Date, text), db::DatabaseError) << text;
    }
    const Value iso = ConvertParameterValue(FieldType::DateTime, "2024-03-04 10:20:30");
    EXPECT_EQ(db::formatIsoDateTime(iso.toDateTime().value()), "2024-03-04 10:20:30");
}

TEST_F(ParameterValues, TextTypesKeepTheText)
{
    EXPECT_EQ(ConvertParameterValue(FieldType::Char, "abc"), Value::text("abc"));
    EXPECT_EQ(ConvertParameterValue(FieldType::Memo, ""), Value::text(""));
}

// Every door through which a parameter line's text becomes a value goes
// through ConvertParameterValue, and that through the field text reader:
// the procedures' source holds no reader of its own and sets no input
// value any other way.
TEST(ParameterValueDoors, EveryValueComesThroughTheFieldTextReader)
{
    std::ifstream file(OMBREXA_SOURCE_DIR "/plugin/core/database/ado_form_procs.cpp");
    ASSERT_TRUE(file) << "the procedures' source";
    std::stringstream all;
    all << file.rdbuf();
    const std::string source = all.str();
    const std::regex ownReader(
        R"(\b(TryStrToInt|StrToInt|TryStrToFloat|StrToFloat|TryStrToDate|TryStrToTime|TryStrToDateTime|TextToBoolean|stoll|stoi|stod|strtol|strtod)\s*\()");
    EXPECT_FALSE(std::regex_search(source, ownReader)) << "a reader of its own";
    EXPECT_NE(source.find("FieldValueFromText(type, text)"), std::string::npos);
    // Each input value set: null, or ConvertParameterValue's.
    std::istringstream lines(source);
    int doors = 0;
    std::string line;
    std::string statement;
    while (std::getline(lines, line)) {
        if (statement.empty() && line.find(".value =") == std::string::npos)
            continue;
        statement += line;
        if (line.find(';') == std::string::npos)
            continue;
        ++doors;
        const bool routed = statement.find("ConvertParameterValue(") != std::string::npos;
        const bool nullOnly = statement.find("db::Value()") != std::string::npos
            && statement.find('?') == std::string::npos;
        EXPECT_TRUE(routed || nullOnly) << statement;
        statement.clear();
    }
    EXPECT_GE(doors, 2) << "the doors of a parameter line were found";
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
