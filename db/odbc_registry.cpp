#include "db/odbc_registry_p.h"

#include "base/text.h"

#include <sql.h>
#include <sqlext.h>

namespace omx::db
{

namespace
{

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
    SQLCHAR name[512], attrs[2048];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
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
        if (sameText(reinterpret_cast<char*>(name), dsn))
            return std::string(reinterpret_cast<char*>(desc));
        dir = SQL_FETCH_NEXT;
    }
    return std::nullopt;
}

} // namespace omx::db
