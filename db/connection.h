#pragma once

#include "base/byte_stream.h"
#include "db/connection_string.h"
#include "db/result.h"
#include "db/schema.h"
#include "db/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{

class ConnectionBackend;
class Dataset;
class PreparedCommand;

// One procedure parameter for Connection::executeProcedure. Output,
// InputOutput and ReturnValue parameters receive their values back.
struct ProcedureParameter {
    std::string name;
    FieldType type = FieldType::String;
    ParameterDirection direction = ParameterDirection::Input;
    int size = 0; // for text and bytes: buffer size of output values (0: 8000)
    Value value; // in: the value for Input/InputOutput; out: the returned value
    // An array parameter (ProcedureParameterInfo::isArray): its returned
    // value also as elements, numbered from `lowBound` on.
    bool isArray = false;
    std::vector<Value> elements {};
    int lowBound = 1;
    // A whole number of an unsigned declared type (MariaDB's INT UNSIGNED):
    // it takes the values from 0 to its unsigned end.
    bool isUnsigned = false;
};

// Rows streamed into one table on a session of their own, in the
// server's bulk form: far fewer round trips and far less work on the server
// than INSERTs (see Connection::bulkCopy). The rows are one transaction of
// that session: they are in the table once finish() returns, and in it not
// at all when any call raised or the object is destroyed without finish()
// (except where outcomeUnknown() says otherwise).
class BulkCopy
{
public:
    virtual ~BulkCopy() = default;

    // The columns the following rows give, quoted as quoteIdentifier()
    // does; the rows before go to their own columns. A column left out
    // gets the table's default. At least one column.
    virtual void setColumns(const std::vector<std::string>& quotedColumns) = 0;
    // One row: a value for each column in order, then endRow(). Values
    // are in their storage form (Connection::storageValue); a text goes
    // whole, to be read as the column's type reads a text.
    virtual void addNull() = 0;
    virtual void addText(std::string_view text) = 0;
    virtual void addInteger(std::int64_t value) = 0;
    virtual void addFloat(double value) = 0;
    virtual void add(const Value& value) = 0;
    virtual void endRow() = 0;
    // Ends the rows and commits them.
    virtual void finish() = 0;
    // After finish() raised: the commit was sent and its answer never came,
    // so the rows may be in the table.
    virtual bool outcomeUnknown() const = 0;
};

// One open database: an SQLite file through the sqlite3 library or any
// source through unixODBC (see translateConnection). Not copyable or movable:
// datasets and results refer to it. Closing the connection closes its open
// datasets first. Single-threaded, like everything in this layer.
class Connection
{
public:
    Connection();
    // Opens at once (see open()).
    explicit Connection(std::string_view fileOrConnectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Translates and opens; raises DatabaseError on failure (the connection
    // stays closed). An SQLite file must exist: open() never creates one.
    void open(std::string_view fileOrConnectionString);
    // Closes open datasets and the connection; nothing when already closed.
    void close();
    bool isOpen() const;

    // As given to open().
    const std::string& connectionText() const { return m_text; }
    const ConnectionTarget& target() const { return m_target; }
    DatabaseKind kind() const { return m_target.kind; }
    Backend backend() const { return m_target.backend; }
    bool readOnly() const { return m_target.readOnly; }
    // ODBC: the driver's DBMS name ("PostgreSQL", "SQLite"); "SQLite" natively.
    std::string dbmsName() const;

    // Puts an identifier in the quotes of this database: "[" + name + "]"
    // with "]" doubled for Access and SQLite (SQLite names holding "]" get
    // double quotes instead, which SQLite can escape); the driver's identifier
    // quote character, doubled inside, for other ODBC sources. Names with a
    // "." are quoted as one identifier.
    std::string quoteIdentifier(std::string_view name) const;

    // Runs one statement with "?" placeholders bound to `params` in order.
    // The Result streams rows of a query or reports rows affected of a command.
    std::unique_ptr<Result> execute(std::string_view sql, const std::vector<Value>& params = {});
    // Runs a command and answers the rows affected (-1 when unknown).
    std::int64_t executeCommand(std::string_view sql, const std::vector<Value>& params = {});
    // Prepares one command ("?" placeholders) to run many times with new
    // values, for bulk writes; see PreparedCommand. Raises DatabaseError when
    // the text does not prepare (SQLite) or the connection is closed.
    std::unique_ptr<PreparedCommand> prepareCommand(std::string_view sql);
    // Runs several statements separated by ";" (SQLite: sqlite3_exec rules;
    // ODBC: the text is sent whole). No parameters, no rows.
    void executeScript(std::string_view sql);
    // First column of the first row; null when there is no row.
    Value scalar(std::string_view sql, const std::vector<Value>& params = {});

    // The connection's own transaction. Work of the program's own goes
    // through db::Transaction (db/transaction.h), which joins a transaction
    // that is open already instead of beginning one.
    void beginTransaction();
    void commit();
    void rollback();
    // Whether a transaction is open: the connection's own, or one a script
    // began with a statement (BEGIN, START TRANSACTION, SAVEPOINT where that
    // opens one), asked of the database where it can tell (SQLite; MariaDB
    // and PostgreSQL through a question to the server), else followed from
    // the statements run on the connection.
    bool inTransaction() const;

    // Key of the last row this connection inserted: SQLite rowid; ODBC per
    // database (SQLite driver: last_insert_rowid(); PostgreSQL: lastval();
    // MariaDB: LAST_INSERT_ID()); null when unknown.
    Value lastInsertId();
    // `value` as this database stores it in a column of `type` (what a
    // Dataset writes; SQLite keeps dates and times as ISO text).
    Value storageValue(FieldType type, const Value& value) const;

    // A bulk copy into `table` (quoted as quoteIdentifier() does) on a
    // session of its own, with the same server, database, login and TLS
    // settings as this connection, its waits under the same bound; null
    // where there is none: a database other than PostgreSQL, a connection
    // string whose settings cannot all be carried to the second session (a
    // data source name, options the driver alone knows), a transaction open
    // on this connection (the copy cannot join it), a table that an INSERT
    // reaches otherwise than as rows stored (a view, rules, row security,
    // an identity column an INSERT may not set), or a session that cannot
    // be opened.
    std::unique_ptr<BulkCopy> bulkCopy(std::string_view table);

    // Schema. Names are matched as the database does (SQLite: without case).
    std::vector<TableInfo> tables(); // tables and views
    std::vector<std::string> tableNames(); // tables and views, by name
    std::vector<ColumnInfo> columns(std::string_view table); // empty when no such table
    std::vector<IndexInfo> indexes(std::string_view table);
    std::vector<std::string> primaryKey(std::string_view table); // key columns in order
    std::vector<ProcedureInfo> procedures(); // SQLite: none
    std::vector<ProcedureParameterInfo> procedureParameters(std::string_view procedure);
    bool tableExists(std::string_view name); // table or view, compared without case

    // Runs a stored procedure as its server runs it (PostgreSQL: CALL for a
    // procedure, SELECT * FROM for a function; MariaDB: CALL with session
    // variables for outputs, SELECT for a function; others
    // "{? = call name(?,...)}", the "? =" part only with a ReturnValue
    // parameter), binding `params` in order under their declared types; Output,
    // InputOutput and ReturnValue parameters get their values back (null when
    // the procedure left them unset). Rows the procedure returns are given as
    // a MemoryResult (no columns when it returned none). SQLite: DatabaseError
    // "SQLite: stored procedures are not supported".
    std::unique_ptr<Result> executeProcedure(
        std::string_view procedure, std::vector<ProcedureParameter>& params);

    // For this layer's own use.
    ConnectionBackend& backendImpl() const;
    void attach(Dataset* dataset);
    void detach(Dataset* dataset);

private:
    std::string m_text;
    ConnectionTarget m_target;
    std::unique_ptr<ConnectionBackend> m_impl;
    std::vector<Dataset*> m_datasets;
    // The database file while the connection is open: no writer of this
    // process replaces it (nor its journal and write-ahead files).
    FileInUse m_inUse;
};

// Creates a new, empty SQLite database file. Raises DatabaseError when the
// file exists, when the folder is not writable, and for Access names
// (".mdb", ".accdb": creating Access databases is not supported here).
void createDatabaseFile(const std::string& path);

// Rewrites an SQLite database file without free space: VACUUM INTO a new
// file in the same folder, then an atomic rename over the original, only
// after the copy succeeded. Any failure raises DatabaseError and leaves the
// original untouched; the temporary file is removed. Access files raise
// DatabaseError (not supported here).
void compactDatabaseFile(const std::string& path);

} // namespace omx::db
