// Stored procedures of the database object: parameter lines, running a
// procedure and handing its output values to host variables.

#include "plugin/core/database/ado_form_procs.h"

#include "base/data_text.h"
#include "plugin/core/database/ado_form.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/result.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/table_field_text.h"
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

// The least and greatest value of a whole-number parameter: the signed
// kind's range, or from 0 to its unsigned range. A BigInt's unsigned end
// (2^64 - 1) is held as an exact decimal.
struct WholeRange {
    std::int64_t least;
    std::uint64_t greatest;
};

WholeRange wholeRange(FieldType type, bool isUnsigned)
{
    switch (type) {
    case FieldType::SmallInt:
        return isUnsigned ? WholeRange { 0, 65535 } : WholeRange { -32768, 32767 };
    case FieldType::Word:
        return { 0, 65535 };
    case FieldType::Integer:
    case FieldType::AutoInc:
        return isUnsigned ? WholeRange { 0, 4294967295u }
                          : WholeRange { -2147483648LL, 2147483647 };
    default:
        return isUnsigned ? WholeRange { 0, std::numeric_limits<std::uint64_t>::max() }
                          : WholeRange { std::numeric_limits<std::int64_t>::min(),
                                std::uint64_t(std::numeric_limits<std::int64_t>::max()) };
    }
}

bool inRange(const db::Value& v, const WholeRange& range)
{
    if (v.kind() == db::Value::Kind::Integer) {
        const std::int64_t i = v.asInteger();
        return i >= range.least && (i < 0 || std::uint64_t(i) <= range.greatest);
    }
    // Past the signed range: the digits of an unsigned 64-bit value.
    return range.greatest > std::uint64_t(std::numeric_limits<std::int64_t>::max());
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
        // A date without a time, a time without a date.
        return DataDateTimeText(v.toDateTime().value_or(0.0),
            p.type == FieldType::Date       ? DataDatePart::Date
                : p.type == FieldType::Time ? DataDatePart::Time
                                            : DataDatePart::DateTime);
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

db::Value ConvertParameterValue(FieldType type, const std::string& text, bool isUnsigned)
{
    // The text-to-value reader of every field: the whole text as one value
    // of the type, or an error naming the text.
    db::Value v = FieldValueFromText(type, text);
    if (db::isIntegerType(type) && !v.isNull()) {
        const WholeRange range = wholeRange(type, isUnsigned);
        if (!inRange(v, range))
            throw db::DatabaseError("Dataset",
                "'" + text + "' is out of range for " + (isUnsigned ? "unsigned " : "")
                    + std::string(parameterTypeWord(type)) + " (" + std::to_string(range.least)
                    + " to " + std::to_string(range.greatest) + ")");
    }
    return v;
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
            p.value = parts[4].empty() ? db::Value()
                                       : ConvertParameterValue(p.type, parts[4], p.isUnsigned);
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
        p.isUnsigned = info.isUnsigned;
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
