#pragma once

#include "db/sql_scan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{

// A light reading of an SQL text, enough to tell whether a query reads plain
// rows of one table: its words and numbers (upper-cased), quoted tokens (as
// "\""), commas and semicolons, with their parenthesis depth and offsets.
struct SqlWord {
    std::string word; // upper-cased; "," for a comma
    std::size_t offset = 0; // into the text
    int depth = 0; // parenthesis depth
};
std::vector<SqlWord> scanSqlWords(std::string_view sql);

// For "SELECT <list> FROM <rest>" where the statement is a single plain
// SELECT (no DISTINCT, grouping, compound operators, joins or several
// tables): the offset of the top-level FROM. npos otherwise.
std::size_t plainSelectFromOffset(std::string_view sql);

// The one table a plain SELECT reads (see plainSelectFromOffset), as written
// after FROM: "[schema.]table [[AS] alias]".
struct SingleTable {
    std::size_t fromOffset = 0; // of the top-level FROM
    std::string schema; // unquoted; empty when not written
    std::string table; // unquoted
    std::string qualifier; // the alias or the name as written, to qualify a column with
    bool plainColumns = false; // the select list holds no parenthesis
};
std::optional<SingleTable> singleTableOf(std::string_view sql);

} // namespace omx::db
