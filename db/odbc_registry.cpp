/*
 * Queries the unixODBC driver manager for its registered drivers and data sources, and reads data
 * source settings from odbc.ini. Each enumerating function opens its own short-lived environment
 * through Env and walks the list from SQL_FETCH_FIRST on with SQL_FETCH_NEXT until the call stops
 * succeeding. Each one answers an empty result when no environment can be allocated.
 */
#include "db/odbc_registry_p.h"
#include "db/odbc_sources.h"

#include "base/text.h"

#include <algorithm>
#include <cstring>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace omx::db
{

namespace
{

// An environment handle for one call; the ODBC 3 version is set on it only when the allocation
// returns exactly SQL_SUCCESS.
struct Env {
    SQLHENV handle = SQL_NULL_HENV;
    Env()
    {
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle) == SQL_SUCCESS)
            SQLSetEnvAttr(
                handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~Env()
    {
        // Freed only when the allocation left a handle.
        if (handle != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, handle);
    }
};

} // namespace

std::vector<std::string> odbcRegisteredDrivers()
{
    std::vector<std::string> names;
    Env env;
    if (env.handle == SQL_NULL_HENV)
        return names;
    // A name longer than its buffer comes back cut short, with SQL_SUCCESS_WITH_INFO, which the
    // loop still accepts.
    SQLCHAR name[512], attrs[2048];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    // The loop ends at SQL_NO_DATA or at any failure alike.
    while (SQL_SUCCEEDED(
        SQLDrivers(env.handle, dir, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen))) {
        names.emplace_back(reinterpret_cast<char*>(name));
        dir = SQL_FETCH_NEXT;
    }
    return names;
}

std::optional<std::string> odbcDataSourceDriver(const std::string& dsn)
{
    Env env;
    if (env.handle == SQL_NULL_HENV)
        return std::nullopt;
    SQLCHAR name[512], desc[512];
    SQLSMALLINT nameLen = 0, descLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(
        env.handle, dir, name, sizeof name, &nameLen, desc, sizeof desc, &descLen))) {
        // Compared with sameText. The description SQLDataSources fills is the driver's
        // description, and that is what is answered.
        if (sameText(reinterpret_cast<char*>(name), dsn))
            return std::string(reinterpret_cast<char*>(desc));
        dir = SQL_FETCH_NEXT;
    }
    return std::nullopt;
}

std::string odbcDataSourceSetting(const std::string& dsn, const std::string& key)
{
    // Read from both the user's and the system's odbc.ini, as the driver
    // manager reads them when it connects.
    std::vector<char> value(4096);
    // An empty default means a key that is not set yields no characters, so the function answers
    // an empty string.
    const int length = SQLGetPrivateProfileString(
        dsn.c_str(), key.c_str(), "", value.data(), int(value.size()), "odbc.ini");
    if (length <= 0)
        return {};
    // The text is cut at the first NUL inside the buffer, whatever length was reported.
    return std::string(value.data(), strnlen(value.data(), value.size()));
}

std::vector<OdbcDataSource> odbcDataSources()
{
    std::vector<OdbcDataSource> sources;
    Env env;
    if (env.handle == SQL_NULL_HENV)
        return sources;
    SQLCHAR name[512], desc[512];
    SQLSMALLINT nameLen = 0, descLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(
        env.handle, dir, name, sizeof name, &nameLen, desc, sizeof desc, &descLen))) {
        sources.push_back(
            { reinterpret_cast<char*>(name), std::string(reinterpret_cast<char*>(desc)) });
        dir = SQL_FETCH_NEXT;
    }
    return sources;
}

std::vector<OdbcDriver> odbcDrivers()
{
    std::vector<OdbcDriver> drivers;
    Env env;
    if (env.handle == SQL_NULL_HENV)
        return drivers;
    SQLCHAR name[512], attrs[4096];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        SQLDrivers(env.handle, dir, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen))) {
        OdbcDriver driver;
        driver.name = reinterpret_cast<char*>(name);
        // The attributes come as "key=value" texts, each ended by a NUL,
        // the list by a second NUL.
        const auto* p = reinterpret_cast<const char*>(attrs);
        // One byte past the reported length, so that the list's closing NUL is scanned too, and
        // never past the buffer: a length of 20 gives 21 bytes.
        const auto* end = p
            + std::min<std::size_t>(
                sizeof attrs, std::size_t(std::max<SQLSMALLINT>(attrsLen, 0)) + 1);
        // An empty item, which is the list's second NUL, ends the scan.
        while (p < end && *p) {
            const std::string item(p, strnlen(p, std::size_t(end - p)));
            const auto eq = item.find('=');
            // An item without '=' is skipped.
            if (eq != std::string::npos)
                driver.attributes.emplace_back(item.substr(0, eq), item.substr(eq + 1));
            // Steps over the item and its own NUL.
            p += item.size() + 1;
        }
        drivers.push_back(std::move(driver));
        dir = SQL_FETCH_NEXT;
    }
    return drivers;
}

} // namespace omx::db
