#pragma once

#include "db/odbc_params_p.h"
#include "db/result.h"

#include <cstdint>
#include <memory>
#include <vector>

// Reading what a statement answers: column types, values in pieces, the
// Result of an executed statement, and whole catalog results.

namespace omx::db
{

// The field type of an ODBC SQL type; decimals wider than 18 digits or 4
// places are FMTBcd, unknown types String.
FieldType fieldTypeOf(SQLSMALLINT sqlType, int precision, int scale);

// The result of an executed statement; owns the statement and the bound
// parameters it still refers to.
std::unique_ptr<Result> makeOdbcResult(
    std::unique_ptr<Statement> stmt, std::vector<BoundParam> params);

// The integer at `column` of every remaining row of a result that
// makeOdbcResult made, read in blocks of rows.
std::vector<std::int64_t> readIntegerColumn(Result& odbcResult, int column);

// Reads every row of a catalog function's result; then releases the
// statement (Statement::close), unless more results are to be read.
std::vector<std::vector<Value>> readAll(Statement& stmt, bool release = true);
// The value at `column` of a catalog row; null past its end.
const Value& cell(const std::vector<Value>& row, std::size_t column);

} // namespace omx::db
