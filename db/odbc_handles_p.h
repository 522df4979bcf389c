#pragma once

#include "db/database_error.h"
#include "db/value.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <string_view>

// What every part of the ODBC back end shares: UTF-8 to and from the
// driver's UTF-16, date conversions, diagnostics turned into DatabaseError,
// and the statement handle.

namespace omx::db
{

class ServerWatch;

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC with 2-byte SQLWCHAR expected");

using WString = std::basic_string<SQLWCHAR>;

// UTF-8 as UTF-16 (a truncated sequence at the end becomes U+FFFD).
WString toWide(std::string_view s);
// UTF-16 (surrogate pairs joined) as UTF-8.
std::string toUtf8(const SQLWCHAR* w, std::size_t n);
std::string toUtf8(const WString& w);
// The buffer of `w` for ODBC calls that want a non-const pointer.
SQLWCHAR* wptr(WString& w);

// A day number (days since 1899-12-30 with the time as fraction) as an ODBC
// timestamp, and back; a timestamp out of range reads as null.
SQL_TIMESTAMP_STRUCT toTimestamp(double days);
Value fromTimestamp(const SQL_TIMESTAMP_STRUCT& t);

// The diagnostic records of `handle` (up to five, repeated lines dropped) as
// a DatabaseError with source "ODBC"; `fallback` when the driver has none.
DatabaseError diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback);
// Throws diagnostics() unless `rc` is a success or SQL_NO_DATA; `what` names
// the call for the fallback text. Under a ServerWait a call cut by the
// watch, or made on a connection found lost, throws the error that says so
// (odbc_watch_p.h).
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what);

// An owned statement handle of a connection.
class Statement
{
public:
    explicit Statement(SQLHDBC dbc)
    {
        check(
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    }
    ~Statement()
    {
        if (m_handle)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return m_handle; }

    // The connection's watch, for the calls made on the statement once the
    // back end has handed it on (fetching a result's rows).
    std::shared_ptr<ServerWatch> watch;

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

} // namespace omx::db
