#include "base/number_format.h"
#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/odbc_result_p.h"
#include "db/odbc_watch_p.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace omx::db
{

namespace
{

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

bool isPlainName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || c == '$' || c == '#' || c == '@';
    });
}

// The connection option that bounds a wait for the server, in seconds (0:
// no bound), taken out of the text handed to the driver.
std::string takeServerTimeout(const std::string& connection, int& seconds)
{
    auto pairs = parseConnectionString(connection);
    const auto it = std::find_if(pairs.begin(), pairs.end(),
        [](const ConnectionPair& p) { return sameText(p.first, "ServerTimeout"); });
    if (it == pairs.end())
        return connection;
    if (!TryStrToInt(trim(it->second), seconds) || seconds < 0)
        throw DatabaseError("Connection",
            "ServerTimeout must be a whole number of seconds (0 for no bound), not \"" + it->second
                + "\"");
    std::erase_if(
        pairs, [](const ConnectionPair& p) { return sameText(p.first, "ServerTimeout"); });
    return buildConnectionString(pairs);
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
        // Opening never creates a database: the SQLite driver would make an
        // empty file for a missing name.
        int serverTimeout = kDefaultServerTimeout;
        std::string connection = takeServerTimeout(target.odbcConnection, serverTimeout);
        if (target.kind == DatabaseKind::Sqlite && !containsText(connection, "NoCreat"))
            connection += ";NoCreat=1";
        WString text = toWide(connection);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const auto socketsBefore = ServerWatch::openSockets();
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, wptr(text), SQLSMALLINT(text.size()),
            out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            DatabaseError error = diagnostics(SQL_HANDLE_DBC, m_dbc, "connecting failed");
            freeHandles();
            throw error;
        }
        m_connected = true;
        m_watch = std::make_shared<ServerWatch>(m_dbc, serverTimeout, socketsBefore);
        m_dbms = infoText(SQL_DBMS_NAME);
        m_quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        m_escape = infoText(SQL_SEARCH_PATTERN_ESCAPE);
        if (startsWithText(m_dbms, "PostgreSQL"))
            loadSchemaFilter();
    }

    ~OdbcBackend() override { freeHandles(); }

    std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params) override
    {
        const ServerWait wait(m_watch);
        auto stmt = std::make_unique<Statement>(m_dbc);
        stmt->watch = m_watch;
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
        return makeOdbcResult(std::move(stmt), std::move(bound));
    }

    void executeScript(std::string_view sql) override
    {
        const ServerWait wait(m_watch);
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
        const ServerWait wait(m_watch);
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
            if (startsWithText(m_dbms, r.dbms)) {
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
        const ServerWait wait(m_watch);
        Statement stmt(m_dbc);
        WString types = toWide("TABLE,VIEW");
        check(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, wptr(types), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLTables");
        std::vector<TableInfo> out;
        for (const auto& row : readAll(stmt)) {
            TableInfo t;
            t.schema = cell(row, 1).asText();
            t.name = cell(row, 2).asText();
            t.isView = sameText(cell(row, 3).asText(), "VIEW");
            if (schemaVisible(t.schema))
                out.push_back(std::move(t));
        }
        std::sort(out.begin(), out.end(), [](const TableInfo& a, const TableInfo& b) {
            return lowerCase(a.name) < lowerCase(b.name);
        });
        return out;
    }

    std::vector<ColumnInfo> columns(std::string_view table) override
    {
        const std::optional<TableInfo> t = findTable(table);
        if (!t)
            return {};
        const ServerWait wait(m_watch);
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
            c.hasDefault = !cell(row, 12).isNull() && !sameText(c.defaultValue, "NULL");
            if (!c.hasDefault)
                c.defaultValue.clear();
            c.ordinal = int(cell(row, 16).asInteger());
            c.autoIncrement = containsText(c.defaultValue, "nextval(")
                || containsText(c.typeName, "serial") || containsText(c.typeName, "identity")
                || containsText(c.typeName, "auto_increment")
                || containsText(c.typeName, "counter");
            out.push_back(std::move(c));
        }
        std::sort(out.begin(), out.end(),
            [](const ColumnInfo& a, const ColumnInfo& b) { return a.ordinal < b.ordinal; });
        const std::vector<std::string> key = primaryKey(t->name);
        for (ColumnInfo& c : out) {
            c.primaryKey = std::find(key.begin(), key.end(), c.name) != key.end();
            if (m_kind == DatabaseKind::Sqlite && c.primaryKey && key.size() == 1
                && sameText(c.typeName, "INTEGER"))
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
        const ServerWait wait(m_watch);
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
        const ServerWait wait(m_watch);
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
        const ServerWait wait(m_watch);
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
        const ServerWait wait(m_watch);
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
            if (!sameText(cell(row, 2).asText(), name))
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

        const ServerWait wait(m_watch);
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
        if (m_kind != DatabaseKind::Sqlite || !(schema.empty() || sameText(schema, "main")))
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
            names.push_back(lowerCase(c.name));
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
            if (!caseless && sameText(t.name, name))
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
        const ServerWait wait(m_watch);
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
                // Closing waits for the server too, unless it is known lost.
                std::optional<ServerWait> wait;
                if (m_watch && !m_watch->lost())
                    wait.emplace(m_watch);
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
    std::shared_ptr<ServerWatch> m_watch;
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
