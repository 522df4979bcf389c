// Stored procedures of the database object: parameter lines, running a
// procedure and handing its output values to host variables.

#include "plugin/core/database/ado_form_procs.h"

#include "base/data_text.h"
#include "plugin/core/database/ado_form.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/result.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/host_helpers.h"

#include <limits>
#include <stdexcept>

namespace omx::plugin
{
namespace
{

using db::FieldType;
using db::ParameterDirection;

// The type word of parameter lines: the class library's name of the field
// type, which is the data layer's name (db::fieldTypeName) but for these.
std::string_view parameterTypeWord(FieldType type)
{
    switch (type) {
    case FieldType::Char:
        return "String";
    case FieldType::Picture:
        return "Graphic";
    case FieldType::String:
        return "WideString";
    case FieldType::BigInt:
        return "LargeInt";
    case FieldType::OraBlob:
        return "HugeBlob";
    case FieldType::OraClob:
        return "HugeClob";
    case FieldType::TimeStamp:
        return "SQLTimeStamp";
    case FieldType::FMTBcd:
        return "FMTBcdField";
    default:
        return db::fieldTypeName(type);
    }
}

bool receivesValue(ParameterDirection d)
{
    return d == ParameterDirection::Input || d == ParameterDirection::InputOutput;
}

bool returnsValue(ParameterDirection d)
{
    return d == ParameterDirection::Output || d == ParameterDirection::InputOutput
        || d == ParameterDirection::ReturnValue;
}

template <class Int> db::Value integerOf(const std::string& text)
{
    std::int64_t v = 0;
    if (!ReadDataInteger(text, v) || v < std::numeric_limits<Int>::min()
        || v > std::numeric_limits<Int>::max())
        v = 0;
    return db::Value::integer(v);
}

db::Value booleanOf(const std::string& text)
{
    bool value = false;
    if (!ReadDataBoolean(text, value))
        throw std::invalid_argument("'" + text + "' is not a valid boolean value");
    return db::Value::boolean(value);
}

db::Value floatOf(const std::string& text)
{
    double value = 0;
    if (!ReadDataFloat(text, value, DefaultFormatSettings()))
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return db::Value::real(value);
}

db::Value dateOf(const std::string& text, DataDatePart part)
{
    DateTime value = 0;
    std::int32_t nanoseconds = 0;
    if (!ReadDataDateTime(text, part, value, nanoseconds, DefaultFormatSettings()))
        throw std::invalid_argument("'" + text + "' is not a valid date and time");
    return db::Value::dateTime(value, nanoseconds);
}

// The text of an output value as the script reads it.
std::string outputText(const db::ProcedureParameter& p)
{
    const db::Value& v = p.value;
    if (v.isNull())
        return {};
    if (p.type == FieldType::Boolean)
        return v.asInteger() != 0 ? "True" : "False";
    switch (v.kind()) {
    case db::Value::Kind::Float:
        return DataFloatText(v.asFloat());
    case db::Value::Kind::DateTime:
        return DataDateTimeText(v.toDateTime().value_or(0.0), DataDatePart::DateTime);
    default:
        return v.asText();
    }
}

} // namespace

FieldType ParameterTypeFromWord(std::string_view word)
{
    for (int i = 0; i < db::kFieldTypeCount; ++i)
        if (sameText(word, parameterTypeWord(static_cast<FieldType>(i))))
            return static_cast<FieldType>(i);
    return FieldType::Char; // the class library's String
}

ParameterDirection ParameterDirectionFromWord(std::string_view word)
{
    const auto& words = ParamDirectionWords();
    for (std::size_t i = 0; i < words.size(); ++i)
        if (sameText(word, words[i]))
            return static_cast<ParameterDirection>(i);
    return ParameterDirection::Unknown;
}

db::Value ConvertParameterValue(FieldType type, const std::string& text)
{
    switch (type) {
    case FieldType::SmallInt:
        return integerOf<std::int16_t>(text);
    case FieldType::Integer:
    case FieldType::AutoInc:
        return integerOf<std::int32_t>(text);
    case FieldType::Word:
        return integerOf<std::uint16_t>(text);
    case FieldType::BigInt:
        return integerOf<std::int64_t>(text);
    case FieldType::Boolean:
        return booleanOf(text);
    case FieldType::Float:
    case FieldType::BCD:
    case FieldType::Currency:
        return floatOf(text);
    case FieldType::Date:
        return dateOf(text, DataDatePart::Date);
    case FieldType::Time:
        return dateOf(text, DataDatePart::Time);
    case FieldType::DateTime:
        return dateOf(text, DataDatePart::DateTime);
    default:
        return db::Value::text(text);
    }
}

void TADOForm::AddParameter(const std::string& name, const std::string& type,
    const std::string& direction, const std::string& size, const std::string& value)
{
    m_parameterLines.push_back(name + '\t' + type + '\t' + direction + '\t' + size + '\t' + value);
}

void TADOForm::applyParameterLine(const std::string& line)
{
    std::string parts[5];
    std::size_t pos = 0;
    for (auto& part : parts)
        if (!NextToken(line, pos, '\t', true, part))
            break;
    const std::string& name = parts[0];
    for (auto& p : m_procedureParams) {
        if (!ansiSameText(p.name, name))
            continue;
        if (receivesValue(p.direction))
            p.value = parts[4].empty() ? db::Value() : ConvertParameterValue(p.type, parts[4]);
        return;
    }
    db::ProcedureParameter p;
    p.name = name;
    p.type = ParameterTypeFromWord(parts[1]);
    p.direction = ParameterDirectionFromWord(parts[2]);
    p.size = static_cast<int>(StrToIntDef(parts[3], 0));
    if (receivesValue(p.direction))
        p.value = ConvertParameterValue(p.type, parts[4]);
    m_procedureParams.push_back(std::move(p));
}

void TADOForm::ExecProc(const std::string& procedure, const std::string& resultsTableId)
{
    m_procedureName = procedure;
    m_procedureParams.clear();
    for (const auto& info : m_connection->procedureParameters(procedure)) {
        db::ProcedureParameter p;
        p.name = info.name;
        p.type = info.type;
        p.direction = info.direction;
        p.size = info.size;
        p.isArray = info.isArray;
        m_procedureParams.push_back(std::move(p));
    }
    // A value that cannot be converted ends the action before the procedure runs.
    for (const auto& line : m_parameterLines)
        applyParameterLine(line);
    try {
        if (!resultsTableId.empty()) {
            if (TADOTableForm* t = OpenTable(resultsTableId, "", true, false))
                t->AdoptResult(m_connection->executeProcedure(procedure, m_procedureParams));
        } else {
            m_connection->executeProcedure(procedure, m_procedureParams);
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
    writeOutputParameters();
}

void TADOForm::writeOutputParameters()
{
    for (const auto& p : m_procedureParams) {
        if (!returnsValue(p.direction))
            continue;
        if (!p.isArray || p.value.isNull()) {
            SetHostVariable(p.name, outputText(p));
            continue;
        }
        // One variable an element: the name and the element's index.
        for (std::size_t i = 0; i < p.elements.size(); ++i)
            SetHostVariable(
                p.name + std::to_string(p.lowBound + static_cast<int>(i)), p.elements[i].asText());
    }
}

void TADOForm::ClearParameters(bool clearVariables)
{
    m_parameterLines.clear();
    if (clearVariables)
        for (const auto& p : m_procedureParams)
            if (p.direction == ParameterDirection::Unknown || returnsValue(p.direction)) {
                if (p.isArray && !p.value.isNull())
                    for (std::size_t i = 0; i < p.elements.size(); ++i)
                        SetHostVariable(
                            p.name + std::to_string(p.lowBound + static_cast<int>(i)), "");
                else
                    SetHostVariable(p.name, "");
            }
    m_procedureParams.clear();
}

} // namespace omx::plugin
