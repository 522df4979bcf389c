#pragma once

#include "db/database_error.h"
#include "db/value.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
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
// The same into `out`, whose storage is kept where it is large enough.
void toWide(std::string_view s, WString& out);
// UTF-16 (surrogate pairs joined) as UTF-8.
std::string toUtf8(const SQLWCHAR* w, std::size_t n);
std::string toUtf8(const WString& w);
// The buffer of `w` for ODBC calls that want a non-const pointer.
SQLWCHAR* wptr(WString& w);

// How text crosses to and from a driver: UTF-16 through the wide calls (the
// default), or UTF-8 through the narrow calls. MariaDB's driver cuts and
// corrupts UTF-16 units whose low byte is D8 to DB on its wide path, and
// SQLite's stores a statement's text as single bytes when every character
// fits one; their narrow paths (MariaDB's with the character set utf8mb4)
// carry every character both ways.
enum class TextPath : std::uint8_t { Wide, Utf8 };

// One text argument of an ODBC call, in the form of the connection's path.
class CallText
{
public:
    CallText(std::string_view utf8, TextPath path);
    SQLWCHAR* wide() { return m_wide.data(); }
    SQLCHAR* narrow() { return reinterpret_cast<SQLCHAR*>(m_narrow.data()); }
    // In characters of the path (bytes for UTF-8, units for UTF-16).
    SQLINTEGER length() const;

private:
    TextPath m_path;
    WString m_wide;
    std::string m_narrow;
};

// A day number (days since 1899-12-30 with the time as fraction) as an ODBC
// timestamp, and back, with the nanoseconds below its millisecond; a
// timestamp out of range reads as null.
SQL_TIMESTAMP_STRUCT toTimestamp(double days, std::int32_t nanoseconds = 0);
Value fromTimestamp(const SQL_TIMESTAMP_STRUCT& t);

// What SQLDescribeCol tells of a result column.
struct ColumnShape {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimals = 0;
    SQLSMALLINT nullable = 0;
};
ColumnShape describeColumn(SQLHSTMT stmt, SQLUSMALLINT col, TextPath path);

// The diagnostic records of `handle` (up to five, repeated lines dropped) as
// a DatabaseError with source "ODBC"; `fallback` when the driver has none.
// The texts are read in the form of the connection's `path`.
DatabaseError diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback,
    TextPath path = TextPath::Wide);
// Throws diagnostics() unless `rc` is a success or SQL_NO_DATA; `what` names
// the call for the fallback text. Under a ServerWait a call cut by the
// watch, or made on a connection found lost, throws the error that says so
// (odbc_watch_p.h).
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what,
    TextPath path = TextPath::Wide);

// An owned statement handle of a connection. Releasing it may wait for the
// server (a driver closes the statement's cursor or prepared plan there):
// it is released under the connection's watch, by close() where a failure
// can be reported, else by the destructor, which reports none (a release
// cut by the watch leaves the connection lost, and the next call says so).
class Statement
{
public:
    // Allocated under the caller's ServerWait; `watch` bounds its release
    // and the calls made once the back end has handed it on.
    Statement(SQLHDBC dbc, TextPath path, std::shared_ptr<ServerWatch> watch);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return m_handle; }
    SQLHDBC connection() const { return m_dbc; }
    TextPath path() const { return m_path; }
    bool utf8() const { return m_path == TextPath::Utf8; }
    // Dates and times of the result are read as the database's text (MariaDB's
    // driver loses the sign of a TIME, hours past 24 and zero dates in its
    // date and time structures; see odbc_result.cpp).
    void setDatesAsText(bool on) { m_datesAsText = on; }
    bool datesAsText() const { return m_datesAsText; }

    // Runs `sql` at once, or prepares it (SQLExecDirect, SQLPrepare).
    SQLRETURN execDirect(std::string_view sql);
    SQLRETURN prepare(std::string_view sql);

    // Releases the handle under a wait of its own (nothing when released
    // already); throws what the wait or the driver reports.
    void close();

    // The connection's watch.
    const std::shared_ptr<ServerWatch> watch;

private:
    SQLHDBC m_dbc;
    TextPath m_path;
    bool m_datesAsText = false;
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

} // namespace omx::db
