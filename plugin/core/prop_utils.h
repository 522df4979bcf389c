#pragma once

#include "base/option_text.h"
#include "db/connection_string.h"

#include <cstdint>
#include <string>
#include <string_view>

// The option-text conventions of the plug-in that know the data layer:
// field data type names, database kinds by provider and the connection
// pseudo-options. The general conventions are in base/option_text.h.

namespace omx::plugin
{

// ------------------------------------------------------- field-type names

// Index of the field data type name (db::fieldTypeName, index 0 Unknown to
// 37 FMTBcd) equal to `text` without case; 0 (Unknown) when none.
int FieldDataTypeFromName(std::string_view text);

// ----------------------------------------------------- database kinds

// Provider "Microsoft.Jet..." or "Microsoft.ACE..." (without case): Excel
// when the upper-cased connection string holds EXTENDED PROPERTIES="EXCEL,
// else Access; provider "MSDASQL...": SQLite when the connection string
// mentions SQLITE, else ODBC; any other: Other.
db::DatabaseKind DatabaseKindFromProvider(
    std::string_view provider, std::string_view connectionString);

// Cursor location and lock type of a connection, with the ADO numbers.
enum CursorLocation : std::uint8_t { clUseServer = 2, clUseClient = 3 };
enum LockType : std::uint8_t {
    ltReadOnly = 1,
    ltPessimistic = 2,
    ltOptimistic = 3,
    ltBatchOptimistic = 4,
};

// Takes the pseudo-options CursorLocation=Server and MultiUser=<yes word>
// out of a connection string: `cleaned` is the string without them (tokens
// joined by ";"); CursorLocation=Server sets the server cursor, a true
// MultiUser sets pessimistic locking, and pessimistic locking forces the
// server cursor. `cursor` and `lock` come in with the caller's choice
// (client and optimistic when it has none).
void SplitConnectionOptions(std::string_view connectionString, CursorLocation& cursor,
    LockType& lock, std::string& cleaned);

} // namespace omx::plugin
