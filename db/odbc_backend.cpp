#include "base/number_format.h"
#include "base/open_descriptors.h"
#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/odbc_result_p.h"
#include "db/odbc_watch_p.h"
#include "db/prepared_command.h"
#include "db/sql_scan.h"
#include "db/sqlite_readahead_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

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

// --- the files a file driver opens ----------------------------------------------------

struct OpenFile {
    int fd;
    dev_t device;
    ino_t inode;
};

// The regular files this process has open (O_PATH descriptors, which read
// and write nothing, left out).
std::vector<OpenFile> openRegularFiles()
{
    std::vector<OpenFile> files;
    for (const OpenDescriptor& d : openDescriptors())
        if (S_ISREG(d.st.st_mode) && (d.flags & O_PATH) == 0)
            files.push_back({ d.fd, d.st.st_dev, d.st.st_ino });
    return files;
}
// The least room of an output parameter's buffer.
constexpr std::size_t kOutputBufferFloor = 256;

bool isPlainName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || c == '$' || c == '#' || c == '@';
    });
}

// Whether `sql` holds more than one statement: a ";" with a token after it.
// A backslash, which MariaDB reads as an escape in its strings (the lexer
// does not), counts as more than one.
bool holdsSeveralStatements(std::string_view sql)
{
    if (sql.find('\\') != std::string_view::npos)
        return true;
    SqlLexer lexer(sql);
    bool ended = false;
    for (SqlToken t = lexer.next(); t.kind != SqlTokenKind::End; t = lexer.next()) {
        if (ended)
            return true;
        ended = t.isSymbol(';');
    }
    return false;
}

// How the statements of `sql` leave a transaction opened by text (a
// script's BEGIN) on a driver that cannot be asked: `open` as it was
// before, changed by each statement's first words. BEGIN and START
// TRANSACTION open one; COMMIT, END, ABORT and ROLLBACK (not ROLLBACK TO a
// savepoint) end it.
bool transactionAfter(std::string_view sql, bool open)
{
    SqlLexer lexer(sql);
    bool first = true;
    SqlToken previous;
    for (SqlToken t = lexer.next(); t.kind != SqlTokenKind::End; t = lexer.next()) {
        if (t.isSymbol(';')) {
            first = true;
            continue;
        }
        if (first) {
            if (t.isWord("BEGIN"))
                open = true;
            else if (t.isWord("COMMIT") || t.isWord("END") || t.isWord("ABORT")
                || t.isWord("ROLLBACK"))
                open = false;
        } else if (previous.isWord("START") && t.isWord("TRANSACTION")) {
            open = true;
        } else if (previous.isWord("ROLLBACK") && t.isWord("TO")) {
            open = true; // a savepoint's rollback keeps the transaction
        }
        previous = t;
        first = false;
    }
    return open;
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

// --- commands run many times ------------------------------------------------------

// A command prepared once on its own statement handle and run again with
// each set of values: one SQLExecute a run, no new handle, no new plan.
// Prepared at the first run, so that a text that does not run fails there.
// A parameter is bound again only when its binding changed (see
// describeInput): its buffers stay where they are from run to run.
class OdbcPreparedCommand : public PreparedCommand
{
public:
    OdbcPreparedCommand(SQLHDBC dbc, TextPath path, std::shared_ptr<ServerWatch> watch,
        const bool& inTransaction, std::string_view sql)
        : m_dbc(dbc)
        , m_path(path)
        , m_watch(std::move(watch))
        , m_inTransaction(inTransaction)
        , m_sql(sql)
        , m_params(parameterMarks(m_sql))
    {
    }

    int parameterCount() const override { return static_cast<int>(m_params.size()); }
    void bindNull(int index) override { slot(index).value = Value(); }
    void bindInteger(int index, std::int64_t value) override
    {
        slot(index).value = Value::integer(value);
    }
    void bindFloat(int index, double value) override { slot(index).value = Value::real(value); }
    void bindText(int index, std::string_view value) override
    {
        slot(index).value = Value::text(std::string(value));
    }
    void bind(int index, const Value& value) override { slot(index).value = value; }

    std::int64_t run() override
    {
        const ServerWait wait(m_watch, ServerWait::Kind::Statement, !m_inTransaction);
        const struct Forget {
            std::vector<BoundParam>& params;
            ~Forget()
            {
                for (BoundParam& p : params)
                    p.value = Value();
            }
        } forget { m_params };
        if (!m_stmt) {
            auto stmt = std::make_unique<Statement>(m_dbc, m_path, m_watch);
            check(stmt->prepare(m_sql), SQL_HANDLE_STMT, stmt->get(), "SQLPrepare", m_path);
            m_stmt = std::move(stmt);
        }
        const SQLHSTMT h = m_stmt->get();
        m_bindings.resize(m_params.size());
        for (std::size_t i = 0; i < m_params.size(); ++i) {
            const InputBinding b = describeInput(m_params[i], m_path, true);
            if (m_bindings[i] && *m_bindings[i] == b)
                continue;
            m_bindings[i].reset();
            bindDescribed(h, SQLUSMALLINT(i + 1), b);
            m_bindings[i] = b;
        }
        check(SQLExecute(h), SQL_HANDLE_STMT, h, "SQLExecute", m_path);
        SQLLEN rows = -1;
        if (!SQL_SUCCEEDED(SQLRowCount(h, &rows)))
            rows = -1;
        // A command that answered rows leaves them unread: its cursor is
        // closed so that the next run can start.
        SQLSMALLINT columns = 0;
        if (SQL_SUCCEEDED(SQLNumResultCols(h, &columns)) && columns > 0)
            check(SQLFreeStmt(h, SQL_CLOSE), SQL_HANDLE_STMT, h, "SQLFreeStmt", m_path);
        return rows;
    }

private:
    BoundParam& slot(int index)
    {
        if (index < 0 || index >= parameterCount())
            throw DatabaseError("Connection",
                "parameter " + std::to_string(index + 1) + " is out of range", "07009", 0);
        return m_params[static_cast<std::size_t>(index)];
    }

    SQLHDBC m_dbc;
    TextPath m_path;
    std::shared_ptr<ServerWatch> m_watch;
    const bool& m_inTransaction;
    std::string m_sql;
    std::vector<BoundParam> m_params;
    // What each parameter is bound to now (none until bound).
    std::vector<std::optional<InputBinding>> m_bindings;
    std::unique_ptr<Statement> m_stmt;
};

// --- the back end ----------------------------------------------------------------

class OdbcBackend : public ConnectionBackend
{
public:
    // `cancels`: statements past the bound are cancelled through a second
    // connection (not for that second connection itself).
    explicit OdbcBackend(const ConnectionTarget& target, bool cancels = true)
        : m_kind(target.kind)
        , m_path(target.utf8Text ? TextPath::Utf8 : TextPath::Wide)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
            throw DatabaseError("ODBC", "cannot start the ODBC driver manager", "HY001");
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(
            SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "SQLAllocHandle");
        int serverTimeout = kDefaultServerTimeout;
        std::string connection;
        try {
            connection = takeServerTimeout(target.odbcConnection, serverTimeout);
        } catch (...) {
            freeHandles();
            throw;
        }
        // The connect has the bound of every other wait: the driver's own
        // login timeout, and the watch for a driver that does not hold its
        // handshake to it (MariaDB's waits for the server's greeting as long
        // as a server that took the connection stays silent).
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(serverTimeout)), 0);
        // Opening never creates a database: the SQLite driver would make an
        // empty file for a missing name.
        if (target.kind == DatabaseKind::Sqlite && !containsText(connection, "NoCreat"))
            connection += ";NoCreat=1";
        CallText text(connection, m_path);
        SQLSMALLINT outLength = 0;
        SQLWCHAR out[1024];
        // Drivers that work on a local file (SQLite, mdbtools) have no
        // server to fall silent.
        const bool fileDriver
            = target.kind == DatabaseKind::Sqlite || target.kind == DatabaseKind::Access;
        const std::vector<OpenFile> filesBefore
            = fileDriver ? openRegularFiles() : std::vector<OpenFile> {};
        auto watch = std::make_shared<ServerWatch>(
            m_dbc, fileDriver ? 0 : serverTimeout, ServerWatch::openSockets());
        SQLRETURN rc = SQL_ERROR;
        bool cut = false;
        {
            const ServerWait wait(watch);
            rc = utf8()
                ? SQLDriverConnect(m_dbc, nullptr, text.narrow(), SQLSMALLINT(text.length()),
                    reinterpret_cast<SQLCHAR*>(out), sizeof out, &outLength, SQL_DRIVER_NOPROMPT)
                : SQLDriverConnectW(m_dbc, nullptr, text.wide(), SQLSMALLINT(text.length()), out,
                    1024, &outLength, SQL_DRIVER_NOPROMPT);
            cut = wait.fired();
        }
        if (cut || !SQL_SUCCEEDED(rc)) {
            DatabaseError error = cut
                ? serverSilentAtConnectError(serverTimeout)
                : diagnostics(SQL_HANDLE_DBC, m_dbc, "connecting failed", m_path);
            if (SQL_SUCCEEDED(rc))
                SQLDisconnect(m_dbc);
            freeHandles();
            throw error;
        }
        m_connected = true;
        if (fileDriver) {
            try {
                holdOpenedFiles(filesBefore);
            } catch (...) {
                freeHandles();
                throw;
            }
        }
        watch->connected();
        m_watch = std::move(watch);
        {
            // A driver may ask its server.
            const ServerWait infoWait(m_watch);
            m_dbms = infoText(SQL_DBMS_NAME);
            m_quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
            m_escape = infoText(SQL_SEARCH_PATTERN_ESCAPE);
        }
        if (startsWithText(m_dbms, "PostgreSQL"))
            loadSchemaFilter();
        if (isMariaDbFamily())
            loadCatalog();
        if (cancels)
            prepareCancel(target, connection, serverTimeout);
        m_connection = std::move(connection);
        m_serverTimeout = serverTimeout;
    }

    ~OdbcBackend() override { freeHandles(); }

    std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params) override
    {
        noteStatement(sql);
        const ServerWait wait(m_watch, ServerWait::Kind::Statement, !m_inTransaction);
        auto stmt = std::make_unique<Statement>(m_dbc, m_path, m_watch);
        stmt->setDatesAsText(isMariaDbFamily());
        std::vector<BoundParam> bound(params.size());
        if (params.empty()) {
            check(stmt->execDirect(sql), SQL_HANDLE_STMT, stmt->get(), "SQLExecDirect", m_path);
        } else {
            check(stmt->prepare(sql), SQL_HANDLE_STMT, stmt->get(), "SQLPrepare", m_path);
            for (std::size_t i = 0; i < params.size(); ++i) {
                bound[i].value = params[i];
                bindInput(stmt->get(), SQLUSMALLINT(i + 1), bound[i], m_path);
            }
            check(SQLExecute(stmt->get()), SQL_HANDLE_STMT, stmt->get(), "SQLExecute", m_path);
        }
        return makeOdbcResult(std::move(stmt), std::move(bound));
    }

    // Keys are read in blocks of rows (see readIntegerColumn).
    std::vector<std::int64_t> integerColumn(
        std::string_view sql, const std::vector<Value>& params, int column) override
    {
        auto r = execute(sql, params);
        return readIntegerColumn(*r, column);
    }

    std::unique_ptr<PreparedCommand> prepareCommand(std::string_view sql) override
    {
        return std::make_unique<OdbcPreparedCommand>(m_dbc, m_path, m_watch, m_inTransaction, sql);
    }

    // PostgreSQL's driver cannot carry the server's COPY: the rows go
    // through libpq on a session of their own.
    std::unique_ptr<BulkCopy> bulkCopy(std::string_view table) override
    {
        if (!startsWithText(m_dbms, "PostgreSQL") || m_inTransaction)
            return nullptr;
        return openPostgresCopy(m_connection, m_serverTimeout, table);
    }

    void executeScript(std::string_view sql) override
    {
        // MariaDB's driver keeps its connection locked once a statement of a
        // script of several was cancelled, even when the script then ends
        // well: every later call would wait for ever. There such a script
        // past the bound is cut, as any other call.
        noteStatement(sql);
        const bool cancellable = !isMariaDbFamily() || !holdsSeveralStatements(sql);
        const ServerWait wait(m_watch,
            cancellable ? ServerWait::Kind::Statement : ServerWait::Kind::Call, !m_inTransaction);
        Statement stmt(m_dbc, m_path, m_watch);
        check(stmt.execDirect(sql), SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect", m_path);
        for (;;) {
            const SQLRETURN rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLMoreResults", m_path);
        }
        stmt.close();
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
    // A transaction of the connection's own (autocommit off), or one the
    // script began with a statement of its own (BEGIN, START TRANSACTION),
    // which the driver does not count: the server is asked where it can
    // tell (MariaDB's @@in_transaction; PostgreSQL, whose transaction began
    // before the question when its time is not the question's, and whose
    // failed transaction refuses every question until its end), else the
    // statements run here are followed.
    bool inTransaction() override
    {
        if (m_inTransaction)
            return true;
        if (!m_connected)
            return false;
        try {
            if (startsWithText(m_dbms, "PostgreSQL"))
                return scalarInteger("SELECT CASE WHEN transaction_timestamp() = "
                                     "statement_timestamp() THEN 0 ELSE 1 END")
                    != 0;
            if (startsWithText(m_dbms, "MariaDB"))
                return scalarInteger("SELECT @@in_transaction") != 0;
        } catch (const DatabaseError& e) {
            if (e.sqlState().starts_with("25"))
                return true; // "current transaction is aborted"
            if (!startsWithText(m_dbms, "MariaDB"))
                throw;
        }
        return m_textTransaction;
    }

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
        Statement stmt(m_dbc, m_path, m_watch);
        CallText catalog(m_catalog, m_path);
        CallText types("TABLE,VIEW", m_path);
        check(utf8() ? SQLTables(stmt.get(), catalogA(catalog), catalogLength(), nullptr, 0,
                  nullptr, 0, types.narrow(), SQL_NTS)
                     : SQLTablesW(stmt.get(), catalogW(catalog), catalogLength(), nullptr, 0,
                         nullptr, 0, types.wide(), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLTables", m_path);
        std::vector<TableInfo> out;
        for (const auto& row : readAll(stmt)) {
            TableInfo t;
            t.schema = cell(row, 1).asText();
            t.name = cell(row, 2).asText();
            t.isView = sameText(cell(row, 3).asText(), "VIEW");
            if (schemaVisible(t.schema) && catalogVisible(cell(row, 0).asText()))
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
        Statement stmt(m_dbc, m_path, m_watch);
        CallText catalog(m_catalog, m_path);
        CallText schema(escapePattern(t->schema), m_path);
        CallText name(escapePattern(t->name), m_path);
        const SQLSMALLINT schemaLength = t->schema.empty() ? 0 : SQL_NTS;
        check(utf8() ? SQLColumns(stmt.get(), catalogA(catalog), catalogLength(),
                  t->schema.empty() ? nullptr : schema.narrow(), schemaLength, name.narrow(),
                  SQL_NTS, nullptr, 0)
                     : SQLColumnsW(stmt.get(), catalogW(catalog), catalogLength(),
                         t->schema.empty() ? nullptr : schema.wide(), schemaLength, name.wide(),
                         SQL_NTS, nullptr, 0),
            SQL_HANDLE_STMT, stmt.get(), "SQLColumns", m_path);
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
            else if (isMariaDbFamily())
                c.defaultValue = bitLiteralAsNumber(c.defaultValue);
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
        Statement stmt(m_dbc, m_path, m_watch);
        CallText catalog(m_catalog, m_path);
        CallText schema(t->schema, m_path);
        CallText name(t->name, m_path);
        const SQLSMALLINT schemaLength = t->schema.empty() ? 0 : SQL_NTS;
        check(utf8() ? SQLStatistics(stmt.get(), catalogA(catalog), catalogLength(),
                  t->schema.empty() ? nullptr : schema.narrow(), schemaLength, name.narrow(),
                  SQL_NTS, SQL_INDEX_ALL, SQL_QUICK)
                     : SQLStatisticsW(stmt.get(), catalogW(catalog), catalogLength(),
                         t->schema.empty() ? nullptr : schema.wide(), schemaLength, name.wide(),
                         SQL_NTS, SQL_INDEX_ALL, SQL_QUICK),
            SQL_HANDLE_STMT, stmt.get(), "SQLStatistics", m_path);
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
        for (IndexInfo& i : out) {
            i.primary = i.unique && !key.empty() && i.columns == key;
            if (i.primary && i.name == "PRIMARY" && isMariaDbFamily())
                i.name = primaryIndexName(t->name);
        }
        return out;
    }

    std::vector<std::string> primaryKey(std::string_view table) override
    {
        const std::optional<TableInfo> t = findTable(table);
        if (!t)
            return {};
        const ServerWait wait(m_watch);
        Statement stmt(m_dbc, m_path, m_watch);
        CallText catalog(m_catalog, m_path);
        CallText schema(t->schema, m_path);
        CallText name(t->name, m_path);
        const SQLSMALLINT schemaLength = t->schema.empty() ? 0 : SQL_NTS;
        check(
            utf8() ? SQLPrimaryKeys(stmt.get(), catalogA(catalog), catalogLength(),
                t->schema.empty() ? nullptr : schema.narrow(), schemaLength, name.narrow(), SQL_NTS)
                   : SQLPrimaryKeysW(stmt.get(), catalogW(catalog), catalogLength(),
                       t->schema.empty() ? nullptr : schema.wide(), schemaLength, name.wide(),
                       SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLPrimaryKeys", m_path);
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
        Statement stmt(m_dbc, m_path, m_watch);
        CallText catalog(m_catalog, m_path);
        CallText all("%", m_path);
        check(utf8() ? SQLProcedures(
                  stmt.get(), catalogA(catalog), catalogLength(), nullptr, 0, all.narrow(), SQL_NTS)
                     : SQLProceduresW(stmt.get(), catalogW(catalog), catalogLength(), nullptr, 0,
                         all.wide(), SQL_NTS),
            SQL_HANDLE_STMT, stmt.get(), "SQLProcedures", m_path);
        std::vector<ProcedureInfo> out;
        for (const auto& row : readAll(stmt)) {
            ProcedureInfo p { cell(row, 2).asText(), cell(row, 1).asText() };
            if (schemaVisible(p.schema) && catalogVisible(cell(row, 0).asText()))
                out.push_back(std::move(p));
        }
        return out;
    }

    std::vector<ProcedureParameterInfo> procedureParameters(std::string_view procedure) override
    {
        const ServerWait wait(m_watch);
        Statement stmt(m_dbc, m_path, m_watch);
        std::string schema;
        std::string name(procedure);
        if (const auto dot = name.find('.'); dot != std::string::npos) {
            schema = name.substr(0, dot);
            name = name.substr(dot + 1);
        } else if (!m_schemas.empty()) {
            schema = m_schemas.front();
        }
        CallText catalog(m_catalog, m_path);
        CallText wSchema(escapePattern(schema), m_path);
        CallText wName(escapePattern(name), m_path);
        const SQLSMALLINT schemaLength = schema.empty() ? 0 : SQL_NTS;
        check(utf8() ? SQLProcedureColumns(stmt.get(), catalogA(catalog), catalogLength(),
                  schema.empty() ? nullptr : wSchema.narrow(), schemaLength, wName.narrow(),
                  SQL_NTS, nullptr, 0)
                     : SQLProcedureColumnsW(stmt.get(), catalogW(catalog), catalogLength(),
                         schema.empty() ? nullptr : wSchema.wide(), schemaLength, wName.wide(),
                         SQL_NTS, nullptr, 0),
            SQL_HANDLE_STMT, stmt.get(), "SQLProcedureColumns", m_path);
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
            // Drivers leave a function's return value unnamed; a script
            // reads it by this name.
            if (p.name.empty() && p.direction == ParameterDirection::ReturnValue)
                p.name = "RETURN_VALUE";
            p.typeName = cell(row, 6).asText();
            p.precision = int(cell(row, 7).asInteger());
            p.scale = int(cell(row, 9).asInteger());
            p.type = fieldTypeOf(SQLSMALLINT(cell(row, 5).asInteger()), p.precision, p.scale);
            p.size = isTextType(p.type) ? p.precision : 0;
            p.isArray = endsWithText(p.typeName, "[]");
            p.isUnsigned = isIntegerType(p.type) && containsText(p.typeName, "unsigned");
            p.ordinal = row.size() > 17 ? int(cell(row, 17).asInteger()) : int(out.size()) + 1;
            out.push_back(std::move(p));
        }
        if (startsWithText(m_dbms, "PostgreSQL"))
            markPostgresArrays(schema, name, out);
        if (isMariaDbFamily())
            markMariaDbUnsigned(schema, name, out);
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
        const std::string name
            = isPlainName(procedure) ? std::string(procedure) : quoteIdentifier(procedure);
        const std::size_t args = order.size() - (hasReturn ? 1 : 0);
        std::string arguments;
        for (std::size_t i = 0; i < args; ++i)
            arguments += i ? ",?" : "?";
        // Both servers give output values back as rows, which are read as
        // every other value is (exact numbers, nulls, dates and times as
        // their own kinds), rather than through the drivers' output buffers.
        if (startsWithText(m_dbms, "PostgreSQL"))
            return executePostgresRoutine(procedure, name, params);
        // MariaDB takes no call escape with a return value: a function is
        // called in a SELECT, whose one value is the return value.
        if (hasReturn && isMariaDbFamily())
            return executeFunction(name, arguments, order, params);
        if (isMariaDbFamily())
            return executeMariaDbProcedure(name, params);
        std::string sql = hasReturn ? "{? = call " : "{call ";
        sql += name;
        if (args > 0)
            sql += "(" + arguments + ")";
        sql += "}";

        const ServerWait wait(m_watch, ServerWait::Kind::Statement, !m_inTransaction);
        Statement stmt(m_dbc, m_path, m_watch);
        stmt.setDatesAsText(isMariaDbFamily());
        std::vector<BoundParam> bound(params.size());
        std::vector<OutputBinding> outputs(params.size(), OutputBinding { 0, 0, 0 });
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = order[k];
            const ProcedureParameter& p = params[i];
            const SQLSMALLINT direction = paramDirection(p.direction);
            BoundParam& b = bound[i];
            if (direction == SQL_PARAM_INPUT) {
                b.value = p.value;
                bindTypedInput(stmt.get(), SQLUSMALLINT(k + 1), b, p.type, m_path);
                continue;
            }
            const OutputBinding ob = outputBinding(p.type, p.size, m_path);
            outputs[i] = ob;
            // Room for whatever the driver may write for the C type, a
            // structure or the text of one alike: never less than a line.
            b.outBuffer.assign(std::max<std::size_t>(ob.bytes, kOutputBufferFloor), 0);
            // An output's indicator is no input; MariaDB's driver writes a
            // number as text when it finds SQL_NULL_DATA there (579 as
            // "579" read as 3749685), so only an InputOutput says null.
            b.indicator = direction == SQL_PARAM_INPUT_OUTPUT ? SQL_NULL_DATA : 0;
            if (direction == SQL_PARAM_INPUT_OUTPUT && !p.value.isNull())
                fillInput(ob, p.value, b);
            check(SQLBindParameter(stmt.get(), SQLUSMALLINT(k + 1), direction, ob.cType, ob.sqlType,
                      ob.cType == SQL_C_WCHAR      ? ob.bytes / sizeof(SQLWCHAR) - 1
                          : ob.cType == SQL_C_CHAR ? ob.bytes - 1
                                                   : ob.bytes,
                      0, b.outBuffer.data(), SQLLEN(b.outBuffer.size()), &b.indicator),
                SQL_HANDLE_STMT, stmt.get(), "SQLBindParameter", m_path);
        }
        // Executed directly: some drivers cannot prepare a call escape.
        check(stmt.execDirect(sql), SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect", m_path);

        // Rows first; output values are complete only after every result was read.
        std::vector<FieldDescription> columns;
        std::vector<std::vector<Value>> rows;
        readResults(stmt, columns, rows);
        for (std::size_t i = 0; i < params.size(); ++i)
            if (paramDirection(params[i].direction) != SQL_PARAM_INPUT) {
                ProcedureParameter& p = params[i];
                p.value = readOutput(outputs[i], bound[i]);
                p.elements.clear();
                if (p.isArray && p.value.kind() == Value::Kind::Text)
                    p.elements = arrayElements(p.value.textRef(), p.lowBound);
            }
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

    // As the native back end: a single INTEGER key is the rowid under its
    // own name, so a change of that key moves the row to another rowid.
    bool rowIdIsDeclaredKey(std::string_view table, std::string_view schema) override
    {
        if (rowIdName(table, schema).empty())
            return false;
        auto r = execute("SELECT type FROM pragma_table_info(?) WHERE pk > 0",
            { Value::text(std::string(table)) });
        int keys = 0;
        bool integer = false;
        while (r->next()) {
            ++keys;
            integer = sameText(r->value(0).asText(), "INTEGER");
        }
        return keys == 1 && integer;
    }

    Value toStorage(FieldType type, const Value& value) const override
    {
        const bool sqlite = m_kind == DatabaseKind::Sqlite;
        if (sqlite && value.kind() == Value::Kind::Decimal)
            return sqliteDecimalStorage(type, value); // as natively
        // SQLite keeps dates as text; write them the way the native back end
        // does. MariaDB's are written as the text it reads them in, which it
        // compares with a TIME as a time of day (a timestamp it would take
        // as today's date and time) and with a DATETIME to the microsecond.
        if ((!sqlite && !isMariaDbFamily()) || value.kind() != Value::Kind::DateTime)
            return value;
        const double days = *value.toDateTime();
        const DateTimePart part = type == FieldType::Date ? DateTimePart::Date
            : type == FieldType::Time                     ? DateTimePart::Time
                                                          : DateTimePart::DateTime;
        return Value::text(formatIsoDateTime(days, part, value.subMillisecondNanoseconds()));
    }

    bool readsAsText(FieldType type) const override
    {
        return (type == FieldType::Date || type == FieldType::DateTime)
            && startsWithText(m_dbms, "PostgreSQL");
    }
    std::string textOf(const std::string& column) const override { return column + "::text"; }
    std::string comparableOf(const std::string& column, FieldType type) const override
    {
        // Variable text as its text is itself; fixed text is left alone, as
        // its text drops the blanks that pad it.
        const bool text = type == FieldType::Char || type == FieldType::String
            || type == FieldType::Memo || type == FieldType::FmtMemo;
        if (text && startsWithText(m_dbms, "PostgreSQL"))
            return textOf(column);
        // MariaDB compares a BIT (read as its bytes) with bytes as a number
        // with a text: as its bytes it is what was read.
        if ((type == FieldType::Bytes || type == FieldType::VarBytes) && isMariaDbFamily())
            return "CAST(" + column + " AS BINARY)";
        return column;
    }
    bool updateReturnsRows() const override { return startsWithText(m_dbms, "PostgreSQL"); }
    bool insertReturnsRows() const override
    {
        return startsWithText(m_dbms, "PostgreSQL") || startsWithText(m_dbms, "MariaDB");
    }

private:
    bool utf8() const { return m_path == TextPath::Utf8; }

    // Follows the transaction statements the script sends as text.
    void noteStatement(std::string_view sql)
    {
        m_textTransaction = transactionAfter(sql, m_textTransaction);
    }

    std::int64_t scalarInteger(std::string_view sql)
    {
        auto r = execute(sql, {});
        std::int64_t v = 0;
        if (r->next())
            v = r->value(0).asInteger();
        while (r->next()) { }
        return v;
    }

    bool isMariaDbFamily() const
    {
        return startsWithText(m_dbms, "MariaDB") || startsWithText(m_dbms, "MySQL");
    }

    // A statement that outlives the bound is cancelled by the server at the
    // request of a second connection: the connection's own driver waits in
    // the statement. The request names the connection's session on the
    // server. Servers without such a request (and file drivers) have none.
    void prepareCancel(const ConnectionTarget& target, const std::string& connection, int seconds)
    {
        if (m_watch->seconds() == 0)
            return;
        const bool postgres = startsWithText(m_dbms, "PostgreSQL");
        if (!postgres && !isMariaDbFamily())
            return;
        std::string request;
        try {
            auto r = execute(postgres ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()", {});
            if (!r->next() || r->value(0).isNull())
                return;
            const std::int64_t session = r->value(0).asInteger();
            request = postgres ? "SELECT pg_cancel_backend(" + std::to_string(session) + ")"
                               : "KILL QUERY " + std::to_string(session);
        } catch (const DatabaseError&) {
            return; // without it, a statement past the bound is cut as any call
        }
        // The second connection is held to the grace the call is given.
        ConnectionTarget second = target;
        auto pairs = parseConnectionString(connection);
        pairs.emplace_back("ServerTimeout", std::to_string(cancelGrace(seconds)));
        second.odbcConnection = buildConnectionString(pairs);
        m_watch->setCanceller([second = std::move(second), request = std::move(request)](
                                  const std::function<bool()>& stillWaiting) {
            try {
                OdbcBackend canceller(second, false);
                if (stillWaiting())
                    canceller.executeScript(request);
            } catch (...) {
                // The call then runs to the end of its grace and is cut.
            }
        });
    }

    // MariaDB's catalog functions span every database the account sees (the
    // server's own included): they are held to the connection's database.
    void loadCatalog()
    {
        try {
            auto r = execute("SELECT DATABASE()", {});
            if (r->next())
                m_catalog = r->value(0).asText();
        } catch (const DatabaseError&) {
            m_catalog.clear();
        }
    }

    bool catalogVisible(const std::string& catalog) const
    {
        return m_catalog.empty() || catalog.empty() || catalog == m_catalog;
    }

    SQLCHAR* catalogA(CallText& c) const { return m_catalog.empty() ? nullptr : c.narrow(); }
    SQLWCHAR* catalogW(CallText& c) const { return m_catalog.empty() ? nullptr : c.wide(); }
    SQLSMALLINT catalogLength() const { return m_catalog.empty() ? 0 : SQL_NTS; }

    // The elements of an array as PostgreSQL writes it: "{2,4,6}", with
    // "[0:2]=" before it when it does not start at 1; elements in double
    // quotes with backslash escapes; NULL for a null. Nested arrays give
    // their elements in order.
    static std::vector<Value> arrayElements(const std::string& text, int& lowBound)
    {
        std::vector<Value> out;
        std::size_t i = 0;
        lowBound = 1;
        if (!text.empty() && text[0] == '[') {
            lowBound = std::atoi(text.c_str() + 1);
            i = text.find('=');
            i = i == std::string::npos ? text.size() : i + 1;
        }
        std::string item;
        bool quoted = false, any = false;
        auto finish = [&] {
            if (!any)
                return;
            out.push_back(!quoted && sameText(item, "NULL") ? Value() : Value::text(item));
            item.clear();
            quoted = any = false;
        };
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                quoted = any = true;
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;
                    item += text[i];
                }
            } else if (c == ',' || c == '}') {
                finish();
            } else if (c != '{' && c != ' ') {
                item += c;
                any = true;
            }
        }
        return out;
    }

    // PostgreSQL's driver calls an array parameter's type "unknown": the
    // server's catalog tells which parameters are arrays.
    void markPostgresArrays(const std::string& schema, const std::string& procedure,
        std::vector<ProcedureParameterInfo>& params)
    {
        try {
            auto r = execute(
                "SELECT a.name FROM pg_proc p CROSS JOIN LATERAL unnest(coalesce(p.proallargtypes, "
                "p.proargtypes::oid[]), p.proargnames) AS a(type, name) JOIN pg_type t ON t.oid = "
                "a.type WHERE t.typcategory = 'A' AND p.proname = ? AND p.pronamespace IN (SELECT "
                "oid FROM pg_namespace WHERE nspname = ANY (CASE WHEN ? = '' THEN "
                "current_schemas(false) ELSE ARRAY[?]::name[] END))",
                { Value::text(procedure), Value::text(schema), Value::text(schema) });
            while (r->next())
                for (ProcedureParameterInfo& p : params)
                    if (p.name == r->value(0).asText())
                        p.isArray = true;
        } catch (const DatabaseError&) {
            // Without the catalog arrays arrive as their text.
        }
    }

    // MariaDB's driver reports an unsigned parameter under its signed type:
    // the declared type in the server's catalog tells.
    void markMariaDbUnsigned(const std::string& schema, const std::string& procedure,
        std::vector<ProcedureParameterInfo>& params)
    {
        try {
            auto r = execute("SELECT PARAMETER_NAME FROM information_schema.PARAMETERS WHERE "
                             "SPECIFIC_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND "
                             "SPECIFIC_NAME = ? AND DTD_IDENTIFIER LIKE '%unsigned%'",
                { Value::text(schema), Value::text(procedure) });
            while (r->next())
                for (ProcedureParameterInfo& p : params)
                    if (sameText(p.name, r->value(0).asText()) && isIntegerType(p.type))
                        p.isUnsigned = true;
        } catch (const DatabaseError&) {
            // Without the catalog the driver's type stands.
        }
    }

    // MariaDB names every primary key PRIMARY; the name it was created under
    // is kept as the index's comment (see the plug-in's CreateIndex).
    std::string primaryIndexName(const std::string& table)
    {
        try {
            auto r = execute("SELECT INDEX_COMMENT FROM information_schema.STATISTICS WHERE "
                             "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND INDEX_NAME = "
                             "'PRIMARY' AND INDEX_COMMENT <> '' LIMIT 1",
                { Value::text(table) });
            if (r->next())
                return r->value(0).asText();
        } catch (const DatabaseError&) {
        }
        return "PRIMARY";
    }

    // A BIT column's default as MariaDB reports it (b'1') as its number, the
    // form every reader of a default takes.
    static std::string bitLiteralAsNumber(const std::string& text)
    {
        if (text.size() < 3 || (text[0] != 'b' && text[0] != 'B') || text[1] != '\''
            || text.back() != '\'')
            return text;
        std::uint64_t n = 0;
        for (std::size_t i = 2; i + 1 < text.size(); ++i) {
            if (text[i] != '0' && text[i] != '1')
                return text;
            n = n * 2 + std::uint64_t(text[i] - '0');
        }
        return std::to_string(n);
    }

    // The rows of the first result set a routine returns; the others are
    // read to their end, so that output values are complete.
    void readResults(Statement& stmt, std::vector<FieldDescription>& columns,
        std::vector<std::vector<Value>>& rows)
    {
        for (;;) {
            SQLSMALLINT count = 0;
            SQLNumResultCols(stmt.get(), &count);
            if (count > 0 && columns.empty()) {
                columns = describeColumns(stmt, count);
                rows = readAll(stmt, false);
            } else if (count > 0) {
                readAll(stmt, false);
            }
            const SQLRETURN rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLMoreResults", m_path);
        }
        stmt.close();
    }

    // Runs `sql` with `inputs` bound by the declared types of their
    // parameters, and reads what it returns.
    void runRoutine(const std::string& sql, const std::vector<const ProcedureParameter*>& inputs,
        std::vector<FieldDescription>& columns, std::vector<std::vector<Value>>& rows)
    {
        const ServerWait wait(m_watch, ServerWait::Kind::Statement, !m_inTransaction);
        Statement stmt(m_dbc, m_path, m_watch);
        stmt.setDatesAsText(isMariaDbFamily());
        std::vector<BoundParam> bound(inputs.size());
        if (inputs.empty()) {
            check(stmt.execDirect(sql), SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect", m_path);
        } else {
            check(stmt.prepare(sql), SQL_HANDLE_STMT, stmt.get(), "SQLPrepare", m_path);
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                bound[k].value = inputs[k]->value;
                bindTypedInput(stmt.get(), SQLUSMALLINT(k + 1), bound[k], inputs[k]->type, m_path);
            }
            check(SQLExecute(stmt.get()), SQL_HANDLE_STMT, stmt.get(), "SQLExecute", m_path);
        }
        readResults(stmt, columns, rows);
    }

    // Whether a PostgreSQL routine is a procedure (run with CALL) rather than
    // a function (run in a SELECT).
    bool postgresProcedure(const std::string& schema, const std::string& name)
    {
        auto r
            = execute("SELECT CASE WHEN p.prokind = 'p' THEN 1 ELSE 0 END FROM pg_proc p WHERE "
                      "lower(p.proname) = lower(?) AND p.pronamespace IN "
                      "(SELECT oid FROM pg_namespace WHERE nspname = ANY (CASE WHEN ? = '' THEN "
                      "current_schemas(false) ELSE ARRAY[?]::name[] END)) ORDER BY 1 DESC LIMIT 1",
                { Value::text(name), Value::text(schema), Value::text(schema) });
        return r->next() && r->value(0).asInteger() != 0;
    }

    // PostgreSQL: a procedure is run with CALL, its output parameters given
    // as NULL; a function in "SELECT * FROM", with its inputs alone. Either
    // answers one row of its output values, in the order they are declared.
    std::unique_ptr<Result> executePostgresRoutine(std::string_view procedure,
        const std::string& name, std::vector<ProcedureParameter>& params)
    {
        std::string schema;
        std::string plain(procedure);
        if (const auto dot = plain.find('.'); dot != std::string::npos) {
            schema = plain.substr(0, dot);
            plain = plain.substr(dot + 1);
        }
        const bool isProcedure = postgresProcedure(schema, plain);
        std::string arguments;
        std::vector<const ProcedureParameter*> inputs;
        std::vector<ProcedureParameter*> outputs;
        for (ProcedureParameter& p : params) {
            if (p.direction == ParameterDirection::ReturnValue) {
                outputs.insert(outputs.begin(), &p);
                continue;
            }
            if (p.direction == ParameterDirection::Output
                || p.direction == ParameterDirection::InputOutput)
                outputs.push_back(&p);
            if (p.direction == ParameterDirection::Output) {
                if (isProcedure)
                    arguments += arguments.empty() ? "NULL" : ",NULL";
                continue;
            }
            arguments += arguments.empty() ? "?" : ",?";
            inputs.push_back(&p);
        }
        std::vector<FieldDescription> columns;
        std::vector<std::vector<Value>> rows;
        runRoutine((isProcedure ? "CALL " : "SELECT * FROM ") + name + "(" + arguments + ")",
            inputs, columns, rows);
        takeOutputs(outputs, columns, rows.empty() ? nullptr : &rows.front());
        return std::make_unique<MemoryResult>(std::move(columns), std::move(rows));
    }

    // MariaDB: output parameters are session variables of the call, set
    // first to the InputOutput values and read after it:
    // "SET @omx_out2 = ?", "CALL name(?, @omx_out2)", "SELECT @omx_out2".
    std::unique_ptr<Result> executeMariaDbProcedure(
        const std::string& name, std::vector<ProcedureParameter>& params)
    {
        std::string arguments;
        std::string setText;
        std::string selectText;
        std::vector<const ProcedureParameter*> inputs;
        std::vector<const ProcedureParameter*> setInputs;
        std::vector<ProcedureParameter*> outputs;
        for (std::size_t i = 0; i < params.size(); ++i) {
            ProcedureParameter& p = params[i];
            if (!arguments.empty())
                arguments += ",";
            if (p.direction != ParameterDirection::Output
                && p.direction != ParameterDirection::InputOutput) {
                arguments += "?";
                inputs.push_back(&p);
                continue;
            }
            const std::string variable = "@omx_out" + std::to_string(i + 1);
            arguments += variable;
            setText += (setText.empty() ? "SET " : ", ") + variable;
            if (p.direction == ParameterDirection::InputOutput && !p.value.isNull()) {
                setText += " = ?";
                setInputs.push_back(&p);
            } else {
                setText += " = NULL";
            }
            selectText += (selectText.empty() ? "SELECT " : ", ") + variable;
            outputs.push_back(&p);
        }
        std::vector<FieldDescription> columns;
        std::vector<std::vector<Value>> rows;
        if (!setText.empty())
            runRoutine(setText, setInputs, columns, rows);
        runRoutine("CALL " + name + "(" + arguments + ")", inputs, columns, rows);
        if (!outputs.empty()) {
            auto r = execute(selectText, {});
            std::vector<Value> values;
            if (r->next())
                for (std::size_t k = 0; k < outputs.size(); ++k)
                    values.push_back(r->value(int(k)));
            for (std::size_t k = 0; k < outputs.size(); ++k)
                setOutput(*outputs[k], k < values.size() ? values[k] : Value());
        }
        return std::make_unique<MemoryResult>(std::move(columns), std::move(rows));
    }

    // Output values from the row a routine answered: by position when it
    // holds one value an output, else by name (a return value takes the
    // first column); null without a row.
    static void takeOutputs(const std::vector<ProcedureParameter*>& outputs,
        const std::vector<FieldDescription>& columns, const std::vector<Value>* row)
    {
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            ProcedureParameter& p = *outputs[k];
            Value v;
            if (row && columns.size() == outputs.size()) {
                v = cell(*row, k);
            } else if (row) {
                std::size_t found = columns.size();
                for (std::size_t c = 0; c < columns.size() && found == columns.size(); ++c)
                    if (sameText(columns[c].name, p.name))
                        found = c;
                if (found == columns.size() && p.direction == ParameterDirection::ReturnValue)
                    found = 0;
                v = cell(*row, found);
            }
            setOutput(p, std::move(v));
        }
    }

    // An output value as its parameter's kind: the servers give some as
    // text (MariaDB's session variables hold dates and times as text).
    static void setOutput(ProcedureParameter& p, Value v)
    {
        p.value = outputOfKind(p.type, std::move(v));
        p.elements.clear();
        if (p.isArray && p.value.kind() == Value::Kind::Text)
            p.elements = arrayElements(p.value.textRef(), p.lowBound);
    }

    static Value outputOfKind(FieldType type, Value v)
    {
        if (v.kind() != Value::Kind::Text)
            return v;
        const std::string& text = v.textRef();
        if (isDateTimeType(type)) {
            if (auto d = parseIsoDateTimeExact(text))
                return Value::dateTime(d->days, d->nanoseconds);
            return v; // a zero date, a time past a day
        }
        if (isIntegerType(type) || type == FieldType::Boolean) {
            if (type == FieldType::Boolean && (text == "t" || sameText(text, "true")))
                return Value::integer(1);
            if (type == FieldType::Boolean && (text == "f" || sameText(text, "false")))
                return Value::integer(0);
            if (auto i = v.toInteger())
                return Value::integer(*i);
            if (isUnsigned64Text(text))
                if (auto d = Value::decimal(text))
                    return *std::move(d);
            return v;
        }
        if (isExactDecimalType(type))
            if (auto d = Value::decimal(text))
                return *std::move(d);
        if (isFloatType(type))
            if (auto f = v.toFloat())
                return Value::real(*f);
        return v;
    }

    // A MariaDB function: "SELECT name(?,...)"; the value of its one row goes
    // to the return value, the other parameters are inputs.
    std::unique_ptr<Result> executeFunction(const std::string& name, const std::string& arguments,
        const std::vector<std::size_t>& order, std::vector<ProcedureParameter>& params)
    {
        std::vector<Value> inputs;
        for (std::size_t k = 1; k < order.size(); ++k)
            inputs.push_back(params[order[k]].value);
        auto r = execute("SELECT " + name + "(" + arguments + ")", inputs);
        params[order[0]].value = r->next() ? r->value(0) : Value();
        return std::make_unique<MemoryResult>(
            std::vector<FieldDescription> {}, std::vector<std::vector<Value>> {});
    }

    std::string infoText(SQLUSMALLINT info) const
    {
        if (utf8()) {
            SQLCHAR buffer[512] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetInfo(m_dbc, info, buffer, sizeof buffer, &length)))
                return {};
            return std::string(reinterpret_cast<const char*>(buffer),
                std::size_t(std::clamp<int>(length, 0, int(sizeof buffer) - 1)));
        }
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

    static std::vector<FieldDescription> describeColumns(Statement& stmt, SQLSMALLINT count)
    {
        std::vector<FieldDescription> out;
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
            ColumnShape shape = describeColumn(stmt.get(), i, stmt.path());
            FieldDescription d;
            d.name = std::move(shape.name);
            d.type = fieldTypeOf(shape.sqlType, int(shape.size), shape.decimals);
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
        case SQL_C_CHAR: {
            const std::string t = v.asText();
            const std::size_t n = std::min(t.size(), b.outBuffer.size() - 1);
            std::memcpy(b.outBuffer.data(), t.data(), n);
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
        const ServerWait wait(m_watch, ServerWait::Kind::Call, how == SQL_COMMIT);
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, how);
        m_inTransaction = false;
        // A driver may send a statement of its own to turn autocommit on
        // again: its failure is the transaction's, once SQLEndTran's is.
        const SQLRETURN autocommit = SQLSetConnectAttr(
            m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc, SQL_HANDLE_DBC, m_dbc, "SQLEndTran", m_path);
        check(autocommit, SQL_HANDLE_DBC, m_dbc, "SQLSetConnectAttr", m_path);
    }

    // The files a file driver opened while it connected are its database,
    // whatever named it (a path, a data source's odbc.ini, a "file:" name,
    // a driver setting): each is in use under the name the system opened,
    // with an SQLite database's journals beside it, and held against
    // writers of other runs. A journal or write-ahead name beside it that
    // is no regular file is refused before the driver can wait on it.
    void holdOpenedFiles(const std::vector<OpenFile>& before)
    {
        for (const OpenFile& f : openRegularFiles()) {
            const bool old = std::any_of(before.begin(), before.end(), [&f](const OpenFile& b) {
                return b.fd == f.fd && b.device == f.device && b.inode == f.inode;
            });
            if (old)
                continue;
            const std::filesystem::path file = descriptorPath(f.fd);
            if (!file.is_absolute())
                continue;
            if (m_kind == DatabaseKind::Sqlite)
                detail::refuseIrregularCompanions(file.string());
            m_heldFiles.emplace_back(
                file, "the open database", m_kind == DatabaseKind::Sqlite, true);
        }
    }

    void freeHandles()
    {
        if (m_dbc) {
            if (m_connected) {
                // Closing waits for the server too (at once when it is lost).
                const ServerWait wait(m_watch, ServerWait::Kind::Releasing);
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
    TextPath m_path;
    std::string m_catalog; // MariaDB: the connection's database
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    bool m_inTransaction = false;
    bool m_textTransaction = false; // see noteStatement
    std::string m_dbms;
    std::string m_connection; // as handed to the driver
    int m_serverTimeout = kDefaultServerTimeout;
    std::string m_quote;
    std::string m_escape;
    std::vector<std::string> m_schemas;
    std::vector<FileInUse> m_heldFiles; // a file driver's database
};

} // namespace

std::unique_ptr<ConnectionBackend> openOdbcBackend(const ConnectionTarget& target)
{
    return std::make_unique<OdbcBackend>(target);
}

} // namespace omx::db
