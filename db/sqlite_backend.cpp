#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/sqlite_readahead_p.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <map>
#include <set>

namespace omx::db
{

namespace
{

struct SqlStateRule {
    int code; // primary result code
    std::string_view state;
};
constexpr SqlStateRule kSqlStates[] = {
    { SQLITE_CONSTRAINT, "23000" },
    { SQLITE_READONLY, "25006" },
    { SQLITE_BUSY, "HYT00" },
    { SQLITE_LOCKED, "HYT00" },
    { SQLITE_NOTADB, "08001" },
    { SQLITE_CANTOPEN, "08001" },
    { SQLITE_TOOBIG, "22001" },
    { SQLITE_MISMATCH, "22018" },
    { SQLITE_PERM, "42000" },
    { SQLITE_AUTH, "28000" },
    { SQLITE_INTERRUPT, "HY008" },
};

std::string sqlStateOf(int code)
{
    for (const SqlStateRule& r : kSqlStates)
        if (r.code == (code & 0xFF))
            return std::string(r.state);
    return "HY000";
}

[[noreturn]] void raise(sqlite3* db, int code)
{
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const int ext = db ? sqlite3_extended_errcode(db) : code;
    std::string message = text ? text : "unknown error";
    // A file our layer under the engine refused says why.
    const std::string refusal = detail::takeOpenRefusal();
    if ((ext & 0xFF) == SQLITE_CANTOPEN && !refusal.empty())
        message += ": " + refusal;
    throw DatabaseError("SQLite", message, sqlStateOf(ext), ext);
}

// A file no one may write (no write bit), or that this process may not.
bool isReadOnlyFile(const std::string& path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
        return true;
    // Another user's file in a sticky folder anyone may write is theirs
    // to fill (the system's rule for files there).
    struct stat folder {
    };
    const auto dir = std::filesystem::absolute(path).parent_path();
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return ::stat(dir.c_str(), &folder) == 0 && (folder.st_mode & kShared) == kShared
        && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise(db, rc);
}

// The first statement of `sql` prepared, null when the text holds none;
// `rest` receives where the text after it begins. Raises the database's
// error when the text does not prepare.
sqlite3_stmt* prepareOrRaise(sqlite3* db, std::string_view sql, const char** rest)
{
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt, rest);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(db, rc);
    }
    return stmt;
}

// Through the column's value object: one look-up of the column where a
// call per property takes one each. The connections are opened without a
// mutex (SQLITE_OPEN_NOMUTEX), so the value object may be read directly.
// Column `i` of the current row into `into`, keeping the storage of the
// text or bytes it held (see Value::setText). Reads the value in its own
// storage class, so reading a column again gives the same value.
void readColumn(sqlite3_stmt* stmt, int i, Value& into)
{
    sqlite3_value* v = sqlite3_column_value(stmt, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        into = Value::integer(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        into = Value::real(sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        into.setText(std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))));
        break;
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        into.setBlob(p, p ? static_cast<std::size_t>(n) : 0);
        break;
    }
    default:
        into = Value();
        break;
    }
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const Value& v)
{
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case Value::Kind::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case Value::Kind::Integer:
        rc = sqlite3_bind_int64(stmt, index, v.asInteger());
        break;
    case Value::Kind::Float:
    case Value::Kind::Decimal: // SQLite's numbers are doubles
        rc = sqlite3_bind_double(stmt, index, v.asFloat());
        break;
    case Value::Kind::Text:
        rc = sqlite3_bind_text64(
            stmt, index, v.textRef().data(), v.textRef().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case Value::Kind::Blob:
        if (v.blobRef().empty())
            rc = sqlite3_bind_zeroblob(stmt, index, 0);
        else
            rc = sqlite3_bind_blob64(
                stmt, index, v.blobRef().data(), v.blobRef().size(), SQLITE_TRANSIENT);
        break;
    case Value::Kind::DateTime:
        const std::string iso = formatIsoDateTime(*v.toDateTime());
        rc = sqlite3_bind_text64(
            stmt, index, iso.data(), iso.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    check(db, rc);
}

FieldType typeOfStorage(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return FieldType::BigInt;
    case SQLITE_FLOAT:
        return FieldType::Float;
    case SQLITE_BLOB:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

class SqliteBackend;

// True when the text holds nothing but blanks, ";" and comments.
bool onlyBlanks(std::string_view sql)
{
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';')
            continue;
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = sql.find('\n', i);
            if (i == std::string_view::npos)
                return true;
            continue;
        }
        if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            i = sql.find("*/", i + 2);
            if (i == std::string_view::npos)
                return true;
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Prepared statements by SQL text, reused by repeated queries (the
// dataset's page reads). A statement in use by a live result is not shared.
class StatementCache
{
public:
    explicit StatementCache(sqlite3* db)
        : m_db(db)
    {
    }
    ~StatementCache() { clear(); }

    // The statement for the first SQL statement of `sql`; `tail` receives
    // the offset of the text after it.
    sqlite3_stmt* acquire(std::string_view sql, std::size_t& tail)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (!it->inUse && it->sql == sql) {
                it->inUse = true;
                m_entries.splice(m_entries.begin(), m_entries, it);
                tail = it->tail;
                return it->stmt;
            }
        const char* rest = nullptr;
        sqlite3_stmt* stmt = prepareOrRaise(m_db, sql, &rest);
        if (!stmt)
            throw DatabaseError(
                "SQLite", "the SQL text holds no statement", "42000", SQLITE_MISUSE);
        tail = rest ? std::size_t(rest - sql.data()) : sql.size();
        m_entries.push_front({ std::string(sql), stmt, tail, true });
        trim();
        return stmt;
    }

    void release(sqlite3_stmt* stmt)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (auto& e : m_entries)
            if (e.stmt == stmt)
                e.inUse = false;
        trim();
    }

    void clear()
    {
        for (auto& e : m_entries)
            sqlite3_finalize(e.stmt);
        m_entries.clear();
    }

private:
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
        std::size_t tail;
        bool inUse;
    };
    void trim()
    {
        std::size_t count = m_entries.size();
        for (auto it = m_entries.end(); count > kLimit && it != m_entries.begin();) {
            --it;
            if (!it->inUse) {
                sqlite3_finalize(it->stmt);
                it = m_entries.erase(it);
                --count;
            }
        }
    }
    static constexpr std::size_t kLimit = 24;
    sqlite3* m_db;
    std::list<Entry> m_entries;
};

// Whether a primary key column of type INTEGER is the table's only key
// column, and so the rowid under its own name.
bool isRowIdAlias(sqlite3* db, const char* schema, const char* table, const char* declared)
{
    if (!declared || !sameText(declared, "INTEGER"))
        return false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT count(*) FROM pragma_table_info(?, ?) WHERE pk > 0", -1, &s, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    sqlite3_bind_text(s, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, schema ? schema : "main", -1, SQLITE_TRANSIENT);
    const bool single = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 1;
    sqlite3_finalize(s);
    return single;
}

// Describes column `i` of a prepared statement; `storageClass` (that of the
// first row's value, or SQLITE_TEXT) types a column without a declared type.
FieldDescription describeStatementColumn(sqlite3* db, sqlite3_stmt* stmt, int i, int storageClass)
{
    FieldDescription d;
    d.name = sqlite3_column_name(stmt, i);
    const char* decl = sqlite3_column_decltype(stmt, i);
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* dbName = sqlite3_column_database_name(stmt, i);
    if (table && origin) {
        d.baseTable = table;
        d.baseColumn = origin;
        d.baseSchema = dbName ? dbName : "";
    }
    if (decl) {
        const DeclaredType t = fieldTypeFromDeclaration(decl);
        d.type = t.type;
        d.size = t.size;
        d.precision = t.precision;
        d.scale = t.scale;
    }
    if (d.type == FieldType::Unknown)
        d.type = typeOfStorage(storageClass);
    if (table && origin) {
        int notNull = 0, primary = 0, autoinc = 0;
        const char* declared = nullptr;
        if (sqlite3_table_column_metadata(
                db, dbName, table, origin, &declared, nullptr, &notNull, &primary, &autoinc)
            == SQLITE_OK) {
            // Only AUTOINCREMENT keys are the database's own: an INTEGER
            // PRIMARY KEY takes the values it is given (and numbers the
            // rows it is not given a value for).
            d.required = notNull != 0;
            d.autoIncrement = autoinc != 0;
            d.numberedWhenEmpty
                = !d.autoIncrement && primary && isRowIdAlias(db, dbName, table, declared);
        }
    } else {
        d.readOnly = true;
    }
    if (d.autoIncrement && isIntegerType(d.type))
        d.type = FieldType::AutoInc;
    return d;
}

class SqliteResult : public Result
{
public:
    SqliteResult(sqlite3* db, StatementCache& cache, sqlite3_stmt* stmt)
        : m_db(db)
        , m_cache(cache)
        , m_stmt(stmt)
    {
        try {
            step();
            const int n = sqlite3_column_count(m_stmt);
            for (int i = 0; i < n; ++i)
                m_firstRowTypes.push_back(m_hasRow ? sqlite3_column_type(m_stmt, i) : SQLITE_TEXT);
            if (n == 0)
                m_rowsAffected = sqlite3_changes64(db);
        } catch (...) {
            m_cache.release(m_stmt);
            throw;
        }
    }
    ~SqliteResult() override { m_cache.release(m_stmt); }

    // Described when first asked: readers that page through a table by key
    // run the same statement thousands of times and never ask.
    const std::vector<FieldDescription>& columns() const override
    {
        if (m_columns.size() != m_firstRowTypes.size())
            describe();
        return m_columns;
    }

    bool next() override
    {
        if (m_prefetched) {
            m_prefetched = false;
            return m_hasRow;
        }
        if (!m_hasRow)
            return false;
        step();
        return m_hasRow;
    }

    const Value& value(int index) const override
    {
        const auto i = static_cast<std::size_t>(index);
        Value& v = m_row.at(i);
        if (m_read[i] != m_step) {
            readColumn(m_stmt, index, v);
            m_read[i] = m_step;
        }
        return v;
    }
    std::vector<Value> takeRow() override
    {
        for (int i = 0; i < int(m_row.size()); ++i)
            value(i);
        m_read.clear(); // the row is gone: value() finds no column
        return std::move(m_row);
    }
    // Straight from the statement when the row holds no copy of it yet.
    void readValueInto(int index, Value& into) override
    {
        const auto i = static_cast<std::size_t>(index);
        if (i >= m_read.size())
            throw std::out_of_range("column index");
        if (m_read[i] == m_step)
            into = std::move(m_row[i]);
        else
            readColumn(m_stmt, index, into);
    }
    std::int64_t rowsAffected() const override { return m_rowsAffected; }

private:
    // The row's values are read from the statement when first asked for
    // (readers that move values straight into storage of their own never
    // make a copy here); the statement holds them until the next step.
    void step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raise(m_db, rc);
        m_hasRow = rc == SQLITE_ROW;
        ++m_step;
        if (!m_hasRow) {
            m_row.clear();
            m_read.clear();
            return;
        }
        // Values kept from row to row keep their storage.
        const auto n = std::size_t(sqlite3_column_count(m_stmt));
        m_row.resize(n);
        m_read.resize(n, 0);
    }

    void describe() const
    {
        m_columns.clear();
        for (std::size_t i = 0; i < m_firstRowTypes.size(); ++i)
            m_columns.push_back(describeStatementColumn(m_db, m_stmt, int(i), m_firstRowTypes[i]));
    }

    sqlite3* m_db;
    StatementCache& m_cache;
    sqlite3_stmt* m_stmt;
    std::vector<int> m_firstRowTypes; // per column: the first row's storage class
    mutable std::vector<FieldDescription> m_columns;
    mutable std::vector<Value> m_row;
    // Per column: the step whose value m_row holds (a value of an earlier
    // step is not the current row's).
    mutable std::vector<std::uint64_t> m_read;
    std::uint64_t m_step = 0;
    bool m_hasRow = false;
    bool m_prefetched = true;
    std::int64_t m_rowsAffected = -1;
};

// A command with a statement of its own (not shared through the cache),
// bound and stepped directly: the bulk writers' path.
class SqlitePreparedCommand : public PreparedCommand
{
public:
    SqlitePreparedCommand(sqlite3* db, std::string_view sql)
        : m_db(db)
    {
        const char* rest = nullptr;
        m_stmt = prepareOrRaise(db, sql, &rest);
        if (!m_stmt)
            throw DatabaseError(
                "SQLite", "the SQL text holds no statement", "42000", SQLITE_MISUSE);
        if (rest && !onlyBlanks(sql.substr(std::size_t(rest - sql.data())))) {
            sqlite3_finalize(m_stmt);
            throw DatabaseError(
                "SQLite", "several statements cannot take parameters", "07001", SQLITE_MISUSE);
        }
    }
    ~SqlitePreparedCommand() override { sqlite3_finalize(m_stmt); }
    SqlitePreparedCommand(const SqlitePreparedCommand&) = delete;
    SqlitePreparedCommand& operator=(const SqlitePreparedCommand&) = delete;

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    void bindNull(int index) override { check(m_db, sqlite3_bind_null(m_stmt, index + 1)); }
    void bindInteger(int index, std::int64_t value) override
    {
        check(m_db, sqlite3_bind_int64(m_stmt, index + 1, value));
    }
    void bindFloat(int index, double value) override
    {
        check(m_db, sqlite3_bind_double(m_stmt, index + 1, value));
    }
    void bindText(int index, std::string_view value) override
    {
        // Not copied: the caller keeps the text until run() returns. A null
        // pointer would bind NULL, so an empty text points at "".
        check(m_db,
            sqlite3_bind_text64(m_stmt, index + 1, value.empty() ? "" : value.data(), value.size(),
                SQLITE_STATIC, SQLITE_UTF8));
    }
    void bind(int index, const Value& value) override { bindValue(m_db, m_stmt, index + 1, value); }

    std::int64_t run() override
    {
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) { }
        try {
            if (rc != SQLITE_DONE)
                raise(m_db, rc);
        } catch (...) {
            forget();
            throw;
        }
        forget();
        return sqlite3_changes64(m_db);
    }

private:
    void forget()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteBackend : public ConnectionBackend
{
public:
    explicit SqliteBackend(const std::string& path)
    {
        // A relative name that starts with "file:" would be read as a URI.
        std::string name = path;
        if (startsWithText(name, "file:"))
            name = "./" + name;
        // The engine opens its journal and write-ahead files beside the
        // database without a check of its own.
        detail::refuseIrregularCompanions(path);
        // A read-only file is opened read-only, whatever the rights of the
        // process (root included): reading works, changes fail.
        const int access = isReadOnlyFile(path) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        const int rc = sqlite3_open_v2(
            name.c_str(), &m_db, access | SQLITE_OPEN_NOMUTEX, detail::readAheadVfsName());
        if (rc != SQLITE_OK) {
            std::string text = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            const std::string refusal = detail::takeOpenRefusal();
            if (!refusal.empty())
                text += " (" + refusal + ")";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DatabaseError("SQLite", text + ": " + path, sqlStateOf(rc), rc);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
        m_cache = std::make_unique<StatementCache>(m_db);
        try {
            // Reading the schema here reports a file that is not a database at once.
            // The engine's cache keeps few clean pages (the system keeps the
            // file's pages already; a scan that filled a cache of its own
            // with them would only take memory), but as many changed pages
            // as before until they are written out.
            executeScript("PRAGMA foreign_keys = ON; PRAGMA cache_size = -256; "
                          "PRAGMA cache_spill = -2000; SELECT count(*) FROM sqlite_schema;");
        } catch (...) {
            m_cache.reset();
            sqlite3_close(m_db);
            throw;
        }
    }

    ~SqliteBackend() override
    {
        m_cache.reset();
        sqlite3_close_v2(m_db);
    }

    std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params) override
    {
        std::size_t tail = 0;
        sqlite3_stmt* stmt = m_cache->acquire(sql, tail);
        if (!onlyBlanks(sql.substr(tail))) {
            // Several statements: each runs in turn; the last one gives the result.
            if (!params.empty()) {
                m_cache->release(stmt);
                throw DatabaseError(
                    "SQLite", "several statements cannot take parameters", "07001", SQLITE_MISUSE);
            }
            {
                SqliteResult first(m_db, *m_cache, stmt);
                while (first.next()) { }
            }
            return execute(sql.substr(tail), params);
        }
        try {
            const int expected = sqlite3_bind_parameter_count(stmt);
            if (expected != static_cast<int>(params.size()))
                throw DatabaseError("SQLite",
                    "the statement takes " + std::to_string(expected) + " parameters, "
                        + std::to_string(params.size()) + " were given",
                    "07001", SQLITE_RANGE);
            for (std::size_t i = 0; i < params.size(); ++i)
                bindValue(m_db, stmt, int(i) + 1, params[i]);
        } catch (...) {
            m_cache->release(stmt);
            throw;
        }
        return std::make_unique<SqliteResult>(m_db, *m_cache, stmt);
    }

    std::unique_ptr<PreparedCommand> prepareCommand(std::string_view sql) override
    {
        return std::make_unique<SqlitePreparedCommand>(m_db, sql);
    }

    void executeScript(std::string_view sql) override
    {
        const std::string text(sql);
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw DatabaseError("SQLite", message, sqlStateOf(rc), sqlite3_extended_errcode(m_db));
        }
    }

    void beginTransaction() override { executeScript("BEGIN"); }
    void commit() override { executeScript("COMMIT"); }
    void rollback() override { executeScript("ROLLBACK"); }
    bool inTransaction() override { return sqlite3_get_autocommit(m_db) == 0; }
    Value lastInsertId() override { return Value::integer(sqlite3_last_insert_rowid(m_db)); }

    std::vector<TableInfo> tables() override
    {
        std::vector<TableInfo> out;
        auto r = execute("SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE",
            {});
        while (r->next())
            out.push_back({ r->value(0).asText(), {}, r->value(1).asText() == "view" });
        return out;
    }

    std::vector<ColumnInfo> columns(std::string_view table) override
    {
        std::vector<ColumnInfo> out;
        auto r = execute("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM "
                         "pragma_table_info(?) ORDER BY cid",
            { Value::text(std::string(table)) });
        int pkCount = 0;
        while (r->next()) {
            ColumnInfo c;
            c.ordinal = int(r->value(0).asInteger()) + 1;
            c.name = r->value(1).asText();
            c.typeName = r->value(2).asText();
            const DeclaredType t = fieldTypeFromDeclaration(c.typeName);
            c.type = t.type == FieldType::Unknown ? FieldType::String : t.type;
            c.size = t.size;
            c.precision = t.precision;
            c.scale = t.scale;
            c.nullable = r->value(3).asInteger() == 0;
            c.hasDefault = !r->value(4).isNull();
            c.defaultValue = r->value(4).asText();
            c.primaryKey = r->value(5).asInteger() > 0;
            pkCount += c.primaryKey ? 1 : 0;
            out.push_back(std::move(c));
        }
        // Only an AUTOINCREMENT key is numbered by the database alone.
        for (ColumnInfo& c : out)
            if (c.primaryKey && pkCount == 1 && sameText(c.typeName, "INTEGER")
                && hasAutoIncrement(table, c.name)) {
                c.autoIncrement = true;
                c.type = FieldType::AutoInc;
            }
        return out;
    }

    std::vector<IndexInfo> indexes(std::string_view table) override
    {
        std::vector<IndexInfo> out;
        auto list
            = execute("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC",
                { Value::text(std::string(table)) });
        while (list->next())
            out.push_back({ list->value(0).asText(), {}, list->value(1).asInteger() != 0,
                list->value(2).asText() == "pk" });
        for (IndexInfo& index : out) {
            auto cols = execute("SELECT name FROM pragma_index_info(?) ORDER BY seqno",
                { Value::text(index.name) });
            while (cols->next())
                index.columns.push_back(cols->value(0).asText());
        }
        return out;
    }

    std::vector<std::string> primaryKey(std::string_view table) override
    {
        std::vector<std::string> out;
        auto r = execute("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
            { Value::text(std::string(table)) });
        while (r->next())
            out.push_back(r->value(0).asText());
        return out;
    }

    std::vector<ProcedureInfo> procedures() override { return {}; }
    std::vector<ProcedureParameterInfo> procedureParameters(std::string_view) override
    {
        return {};
    }

    std::unique_ptr<Result> executeProcedure(
        std::string_view, std::vector<ProcedureParameter>&) override
    {
        throw DatabaseError("SQLite", "stored procedures are not supported", "IM001");
    }

    std::string quoteIdentifier(std::string_view name) const override
    {
        if (name.find(']') == std::string_view::npos)
            return "[" + std::string(name) + "]";
        std::string out = "\"";
        for (char c : name) {
            out += c;
            if (c == '"')
                out += '"';
        }
        return out + "\"";
    }

    std::string dbmsName() const override { return "SQLite"; }

    std::string rowIdName(std::string_view table, std::string_view schema) override
    {
        if (tableKind(table, schema) != "table" || withoutRowId(table, schema))
            return {};
        std::set<std::string> names;
        auto r = execute("SELECT name FROM pragma_table_info(?, ?)", tableArgs(table, schema));
        while (r->next())
            names.insert(lowerCase(r->value(0).asText()));
        for (const char* candidate : { "rowid", "_rowid_", "oid" })
            if (!names.count(candidate))
                return candidate;
        return {};
    }

    bool rowIdIsDeclaredKey(std::string_view table, std::string_view schema) override
    {
        if (tableKind(table, schema) != "table" || withoutRowId(table, schema))
            return false;
        auto r = execute(
            "SELECT type FROM pragma_table_info(?, ?) WHERE pk > 0", tableArgs(table, schema));
        int keys = 0;
        bool integer = false;
        while (r->next()) {
            ++keys;
            integer = sameText(r->value(0).asText(), "INTEGER");
        }
        return keys == 1 && integer;
    }

    std::vector<std::string> primaryKeyIn(std::string_view table, std::string_view schema) override
    {
        std::vector<std::string> out;
        auto r = execute("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk",
            tableArgs(table, schema));
        while (r->next())
            out.push_back(r->value(0).asText());
        return out;
    }

    bool isBaseTable(std::string_view table, std::string_view schema) override
    {
        return tableKind(table, schema) == "table";
    }

    std::vector<FieldDescription> describe(std::string_view sql) override
    {
        // Prepared afresh: a cached statement that has not run since the
        // schema changed still describes the old columns.
        const char* rest = nullptr;
        sqlite3_stmt* stmt = prepareOrRaise(m_db, sql, &rest);
        std::vector<FieldDescription> out;
        if (stmt && onlyBlanks(sql.substr(std::size_t(rest - sql.data()))))
            for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i)
                out.push_back(describeStatementColumn(m_db, stmt, i, SQLITE_TEXT));
        sqlite3_finalize(stmt);
        return out;
    }

    std::vector<std::int64_t> integerColumn(
        std::string_view sql, const std::vector<Value>& params, int column) override
    {
        std::size_t tail = 0;
        sqlite3_stmt* stmt = m_cache->acquire(sql, tail);
        std::vector<std::int64_t> out;
        try {
            if (!onlyBlanks(sql.substr(tail)) || sqlite3_column_count(stmt) <= column
                || sqlite3_bind_parameter_count(stmt) != int(params.size()))
                throw DatabaseError("SQLite", "the statement does not fit", "07001", SQLITE_MISUSE);
            for (std::size_t i = 0; i < params.size(); ++i)
                bindValue(m_db, stmt, int(i) + 1, params[i]);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                out.push_back(sqlite3_column_int64(stmt, column));
            if (rc != SQLITE_DONE)
                raise(m_db, rc);
        } catch (...) {
            m_cache->release(stmt);
            throw;
        }
        m_cache->release(stmt);
        return out;
    }

    Value toStorage(FieldType type, const Value& value) const override
    {
        if (value.kind() == Value::Kind::Decimal)
            return sqliteDecimalStorage(type, value);
        if (value.kind() != Value::Kind::DateTime)
            return value;
        // To the nanosecond: a time given or read with microseconds keeps
        // them, and finds a row that holds them.
        const double days = *value.toDateTime();
        const std::int32_t nanoseconds = value.subMillisecondNanoseconds();
        switch (type) {
        case FieldType::Date:
            return Value::text(formatIsoDateTime(days, DateTimePart::Date));
        case FieldType::Time:
            return Value::text(formatIsoDateTime(days, DateTimePart::Time, nanoseconds));
        default:
            return Value::text(formatIsoDateTime(days, DateTimePart::DateTime, nanoseconds));
        }
    }

private:
    static std::vector<Value> tableArgs(std::string_view table, std::string_view schema)
    {
        return { Value::text(std::string(table)),
            Value::text(schema.empty() ? std::string("main") : std::string(schema)) };
    }

    // "table", "view", "shadow", "virtual"; empty when there is no such table.
    std::string tableKind(std::string_view table, std::string_view schema)
    {
        auto r = execute("SELECT type FROM pragma_table_list WHERE name = ? COLLATE NOCASE AND "
                         "schema = ? COLLATE NOCASE",
            tableArgs(table, schema));
        return r->next() ? r->value(0).asText() : std::string();
    }

    bool withoutRowId(std::string_view table, std::string_view schema)
    {
        auto r = execute("SELECT wr FROM pragma_table_list WHERE name = ? COLLATE NOCASE AND "
                         "schema = ? COLLATE NOCASE",
            tableArgs(table, schema));
        return r->next() && r->value(0).asInteger() != 0;
    }

    bool hasAutoIncrement(std::string_view table, const std::string& column)
    {
        int autoinc = 0;
        const std::string name(table);
        return sqlite3_table_column_metadata(m_db, nullptr, name.c_str(), column.c_str(), nullptr,
                   nullptr, nullptr, nullptr, &autoinc)
            == SQLITE_OK
            && autoinc != 0;
    }

    sqlite3* m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
};

} // namespace

std::unique_ptr<ConnectionBackend> openSqliteBackend(const ConnectionTarget& target)
{
    return std::make_unique<SqliteBackend>(target.sqlitePath);
}

Value sqliteDecimalStorage(FieldType type, const Value& decimal)
{
    if (isIntegerType(type))
        throw DatabaseError("SQLite",
            "'" + decimal.asText()
                + "' is out of the range of an INTEGER column (-9223372036854775808 to "
                  "9223372036854775807)",
            "22003", SQLITE_RANGE);
    return Value::real(decimal.asFloat()); // SQLite's numbers are doubles
}

} // namespace omx::db
