#pragma once

#include "db/connection.h"
#include "db/prepared_command.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{

// What each back end (SQLite, ODBC) provides to Connection and Dataset.
class ConnectionBackend
{
public:
    virtual ~ConnectionBackend() = default;

    virtual std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params)
        = 0;
    virtual void executeScript(std::string_view sql) = 0;
    // A command to run many times (see PreparedCommand); by default one
    // that runs through execute().
    virtual std::unique_ptr<PreparedCommand> prepareCommand(std::string_view sql)
    {
        return std::make_unique<GenericPreparedCommand>(*this, sql);
    }

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Whether a transaction is open on the connection, also one a script
    // began with a statement of its own (it may ask the server).
    virtual bool inTransaction() = 0;
    virtual Value lastInsertId() = 0;

    virtual std::vector<TableInfo> tables() = 0;
    virtual std::vector<ColumnInfo> columns(std::string_view table) = 0;
    virtual std::vector<IndexInfo> indexes(std::string_view table) = 0;
    virtual std::vector<std::string> primaryKey(std::string_view table) = 0;
    virtual std::vector<ProcedureInfo> procedures() = 0;
    virtual std::vector<ProcedureParameterInfo> procedureParameters(std::string_view procedure) = 0;
    virtual std::unique_ptr<Result> executeProcedure(
        std::string_view procedure, std::vector<ProcedureParameter>& params)
        = 0;

    // See Connection::bulkCopy; none by default.
    virtual std::unique_ptr<BulkCopy> bulkCopy(std::string_view table)
    {
        (void)table;
        return nullptr;
    }

    virtual std::string quoteIdentifier(std::string_view name) const = 0;
    virtual std::string dbmsName() const = 0;

    // The name under which the table's rows have a hidden integer key
    // ("rowid", or "_rowid_"/"oid" when a column is called rowid); empty when
    // the table has none (a view, a WITHOUT ROWID table, other databases).
    // `schema` names an attached database (SQLite); empty: the main one.
    virtual std::string rowIdName(std::string_view table, std::string_view schema = {})
    {
        return {};
    }
    // Whether the rowid of `table` is its declared key under a column's own
    // name (SQLite's INTEGER PRIMARY KEY); such a key identifies a row the
    // way the table's owner meant, where a bare rowid may be reused.
    virtual bool rowIdIsDeclaredKey(std::string_view table, std::string_view schema = {})
    {
        return false;
    }
    // The primary key of a table in a given schema (empty: the default one).
    virtual std::vector<std::string> primaryKeyIn(std::string_view table, std::string_view schema)
    {
        return primaryKey(table);
    }
    // Whether `table` is a base table (not a view) in `schema` (empty: the default one).
    virtual bool isBaseTable(std::string_view table, std::string_view schema);

    // The columns a query would give, without running it; empty when the
    // back end cannot tell (or the text is not a single query).
    virtual std::vector<FieldDescription> describe(std::string_view sql) { return {}; }
    // Runs a query and answers one integer column of every row, in the rows' order.
    virtual std::vector<std::int64_t> integerColumn(
        std::string_view sql, const std::vector<Value>& params, int column);

    // The form in which a value is bound for a column of `type` (SQLite keeps
    // dates as ISO text; ODBC binds them as timestamps).
    virtual Value toStorage(FieldType type, const Value& value) const { return value; }

    // Whether the statements a dataset builds read a column of `type` as the
    // server's text (textOf), which the dataset reads itself: PostgreSQL's
    // dates and timestamps, whose driver drops the " BC" of a year before 1
    // and cuts a year past 9999.
    virtual bool readsAsText(FieldType type) const { return false; }
    // The expression that reads a column (its quoted name) as that text.
    virtual std::string textOf(const std::string& column) const { return column; }
    // The expression that compares a column (its quoted name) of `type`
    // with a value read from it, where the column's own type has no
    // equality: PostgreSQL's json and xml are compared as their text,
    // MariaDB's BIT as its bytes.
    virtual std::string comparableOf(const std::string& column, FieldType type) const
    {
        (void)type;
        return column;
    }
    // Whether an UPDATE takes a RETURNING list and answers with the rows
    // as stored (the dataset reads a changed record's key back that way).
    virtual bool updateReturnsRows() const { return false; }
    // Whether an INSERT takes a RETURNING list and answers with the row as
    // stored (the dataset reads a new record's key back that way).
    virtual bool insertReturnsRows() const { return false; }
};

std::unique_ptr<ConnectionBackend> openSqliteBackend(const ConnectionTarget& target);
std::unique_ptr<ConnectionBackend> openOdbcBackend(const ConnectionTarget& target);

// A bulk copy into `table` of PostgreSQL, on a libpq session opened with the
// settings of the psqlODBC connection string `odbcConnection` (without
// ServerTimeout); every wait for that session's server is bounded by
// `seconds` (0: no bound); past it the session's server process is ended
// and the session closed. Null when the string names settings that cannot
// be carried over, the session cannot be opened, or the table is not a
// plain or partitioned table without rules, row security and an identity
// column GENERATED ALWAYS.
std::unique_ptr<BulkCopy> openPostgresCopy(
    const std::string& odbcConnection, int seconds, std::string_view table);

// How an SQLite database, natively or through its ODBC driver, stores an
// exact decimal for a field of `type`: as the double SQLite keeps. A whole
// number past the signed 64-bit range for an integer field is refused with a
// DatabaseError, as SQLite would keep a rounded double and read it back as
// another number.
Value sqliteDecimalStorage(FieldType type, const Value& decimal);

// Maps a declared column type ("VARCHAR(40)", "INTEGER", "DATETIME") to a
// field type, size, precision and scale.
struct DeclaredType {
    FieldType type = FieldType::Unknown;
    int size = 0;
    int precision = 0;
    int scale = 0;
};
DeclaredType fieldTypeFromDeclaration(std::string_view declaration);

} // namespace omx::db
