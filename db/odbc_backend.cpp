#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/text_util_p.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace omx::db
{

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC with 2-byte SQLWCHAR expected");

namespace
{

// --- text ------------------------------------------------------------------------

using WString = std::basic_string<SQLWCHAR>;

WString toWide(std::string_view s)
{
    WString out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        int len = 1;
        if (b >= 0xF0) {
            len = 4;
            c = b & 0x07;
        } else if (b >= 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xC0) {
            len = 2;
            c = b & 0x1F;
        }
        if (i + std::size_t(len) > s.size()) {
            c = 0xFFFD;
            len = int(s.size() - i);
        } else {
            for (int k = 1; k < len; ++k)
                c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
        }
        i += std::size_t(len);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += SQLWCHAR(0xD800 + (c >> 10));
            out += SQLWCHAR(0xDC00 + (c & 0x3FF));
        } else {
            out += SQLWCHAR(c);
        }
    }
    return out;
}

std::string toUtf8(const SQLWCHAR* w, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = w[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        char bytes[4];
        out.append(bytes, encodeUtf8(bytes, c));
    }
    return out;
}

std::string toUtf8(const WString& w)
{
    return toUtf8(w.data(), w.size());
}

SQLWCHAR* wptr(WString& w)
{
    return w.data();
}

// --- errors ----------------------------------------------------------------------

DatabaseError diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR message[2048];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string text, firstState;
    int firstNative = 0;
    for (SQLSMALLINT rec = 1; rec <= 5; ++rec) {
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, rec, state, &native, message,
            SQLSMALLINT(sizeof message / sizeof message[0]), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const std::string line = toUtf8(message, std::size_t(std::min<int>(length, 2047)));
        if (rec == 1) {
            firstState = toUtf8(state, 5);
            firstNative = int(native);
        }
        if (text.find(line) == std::string::npos)
            text += (text.empty() ? "" : "\n") + line;
    }
    if (text.empty())
        text = fallback;
    return DatabaseError("ODBC", text, firstState.empty() ? "HY000" : firstState, firstNative);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagnostics(type, handle, std::string(what) + " failed");
}

// --- types -----------------------------------------------------------------------

struct SqlTypeRule {
    SQLSMALLINT sqlType;
    FieldType fieldType;
};
constexpr SqlTypeRule kSqlTypes[] = {
    { SQL_CHAR, FieldType::FixedChar },
    { SQL_VARCHAR, FieldType::Char },
    { SQL_LONGVARCHAR, FieldType::Memo },
    { SQL_WCHAR, FieldType::FixedChar },
    { SQL_WVARCHAR, FieldType::String },
    { SQL_WLONGVARCHAR, FieldType::Memo },
    { SQL_SMALLINT, FieldType::SmallInt },
    { SQL_TINYINT, FieldType::SmallInt },
    { SQL_INTEGER, FieldType::Integer },
    { SQL_BIGINT, FieldType::BigInt },
    { SQL_BIT, FieldType::Boolean },
    { SQL_REAL, FieldType::Float },
    { SQL_FLOAT, FieldType::Float },
    { SQL_DOUBLE, FieldType::Float },
    { SQL_DECIMAL, FieldType::BCD },
    { SQL_NUMERIC, FieldType::BCD },
    { SQL_TYPE_DATE, FieldType::Date },
    { SQL_TYPE_TIME, FieldType::Time },
    { SQL_TYPE_TIMESTAMP, FieldType::DateTime },
    { SQL_DATE, FieldType::Date },
    { SQL_TIME, FieldType::Time },
    { SQL_TIMESTAMP, FieldType::DateTime },
    { SQL_BINARY, FieldType::Bytes },
    { SQL_VARBINARY, FieldType::VarBytes },
    { SQL_LONGVARBINARY, FieldType::Blob },
    { SQL_GUID, FieldType::Guid },
};

FieldType fieldTypeOf(SQLSMALLINT sqlType, int precision, int scale)
{
    for (const SqlTypeRule& r : kSqlTypes)
        if (r.sqlType == sqlType) {
            if (r.fieldType == FieldType::BCD && (precision > 18 || scale > 4))
                return FieldType::FMTBcd;
            return r.fieldType;
        }
    return FieldType::String;
}

// How a column's data is read.
enum class Fetch { Integer, Float, Decimal, Date, Time, Timestamp, Binary, Text };

Fetch fetchKindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
        return Fetch::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Fetch::Float;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return Fetch::Decimal;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return Fetch::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return Fetch::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return Fetch::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Fetch::Binary;
    default:
        return Fetch::Text;
    }
}

Value fromTimestamp(const SQL_TIMESTAMP_STRUCT& t)
{
    const auto d = encodeDateTime(
        t.year, t.month, t.day, t.hour, t.minute, t.second, int(t.fraction / 1000000));
    return d ? Value::dateTime(*d) : Value();
}

// Reads a long value in pieces.
template <typename Char>
bool getChunks(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT cType, std::basic_string<Char>& out)
{
    out.clear();
    Char buffer[4096 / sizeof(Char)];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, col, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return false;
        const std::size_t terminator = cType == SQL_C_BINARY ? 0 : 1;
        const std::size_t capacity = sizeof buffer / sizeof(Char) - terminator;
        std::size_t got = capacity;
        if (indicator != SQL_NO_TOTAL && std::size_t(indicator) / sizeof(Char) <= capacity)
            got = std::size_t(indicator) / sizeof(Char);
        out.append(buffer, got);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

Value readColumn(SQLHSTMT stmt, SQLUSMALLINT col, Fetch kind)
{
    SQLLEN indicator = 0;
    switch (kind) {
    case Fetch::Integer: {
        SQLBIGINT v = 0;
        check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        return indicator == SQL_NULL_DATA ? Value() : Value::integer(v);
    }
    case Fetch::Float: {
        double v = 0;
        check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        return indicator == SQL_NULL_DATA ? Value() : Value::real(v);
    }
    case Fetch::Date: {
        SQL_DATE_STRUCT d {};
        check(SQLGetData(stmt, col, SQL_C_TYPE_DATE, &d, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return Value();
        const auto v = encodeDateTime(d.year, d.month, d.day);
        return v ? Value::dateTime(*v) : Value();
    }
    case Fetch::Time: {
        SQL_TIME_STRUCT t {};
        check(SQLGetData(stmt, col, SQL_C_TYPE_TIME, &t, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return Value();
        const auto v = encodeDateTime(1899, 12, 30, t.hour, t.minute, t.second);
        return v ? Value::dateTime(*v) : Value();
    }
    case Fetch::Timestamp: {
        SQL_TIMESTAMP_STRUCT t {};
        check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &t, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        return indicator == SQL_NULL_DATA ? Value() : fromTimestamp(t);
    }
    case Fetch::Binary: {
        std::basic_string<unsigned char> bytes;
        if (!getChunks(stmt, col, SQL_C_BINARY, bytes))
            return Value();
        return Value::blob(Blob(bytes.begin(), bytes.end()));
    }
    case Fetch::Decimal: {
        std::basic_string<char> text;
        if (!getChunks(stmt, col, SQL_C_CHAR, text))
            return Value();
        if (auto d = Value::text(text).toFloat())
            return Value::real(*d);
        return Value::text(text);
    }
    case Fetch::Text:
        break;
    }
    WString text;
    if (!getChunks(stmt, col, SQL_C_WCHAR, text))
        return Value();
    return Value::text(toUtf8(text));
}

// --- handles ---------------------------------------------------------------------

class Statement
{
public:
    explicit Statement(SQLHDBC dbc)
    {
        check(
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    }
    ~Statement()
    {
        if (m_handle)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return m_handle; }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

// Storage for one bound parameter; must stay put until the statement ran.
struct BoundParam {
    Value value;
    WString text;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp {};
    Blob bytes;
    SQLLEN indicator = 0;
    std::vector<unsigned char> outBuffer; // output parameters
};

SQL_TIMESTAMP_STRUCT toTimestamp(double days)
{
    const DateTimeParts p = decodeDateTime(days);
    SQL_TIMESTAMP_STRUCT t {};
    t.year = SQLSMALLINT(p.year);
    t.month = SQLUSMALLINT(p.month);
    t.day = SQLUSMALLINT(p.day);
    t.hour = SQLUSMALLINT(p.hour);
    t.minute = SQLUSMALLINT(p.minute);
    t.second = SQLUSMALLINT(p.second);
    t.fraction = SQLUINTEGER(p.millisecond) * 1000000u;
    return t;
}

// Binds an input value.
void bindInput(SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p)
{
    SQLRETURN rc = SQL_SUCCESS;
    switch (p.value.kind()) {
    case Value::Kind::Null:
        p.indicator = SQL_NULL_DATA;
        rc = SQLBindParameter(
            stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.indicator);
        break;
    case Value::Kind::Integer:
        p.integer = p.value.asInteger();
        rc = SQLBindParameter(
            stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer, 0, nullptr);
        break;
    case Value::Kind::Float:
        p.real = p.value.asFloat();
        rc = SQLBindParameter(
            stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0, nullptr);
        break;
    case Value::Kind::Text: {
        p.text = toWide(p.value.textRef());
        p.indicator = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
        const SQLULEN size = std::max<SQLULEN>(1, p.text.size());
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR,
            size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, size, 0, wptr(p.text), p.indicator,
            &p.indicator);
        break;
    }
    case Value::Kind::Blob:
        p.bytes = p.value.blobRef();
        p.indicator = SQLLEN(p.bytes.size());
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
            std::max<SQLULEN>(1, p.bytes.size()), 0, p.bytes.data(), p.indicator, &p.indicator);
        break;
    case Value::Kind::DateTime:
        p.timestamp = toTimestamp(*p.value.toDateTime());
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
            SQL_TYPE_TIMESTAMP, 23, 3, &p.timestamp, 0, nullptr);
        break;
    }
    check(rc, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

// The SQL type under which a procedure's input of a declared field type is
// sent, so that servers that pick functions by argument types find it; 0 for
// types that are sent as their value's own kind.
SQLSMALLINT typedInputSqlType(FieldType t)
{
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
    default:
        return 0;
    }
}

void bindTypedInput(SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p, FieldType type)
{
    const SQLSMALLINT sqlType = typedInputSqlType(type);
    if (sqlType == 0 || p.value.isNull()) {
        bindInput(stmt, index, p);
        return;
    }
    SQLRETURN rc = SQL_SUCCESS;
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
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
        p.text = toWide(p.value.asText());
        p.indicator = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, 38, 10,
            wptr(p.text), p.indicator, &p.indicator);
        break;
    default:
        p.timestamp = toTimestamp(p.value.toDateTime().value_or(0));
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, sqlType,
            sqlType == SQL_TYPE_TIMESTAMP ? 23 : 10, sqlType == SQL_TYPE_TIMESTAMP ? 3 : 0,
            &p.timestamp, 0, nullptr);
        break;
    }
    check(rc, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

// --- results ---------------------------------------------------------------------

class OdbcResult : public Result
{
public:
    OdbcResult(std::unique_ptr<Statement> stmt, std::vector<BoundParam> params)
        : m_stmt(std::move(stmt))
        , m_params(std::move(params))
    {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(h(), &count), SQL_HANDLE_STMT, h(), "SQLNumResultCols");
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i)
            describe(i);
        if (count == 0) {
            SQLLEN rows = -1;
            if (SQL_SUCCEEDED(SQLRowCount(h(), &rows)))
                m_rowsAffected = rows;
        }
    }

    const std::vector<FieldDescription>& columns() const override { return m_columns; }

    bool next() override
    {
        if (m_columns.empty() || m_done)
            return false;
        const SQLRETURN rc = SQLFetch(h());
        if (rc == SQL_NO_DATA) {
            m_done = true;
            return false;
        }
        check(rc, SQL_HANDLE_STMT, h(), "SQLFetch");
        m_row.clear();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            m_row.push_back(readColumn(h(), SQLUSMALLINT(i + 1), m_fetch[i]));
        return true;
    }

    const Value& value(int index) const override
    {
        return m_row.at(static_cast<std::size_t>(index));
    }
    std::int64_t rowsAffected() const override { return m_rowsAffected; }

private:
    SQLHSTMT h() const { return m_stmt->get(); }

    std::string textAttribute(SQLUSMALLINT col, SQLUSMALLINT field) const
    {
        SQLWCHAR buffer[512] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                SQLColAttributeW(h(), col, field, buffer, sizeof buffer, &length, nullptr)))
            return {};
        return toUtf8(
            buffer, std::size_t(std::min<int>(length, int(sizeof buffer)) / int(sizeof(SQLWCHAR))));
    }

    SQLLEN numericAttribute(SQLUSMALLINT col, SQLUSMALLINT field) const
    {
        SQLLEN value = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(h(), col, field, nullptr, 0, nullptr, &value)))
            return 0;
        return value;
    }

    void describe(SQLUSMALLINT col)
    {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(
                  h(), col, name, 512, &nameLength, &sqlType, &size, &decimals, &nullable),
            SQL_HANDLE_STMT, h(), "SQLDescribeCol");
        FieldDescription d;
        d.name = toUtf8(name, std::size_t(std::min<int>(nameLength, 511)));
        d.type = fieldTypeOf(sqlType, int(size), decimals);
        if (isTextType(d.type) || d.type == FieldType::Bytes || d.type == FieldType::VarBytes)
            d.size = size > 0 && size < 0x7FFFFFFF ? int(size) : 0;
        if (d.type == FieldType::BCD || d.type == FieldType::FMTBcd) {
            d.precision = int(size);
            d.scale = decimals;
        }
        d.required = nullable == SQL_NO_NULLS;
        d.baseTable = textAttribute(col, SQL_DESC_BASE_TABLE_NAME);
        d.baseColumn = textAttribute(col, SQL_DESC_BASE_COLUMN_NAME);
        if (d.baseTable.empty())
            d.baseColumn.clear();
        else
            d.baseSchema = textAttribute(col, SQL_DESC_SCHEMA_NAME);
        d.autoIncrement = numericAttribute(col, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
        if (d.autoIncrement && isIntegerType(d.type))
            d.type = FieldType::AutoInc;
        d.readOnly
            = numericAttribute(col, SQL_DESC_UPDATABLE) == SQL_ATTR_READONLY && d.baseTable.empty();
        m_columns.push_back(std::move(d));
        m_fetch.push_back(fetchKindOf(sqlType));
    }

    std::unique_ptr<Statement> m_stmt;
    std::vector<BoundParam> m_params;
    std::vector<FieldDescription> m_columns;
    std::vector<Fetch> m_fetch;
    std::vector<Value> m_row;
    bool m_done = false;
    std::int64_t m_rowsAffected = -1;
};

// Reads every row of a catalog function's result.
std::vector<std::vector<Value>> readAll(Statement& stmt)
{
    std::vector<std::vector<Value>> rows;
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get(), "SQLNumResultCols");
    std::vector<Fetch> kinds;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(
            stmt.get(), i, name, 256, &nameLength, &sqlType, &size, &decimals, &nullable);
        kinds.push_back(fetchKindOf(sqlType));
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLFetch");
        std::vector<Value> row;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            row.push_back(readColumn(stmt.get(), SQLUSMALLINT(i + 1), kinds[i]));
        rows.push_back(std::move(row));
    }
    return rows;
}

const Value& cell(const std::vector<Value>& row, std::size_t column)
{
    static const Value null;
    return column < row.size() ? row[column] : null;
}

// --- last insert id by database ------------------------------------------------------

struct InsertIdRule {
    std::string_view dbms; // prefix of SQL_DBMS_NAME, without case
    std::string_view sql;
};
constexpr InsertIdRule kInsertIdRules[] = {
    { "SQLite", "SELECT last_insert_rowid()" },
    { "PostgreSQL", "SELECT lastval()" },
    { "MySQL", "SELECT LAST_INSERT_ID()" },
    { "MariaDB", "SELECT LAST_INSERT_ID()" },
    { "Microsoft SQL Server", "SELECT SCOPE_IDENTITY()" },
};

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

// C and SQL types for an output parameter of a field type.
struct OutputBinding {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    std::size_t bytes;
};

OutputBinding outputBinding(FieldType t, int size)
{
    if (isIntegerType(t) || t == FieldType::Boolean)
        return { SQL_C_SBIGINT,
            t == FieldType::Boolean ? SQLSMALLINT(SQL_BIT) : SQLSMALLINT(SQL_INTEGER),
            sizeof(SQLBIGINT) };
    if (isFloatType(t))
        return { SQL_C_DOUBLE, SQL_DOUBLE, sizeof(double) };
    if (isDateTimeType(t))
        return { SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT) };
    const std::size_t chars = size > 0 ? std::size_t(size) : 8000;
    if (isBlobType(t) && t != FieldType::Memo && t != FieldType::FmtMemo)
        return { SQL_C_BINARY, SQL_VARBINARY, chars };
    return { SQL_C_WCHAR, SQL_WVARCHAR, (chars + 1) * sizeof(SQLWCHAR) };
}

Value readOutput(const OutputBinding& b, const BoundParam& p)
{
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
        const std::size_t n
            = std::min<std::size_t>(std::size_t(std::max<SQLLEN>(p.indicator, 0)), b.bytes);
        return Value::blob(Blob(data, data + n));
    }
    default: {
        const std::size_t max = b.bytes / sizeof(SQLWCHAR) - 1;
        std::size_t n = p.indicator == SQL_NO_TOTAL
            ? max
            : std::size_t(std::max<SQLLEN>(p.indicator, 0)) / sizeof(SQLWCHAR);
        n = std::min(n, max);
        WString w(n, 0);
        std::memcpy(w.data(), data, n * sizeof(SQLWCHAR));
        return Value::text(toUtf8(w));
    }
    }
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || c == '$' || c == '#' || c == '@';
    });
}

// --- the back end ----------------------------------------------------------------

class OdbcBackend : public ConnectionBackend
{
public:
    explicit OdbcBackend(const ConnectionTarget& target)
        : m_kind(target.kind)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
            throw DatabaseError("ODBC", "cannot start the ODBC driver manager", "HY001");
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(
            SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "SQLAllocHandle");
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        WString text = toWide(target.odbcConnection);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, wptr(text), SQLSMALLINT(text.size()),
            out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            DatabaseError error = diagnostics(SQL_HANDLE_DBC, m_dbc, "connecting failed");
            freeHandles();
            throw error;
        }
        m_connected = true;
        m_dbms = infoText(SQL_DBMS_NAME);
        m_quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        m_escape = infoText(SQL_SEARCH_PATTERN_ESCAPE);
        if (startsWithNoCase(m_dbms, "PostgreSQL"))
            loadSchemaFilter();
    }

    ~OdbcBackend() override { freeHandles(); }

    std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params) override
    {
        auto stmt = std::make_unique<Statement>(m_dbc);
        std::vector<BoundParam> bound(params.size());
        WString text = toWide(sql);
        if (params.empty()) {
            check(SQLExecDirectW(stmt->get(), wptr(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT,
                stmt->get(), "SQLExecDirect");
        } else {
            check(SQLPrepareW(stmt->get(), wptr(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT,
                stmt->get(), "SQLPrepare");
            for (std::size_t i = 0; i < params.size(); ++i) {
                bound[i].value = params[i];
                bindInput(stmt->get(), SQLUSMALLINT(i + 1), bound[i]);
            }
            check(SQLExecute(stmt->get()), SQL_HANDLE_STMT, stmt->get(), "SQLExecute");
        }
        return std::make_unique<OdbcResult>(std::move(stmt), std::move(bound));
    }

    void executeScript(std::string_view sql) override
    {
        Statement stmt(m_dbc);
        WString text = toWide(sql);
        check(SQLExecDirectW(stmt.get(), wptr(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT,
            stmt.get(), "SQLExecDirect");
        for (;;) {
            const SQLRETURN rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLMoreResults");
        }
    }

    void beginTransaction() override
    {
        if (m_inTransaction)
            throw DatabaseError("ODBC", "a transaction is already running", "25000");
        check(SQLSetConnectAttr(
                  m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, m_dbc, "SQLSetConnectAttr");
        m_inTransaction = true;
    }

    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }
    bool inTransaction() const override { return m_inTransaction; }

    Value lastInsertId() override
    {
        for (const InsertIdRule& r : kInsertIdRules)
            if (startsWithNoCase(m_dbms, r.dbms)) {
                try {
                    auto result = execute(r.sql, {});
                    if (result->next())
                        return result->value(0);
                } catch (const DatabaseError&) {
                    // PostgreSQL: no sequence used yet in this session.
                }
                return Value();
            }
        return Value();
    }

    std::vector<TableInfo> tables() override
    {
        Statement stmt(m_dbc);
        WString types = toWide("TABLE,VIEW");
        check(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, wptr(types), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLTables");
        std::vector<TableInfo> out;
        for (const auto& row : readAll(stmt)) {
            TableInfo t;
            t.schema = cell(row, 1).asText();
            t.name = cell(row, 2).asText();
            t.isView = equalsNoCase(cell(row, 3).asText(), "VIEW");
            if (schemaVisible(t.schema))
                out.push_back(std::move(t));
        }
        std::sort(out.begin(), out.end(), [](const TableInfo& a, const TableInfo& b) {
            return toLowerAscii(a.name) < toLowerAscii(b.name);
        });
        return out;
    }

    std::vector<ColumnInfo> columns(std::string_view table) override
    {
        const std::optional<TableInfo> t = findTable(table);
        if (!t)
            return {};
        Statement stmt(m_dbc);
        WString schema = toWide(escapePattern(t->schema));
        WString name = toWide(escapePattern(t->name));
        check(SQLColumnsW(stmt.get(), nullptr, 0, t->schema.empty() ? nullptr : wptr(schema),
                  t->schema.empty() ? 0 : SQL_NTS, wptr(name), SQL_NTS, nullptr, 0),
            SQL_HANDLE_STMT, stmt.get(), "SQLColumns");
        std::vector<ColumnInfo> out;
        for (const auto& row : readAll(stmt)) {
            if (cell(row, 2).asText() != t->name)
                continue;
            ColumnInfo c;
            c.name = cell(row, 3).asText();
            const auto sqlType = SQLSMALLINT(cell(row, 4).asInteger());
            c.typeName = cell(row, 5).asText();
            c.precision = int(cell(row, 6).asInteger());
            c.scale = int(cell(row, 8).asInteger());
            c.type = fieldTypeOf(sqlType, c.precision, c.scale);
            if (isTextType(c.type) || c.type == FieldType::Bytes || c.type == FieldType::VarBytes)
                c.size = c.precision > 0 && c.precision < 0x7FFFFFFF ? c.precision : 0;
            if (c.type != FieldType::BCD && c.type != FieldType::FMTBcd)
                c.precision = c.scale = 0;
            c.nullable = cell(row, 10).asInteger() != SQL_NO_NULLS;
            // A default of NULL (the word, unquoted) is no default at all.
            c.defaultValue = cell(row, 12).asText();
            c.hasDefault = !cell(row, 12).isNull() && !equalsNoCase(c.defaultValue, "NULL");
            if (!c.hasDefault)
                c.defaultValue.clear();
            c.ordinal = int(cell(row, 16).asInteger());
            c.autoIncrement = containsNoCase(c.defaultValue, "nextval(")
                || containsNoCase(c.typeName, "serial") || containsNoCase(c.typeName, "identity")
                || containsNoCase(c.typeName, "auto_increment")
                || containsNoCase(c.typeName, "counter");
            out.push_back(std::move(c));
        }
        std::sort(out.begin(), out.end(),
            [](const ColumnInfo& a, const ColumnInfo& b) { return a.ordinal < b.ordinal; });
        const std::vector<std::string> key = primaryKey(t->name);
        for (ColumnInfo& c : out) {
            c.primaryKey = std::find(key.begin(), key.end(), c.name) != key.end();
            if (m_kind == DatabaseKind::Sqlite && c.primaryKey && key.size() == 1
                && equalsNoCase(c.typeName, "INTEGER"))
                c.autoIncrement = true;
            if (c.autoIncrement && isIntegerType(c.type))
                c.type = FieldType::AutoInc;
        }
        return out;
    }

    std::vector<IndexInfo> indexes(std::string_view table) override
    {
        const std::optional<TableInfo> t = findTable(table);
        if (!t)
            return {};
        Statement stmt(m_dbc);
        WString schema = toWide(t->schema);
        WString name = toWide(t->name);
        check(SQLStatisticsW(stmt.get(), nullptr, 0, t->schema.empty() ? nullptr : wptr(schema),
                  t->schema.empty() ? 0 : SQL_NTS, wptr(name), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK),
            SQL_HANDLE_STMT, stmt.get(), "SQLStatistics");
        std::vector<IndexInfo> out;
        for (const auto& row : readAll(stmt)) {
            if (cell(row, 6).asInteger() == SQL_TABLE_STAT || cell(row, 5).isNull())
                continue;
            const std::string indexName = cell(row, 5).asText();
            auto it = std::find_if(
                out.begin(), out.end(), [&](const IndexInfo& i) { return i.name == indexName; });
            if (it == out.end()) {
                out.push_back({ indexName, {}, cell(row, 3).asInteger() == SQL_FALSE, false });
                it = out.end() - 1;
            }
            it->columns.push_back(cell(row, 8).asText());
        }
        const std::vector<std::string> key = primaryKey(t->name);
        for (IndexInfo& i : out)
            i.primary = i.unique && !key.empty() && i.columns == key;
        return out;
    }

    std::vector<std::string> primaryKey(std::string_view table) override
    {
        const std::optional<TableInfo> t = findTable(table);
        if (!t)
            return {};
        Statement stmt(m_dbc);
        WString schema = toWide(t->schema);
        WString name = toWide(t->name);
        check(SQLPrimaryKeysW(stmt.get(), nullptr, 0, t->schema.empty() ? nullptr : wptr(schema),
                  t->schema.empty() ? 0 : SQL_NTS, wptr(name), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLPrimaryKeys");
        std::vector<std::pair<std::int64_t, std::string>> keys;
        for (const auto& row : readAll(stmt))
            if (cell(row, 2).asText() == t->name)
                keys.emplace_back(cell(row, 4).asInteger(), cell(row, 3).asText());
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> out;
        for (auto& k : keys)
            out.push_back(std::move(k.second));
        return out;
    }

    std::vector<ProcedureInfo> procedures() override
    {
        Statement stmt(m_dbc);
        WString all = toWide("%");
        check(SQLProceduresW(stmt.get(), nullptr, 0, nullptr, 0, wptr(all), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLProcedures");
        std::vector<ProcedureInfo> out;
        for (const auto& row : readAll(stmt)) {
            ProcedureInfo p { cell(row, 2).asText(), cell(row, 1).asText() };
            if (schemaVisible(p.schema))
                out.push_back(std::move(p));
        }
        return out;
    }

    std::vector<ProcedureParameterInfo> procedureParameters(std::string_view procedure) override
    {
        Statement stmt(m_dbc);
        std::string schema;
        std::string name(procedure);
        if (const auto dot = name.find('.'); dot != std::string::npos) {
            schema = name.substr(0, dot);
            name = name.substr(dot + 1);
        } else if (!m_schemas.empty()) {
            schema = m_schemas.front();
        }
        WString wSchema = toWide(escapePattern(schema));
        WString wName = toWide(escapePattern(name));
        check(SQLProcedureColumnsW(stmt.get(), nullptr, 0, schema.empty() ? nullptr : wptr(wSchema),
                  schema.empty() ? 0 : SQL_NTS, wptr(wName), SQL_NTS, nullptr, 0),
            SQL_HANDLE_STMT, stmt.get(), "SQLProcedureColumns");
        std::vector<ProcedureParameterInfo> out;
        for (const auto& row : readAll(stmt)) {
            if (!equalsNoCase(cell(row, 2).asText(), name))
                continue;
            const auto columnType = SQLSMALLINT(cell(row, 4).asInteger());
            if (columnType == SQL_RESULT_COL)
                continue;
            ProcedureParameterInfo p;
            p.name = cell(row, 3).asText();
            p.direction = directionOfColumnType(columnType);
            p.typeName = cell(row, 6).asText();
            p.precision = int(cell(row, 7).asInteger());
            p.scale = int(cell(row, 9).asInteger());
            p.type = fieldTypeOf(SQLSMALLINT(cell(row, 5).asInteger()), p.precision, p.scale);
            p.size = isTextType(p.type) ? p.precision : 0;
            p.ordinal = row.size() > 17 ? int(cell(row, 17).asInteger()) : int(out.size()) + 1;
            out.push_back(std::move(p));
        }
        return out;
    }

    std::unique_ptr<Result> executeProcedure(
        std::string_view procedure, std::vector<ProcedureParameter>& params) override
    {
        // The return value, when there is one, is the first marker.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i].direction == ParameterDirection::ReturnValue)
                order.insert(order.begin(), i);
            else
                order.push_back(i);
        const bool hasReturn
            = !order.empty() && params[order[0]].direction == ParameterDirection::ReturnValue;
        std::string sql = hasReturn ? "{? = call " : "{call ";
        sql += isPlainName(procedure) ? std::string(procedure) : quoteIdentifier(procedure);
        const std::size_t args = order.size() - (hasReturn ? 1 : 0);
        if (args > 0) {
            sql += "(";
            for (std::size_t i = 0; i < args; ++i)
                sql += i ? ",?" : "?";
            sql += ")";
        }
        sql += "}";

        Statement stmt(m_dbc);
        WString text = toWide(sql);
        std::vector<BoundParam> bound(params.size());
        std::vector<OutputBinding> outputs(params.size(), OutputBinding { 0, 0, 0 });
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = order[k];
            const ProcedureParameter& p = params[i];
            const SQLSMALLINT direction = paramDirection(p.direction);
            BoundParam& b = bound[i];
            if (direction == SQL_PARAM_INPUT) {
                b.value = p.value;
                bindTypedInput(stmt.get(), SQLUSMALLINT(k + 1), b, p.type);
                continue;
            }
            const OutputBinding ob = outputBinding(p.type, p.size);
            outputs[i] = ob;
            b.outBuffer.assign(ob.bytes, 0);
            b.indicator = SQL_NULL_DATA;
            if (direction == SQL_PARAM_INPUT_OUTPUT && !p.value.isNull())
                fillInput(ob, p.value, b);
            check(SQLBindParameter(stmt.get(), SQLUSMALLINT(k + 1), direction, ob.cType, ob.sqlType,
                      ob.cType == SQL_C_WCHAR ? ob.bytes / sizeof(SQLWCHAR) - 1 : ob.bytes, 0,
                      b.outBuffer.data(), SQLLEN(ob.bytes), &b.indicator),
                SQL_HANDLE_STMT, stmt.get(), "SQLBindParameter");
        }
        // Executed directly: some drivers cannot prepare a call escape.
        check(SQLExecDirectW(stmt.get(), wptr(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT,
            stmt.get(), "SQLExecDirect");

        // Rows first; output values are complete only after every result was read.
        std::vector<FieldDescription> columns;
        std::vector<std::vector<Value>> rows;
        for (;;) {
            SQLSMALLINT count = 0;
            SQLNumResultCols(stmt.get(), &count);
            if (count > 0 && columns.empty()) {
                columns = describeColumns(stmt.get(), count);
                rows = readAll(stmt);
            } else if (count > 0) {
                readAll(stmt);
            }
            const SQLRETURN rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLMoreResults");
        }
        for (std::size_t i = 0; i < params.size(); ++i)
            if (paramDirection(params[i].direction) != SQL_PARAM_INPUT)
                params[i].value = readOutput(outputs[i], bound[i]);
        return std::make_unique<MemoryResult>(std::move(columns), std::move(rows));
    }

    std::string quoteIdentifier(std::string_view name) const override
    {
        if (m_kind == DatabaseKind::Access || m_kind == DatabaseKind::Excel
            || (m_kind == DatabaseKind::Sqlite && name.find(']') == std::string_view::npos)) {
            std::string out = "[";
            for (char c : name) {
                out += c;
                if (c == ']')
                    out += ']';
            }
            return out + "]";
        }
        const std::string quote = m_kind == DatabaseKind::Sqlite ? "\"" : m_quote;
        if (quote.empty() || quote == " ")
            return std::string(name);
        std::string out = quote;
        for (char c : name) {
            out += c;
            if (std::string(1, c) == quote)
                out += c;
        }
        return out + quote;
    }

    std::string dbmsName() const override { return m_dbms; }

    std::string rowIdName(std::string_view table, std::string_view schema) override
    {
        if (m_kind != DatabaseKind::Sqlite || !(schema.empty() || equalsNoCase(schema, "main")))
            return {};
        try {
            auto r = execute(
                "SELECT type, wr FROM pragma_table_list(?)", { Value::text(std::string(table)) });
            if (!r->next() || r->value(0).asText() != "table" || r->value(1).asInteger() != 0)
                return {};
        } catch (const DatabaseError&) {
            return {};
        }
        std::vector<std::string> names;
        for (const ColumnInfo& c : columns(table))
            names.push_back(toLowerAscii(c.name));
        for (const char* candidate : { "rowid", "_rowid_", "oid" })
            if (std::find(names.begin(), names.end(), candidate) == names.end())
                return candidate;
        return {};
    }

    Value toStorage(FieldType type, const Value& value) const override
    {
        // SQLite keeps dates as text; write them the way the native back end does.
        if (m_kind != DatabaseKind::Sqlite || value.kind() != Value::Kind::DateTime)
            return value;
        const double days = *value.toDateTime();
        const DateTimePart part = type == FieldType::Date ? DateTimePart::Date
            : type == FieldType::Time                     ? DateTimePart::Time
                                                          : DateTimePart::DateTime;
        return Value::text(formatIsoDateTime(days, part));
    }

private:
    std::string infoText(SQLUSMALLINT info) const
    {
        SQLWCHAR buffer[256] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(m_dbc, info, buffer, sizeof buffer, &length)))
            return {};
        return toUtf8(
            buffer, std::size_t(std::min<int>(length, int(sizeof buffer) - 2)) / sizeof(SQLWCHAR));
    }

    // PostgreSQL lists every schema; only those on the search path are shown.
    void loadSchemaFilter()
    {
        try {
            auto r = execute("SELECT unnest(current_schemas(false))", {});
            while (r->next())
                m_schemas.push_back(r->value(0).asText());
        } catch (const DatabaseError&) {
            m_schemas.clear();
        }
    }

    bool schemaVisible(const std::string& schema) const
    {
        return m_schemas.empty()
            || std::find(m_schemas.begin(), m_schemas.end(), schema) != m_schemas.end();
    }

    std::optional<TableInfo> findTable(std::string_view name)
    {
        std::optional<TableInfo> caseless;
        for (TableInfo& t : tables()) {
            if (t.name == name)
                return t;
            if (!caseless && equalsNoCase(t.name, name))
                caseless = t;
        }
        return caseless;
    }

    std::string escapePattern(const std::string& s) const
    {
        if (m_escape.empty())
            return s;
        std::string out;
        for (char c : s) {
            if (c == '_' || c == '%' || m_escape == std::string(1, c))
                out += m_escape;
            out += c;
        }
        return out;
    }

    static std::vector<FieldDescription> describeColumns(SQLHSTMT stmt, SQLSMALLINT count)
    {
        std::vector<FieldDescription> out;
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(stmt, i, name, 512, &nameLength, &sqlType, &size, &decimals, &nullable);
            FieldDescription d;
            d.name = toUtf8(name, std::size_t(std::min<int>(nameLength, 511)));
            d.type = fieldTypeOf(sqlType, int(size), decimals);
            d.readOnly = true;
            out.push_back(std::move(d));
        }
        return out;
    }

    static void fillInput(const OutputBinding& ob, const Value& v, BoundParam& b)
    {
        switch (ob.cType) {
        case SQL_C_SBIGINT: {
            const SQLBIGINT i = v.asInteger();
            std::memcpy(b.outBuffer.data(), &i, sizeof i);
            b.indicator = sizeof i;
            break;
        }
        case SQL_C_DOUBLE: {
            const double d = v.asFloat();
            std::memcpy(b.outBuffer.data(), &d, sizeof d);
            b.indicator = sizeof d;
            break;
        }
        case SQL_C_TYPE_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT t = toTimestamp(v.toDateTime().value_or(0));
            std::memcpy(b.outBuffer.data(), &t, sizeof t);
            b.indicator = sizeof t;
            break;
        }
        case SQL_C_BINARY: {
            const Blob bytes = v.asBlob();
            const std::size_t n = std::min(bytes.size(), b.outBuffer.size());
            std::memcpy(b.outBuffer.data(), bytes.data(), n);
            b.indicator = SQLLEN(n);
            break;
        }
        default: {
            const WString w = toWide(v.asText());
            const std::size_t n = std::min(w.size(), b.outBuffer.size() / sizeof(SQLWCHAR) - 1);
            std::memcpy(b.outBuffer.data(), w.data(), n * sizeof(SQLWCHAR));
            b.indicator = SQLLEN(n * sizeof(SQLWCHAR));
            break;
        }
        }
    }

    void endTransaction(SQLSMALLINT how)
    {
        if (!m_inTransaction)
            throw DatabaseError("ODBC", "no transaction is running", "25000");
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, how);
        m_inTransaction = false;
        SQLSetConnectAttr(
            m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc, SQL_HANDLE_DBC, m_dbc, "SQLEndTran");
    }

    void freeHandles()
    {
        if (m_dbc) {
            if (m_connected) {
                if (m_inTransaction)
                    SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
                SQLDisconnect(m_dbc);
            }
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
        }
        if (m_env) {
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
            m_env = SQL_NULL_HENV;
        }
    }

    DatabaseKind m_kind;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    bool m_inTransaction = false;
    std::string m_dbms;
    std::string m_quote;
    std::string m_escape;
    std::vector<std::string> m_schemas;
};

} // namespace

std::unique_ptr<ConnectionBackend> openOdbcBackend(const ConnectionTarget& target)
{
    return std::make_unique<OdbcBackend>(target);
}

} // namespace omx::db
