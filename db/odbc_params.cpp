/*
 * Turns one parameter's Value into the arguments of SQLBindParameter and back again for output
 * parameters. Every converted value is kept in a member of the caller's BoundParam, and the
 * binding points into that member, so the BoundParam must stay where it is until the statement has
 * run. describeInput builds a comparable InputBinding, and bindDescribed hands it to the driver;
 * bindInput does both for a value's own kind. bindTypedInput binds under the SQL type of a
 * declared procedure field type instead. outputBinding sizes an output parameter's buffer, and
 * readOutput decodes what the driver wrote into it.
 */
#include "db/odbc_params_p.h"

#include <algorithm>
#include <cstring>

namespace omx::db
{

// Binds an input value.
InputBinding describeInput(BoundParam& p, TextPath path, bool roomy)
{
    // A text's declared size: its length, or with `roomy` the room its
    // buffer has, which stays the same from value to value.
    const auto textSize = [roomy](std::size_t length, std::size_t room) {
        // Never below 1, so an empty text still declares a nonzero size. For a text of length 5 in
        // a buffer with room for 15, roomy gives 15 and otherwise 5.
        return std::max<SQLULEN>(1, roomy ? room : length);
    };
    // Each case copies the value into its own member of `p` before pointing the binding at that
    // member, so the pointer lives as long as `p`.
    switch (p.value.kind()) {
    case Value::Kind::Null:
        // A null needs no buffer: the indicator alone says so, under a nominal VARCHAR of size 1.
        p.indicator = SQL_NULL_DATA;
        return { SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.indicator };
    case Value::Kind::Integer:
        p.integer = p.value.asInteger();
        // Fixed-size C types need no buffer length or indicator, so both are left 0 and null.
        return { SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer, 0, nullptr };
    case Value::Kind::Float:
        p.real = p.value.asFloat();
        return { SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0, nullptr };
    case Value::Kind::Text: {
        // On the UTF-8 path the bytes go as they are; otherwise the text is converted to SQLWCHAR
        // units first.
        if (path == TextPath::Utf8) {
            p.narrowText = p.value.textRef();
            p.indicator = SQLLEN(p.narrowText.size());
            const SQLULEN size = textSize(p.narrowText.size(), p.narrowText.capacity());
            // More than 4000 bytes is declared as a long text; a 5000-byte text goes as
            // SQL_LONGVARCHAR. The buffer length is the declared size when roomy, else the text's
            // length.
            return { SQL_C_CHAR,
                SQLSMALLINT(p.narrowText.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR), size, 0,
                p.narrowText.data(), roomy ? SQLLEN(size) : p.indicator, &p.indicator };
        }
        toWide(p.value.textRef(), p.text);
        // The indicator counts bytes while the size counts units: 10 units of a 2-byte SQLWCHAR
        // give an indicator of 20.
        p.indicator = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
        const SQLULEN size = textSize(p.text.size(), p.text.capacity());
        return { SQL_C_WCHAR, SQLSMALLINT(p.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR),
            size, 0, wptr(p.text), roomy ? SQLLEN(size * sizeof(SQLWCHAR)) : p.indicator,
            &p.indicator };
    }
    case Value::Kind::Blob: {
        // The bytes are copied out of the value so that the binding points at storage owned by
        // `p`.
        p.bytes = p.value.blobRef();
        p.indicator = SQLLEN(p.bytes.size());
        const SQLULEN size = textSize(p.bytes.size(), p.bytes.capacity());
        return { SQL_C_BINARY, SQL_VARBINARY, size, 0, p.bytes.data(),
            roomy ? SQLLEN(size) : p.indicator, &p.indicator };
    }
    case Value::Kind::DateTime: {
        // To the nanosecond when the value holds more than milliseconds.
        const std::int32_t nanoseconds = p.value.subMillisecondNanoseconds();
        p.timestamp = toTimestamp(*p.value.toDateTime(), nanoseconds);
        // 23 characters is a timestamp to the millisecond (19 plus the point plus 3 digits); 29 is
        // one to the nanosecond (19 plus 1 plus 9).
        return { SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, SQLULEN(nanoseconds ? 29 : 23),
            SQLSMALLINT(nanoseconds ? 9 : 3), &p.timestamp, 0, nullptr };
    }
    case Value::Kind::Decimal: {
        // Its digits, as an exact numeric of their precision and scale.
        const std::string digits = p.value.asText();
        // The scale counts the characters after the point. For "-123.45" the point is at 4 of 7
        // characters, which gives a scale of 2.
        const std::size_t point = digits.find('.');
        const SQLSMALLINT scale
            = point == std::string::npos ? 0 : SQLSMALLINT(digits.size() - point - 1);
        // The precision counts only the digits: "-123.45" gives 5. It is at least 1, even for a
        // text with no digits.
        const SQLULEN precision = std::max<SQLULEN>(1,
            SQLULEN(std::count_if(
                digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })));
        if (path == TextPath::Utf8) {
            p.narrowText = digits;
            p.indicator = SQLLEN(p.narrowText.size());
            // Unlike a text, a decimal is declared at its precision and scale; only the buffer
            // length follows `roomy`.
            return { SQL_C_CHAR, SQL_NUMERIC, precision, scale, p.narrowText.data(),
                SQLLEN(roomy ? p.narrowText.capacity() : p.narrowText.size()), &p.indicator };
        }
        toWide(digits, p.text);
        p.indicator = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
        return { SQL_C_WCHAR, SQL_NUMERIC, precision, scale, wptr(p.text),
            SQLLEN((roomy ? p.text.capacity() : p.text.size()) * sizeof(SQLWCHAR)), &p.indicator };
    }
    }
    // Reached only for a kind none of the cases handles; it declares the same shape as a null
    // without setting the indicator.
    return { SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.indicator };
}

void bindDescribed(SQLHSTMT stmt, SQLUSMALLINT index, const InputBinding& b)
{
    // A failure goes to check with the statement handle and the call's name.
    check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, b.cType, b.sqlType, b.columnSize, b.digits,
              b.buffer, b.bufferLength, b.indicator),
        SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

void bindInput(SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p, TextPath path)
{
    // Always the exact, non-roomy description, and always bound again.
    bindDescribed(stmt, index, describeInput(p, path, false));
}

namespace
{

// The SQL type under which a procedure's input of a declared field type is
// sent, so that servers that pick functions by argument types find it; 0 for
// types that are sent as their value's own kind.
SQLSMALLINT typedInputSqlType(FieldType t)
{
    // Word and AutoInc go as INTEGER; BCD, FMTBcd and Currency go as NUMERIC.
    switch (t) {
    case FieldType::SmallInt:
        return SQL_SMALLINT;
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return SQL_INTEGER;
    case FieldType::BigInt:
        return SQL_BIGINT;
    case FieldType::Boolean:
        return SQL_BIT;
    case FieldType::BCD:
    case FieldType::FMTBcd:
    case FieldType::Currency:
        return SQL_NUMERIC;
    case FieldType::Float:
        return SQL_DOUBLE;
    case FieldType::Date:
        return SQL_TYPE_DATE;
    case FieldType::Time:
        return SQL_TYPE_TIME;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return SQL_TYPE_TIMESTAMP;
    // 0 makes bindTypedInput fall back to bindInput.
    default:
        return 0;
    }
}

} // namespace

void bindTypedInput(SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p, FieldType type, TextPath path)
{
    const SQLSMALLINT sqlType = typedInputSqlType(type);
    // A null of its declared type, so that the server finds the routine
    // that takes it.
    if (sqlType != 0 && p.value.isNull()) {
        p.indicator = SQL_NULL_DATA;
        // No buffer is passed, but the column size gives a typed null a plausible shape: 38 for a
        // numeric, 23 for a timestamp, 10 for a date ("yyyy-mm-dd"), 8 for a time ("hh:mm:ss") and
        // 0 for the rest.
        check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                  sqlType == SQL_NUMERIC              ? 38
                      : sqlType == SQL_TYPE_TIMESTAMP ? 23
                      : sqlType == SQL_TYPE_DATE      ? 10
                      : sqlType == SQL_TYPE_TIME      ? 8
                                                      : 0,
                  0, nullptr, 0, &p.indicator),
            SQL_HANDLE_STMT, stmt, "SQLBindParameter");
        return;
    }
    // A date or time kind given a text (a TIME past a day, a zero date) is
    // sent as that text, which the server reads as it holds it.
    if (sqlType == 0 || (isDateTimeType(type) && p.value.kind() != Value::Kind::DateTime)) {
        bindInput(stmt, index, p, path);
        return;
    }
    SQLRETURN rc = SQL_SUCCESS;
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
        // A whole number past the signed range (an unsigned 64-bit value)
        // is held as its digits and sent as the unsigned integer it is.
        if (p.value.kind() == Value::Kind::Decimal && isUnsigned64Text(p.value.asText())) {
            p.unsignedInteger = std::stoull(p.value.asText());
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_UBIGINT, SQL_BIGINT, 0, 0,
                &p.unsignedInteger, 0, nullptr);
            break;
        }
        // A boolean also goes through the 64-bit C type, declared as SQL_BIT.
        p.integer = p.value.asInteger();
        rc = SQLBindParameter(
            stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, sqlType, 0, 0, &p.integer, 0, nullptr);
        break;
    case SQL_DOUBLE:
        p.real = p.value.asFloat();
        rc = SQLBindParameter(
            stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, sqlType, 0, 0, &p.real, 0, nullptr);
        break;
    case SQL_NUMERIC:
        // Declared at a fixed precision of 38 and scale of 10, whatever digits the value has,
        // unlike describeInput's derived ones.
        if (path == TextPath::Utf8) {
            p.narrowText = p.value.asText();
            p.indicator = SQLLEN(p.narrowText.size());
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, 38, 10,
                p.narrowText.data(), p.indicator, &p.indicator);
            break;
        }
        p.text = toWide(p.value.asText());
        p.indicator = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, 38, 10,
            wptr(p.text), p.indicator, &p.indicator);
        break;
    default: {
        // To the nanosecond when the value holds more than milliseconds; a
        // date has no time, a time no date.
        const std::int32_t nanoseconds = p.value.subMillisecondNanoseconds();
        p.timestamp = toTimestamp(*p.value.toDateTime(), nanoseconds);
        const bool fraction = p.timestamp.fraction != 0;
        // A date carries no fraction digits. Otherwise a value below the millisecond takes 9
        // digits, one with milliseconds takes 3, and a whole second takes 0.
        const SQLSMALLINT digits = sqlType == SQL_TYPE_DATE ? 0
            : nanoseconds                                   ? 9
            : fraction                                      ? 3
                                                            : 0;
        // The size adds the point and the digits: a time with 3 digits declares 8 + 4 = 12, and a
        // timestamp with 9 digits declares 19 + 10 = 29.
        const SQLULEN size = sqlType == SQL_TYPE_DATE ? 10
            : sqlType == SQL_TYPE_TIME                ? SQLULEN(8 + (digits ? digits + 1 : 0))
                                                      : SQLULEN(19 + (digits ? digits + 1 : 0));
        // Sent as SQL_C_CHAR text on both paths, in the form formatIsoDateTime gives it.
        if (sqlType == SQL_TYPE_TIME) {
            // As its text: the time structure has no fraction of a second.
            p.narrowText
                = formatIsoDateTime(*p.value.toDateTime(), DateTimePart::Time, nanoseconds);
            p.indicator = SQLLEN(p.narrowText.size());
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, size, digits,
                p.narrowText.data(), p.indicator, &p.indicator);
            break;
        }
        if (sqlType == SQL_TYPE_DATE) {
            // Only the calendar part of the converted timestamp is kept.
            p.date = { p.timestamp.year, p.timestamp.month, p.timestamp.day };
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, sqlType, size, 0,
                &p.date, 0, nullptr);
            break;
        }
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, sqlType, size,
            digits, &p.timestamp, 0, nullptr);
        break;
    }
    }
    // One check covers every branch of the switch.
    check(rc, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

// A return value is bound like an output; Input and any other direction go as input.
SQLSMALLINT paramDirection(ParameterDirection d)
{
    switch (d) {
    case ParameterDirection::Output:
        return SQL_PARAM_OUTPUT;
    case ParameterDirection::InputOutput:
        return SQL_PARAM_INPUT_OUTPUT;
    case ParameterDirection::ReturnValue:
        return SQL_PARAM_OUTPUT;
    default:
        return SQL_PARAM_INPUT;
    }
}

// Anything else the column type holds, such as a result column, reads as Unknown.
ParameterDirection directionOfColumnType(SQLSMALLINT t)
{
    switch (t) {
    case SQL_PARAM_INPUT:
        return ParameterDirection::Input;
    case SQL_PARAM_INPUT_OUTPUT:
        return ParameterDirection::InputOutput;
    case SQL_PARAM_OUTPUT:
        return ParameterDirection::Output;
    case SQL_RETURN_VALUE:
        return ParameterDirection::ReturnValue;
    default:
        return ParameterDirection::Unknown;
    }
}

OutputBinding outputBinding(FieldType t, int size, TextPath path)
{
    // Integers and booleans are all read into a 64-bit buffer; only the declared SQL type differs.
    if (isIntegerType(t) || t == FieldType::Boolean)
        return { SQL_C_SBIGINT,
            t == FieldType::Boolean ? SQLSMALLINT(SQL_BIT) : SQLSMALLINT(SQL_INTEGER),
            sizeof(SQLBIGINT) };
    if (isFloatType(t))
        return { SQL_C_DOUBLE, SQL_DOUBLE, sizeof(double) };
    // Every date or time kind is read whole into a timestamp structure.
    if (isDateTimeType(t))
        return { SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT) };
    // A size of 0 or below gives room for 8000 characters or bytes.
    const std::size_t chars = size > 0 ? std::size_t(size) : 8000;
    // Memo and FmtMemo are blob types that still read as text.
    if (isBlobType(t) && t != FieldType::Memo && t != FieldType::FmtMemo)
        return { SQL_C_BINARY, SQL_VARBINARY, chars };
    if (path == TextPath::Utf8)
        return { SQL_C_CHAR, SQL_VARCHAR, chars * 4 + 1 };
    // One more unit for the terminator: a size of 100 gives 202 bytes with a 2-byte SQLWCHAR.
    return { SQL_C_WCHAR, SQL_WVARCHAR, (chars + 1) * sizeof(SQLWCHAR) };
}

Value readOutput(const OutputBinding& b, const BoundParam& p)
{
    // A null is answered before the buffer is looked at.
    if (p.indicator == SQL_NULL_DATA)
        return Value();
    const unsigned char* data = p.outBuffer.data();
    switch (b.cType) {
    case SQL_C_SBIGINT: {
        SQLBIGINT v;
        std::memcpy(&v, data, sizeof v);
        return Value::integer(v);
    }
    case SQL_C_DOUBLE: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return Value::real(v);
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, data, sizeof t);
        return fromTimestamp(t);
    }
    case SQL_C_BINARY: {
        // The indicator is clamped to between 0 and the buffer's size, so a negative or oversized
        // length reads no more than the buffer.
        const std::size_t n
            = std::min<std::size_t>(std::size_t(std::max<SQLLEN>(p.indicator, 0)), b.bytes);
        return Value::blob(Blob(data, data + n));
    }
    case SQL_C_CHAR: {
        // One byte stays reserved for the terminator. When the total is unknown, the whole
        // remainder is read; with 401 bytes and an indicator of 500, that gives 400.
        const std::size_t max = b.bytes - 1;
        const std::size_t n = p.indicator == SQL_NO_TOTAL
            ? max
            : std::min(max, std::size_t(std::max<SQLLEN>(p.indicator, 0)));
        return Value::text(std::string(reinterpret_cast<const char*>(data), n));
    }
    default: {
        // The indicator counts bytes but the length is in units, and one unit is kept for the
        // terminator.
        const std::size_t max = b.bytes / sizeof(SQLWCHAR) - 1;
        std::size_t n = p.indicator == SQL_NO_TOTAL
            ? max
            : std::size_t(std::max<SQLLEN>(p.indicator, 0)) / sizeof(SQLWCHAR);
        n = std::min(n, max);
        WString w(n, 0);
        std::memcpy(w.data(), data, n * sizeof(SQLWCHAR));
        // Converted to UTF-8, like every text Value.
        return Value::text(toUtf8(w));
    }
    }
}

} // namespace omx::db
