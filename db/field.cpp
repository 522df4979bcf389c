/*
 * Moves field values between the forms a field holds and the values or texts callers give. Field
 * reads its current value from the owning Dataset by index on every call. setValue and setAsString
 * pass input through convertForField, which picks a converter from the type groups, before writing
 * through the dataset. Type names map to enum values by position in one name array kept in
 * FieldType's order. normalizeFromDatabase is the lossless text-to-value step for values read
 * back. Failed conversions raise DatabaseError with "Dataset" as its source.
 */
#include "db/field.h"

#include "base/data_text.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "db/field_convert_p.h"

#include <array>
#include <cmath>
#include <optional>

namespace omx::db
{

namespace
{

// Indexed by the FieldType value, so the names must stay in enum order. More names than
// kFieldTypeCount will not compile, and fewer leave empty views at the end.
constexpr std::array<std::string_view, kFieldTypeCount> kTypeNames = {
    "Unknown",
    "Char",
    "SmallInt",
    "Integer",
    "Word",
    "Boolean",
    "Float",
    "Currency",
    "BCD",
    "Date",
    "Time",
    "DateTime",
    "Bytes",
    "VarBytes",
    "AutoInc",
    "Blob",
    "Memo",
    "Picture",
    "FmtMemo",
    "ParadoxOle",
    "dBaseOle",
    "TypedBinary",
    "Cursor",
    "FixedChar",
    "String",
    "BigInt",
    "ADT",
    "Array",
    "Reference",
    "DataSet",
    "OraBlob",
    "OraClob",
    "Variant",
    "Interface",
    "Dispatch",
    "Guid",
    "TimeStamp",
    "FMTBcd",
};

// The value of an AsString text for a date, time, date-time or Boolean
// field, by the data reader: dates and times in the ISO form only, each
// kind with its own parts; nothing for any other text.
std::optional<Value> dataValueOf(FieldType type, std::string_view text)
{
    // A failed read gives nullopt, so setAsString can still try its text fallbacks.
    if (type == FieldType::Boolean) {
        bool b = false;
        if (ReadDataBoolean(text, b))
            return Value::boolean(b);
        return std::nullopt;
    }
    // Built once on first use and shared by every later call.
    static const FormatSettings iso = [] {
        FormatSettings fs = FormatSettings::fixed();
        fs.DateSeparator = '\x01'; // no short date: the ISO form alone
        fs.TimeSeparator = ':';
        fs.DecimalSeparator = '.';
        fs.TimeAMString.clear();
        fs.TimePMString.clear();
        return fs;
    }();
    // DateTime, TimeStamp and any other type read the full date-time part.
    const DataDatePart part = type == FieldType::Date ? DataDatePart::Date
        : type == FieldType::Time                     ? DataDatePart::Time
                                                      : DataDatePart::DateTime;
    DateTime d = 0;
    std::int32_t nanoseconds = 0;
    if (ReadDataDateTime(text, part, d, nanoseconds, iso))
        return Value::dateTime(d, nanoseconds);
    return std::nullopt;
}

DatabaseError conversionError(const Value& v, const char* what)
{
    return DatabaseError("Dataset", "'" + v.asText() + "' is not a valid " + what);
}

Value toIntegerValue(const Value& v)
{
    // A DateTime value is refused even if toInteger gives a number, so a date never becomes a
    // count.
    if (auto i = v.toInteger(); i && v.kind() != Value::Kind::DateTime)
        return Value::integer(*i);
    // An unsigned 64-bit integer past the signed range is kept as its digits.
    if (v.kind() == Value::Kind::Decimal || v.kind() == Value::Kind::Text)
        if (auto d = Value::decimal(v.asText()); d && isUnsigned64Text(d->asText()))
            return *std::move(d);
    throw conversionError(v, "integer value");
}

Value toBooleanValue(const Value& v)
{
    // Any non-zero number is true, for example -1 or 0.5. Only Integer, Float and readable Text
    // convert; every other kind raises.
    if (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Float)
        return Value::boolean(v.asFloat() != 0.0);
    if (v.kind() == Value::Kind::Text)
        if (auto b = parseBooleanText(v.textRef()))
            return Value::boolean(*b);
    throw conversionError(v, "boolean value");
}

Value toFloatValue(const Value& v)
{
    if (auto d = v.toFloat(); d && v.kind() != Value::Kind::DateTime)
        return Value::real(*d);
    throw conversionError(v, "floating point value");
}

// An exact decimal keeps every digit it is given: text is read as it is
// written, a double by the shortest text that reads back as it.
Value toDecimalValue(const Value& v)
{
    // Values of other kinds are read through their text. DateTime and Blob values raise.
    if (v.kind() == Value::Kind::Decimal)
        return v;
    if (v.kind() != Value::Kind::DateTime && v.kind() != Value::Kind::Blob)
        if (auto d = Value::decimal(v.asText()))
            return *std::move(d);
    throw conversionError(v, "floating point value");
}

Value toDateTimeValue(FieldType type, const Value& v)
{
    // Exact ISO text comes first. A Time field then also keeps duration text, trimmed, as text.
    // Other text and non-DateTime kinds fall back to toDateTime, and raise when that has no value.
    if (v.kind() == Value::Kind::Text) {
        if (auto d = parseIsoDateTimeExact(v.textRef()))
            return Value::dateTime(d->days, d->nanoseconds);
        const std::string_view t = trimView(v.textRef());
        if (type == FieldType::Time && isDurationText(t))
            return Value::text(std::string(t));
    } else if (v.kind() == Value::Kind::DateTime) {
        return v;
    }
    if (auto d = v.toDateTime())
        return Value::dateTime(*d);
    throw conversionError(v, "date and time");
}

Value toTextValue(const Value& v)
{
    return Value::text(v.asText());
}

} // namespace

std::string_view fieldTypeName(FieldType type)
{
    // An index past the array, from an out-of-range cast, gives "Unknown".
    const auto i = static_cast<std::size_t>(type);
    return i < kTypeNames.size() ? kTypeNames[i] : kTypeNames[0];
}

FieldType fieldTypeFromName(std::string_view name)
{
    // Compared without case, in enum order. A name not found gives Unknown, the same as the name
    // "Unknown" itself.
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (sameText(kTypeNames[i], name))
            return static_cast<FieldType>(i);
    return FieldType::Unknown;
}

bool isTextType(FieldType t)
{
    static constexpr FieldType list[]
        = { FieldType::Char, FieldType::FixedChar, FieldType::String, FieldType::Guid };
    return isOneOf(t, list);
}

bool isDataValueType(FieldType t)
{
    static constexpr FieldType list[]
        = { FieldType::Unknown, FieldType::Blob, FieldType::Picture, FieldType::ParadoxOle,
              FieldType::dBaseOle, FieldType::TypedBinary, FieldType::Cursor, FieldType::ADT,
              FieldType::Array, FieldType::Reference, FieldType::DataSet, FieldType::OraBlob,
              FieldType::OraClob, FieldType::Variant, FieldType::Interface, FieldType::Dispatch };
    return !isOneOf(t, list);
}

bool isWholeNumberType(FieldType t)
{
    static constexpr FieldType list[]
        = { FieldType::SmallInt, FieldType::Integer, FieldType::Word, FieldType::BigInt };
    return isOneOf(t, list);
}

bool isFractionalType(FieldType t)
{
    static constexpr FieldType list[] = { FieldType::Float, FieldType::Currency, FieldType::BCD };
    return isOneOf(t, list);
}

bool isIntegerType(FieldType t)
{
    return isWholeNumberType(t) || t == FieldType::AutoInc;
}

bool isFloatType(FieldType t)
{
    return isFractionalType(t) || t == FieldType::FMTBcd;
}

bool isExactDecimalType(FieldType t)
{
    static constexpr FieldType list[] = { FieldType::Currency, FieldType::BCD, FieldType::FMTBcd };
    return isOneOf(t, list);
}

bool isDateTimeType(FieldType t)
{
    static constexpr FieldType list[]
        = { FieldType::Date, FieldType::Time, FieldType::DateTime, FieldType::TimeStamp };
    return isOneOf(t, list);
}

bool isBlobType(FieldType t)
{
    static constexpr FieldType list[] = {
        FieldType::Bytes,
        FieldType::VarBytes,
        FieldType::Blob,
        FieldType::Memo,
        FieldType::Picture,
        FieldType::FmtMemo,
        FieldType::ParadoxOle,
        FieldType::dBaseOle,
        FieldType::TypedBinary,
        FieldType::OraBlob,
        FieldType::OraClob,
    };
    return isOneOf(t, list);
}

std::optional<bool> parseBooleanText(std::string_view text)
{
    // The text is trimmed and compared without case, so " YES " is true. Empty text matches
    // neither list.
    static constexpr std::string_view yes[] = { "true", "t", "yes", "y", "1", "-1", "on" };
    static constexpr std::string_view no[] = { "false", "f", "no", "n", "0", "off" };
    const std::string_view t = trimView(text);
    for (auto w : yes)
        if (sameText(t, w))
            return true;
    for (auto w : no)
        if (sameText(t, w))
            return false;
    return std::nullopt;
}

// The order of the tests matters. Currency, BCD and FMTBcd are also float types, so the
// exact-decimal test must come first or they would be stored as doubles. Memo, FmtMemo and OraClob
// are also blob types, and the text branch catches them first so they hold text. Null returns
// unchanged for every type.
Value convertForField(FieldType type, const Value& value)
{
    if (value.isNull())
        return value;
    if (isIntegerType(type))
        return toIntegerValue(value);
    if (type == FieldType::Boolean)
        return toBooleanValue(value);
    if (isExactDecimalType(type))
        return toDecimalValue(value);
    if (isFloatType(type))
        return toFloatValue(value);
    if (isDateTimeType(type))
        return toDateTimeValue(type, value);
    if (isTextType(type) || type == FieldType::Memo || type == FieldType::FmtMemo
        || type == FieldType::OraClob)
        return value.kind() == Value::Kind::Text ? value : toTextValue(value);
    if (isBlobType(type))
        return value.kind() == Value::Kind::Blob ? value : Value::blob(value.asBlob());
    // Unknown, Cursor, ADT and the other remaining types keep the value as given.
    return value;
}

bool normalizesText(FieldType type)
{
    // Must name exactly the types normalizeFromDatabase can change, since callers use it to skip
    // that call.
    return isDateTimeType(type) || type == FieldType::Boolean;
}

Value normalizeFromDatabase(FieldType type, Value value)
{
    // Only Text values are looked at. Text that does not parse is returned unchanged, so this
    // never raises.
    if (value.kind() == Value::Kind::Text) {
        if (isDateTimeType(type)) {
            if (auto d = parseIsoDateTimeExact(value.textRef()))
                return Value::dateTime(d->days, d->nanoseconds);
        } else if (type == FieldType::Boolean) {
            if (auto b = parseBooleanText(value.textRef()))
                return Value::boolean(*b);
        }
    }
    return value;
}

// The read-only flag starts from the description but is kept apart, so setReadOnly can change it
// without touching the description.
Field::Field(Dataset& dataset, int index, FieldDescription description)
    : m_dataset(dataset)
    , m_index(index)
    , m_desc(std::move(description))
    , m_readOnly(m_desc.readOnly)
{
}

// No copy is cached: each call asks the dataset, which answers for its current record.
Value Field::value() const
{
    return m_dataset.fieldValue(m_index);
}

std::string Field::asString() const
{
    const Value v = value();
    // Null gives empty text for every type, Boolean included.
    if (v.isNull())
        return {};
    switch (m_desc.type) {
    case FieldType::Boolean:
        // Goes through asBoolean, so stored text "yes" shows as "True" and unreadable text as
        // "False".
        return asBoolean() ? "True" : "False";
    case FieldType::Date:
        if (auto d = v.toDateTime())
            return formatIsoDateTime(*d, DateTimePart::Date);
        break;
    case FieldType::Time:
        if (auto d = v.toDateTime())
            return formatIsoDateTime(*d, DateTimePart::Time);
        break;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        // A value already of DateTime kind uses its own asText. Other kinds that convert are
        // formatted in ISO. Values that do not convert fall through to asText below, for example
        // kept zero-date text.
        if (auto d = v.toDateTime())
            return v.kind() == Value::Kind::DateTime ? v.asText() : formatIsoDateTime(*d);
        break;
    default:
        break;
    }
    return v.asText();
}

bool Field::asBoolean() const
{
    const Value v = value();
    // Text that is not a yes or no word counts as false. A number is true when it is non-zero.
    if (v.kind() == Value::Kind::Text)
        return parseBooleanText(v.textRef()).value_or(false);
    return v.asFloat() != 0.0;
}

void Field::setValue(const Value& value)
{
    // Checked before conversion, so a read-only field raises even for input that could not be
    // converted.
    if (m_readOnly)
        throw DatabaseError("Dataset", "Field '" + name() + "' cannot be modified");
    m_dataset.setFieldValue(m_index, convertForField(m_desc.type, value));
}

void Field::setAsString(std::string_view text, char decimalSeparator)
{
    // Unknown counts as text here, so empty text stays an empty string for it.
    const bool textual = isTextType(m_desc.type) || m_desc.type == FieldType::Memo
        || m_desc.type == FieldType::FmtMemo || m_desc.type == FieldType::Unknown;
    // For example, "" for an Integer or Date field stores null, not 0 or a zero date.
    if (text.empty() && !textual) {
        setValue(Value());
        return;
    }
    // Text is read by the data reader first. Only if that fails are the duration and zero-date
    // cases tried.
    if (isDateTimeType(m_desc.type) || m_desc.type == FieldType::Boolean) {
        if (auto v = dataValueOf(m_desc.type, text)) {
            setValue(*v);
            return;
        }
        // A server's TIME outside a day and a zero date are kept as text;
        // any other text is refused by the conversion.
        const std::string_view t = trimView(text);
        if (!(m_desc.type == FieldType::Time && isDurationText(t)) && !isZeroDateText(t))
            throw DatabaseError("Dataset",
                "'" + std::string(text) + "' is not a valid "
                    + (m_desc.type == FieldType::Boolean ? "boolean value" : "date and time"));
        // Stored through setValue, which converts the trimmed text again for the field's type.
        setValue(Value::text(std::string(t)));
        return;
    }
    std::string t(text);
    // With ',' as the separator, "1.234,5" becomes "1,234.5". Integer fields are not rewritten, so
    // "1,5" reaches their conversion unchanged.
    if (isFloatType(m_desc.type) && decimalSeparator != '.') {
        for (char& c : t)
            if (c == decimalSeparator)
                c = '.';
            else if (c == '.')
                c = ','; // a "." is not a decimal point here; make it unreadable
    }
    // All other types hand the text to setValue, where convertForField reads it for the field's
    // type.
    setValue(Value::text(std::move(t)));
}

} // namespace omx::db
