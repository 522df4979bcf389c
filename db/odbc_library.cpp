// The ODBC driver manager (unixODBC's libodbc and libodbcinst) is not
// linked: it is loaded when the program first calls it, so that a process
// that works on SQLite files alone (most runs of a publication) never maps
// it and the libraries it brings. Every ODBC function the program calls is
// defined here under its own name, with its own parameters, and forwards
// to the library's function, looked up at its first call. When the library
// cannot be loaded a call fails as the driver manager fails a call it
// cannot make: SQL_ERROR, so that allocating the environment fails and the
// connection reports it (odbc_handles).
//
// A function the program begins to call must be added here (the link of a
// program that calls it fails until it is); tests/db/odbc_library_test.cpp
// checks that nothing loads the library at start and that no build file
// links it.

#include "db/odbc_library_p.h"

#include <dlfcn.h>

// The definitions below are the program's own: no library that links the
// data layer offers them to others.
#pragma GCC visibility push(hidden)
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#pragma GCC visibility pop

namespace omx::db::detail
{

// Names the file each library is loaded from. dlopen searches for exactly this name, so a system
// that installs the libraries only under another major version is not found, and every call below
// then fails.
const char* odbcLibraryName(OdbcLibrary which)
{
    // Any value other than DriverManager names the installer library.
    return which == OdbcLibrary::DriverManager ? "libodbc.so.2" : "libodbcinst.so.2";
}

} // namespace omx::db::detail

namespace
{

using omx::db::detail::OdbcLibrary;

// Gives one handle per library for the whole process. Both function-local statics are set the
// first time any caller enters, whichever library it asks for, so the first ODBC call of a run
// maps the driver manager and the installer together. C++ runs that initialisation once, even when
// several threads make their first call at the same time.
void* libraryHandle(OdbcLibrary which)
{
    // RTLD_NOW binds all of the library's undefined symbols while it loads, so a missing
    // dependency makes dlopen return null here rather than fail in the middle of a later call.
    // RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded after it. A
    // null result is kept and never retried, so a library installed while the process runs stays
    // unseen until the process restarts.
    static void* const manager = dlopen(
        omx::db::detail::odbcLibraryName(OdbcLibrary::DriverManager), RTLD_NOW | RTLD_LOCAL);
    // Opened independently of the manager: either library may load while the other fails, and each
    // forwarder checks only the handle of the library it needs.
    static void* const installer
        = dlopen(omx::db::detail::odbcLibraryName(OdbcLibrary::Installer), RTLD_NOW | RTLD_LOCAL);
    // Neither handle is ever passed to dlclose, so every address that lazy() returns stays valid
    // for the rest of the process.
    return which == OdbcLibrary::DriverManager ? manager : installer;
}

// The library's function `name`, of the type of our definition; null when
// the library or the function is missing.
template <typename Function> Function lazy(OdbcLibrary which, const char* name)
{
    // The name is looked up in this library's handle and not in the process's global scope. The
    // global scope would find the definitions in this file, which carry the same names, and a
    // forwarder would then call itself.
    void* handle = libraryHandle(which);
    // dlsym yields an object pointer, and POSIX lets it carry a function's address. Function comes
    // from the header's declaration, and each definition below must match that declaration,
    // because two C-linkage functions with one name and different parameters do not compile. The
    // pointer therefore has the library function's exact signature.
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

} // namespace

extern "C" {

// When the driver manager is missing, this returns SQL_ERROR and leaves *OutputHandle as it was. A
// caller must not read the handle after a failure.
SQLRETURN SQL_API SQLAllocHandle(
    SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle)
{
    // The static is set on the first call of this function and never again. The lookup, and the
    // loading of both libraries if this is the run's first ODBC call, are paid once. A null found
    // then makes every later call fail the same way.
    static const auto f
        = lazy<decltype(&::SQLAllocHandle)>(OdbcLibrary::DriverManager, "SQLAllocHandle");
    // The failure carries no diagnostic record, because no handle exists on which one could be
    // posted.
    return f ? f(HandleType, InputHandle, OutputHandle) : SQL_ERROR;
}

// The forwarder passes TargetValue and StrLen_or_Ind through untouched. The driver writes into
// them on each later SQLFetch, so they must stay valid until the column is unbound or the
// statement is released.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
    SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
{
    static const auto f = lazy<decltype(&::SQLBindCol)>(OdbcLibrary::DriverManager, "SQLBindCol");
    return f
        ? f(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind)
        : SQL_ERROR;
}

// The driver reads rgbValue and pcbValue when the statement executes, not during this call, so the
// bound buffers must outlive the execution.
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
    SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale,
    SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue)
{
    static const auto f
        = lazy<decltype(&::SQLBindParameter)>(OdbcLibrary::DriverManager, "SQLBindParameter");
    return f ? f(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax,
               pcbValue)
             : SQL_ERROR;
}

// Each catalog and attribute call is defined in a narrow and a W form, because the connection's
// TextPath chooses between them at run time: UTF-8 goes through the narrow function, UTF-16
// through the W one.
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
    SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength,
    SQLSMALLINT* StringLength, SQLLEN* NumericAttribute)
{
    static const auto f
        = lazy<decltype(&::SQLColAttribute)>(OdbcLibrary::DriverManager, "SQLColAttribute");
    return f ? f(StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength,
               StringLength, NumericAttribute)
             : SQL_ERROR;
}

// For the W form, cbCharAttrMax counts bytes, not SQLWCHAR units, as ODBC fixes for character
// attributes; it is passed through unchanged.
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
    SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr)
{
    static const auto f
        = lazy<decltype(&::SQLColAttributeW)>(OdbcLibrary::DriverManager, "SQLColAttributeW");
    return f ? f(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr) : SQL_ERROR;
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
    SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
    SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4)
{
    static const auto f = lazy<decltype(&::SQLColumns)>(OdbcLibrary::DriverManager, "SQLColumns");
    return f ? f(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
               NameLength3, ColumnName, NameLength4)
             : SQL_ERROR;
}

// Each name may be passed with the length SQL_NTS. The call leaves its answer as a result set on
// hstmt, to be fetched like a query's rows.
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
    SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    static const auto f = lazy<decltype(&::SQLColumnsW)>(OdbcLibrary::DriverManager, "SQLColumnsW");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
               cbTableName, szColumnName, cbColumnName)
             : SQL_ERROR;
}

// SQLDataSources and SQLDrivers are answered by the driver manager from its own configuration, so
// they take the environment handle, not a connection's.
SQLRETURN SQL_API SQLDataSources(SQLHENV EnvironmentHandle, SQLUSMALLINT Direction,
    SQLCHAR* ServerName, SQLSMALLINT BufferLength1, SQLSMALLINT* NameLength1, SQLCHAR* Description,
    SQLSMALLINT BufferLength2, SQLSMALLINT* NameLength2)
{
    static const auto f
        = lazy<decltype(&::SQLDataSources)>(OdbcLibrary::DriverManager, "SQLDataSources");
    return f ? f(EnvironmentHandle, Direction, ServerName, BufferLength1, NameLength1, Description,
               BufferLength2, NameLength2)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
    SQLCHAR* ColumnName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
    SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable)
{
    static const auto f
        = lazy<decltype(&::SQLDescribeCol)>(OdbcLibrary::DriverManager, "SQLDescribeCol");
    return f ? f(StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType,
               ColumnSize, DecimalDigits, Nullable)
             : SQL_ERROR;
}

// Unlike SQLColAttributeW, the W form here counts cbColNameMax in characters (SQLWCHAR units), not
// bytes.
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
    SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
    SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    static const auto f
        = lazy<decltype(&::SQLDescribeColW)>(OdbcLibrary::DriverManager, "SQLDescribeColW");
    return f ? f(hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
               pfNullable)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle)
{
    static const auto f
        = lazy<decltype(&::SQLDisconnect)>(OdbcLibrary::DriverManager, "SQLDisconnect");
    return f ? f(ConnectionHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
    SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
    SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion)
{
    static const auto f
        = lazy<decltype(&::SQLDriverConnect)>(OdbcLibrary::DriverManager, "SQLDriverConnect");
    return f ? f(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
               fDriverCompletion)
             : SQL_ERROR;
}

// The connection string lengths count SQLWCHAR units. hwnd and fDriverCompletion reach the driver
// manager as given, and the manager decides from them whether it may prompt.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn,
    SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
    SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion)
{
    static const auto f
        = lazy<decltype(&::SQLDriverConnectW)>(OdbcLibrary::DriverManager, "SQLDriverConnectW");
    return f ? f(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
               fDriverCompletion)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLDrivers(SQLHENV henv, SQLUSMALLINT fDirection, SQLCHAR* szDriverDesc,
    SQLSMALLINT cbDriverDescMax, SQLSMALLINT* pcbDriverDesc, SQLCHAR* szDriverAttributes,
    SQLSMALLINT cbDrvrAttrMax, SQLSMALLINT* pcbDrvrAttr)
{
    static const auto f = lazy<decltype(&::SQLDrivers)>(OdbcLibrary::DriverManager, "SQLDrivers");
    return f ? f(henv, fDirection, szDriverDesc, cbDriverDescMax, pcbDriverDesc, szDriverAttributes,
               cbDrvrAttrMax, pcbDrvrAttr)
             : SQL_ERROR;
}

// Commits or rolls back on the given environment or connection handle, per CompletionType.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType)
{
    static const auto f = lazy<decltype(&::SQLEndTran)>(OdbcLibrary::DriverManager, "SQLEndTran");
    return f ? f(HandleType, Handle, CompletionType) : SQL_ERROR;
}

SQLRETURN SQL_API SQLExecDirect(
    SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    static const auto f
        = lazy<decltype(&::SQLExecDirect)>(OdbcLibrary::DriverManager, "SQLExecDirect");
    return f ? f(StatementHandle, StatementText, TextLength) : SQL_ERROR;
}

// cbSqlStr counts SQLWCHAR units here and bytes in SQLExecDirect. This matches CallText::length(),
// which counts in the characters of the connection's path.
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    static const auto f
        = lazy<decltype(&::SQLExecDirectW)>(OdbcLibrary::DriverManager, "SQLExecDirectW");
    return f ? f(hstmt, szSqlStr, cbSqlStr) : SQL_ERROR;
}

// Runs the statement prepared by an earlier SQLPrepare or SQLPrepareW on the same handle.
SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle)
{
    static const auto f = lazy<decltype(&::SQLExecute)>(OdbcLibrary::DriverManager, "SQLExecute");
    return f ? f(StatementHandle) : SQL_ERROR;
}

// After the last row, a working library returns SQL_NO_DATA, which check() lets through. With the
// library missing, this returns SQL_ERROR instead, so a fetch loop ends in an error and never
// looks like an empty result.
SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle)
{
    static const auto f = lazy<decltype(&::SQLFetch)>(OdbcLibrary::DriverManager, "SQLFetch");
    return f ? f(StatementHandle) : SQL_ERROR;
}

// With the library missing, SQLAllocHandle fails too, so no handle it produced can reach this
// call.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle)
{
    static const auto f
        = lazy<decltype(&::SQLFreeHandle)>(OdbcLibrary::DriverManager, "SQLFreeHandle");
    return f ? f(HandleType, Handle) : SQL_ERROR;
}

// Unlike SQLFreeHandle, this keeps the handle: it only closes the cursor or unbinds, as Option
// asks.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option)
{
    static const auto f = lazy<decltype(&::SQLFreeStmt)>(OdbcLibrary::DriverManager, "SQLFreeStmt");
    return f ? f(StatementHandle, Option) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
    SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    static const auto f
        = lazy<decltype(&::SQLGetConnectAttr)>(OdbcLibrary::DriverManager, "SQLGetConnectAttr");
    return f ? f(ConnectionHandle, Attribute, Value, BufferLength, StringLength) : SQL_ERROR;
}

// A long value can be read in several calls on the same column. Each call returns
// SQL_SUCCESS_WITH_INFO while the value is still truncated.
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
    SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
{
    static const auto f = lazy<decltype(&::SQLGetData)>(OdbcLibrary::DriverManager, "SQLGetData");
    return f
        ? f(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind)
        : SQL_ERROR;
}

// Diagnostics go through the same lookup. With the library missing, this returns SQL_ERROR, no
// record can be read, and the error raised carries diagnostics()'s fallback text.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
    SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength,
    SQLSMALLINT* TextLength)
{
    static const auto f
        = lazy<decltype(&::SQLGetDiagRec)>(OdbcLibrary::DriverManager, "SQLGetDiagRec");
    return f ? f(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength,
               TextLength)
             : SQL_ERROR;
}

// cbErrorMsgMax counts SQLWCHAR units. szSqlState receives five characters plus a terminator.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
    SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg,
    SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg)
{
    static const auto f
        = lazy<decltype(&::SQLGetDiagRecW)>(OdbcLibrary::DriverManager, "SQLGetDiagRecW");
    return f ? f(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
               pcbErrorMsg)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
    SQLSMALLINT BufferLength, SQLSMALLINT* StringLength)
{
    static const auto f = lazy<decltype(&::SQLGetInfo)>(OdbcLibrary::DriverManager, "SQLGetInfo");
    return f ? f(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength) : SQL_ERROR;
}

// For string answers of the W form, cbInfoValueMax counts bytes, unlike the character counts of
// SQLDescribeColW and SQLGetDiagRecW.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
    SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue)
{
    static const auto f = lazy<decltype(&::SQLGetInfoW)>(OdbcLibrary::DriverManager, "SQLGetInfoW");
    return f ? f(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue) : SQL_ERROR;
}

// Returns SQL_NO_DATA when the statement has no further result. With the library missing, it
// returns SQL_ERROR.
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt)
{
    static const auto f
        = lazy<decltype(&::SQLMoreResults)>(OdbcLibrary::DriverManager, "SQLMoreResults");
    return f ? f(hstmt) : SQL_ERROR;
}

// A statement that yields no result set reports zero columns here.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount)
{
    static const auto f
        = lazy<decltype(&::SQLNumResultCols)>(OdbcLibrary::DriverManager, "SQLNumResultCols");
    return f ? f(StatementHandle, ColumnCount) : SQL_ERROR;
}

SQLRETURN SQL_API SQLPrepare(
    SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    static const auto f = lazy<decltype(&::SQLPrepare)>(OdbcLibrary::DriverManager, "SQLPrepare");
    return f ? f(StatementHandle, StatementText, TextLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    static const auto f = lazy<decltype(&::SQLPrepareW)>(OdbcLibrary::DriverManager, "SQLPrepareW");
    return f ? f(hstmt, szSqlStr, cbSqlStr) : SQL_ERROR;
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName)
{
    static const auto f
        = lazy<decltype(&::SQLPrimaryKeys)>(OdbcLibrary::DriverManager, "SQLPrimaryKeys");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
               cbTableName)
             : SQL_ERROR;
}

// Only one table may be named here; patterns are not accepted in these arguments.
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
    SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
    SQLWCHAR* szTableName, SQLSMALLINT cbTableName)
{
    static const auto f
        = lazy<decltype(&::SQLPrimaryKeysW)>(OdbcLibrary::DriverManager, "SQLPrimaryKeysW");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
               cbTableName)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
    SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
    SQLSMALLINT cbProcName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    static const auto f
        = lazy<decltype(&::SQLProcedureColumns)>(OdbcLibrary::DriverManager, "SQLProcedureColumns");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
               cbProcName, szColumnName, cbColumnName)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
    SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
    SQLWCHAR* szProcName, SQLSMALLINT cbProcName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    // Same lookup as every other forwarder: decltype takes the parameter types from the header, so
    // a header built with other type widths changes these definitions with it.
    static const auto f = lazy<decltype(&::SQLProcedureColumnsW)>(
        OdbcLibrary::DriverManager, "SQLProcedureColumnsW");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
               cbProcName, szColumnName, cbColumnName)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName)
{
    static const auto f
        = lazy<decltype(&::SQLProcedures)>(OdbcLibrary::DriverManager, "SQLProcedures");
    return f
        ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName)
        : SQL_ERROR;
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName, SQLSMALLINT cbProcName)
{
    static const auto f
        = lazy<decltype(&::SQLProceduresW)>(OdbcLibrary::DriverManager, "SQLProceduresW");
    return f
        ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName)
        : SQL_ERROR;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount)
{
    static const auto f = lazy<decltype(&::SQLRowCount)>(OdbcLibrary::DriverManager, "SQLRowCount");
    return f ? f(StatementHandle, RowCount) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSetConnectAttr(
    SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    static const auto f
        = lazy<decltype(&::SQLSetConnectAttr)>(OdbcLibrary::DriverManager, "SQLSetConnectAttr");
    return f ? f(ConnectionHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSetEnvAttr(
    SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    static const auto f
        = lazy<decltype(&::SQLSetEnvAttr)>(OdbcLibrary::DriverManager, "SQLSetEnvAttr");
    return f ? f(EnvironmentHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

// SQLSETPOSIROW is whatever integer width the header's build settings make it. decltype follows
// that width, so the library's function is called with the type it was built for.
SQLRETURN SQL_API SQLSetPos(
    SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock)
{
    static const auto f = lazy<decltype(&::SQLSetPos)>(OdbcLibrary::DriverManager, "SQLSetPos");
    return f ? f(hstmt, irow, fOption, fLock) : SQL_ERROR;
}

// Depending on Attribute, Value is an integer passed in the pointer or a pointer to a buffer. The
// forwarder does not look at it.
SQLRETURN SQL_API SQLSetStmtAttr(
    SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    static const auto f
        = lazy<decltype(&::SQLSetStmtAttr)>(OdbcLibrary::DriverManager, "SQLSetStmtAttr");
    return f ? f(StatementHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

// Unique and Reserved are the uniqueness and accuracy options; the W form below names them fUnique
// and fAccuracy.
SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
    SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
    SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved)
{
    static const auto f
        = lazy<decltype(&::SQLStatistics)>(OdbcLibrary::DriverManager, "SQLStatistics");
    return f ? f(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
               NameLength3, Unique, Reserved)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
    SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy)
{
    static const auto f
        = lazy<decltype(&::SQLStatisticsW)>(OdbcLibrary::DriverManager, "SQLStatisticsW");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
               cbTableName, fUnique, fAccuracy)
             : SQL_ERROR;
}

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
    SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3,
    SQLCHAR* TableType, SQLSMALLINT NameLength4)
{
    static const auto f = lazy<decltype(&::SQLTables)>(OdbcLibrary::DriverManager, "SQLTables");
    return f ? f(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
               NameLength3, TableType, NameLength4)
             : SQL_ERROR;
}

// The last forwarder to the driver manager. Each function the program calls needs a definition
// here, or the program's link fails.
SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
    SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
    SQLSMALLINT cbTableName, SQLWCHAR* szTableType, SQLSMALLINT cbTableType)
{
    static const auto f = lazy<decltype(&::SQLTablesW)>(OdbcLibrary::DriverManager, "SQLTablesW");
    return f ? f(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
               cbTableName, szTableType, cbTableType)
             : SQL_ERROR;
}

// Comes from the installer library, not the driver manager. It works while libodbc alone fails to
// load, and the other way round.
int INSTAPI SQLGetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
    LPSTR lpszRetBuffer, int cbRetBuffer, LPCSTR lpszFilename)
{
    static const auto f = lazy<decltype(&::SQLGetPrivateProfileString)>(
        OdbcLibrary::Installer, "SQLGetPrivateProfileString");
    // Returns 0 where the others return SQL_ERROR, because its result is a count of characters
    // written. In that case nothing, not even lpszDefault, is copied into lpszRetBuffer, so the
    // buffer keeps what it held before the call.
    return f ? f(lpszSection, lpszEntry, lpszDefault, lpszRetBuffer, cbRetBuffer, lpszFilename) : 0;
}

} // extern "C"
