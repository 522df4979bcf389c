/*
 * Converts text between UTF-8 and the UTF-16 form held in WString, and wraps ODBC statement
 * handles and calls so that each text argument goes through the narrow or the wide API that
 * TextPath selects. Statement allocates its handle from a connection and frees it under a
 * ServerWait tied to a shared ServerWatch. Only close reports a failed release, because the
 * destructor ignores the result. Column names and diagnostic messages are read into fixed buffers
 * in the same path form. check throws what judgeFailure makes of a DatabaseError built from up to
 * five diagnostic records.
 */
#include "db/odbc_handles_p.h"

#include "base/text.h"
#include "db/odbc_watch_p.h"

#include <algorithm>
#include <utility>

namespace omx::db
{

WString toWide(std::string_view s)
{
    WString out;
    toWide(s, out);
    return out;
}

// The lead byte alone sets the sequence length, and each continuation byte adds only its low six
// bits without being validated. For example, C3 A9 gives len 2 and c 0x03, then (0x03 << 6) | 0x29
// = U+00E9.
void toWide(std::string_view s, WString& out)
{
    out.clear();
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        int len = 1;
        if (b >= 0xF0) {
            len = 4;
            c = b & 0x07;
        } else if (b >= 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xC0) {
            len = 2;
            c = b & 0x1F;
        }
        // A sequence cut off by the end of the input becomes one U+FFFD and consumes the remaining
        // bytes, so the loop ends.
        if (i + std::size_t(len) > s.size()) {
            c = 0xFFFD;
            len = int(s.size() - i);
        } else {
            for (int k = 1; k < len; ++k)
                c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
        }
        i += std::size_t(len);
        // A code point above the BMP becomes a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, which gives 0xD83D and then 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += SQLWCHAR(0xD800 + (c >> 10));
            out += SQLWCHAR(0xDC00 + (c & 0x3FF));
        } else {
            out += SQLWCHAR(c);
        }
    }
}

std::string toUtf8(const SQLWCHAR* w, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = w[i];
        // A high surrogate joins with a low surrogate only when the low one directly follows it.
        // An unpaired surrogate goes to encodeUtf8 unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        char bytes[4];
        out.append(bytes, encodeUtf8(bytes, c));
    }
    return out;
}

std::string toUtf8(const WString& w)
{
    return toUtf8(w.data(), w.size());
}

SQLWCHAR* wptr(WString& w)
{
    return w.data();
}

// Only the form the path calls for is built, so the object must outlive the ODBC call that reads
// it, as it does in execDirect and prepare.
CallText::CallText(std::string_view utf8, TextPath path)
    : m_path(path)
{
    if (path == TextPath::Utf8)
        m_narrow = utf8;
    else
        m_wide = toWide(utf8);
}

SQLINTEGER CallText::length() const
{
    // Counts code units of the form that was built: bytes on the UTF-8 path and SQLWCHARs on the
    // wide path.
    return SQLINTEGER(m_path == TextPath::Utf8 ? m_narrow.size() : m_wide.size());
}

Statement::Statement(SQLHDBC dbc, TextPath path, std::shared_ptr<ServerWatch> watch)
    : watch(std::move(watch))
    , m_dbc(dbc)
    , m_path(path)
{
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
}

Statement::~Statement()
{
    // close clears the handle after a successful release, so this check keeps the handle from
    // being freed twice.
    if (!m_handle)
        return;
    // The result is ignored here so that the destructor never throws.
    const ServerWait wait(watch, ServerWait::Kind::Releasing);
    SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

void Statement::close()
{
    if (!m_handle)
        return;
    const ServerWait wait(watch);
    const SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    // A handle whose release failed is still valid: the destructor frees it
    // again (at once, when the connection is lost).
    if (!SQL_SUCCEEDED(rc))
        check(rc, SQL_HANDLE_STMT, m_handle, "SQLFreeHandle", m_path);
    m_handle = SQL_NULL_HSTMT;
    // A driver may end a release the watch cut without an error of its own.
    if (wait.fired())
        throw judgeFailure(serverSilentError(watch->seconds()));
}

SQLRETURN Statement::execDirect(std::string_view sql)
{
    CallText text(sql, m_path);
    // The return code is not checked here; callers interpret it.
    return utf8() ? SQLExecDirect(m_handle, text.narrow(), text.length())
                  : SQLExecDirectW(m_handle, text.wide(), text.length());
}

SQLRETURN Statement::prepare(std::string_view sql)
{
    CallText text(sql, m_path);
    return utf8() ? SQLPrepare(m_handle, text.narrow(), text.length())
                  : SQLPrepareW(m_handle, text.wide(), text.length());
}

ColumnShape describeColumn(SQLHSTMT stmt, SQLUSMALLINT col, TextPath path)
{
    ColumnShape c;
    SQLSMALLINT length = 0;
    SQLRETURN rc;
    if (path == TextPath::Utf8) {
        // The reported length can exceed the buffer when the name is truncated, so it is clamped
        // to the 1023 bytes the buffer can hold. A negative length is clamped to zero.
        SQLCHAR name[1024] = {};
        rc = SQLDescribeCol(
            stmt, col, name, sizeof name, &length, &c.sqlType, &c.size, &c.decimals, &c.nullable);
        c.name.assign(reinterpret_cast<const char*>(name),
            std::size_t(std::clamp<int>(length, 0, int(sizeof name) - 1)));
    } else {
        // The wide call takes its buffer size in characters, not bytes, so 512 is passed and the
        // length is clamped to 511.
        SQLWCHAR name[512] = {};
        rc = SQLDescribeColW(
            stmt, col, name, 512, &length, &c.sqlType, &c.size, &c.decimals, &c.nullable);
        c.name = toUtf8(name, std::size_t(std::clamp<int>(length, 0, 511)));
    }
    check(rc, SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
    return c;
}

SQL_TIMESTAMP_STRUCT toTimestamp(double days, std::int32_t nanoseconds)
{
    const DateTimeParts p = decodeDateTime(days);
    SQL_TIMESTAMP_STRUCT t {};
    t.year = SQLSMALLINT(p.year);
    t.month = SQLUSMALLINT(p.month);
    t.day = SQLUSMALLINT(p.day);
    t.hour = SQLUSMALLINT(p.hour);
    t.minute = SQLUSMALLINT(p.minute);
    t.second = SQLUSMALLINT(p.second);
    // The fraction is in nanoseconds. For example, 250 ms and 500 ns give 250000500.
    t.fraction = SQLUINTEGER(p.millisecond) * 1000000u + SQLUINTEGER(nanoseconds);
    return t;
}

Value fromTimestamp(const SQL_TIMESTAMP_STRUCT& t)
{
    // Splits the fraction back into parts, so 250000500 gives 250 ms and a remainder of 500. If
    // encodeDateTime yields nothing, a default Value is returned.
    const auto d = encodeDateTime(
        t.year, t.month, t.day, t.hour, t.minute, t.second, int(t.fraction / 1000000));
    return d ? Value::dateTime(*d, std::int32_t(t.fraction % 1000000)) : Value();
}

namespace
{

// One diagnostic record: its state, native code and message, read in the
// form of the connection's path; false when there is no such record.
bool diagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT rec, TextPath path,
    std::string& state, SQLINTEGER& native, std::string& message)
{
    SQLSMALLINT length = 0;
    if (path == TextPath::Utf8) {
        SQLCHAR s[6] = {};
        SQLCHAR m[4096];
        if (!SQL_SUCCEEDED(
                SQLGetDiagRec(type, handle, rec, s, &native, m, SQLSMALLINT(sizeof m), &length)))
            return false;
        // The state is always taken as exactly five characters from the zero-filled buffer.
        state.assign(reinterpret_cast<const char*>(s), 5);
        message.assign(reinterpret_cast<const char*>(m),
            std::size_t(std::clamp<int>(length, 0, int(sizeof m) - 1)));
        return true;
    }
    SQLWCHAR s[6] = {};
    SQLWCHAR m[2048];
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(
            type, handle, rec, s, &native, m, SQLSMALLINT(sizeof m / sizeof m[0]), &length)))
        return false;
    state = toUtf8(s, 5);
    message = toUtf8(m, std::size_t(std::clamp<int>(length, 0, 2047)));
    return true;
}

} // namespace

DatabaseError diagnostics(
    SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback, TextPath path)
{
    std::string text, firstState, state, line;
    int firstNative = 0;
    SQLINTEGER native = 0;
    // Reads at most five records and stops at the first fetch that fails. A message already
    // contained in the text is skipped. The state and native code come from record 1; with no
    // records, the fallback text and HY000 are used.
    for (SQLSMALLINT rec = 1; rec <= 5; ++rec) {
        if (!diagnosticRecord(type, handle, rec, path, state, native, line))
            break;
        if (rec == 1) {
            firstState = state;
            firstNative = int(native);
        }
        if (text.find(line) == std::string::npos)
            text += (text.empty() ? "" : "\n") + line;
    }
    if (text.empty())
        text = fallback;
    return DatabaseError("ODBC", text, firstState.empty() ? "HY000" : firstState, firstNative);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what, TextPath path)
{
    // SQL_NO_DATA is not treated as a failure, so reaching the end of data never throws.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw judgeFailure(diagnostics(type, handle, std::string(what) + " failed", path));
}

} // namespace omx::db
