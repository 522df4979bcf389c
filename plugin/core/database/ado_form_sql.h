#pragma once

#include "plugin/core/prop_utils.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The SQL the database object builds for the author: column definitions of
// new tables and fields, and reading the table a SELECT reads. Pure text
// work, so that every dialect choice can be checked without a database.

namespace omx::plugin
{

// The server behind an ODBC connection, where its SQL differs from the
// common form.
enum class SqlServer { Other, MySql, PostgreSql, SqlServer };

// The server named by a DBMS name ("PostgreSQL", "MySQL", "MariaDB",
// "Microsoft SQL Server"), compared without case.
SqlServer sqlServerFromDbmsName(std::string_view dbmsName);

// What decides the SQL of one database: its kind, the server behind an ODBC
// connection, and how it quotes identifiers.
struct SqlDialect {
    db::DatabaseKind kind = db::DatabaseKind::Other;
    SqlServer server = SqlServer::Other;
    std::function<std::string(std::string_view)> quote;

    // Access and Excel files (Jet or ACE).
    bool isJet() const
    {
        return kind == db::DatabaseKind::Access || kind == db::DatabaseKind::Excel;
    }
    // "DROP INDEX name ON table" rather than "DROP INDEX name".
    bool dropIndexNamesTable() const;
};

// The constraints that column definitions add to a table beside their
// columns: the primary key columns (one PRIMARY KEY clause for all of them)
// and the columns that get an index of their own after the table is made.
// Names are as the dialect quotes them.
struct TableConstraints {
    std::vector<std::string> primaryKey;
    std::vector<std::string> keys;
    // The unquoted names of `keys`, for naming their indexes.
    std::vector<std::string> keyNames;
    bool empty() const { return primaryKey.empty() && keys.empty(); }
};

// Reads one field definition ("Name String(50) Required Default=x": name,
// type word with optional size, up to four attributes) into a column
// definition for `dialect`. An empty definition gives an empty column.
std::string BuildColumnDefinition(
    std::string_view definition, TableConstraints& constraints, const SqlDialect& dialect);

// The table clauses of `constraints` ("PRIMARY KEY (a, b)"); empty when none.
std::string TableConstraintText(const TableConstraints& constraints);

// "CREATE INDEX" statements for the key columns of `constraints`, to run
// after the table `table` was created; each index is named <table>_<column>.
std::vector<std::string> KeyIndexStatements(
    const std::string& table, const TableConstraints& constraints, const SqlDialect& dialect);

// The first table a SELECT reads (owner- or schema-qualified names keep
// their "."); empty when the text reads none.
std::string GetTableNameFromSQL(std::string_view sql);

// True when the lower-cased SQL holds "select" and none of the statements
// that merely contain a SELECT (CREATE VIEW, CREATE TABLE, ...).
bool IsRowQuery(std::string_view sql);

// A default value as the column definition writes it: text types (and
// unknown type words) in single quotes with inner quotes doubled; other
// types as written when the value is a number or one SQL word (NULL,
// CURRENT_TIMESTAMP, TRUE, Now()), otherwise quoted like text so that a
// default can never add SQL of its own.
std::string DefaultValueText(std::string_view value, bool textType);

} // namespace omx::plugin
