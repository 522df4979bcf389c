#include "db/odbc_result_p.h"

#include "db/odbc_watch_p.h"

#include <algorithm>

namespace omx::db
{

namespace
{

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

// How a column's data is read.
enum class Fetch { Integer, Unsigned, Float, Decimal, Date, Time, Timestamp, Binary, Text };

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

// A date, time or timestamp as the server writes it: its day number (with
// what lies below the millisecond) when it is one, else the text itself (a
// zero date, a negative TIME or one past 24 hours), which reads back and
// compares as the server holds it.
Value readDateText(SQLHSTMT stmt, SQLUSMALLINT col)
{
    std::string text;
    if (!getChunks(stmt, col, SQL_C_CHAR, text))
        return Value();
    if (auto d = parseIsoDateTimeExact(text))
        return Value::dateTime(d->days, d->nanoseconds);
    return Value::text(std::move(text));
}

// An exact number read as the server writes it: a decimal keeps every digit
// (a double would hold some 16), an unsigned integer past the signed range
// reads as a decimal; other text stays text.
Value readNumberText(SQLHSTMT stmt, SQLUSMALLINT col, bool whole)
{
    std::string text;
    if (!getChunks(stmt, col, SQL_C_CHAR, text))
        return Value();
    if (whole)
        if (const Value v = Value::text(text); v.toInteger())
            return Value::integer(*v.toInteger());
    if (auto d = Value::decimal(text))
        return *std::move(d);
    return Value::text(std::move(text));
}

Value readColumn(const Statement& s, SQLUSMALLINT col, Fetch kind)
{
    const SQLHSTMT stmt = s.get();
    SQLLEN indicator = 0;
    if (s.datesAsText() && (kind == Fetch::Date || kind == Fetch::Time || kind == Fetch::Timestamp))
        return readDateText(stmt, col);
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
    case Fetch::Time:
        // As text: a time structure has no fraction of a second.
        return readDateText(stmt, col);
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
    case Fetch::Decimal:
        return readNumberText(stmt, col, false);
    case Fetch::Unsigned:
        return readNumberText(stmt, col, true);
    case Fetch::Text:
        break;
    }
    if (s.utf8()) {
        std::string text;
        if (!getChunks(stmt, col, SQL_C_CHAR, text))
            return Value();
        return Value::text(std::move(text));
    }
    WString text;
    if (!getChunks(stmt, col, SQL_C_WCHAR, text))
        return Value();
    return Value::text(toUtf8(text));
}

class OdbcResult : public Result
{
public:
    OdbcResult(std::unique_ptr<Statement> stmt, std::vector<BoundParam> params)
        : m_stmt(std::move(stmt))
        , m_params(std::move(params))
    {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(h(), &count), SQL_HANDLE_STMT, h(), "SQLNumResultCols",
            m_stmt->path());
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i)
            describe(i);
        if (count == 0) {
            SQLLEN rows = -1;
            if (SQL_SUCCEEDED(SQLRowCount(h(), &rows)))
                m_rowsAffected = rows;
            // A command's statement is released at once, under the wait
            // of the call that ran it, so that its failure is that call's.
            m_stmt->close();
        }
    }

    const std::vector<FieldDescription>& columns() const override { return m_columns; }

    bool next() override
    {
        if (m_columns.empty() || m_done)
            return false;
        const ServerWait wait(m_stmt->watch);
        const SQLRETURN rc = SQLFetch(h());
        if (rc == SQL_NO_DATA) {
            m_done = true;
            // Released when its rows are read, so that a release the
            // server does not answer fails the read that met it.
            m_stmt->close();
            return false;
        }
        check(rc, SQL_HANDLE_STMT, h(), "SQLFetch", m_stmt->path());
        m_row.clear();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            m_row.push_back(readColumn(*m_stmt, SQLUSMALLINT(i + 1), m_fetch[i]));
        return true;
    }

    const Value& value(int index) const override
    {
        return m_row.at(static_cast<std::size_t>(index));
    }
    // A page of the dataset keeps every value it reads: moved there, a text
    // is not copied once more.
    void readValueInto(int index, Value& into) override
    {
        into = std::move(m_row.at(static_cast<std::size_t>(index)));
    }
    std::int64_t rowsAffected() const override { return m_rowsAffected; }

    // Every remaining row's integer at `column`, read in blocks of rows: a
    // row array bound to the column, so one call to the driver (and one
    // wait for the server) reads a block rather than a row. A driver that
    // takes no row array is read row by row.
    std::vector<std::int64_t> integerColumn(int column)
    {
        std::vector<std::int64_t> out;
        if (m_done || column < 0 || std::size_t(column) >= m_columns.size())
            return out;
        constexpr SQLULEN kBlock = 4096;
        std::vector<SQLBIGINT> values(kBlock);
        std::vector<SQLLEN> indicators(kBlock);
        std::vector<SQLUSMALLINT> status(kBlock);
        SQLULEN fetched = 0;
        const SQLHSTMT stmt = h();
        const bool bound = SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE,
                               reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(
                stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0))
            && SQL_SUCCEEDED(SQLBindCol(stmt, SQLUSMALLINT(column + 1), SQL_C_SBIGINT,
                values.data(), sizeof(SQLBIGINT), indicators.data()));
        if (!bound) {
            SQLFreeStmt(stmt, SQL_UNBIND);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            while (next())
                out.push_back(m_row[std::size_t(column)].asInteger());
            return out;
        }
        for (;;) {
            SQLRETURN rc = 0;
            {
                // Judged under the wait: a fetch the watch cut says so.
                const ServerWait wait(m_stmt->watch);
                rc = SQLFetch(stmt);
                check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch", m_stmt->path());
            }
            if (rc == SQL_NO_DATA)
                break;
            for (SQLULEN i = 0; i < fetched; ++i) {
                if (status[i] == SQL_ROW_NOROW)
                    continue;
                if (status[i] == SQL_ROW_ERROR)
                    throw DatabaseError("ODBC", "SQLFetch: a row could not be read");
                out.push_back(indicators[i] == SQL_NULL_DATA ? 0 : values[i]);
            }
        }
        m_done = true;
        m_stmt->close();
        return out;
    }

private:
    SQLHSTMT h() const { return m_stmt->get(); }

    std::string textAttribute(SQLUSMALLINT col, SQLUSMALLINT field) const
    {
        if (m_stmt->utf8()) {
            SQLCHAR buffer[1024] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(
                    SQLColAttribute(h(), col, field, buffer, sizeof buffer, &length, nullptr)))
                return {};
            return std::string(reinterpret_cast<const char*>(buffer),
                std::size_t(std::clamp<int>(length, 0, int(sizeof buffer) - 1)));
        }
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
        ColumnShape shape = describeColumn(h(), col, m_stmt->path());
        const SQLSMALLINT sqlType = shape.sqlType;
        const SQLULEN size = shape.size;
        const SQLSMALLINT decimals = shape.decimals;
        FieldDescription d;
        d.name = std::move(shape.name);
        d.type = fieldTypeOf(sqlType, int(size), decimals);
        if (isTextType(d.type) || d.type == FieldType::Bytes || d.type == FieldType::VarBytes)
            d.size = size > 0 && size < 0x7FFFFFFF ? int(size) : 0;
        if (d.type == FieldType::BCD || d.type == FieldType::FMTBcd) {
            d.precision = int(size);
            d.scale = decimals;
        }
        d.required = shape.nullable == SQL_NO_NULLS;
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
        Fetch fetch = fetchKindOf(sqlType);
        if (sqlType == SQL_BIGINT && numericAttribute(col, SQL_DESC_UNSIGNED) == SQL_TRUE) {
            fetch = Fetch::Unsigned;
            d.unsigned64 = true;
        }
        m_columns.push_back(std::move(d));
        m_fetch.push_back(fetch);
    }

    std::unique_ptr<Statement> m_stmt;
    std::vector<BoundParam> m_params;
    std::vector<FieldDescription> m_columns;
    std::vector<Fetch> m_fetch;
    std::vector<Value> m_row;
    bool m_done = false;
    std::int64_t m_rowsAffected = -1;
};

} // namespace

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

std::unique_ptr<Result> makeOdbcResult(
    std::unique_ptr<Statement> stmt, std::vector<BoundParam> params)
{
    return std::make_unique<OdbcResult>(std::move(stmt), std::move(params));
}

std::vector<std::int64_t> readIntegerColumn(Result& odbcResult, int column)
{
    return static_cast<OdbcResult&>(odbcResult).integerColumn(column);
}

std::vector<std::vector<Value>> readAll(Statement& stmt, bool release)
{
    std::vector<std::vector<Value>> rows;
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get(), "SQLNumResultCols");
    std::vector<Fetch> kinds;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i)
        kinds.push_back(fetchKindOf(describeColumn(stmt.get(), i, stmt.path()).sqlType));
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLFetch", stmt.path());
        std::vector<Value> row;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            row.push_back(readColumn(stmt, SQLUSMALLINT(i + 1), kinds[i]));
        rows.push_back(std::move(row));
    }
    if (release)
        stmt.close();
    return rows;
}

const Value& cell(const std::vector<Value>& row, std::size_t column)
{
    static const Value null;
    return column < row.size() ? row[column] : null;
}

} // namespace omx::db
