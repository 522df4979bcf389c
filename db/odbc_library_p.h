#pragma once

// The ODBC driver manager's libraries, loaded at the first ODBC call
// (odbc_library.cpp): the names they are loaded under.

namespace omx::db::detail
{

enum class OdbcLibrary {
    DriverManager, // SQLAllocHandle, SQLDriverConnect, ...
    Installer, // odbc.ini's settings (SQLGetPrivateProfileString)
};

const char* odbcLibraryName(OdbcLibrary which);

} // namespace omx::db::detail
