#pragma once

#include "db/connection.h"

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

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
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

    virtual std::string quoteIdentifier(std::string_view name) const = 0;
    virtual std::string dbmsName() const = 0;

    // The name under which the table's rows have a hidden integer key
    // ("rowid", or "_rowid_"/"oid" when a column is called rowid); empty when
    // the table has none (a view, a WITHOUT ROWID table, other databases).
    virtual std::string rowIdName(std::string_view table) { return {}; }

    // The form in which a value is bound for a column of `type` (SQLite keeps
    // dates as ISO text; ODBC binds them as timestamps).
    virtual Value toStorage(FieldType type, const Value& value) const { return value; }
};

std::unique_ptr<ConnectionBackend> openSqliteBackend(const ConnectionTarget& target);
std::unique_ptr<ConnectionBackend> openOdbcBackend(const ConnectionTarget& target);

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
