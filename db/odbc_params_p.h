#pragma once

#include "db/field.h"
#include "db/odbc_handles_p.h"
#include "db/schema.h"

#include <vector>

// Parameter binding of the ODBC back end: input values bound by their own
// kind or by a procedure parameter's declared type, and output parameters.

namespace omx::db
{

// Storage for one bound parameter; must stay put until the statement ran.
struct BoundParam {
    Value value;
    WString text;
    std::string narrowText; // text on the UTF-8 path
    SQLBIGINT integer = 0;
    SQLUBIGINT unsignedInteger = 0;
    SQL_DATE_STRUCT date {};
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp {};
    Blob bytes;
    SQLLEN indicator = 0;
    std::vector<unsigned char> outBuffer; // output parameters
};

// Binds an input value; `p` must stay put until the statement ran. Text
// goes in the form of `path`.
void bindInput(SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p, TextPath path);

// What bindInput hands SQLBindParameter for a value, its buffers in `p`.
// Two equal bindings need not be bound again: a command run many times
// binds only what changed, which spares drivers that rebuild their
// parameter set at every bind most of their work. `roomy` declares texts,
// bytes and decimals at the room of their buffers (never below their
// length), which stays the same while values of similar length follow.
struct InputBinding {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN columnSize;
    SQLSMALLINT digits;
    SQLPOINTER buffer;
    SQLLEN bufferLength;
    SQLLEN* indicator;
    bool operator==(const InputBinding&) const = default;
};
InputBinding describeInput(BoundParam& p, TextPath path, bool roomy);
void bindDescribed(SQLHSTMT stmt, SQLUSMALLINT index, const InputBinding& b);
// Binds an input under the SQL type of its declared field type, so that
// servers that pick functions by argument types find it; types without one
// and null values bind as bindInput does.
void bindTypedInput(
    SQLHSTMT stmt, SQLUSMALLINT index, BoundParam& p, FieldType type, TextPath path);

// The ODBC direction of a procedure parameter, and back (from the
// COLUMN_TYPE of SQLProcedureColumns).
SQLSMALLINT paramDirection(ParameterDirection d);
ParameterDirection directionOfColumnType(SQLSMALLINT t);

// C and SQL types for an output parameter of a field type.
struct OutputBinding {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    std::size_t bytes;
};
// `size` is the declared size in characters (0: 8000).
OutputBinding outputBinding(FieldType t, int size, TextPath path);
// The value an output parameter received in `p.outBuffer`.
Value readOutput(const OutputBinding& b, const BoundParam& p);

} // namespace omx::db
