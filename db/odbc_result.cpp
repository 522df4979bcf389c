#include "db/odbc_result_p.h"

#include "db/odbc_watch_p.h"

#include <algorithm>
#include <cstring>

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
Value dateFromText(std::string text)
{
    if (auto d = parseIsoDateTimeExact(text))
        return Value::dateTime(d->days, d->nanoseconds);
    return Value::text(std::move(text));
}

Value readDateText(SQLHSTMT stmt, SQLUSMALLINT col)
{
    std::string text;
    if (!getChunks(stmt, col, SQL_C_CHAR, text))
        return Value();
    return dateFromText(std::move(text));
}

// An exact number read as the server writes it: a decimal keeps every digit
// (a double would hold some 16), an unsigned integer past the signed range
// reads as a decimal; other text stays text.
Value numberFromText(std::string text, bool whole)
{
    if (whole)
        if (const Value v = Value::text(text); v.toInteger())
            return Value::integer(*v.toInteger());
    if (auto d = Value::decimal(text))
        return *std::move(d);
    return Value::text(std::move(text));
}

Value readNumberText(SQLHSTMT stmt, SQLUSMALLINT col, bool whole)
{
    std::string text;
    if (!getChunks(stmt, col, SQL_C_CHAR, text))
        return Value();
    return numberFromText(std::move(text), whole);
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

// Whether the driver reads a value with SQLGetData from any row of a
// block, bound column or not (SQL_GD_BLOCK, SQL_GD_BOUND): what a value
// longer than its bound buffer is read again with.
bool readsValuesOfBlocks(SQLHDBC dbc)
{
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, 0, nullptr)))
        return false;
    const SQLUINTEGER wanted = SQL_GD_BLOCK | SQL_GD_BOUND | SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER;
    return (extensions & wanted) == wanted;
}

// A column of a block of rows: one buffer of `width` bytes per row and
// the rows' indicators (the length, or SQL_NULL_DATA).
struct BoundColumn {
    SQLSMALLINT cType = 0;
    SQLLEN width = 0;
    Fetch kind = Fetch::Text;
    bool asDateText = false; // a date or time read as its text
    std::vector<unsigned char> data;
    std::vector<SQLLEN> indicators;
};

// The bytes a column's values take as text, when its declared size bounds
// them (a longer value, which a driver may still give, is read again);
// 0 for a long or unbounded column.
SQLLEN textWidth(const FieldDescription& d, Fetch kind, bool wide)
{
    constexpr int kWidest = 2000; // characters
    int chars = 0;
    switch (kind) {
    case Fetch::Decimal:
        chars = d.precision > 0 ? d.precision + 2 : 0;
        break;
    case Fetch::Unsigned:
        chars = 20;
        break;
    case Fetch::Date:
    case Fetch::Time:
    case Fetch::Timestamp:
        chars = 40;
        break;
    default:
        if (d.type == FieldType::Memo || d.type == FieldType::FmtMemo || d.type == FieldType::Blob)
            return 0;
        chars = d.size;
        break;
    }
    if (chars <= 0 || chars > kWidest)
        return 0;
    // A character takes up to four bytes in UTF-8, two units in UTF-16.
    return wide ? SQLLEN(2 * chars + 1) * SQLLEN(sizeof(SQLWCHAR)) : SQLLEN(4 * chars + 1);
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
        if (!m_blockTried) {
            m_blockTried = true;
            // What the driver can do is asked under a wait, as every
            // SQLGetInfo is; the binding runs inside it.
            const ServerWait wait(m_stmt->watch);
            m_blockRows = bindBlock();
        }
        if (m_blockRows > 0)
            return nextOfBlock();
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
        if (m_done || m_blockTried || column < 0 || std::size_t(column) >= m_columns.size())
            return out;
        m_blockTried = true; // the rows are read here, by this binding or row by row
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

    // Binds every column to arrays of a block of rows, so that one fetch
    // (one call through the driver manager, one wait for the server) reads
    // many rows rather than one, each value without a call of its own.
    // Answers the rows of a block; 0, with nothing bound, where the rows are
    // read one at a time: a long text or binary column (read in pieces), a
    // driver that cannot read a value of a block again, or one that takes
    // no block.
    SQLULEN bindBlock()
    {
        // Small blocks: sixteen rows already take most calls away, and
        // psqlODBC's fetch of a block costs more per row as it grows (256
        // rows took more processor time than one row at a time).
        constexpr SQLLEN kBlockBytes = 64 * 1024;
        constexpr SQLULEN kMostRows = 16;
        const SQLHSTMT stmt = h();
        const bool wide = !m_stmt->utf8();
        std::vector<BoundColumn> bound(m_columns.size());
        SQLLEN rowBytes = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            BoundColumn& c = bound[i];
            c.kind = m_fetch[i];
            const bool dateText = c.kind == Fetch::Time
                || (m_stmt->datesAsText() && (c.kind == Fetch::Date || c.kind == Fetch::Timestamp));
            switch (dateText ? Fetch::Text : c.kind) {
            case Fetch::Integer:
                c.cType = SQL_C_SBIGINT;
                c.width = sizeof(SQLBIGINT);
                break;
            case Fetch::Float:
                c.cType = SQL_C_DOUBLE;
                c.width = sizeof(double);
                break;
            case Fetch::Date:
                c.cType = SQL_C_TYPE_DATE;
                c.width = sizeof(SQL_DATE_STRUCT);
                break;
            case Fetch::Timestamp:
                c.cType = SQL_C_TYPE_TIMESTAMP;
                c.width = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case Fetch::Binary:
                return 0; // read in pieces, as long as it is
            default:
                c.asDateText = dateText;
                // Numbers and dates as text cross as single bytes, texts by
                // the connection's path.
                c.cType = c.kind == Fetch::Text && !dateText && wide ? SQL_C_WCHAR : SQL_C_CHAR;
                c.width = textWidth(
                    m_columns[i], dateText ? Fetch::Time : c.kind, c.cType == SQL_C_WCHAR);
                if (c.width == 0)
                    return 0;
                break;
            }
            rowBytes += c.width + SQLLEN(sizeof(SQLLEN));
        }
        if (!readsValuesOfBlocks(m_stmt->connection()))
            return 0;
        const SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(kBlockBytes / rowBytes), 1, kMostRows);
        if (rows < 2)
            return 0;
        m_status.assign(rows, 0);
        bool ok = SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE,
                      reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(
                stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0));
        for (std::size_t i = 0; ok && i < bound.size(); ++i) {
            BoundColumn& c = bound[i];
            c.data.resize(std::size_t(c.width) * rows);
            c.indicators.resize(rows);
            ok = SQL_SUCCEEDED(SQLBindCol(
                stmt, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.width, c.indicators.data()));
        }
        if (!ok) {
            SQLFreeStmt(stmt, SQL_UNBIND);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            m_status.clear();
            return 0;
        }
        m_bound = std::move(bound);
        return rows;
    }

    bool nextOfBlock()
    {
        const SQLHSTMT stmt = h();
        for (;;) {
            while (m_blockAt < m_fetched) {
                const SQLULEN row = m_blockAt++;
                if (m_status[row] == SQL_ROW_NOROW)
                    continue;
                if (m_status[row] == SQL_ROW_ERROR)
                    throw DatabaseError("ODBC", "SQLFetch: a row could not be read");
                m_row.resize(m_bound.size());
                for (std::size_t i = 0; i < m_bound.size(); ++i)
                    m_row[i] = boundValue(i, row);
                return true;
            }
            SQLRETURN rc = 0;
            {
                const ServerWait wait(m_stmt->watch);
                rc = SQLFetch(stmt);
                if (rc == SQL_NO_DATA) {
                    m_done = true;
                    m_stmt->close();
                    return false;
                }
                check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch", m_stmt->path());
            }
            m_blockAt = 0;
        }
    }

    // The value of column `i` in row `row` of the block fetched last.
    Value boundValue(std::size_t i, SQLULEN row)
    {
        const BoundColumn& c = m_bound[i];
        const SQLLEN indicator = c.indicators[row];
        if (indicator == SQL_NULL_DATA)
            return Value();
        const unsigned char* at = c.data.data() + std::size_t(c.width) * row;
        switch (c.cType) {
        case SQL_C_SBIGINT: {
            SQLBIGINT v = 0;
            std::memcpy(&v, at, sizeof v);
            return Value::integer(v);
        }
        case SQL_C_DOUBLE: {
            double v = 0;
            std::memcpy(&v, at, sizeof v);
            return Value::real(v);
        }
        case SQL_C_TYPE_DATE: {
            SQL_DATE_STRUCT d {};
            std::memcpy(&d, at, sizeof d);
            const auto v = encodeDateTime(d.year, d.month, d.day);
            return v ? Value::dateTime(*v) : Value();
        }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT t {};
            std::memcpy(&t, at, sizeof t);
            return fromTimestamp(t);
        }
        default:
            break;
        }
        // A text: whole when it fits the buffer with its terminator, else
        // read again from the row, whole, as a long value is.
        const SQLLEN unit = c.cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 1;
        if (indicator == SQL_NO_TOTAL || indicator < 0 || indicator > c.width - unit)
            return valueReadAgain(i, row);
        if (c.cType == SQL_C_WCHAR)
            return Value::text(toUtf8(
                reinterpret_cast<const SQLWCHAR*>(at), std::size_t(indicator) / sizeof(SQLWCHAR)));
        std::string text(reinterpret_cast<const char*>(at), std::size_t(indicator));
        if (c.asDateText)
            return dateFromText(std::move(text));
        if (c.kind == Fetch::Decimal || c.kind == Fetch::Unsigned)
            return numberFromText(std::move(text), c.kind == Fetch::Unsigned);
        return Value::text(std::move(text));
    }

    // A value longer than its buffer: the row is made the current one of
    // the block and the value read as a long value is, in pieces.
    Value valueReadAgain(std::size_t i, SQLULEN row)
    {
        const SQLHSTMT stmt = h();
        const ServerWait wait(m_stmt->watch);
        check(SQLSetPos(stmt, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
            SQL_HANDLE_STMT, stmt, "SQLSetPos", m_stmt->path());
        return readColumn(*m_stmt, SQLUSMALLINT(i + 1), m_bound[i].kind);
    }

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
    // The block of rows read by one fetch (see bindBlock).
    bool m_blockTried = false;
    SQLULEN m_blockRows = 0;
    std::vector<BoundColumn> m_bound;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
    SQLULEN m_blockAt = 0;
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
