#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace omx::db
{

// The byte that selects quoting and SQL dialect choices: 0 other, 1 Access,
// 2 ODBC, 3 Excel workbook, 4 SQLite.
enum class DatabaseKind : std::uint8_t { Other = 0, Access = 1, Odbc = 2, Excel = 3, Sqlite = 4 };

enum class Backend : std::uint8_t { Sqlite, Odbc };

// Where a file name or connection string leads on this platform.
struct ConnectionTarget {
    Backend backend = Backend::Sqlite;
    DatabaseKind kind = DatabaseKind::Sqlite;
    std::string sqlitePath; // Backend::Sqlite: the database file
    std::string odbcConnection; // Backend::Odbc: the string handed to the driver manager
    std::string odbcFile; // Backend::Odbc: the database file a file driver opens, if any
    bool readOnly = false; // the back end can only read (Access files through mdbtools)
    // The driver's text goes through its narrow calls as UTF-8 (the MariaDB,
    // MySQL and SQLite drivers, whose wide calls lose text), else through the
    // wide ones.
    bool utf8Text = false;
};

// Translates what a script gives to open a database:
// - a file path: SQLite files (".db", ".sqlite", ".sqlite3", ".db3", or any
//   file that starts with the SQLite header) open natively; ".mdb"/".accdb"
//   go to the mdbtools ODBC driver (read-only); ".dsn" and ".udl" files are
//   read and their contents translated;
// - a connection string: "DSN=", "DRIVER=", "FILEDSN=", "FILE NAME=" and
//   "Provider=MSDASQL" strings go to ODBC; Jet/ACE strings whose data source
//   is an Access file go to mdbtools; any string whose "Data Source" (or
//   "Database" for an SQLite driver) is an SQLite file opens natively only when
//   no ODBC driver is named.
// Excel, dBase, Paradox and text sources, unknown OLE DB providers, "DRIVER="
// values that are paths, drivers not registered with unixODBC and options
// that make a driver load code ("LoadExt", "PLUGIN_DIR") raise DatabaseError
// with source "Connection" and a text naming what is not supported.
// Does not touch the network; reads only the named file (header, .dsn, .udl).
ConnectionTarget translateConnection(std::string_view fileOrConnectionString);

// One "key=value" pair of a connection string, key as written (trimmed).
using ConnectionPair = std::pair<std::string, std::string>;

// Splits "a=1;b={x;y};c=\"p;q\"" into pairs: values in braces or double
// quotes may hold ";" (the quotes are removed, doubled quotes read as one,
// "}}" inside braces reads as "}"). Pieces without "=" are dropped.
std::vector<ConnectionPair> parseConnectionString(std::string_view text);
// The value of the first key equal to `key` without case; empty when absent.
std::string connectionValue(const std::vector<ConnectionPair>& pairs, std::string_view key);

// A value as it must be written into an ODBC connection string: unchanged
// when it holds none of ";", "{", "}", "=", quotes or surrounding blanks,
// otherwise in braces with "}" doubled.
std::string quoteConnectionValue(std::string_view value);
// "k1=v1;k2=v2" with each value quoted as above.
std::string buildConnectionString(const std::vector<ConnectionPair>& pairs);

// What a dialog shows in place of a password.
inline constexpr const char* kPasswordMask = "******";
// Whether a connection-string key names a password: "PWD", "Password" and
// keys whose last word is Password ("Jet OLEDB:Database Password"), in any
// letter case, blanks around the key ignored.
bool isPasswordKey(std::string_view key);
// The text with the value of every password key (isPasswordKey) replaced by
// kPasswordMask, and the pairs masked (the key as written, "=" and the value)
// in `hidden` in their order, so that a dialog can show a connection without
// its passwords. Items are read as parseConnectionString reads them (a line
// break also ends one, as the memos show one item a line), and the whole
// value as written is masked: `PWD={s3cr3t} ` and `PWD={a;b}=c`, which a
// connection reads as `s3cr3t` and `a;b`, each become one mask; values that
// read empty stay. RevealPasswords puts each value back under its own key: a
// value that reads as the mask alone gets the hidden value whose key is written
// exactly as its own, the first such not yet given back, wherever the line
// now stands; a mask whose key was retyped in another letter case or with
// other blanks gets the first value left of that key. A hidden value
// whose line was deleted is dropped with it, and a mask under a key that had
// none stays as written, so no password moves to another key. Items may be
// separated by ";" or by line breaks (a memo's text). A dialog that follows
// the masks as the author edits (`maskOffsets`: where HidePasswords put
// each) names in `placed` the masks still standing, by the offset of the
// value in `text` and the index of the hidden pair: each of them gets its
// own value whatever its key, before the rules above place the others.
std::string HidePasswords(const std::string& text, std::vector<std::string>& hidden,
    std::vector<std::size_t>* maskOffsets = nullptr);
std::string RevealPasswords(const std::string& text, const std::vector<std::string>& hidden,
    const std::vector<std::pair<std::size_t, std::size_t>>& placed = {});

// The file patterns of the database files that open here, SQLite's and
// Access's, for the first filter of a database file dialog
// ("*.db;*.sqlite;...").
std::string databaseFilePatterns();

// True when the file name ends in an Access database's extension (".mdb",
// ".accdb", without case): the files opening takes for Access databases.
bool isAccessFileName(std::string_view path);

// True when the file starts with the 16-byte SQLite 3 header. Safe while
// connections of this process have the file open: it is read through
// SQLite's file layer, so the locks they hold on it stay.
bool hasSqliteHeader(const std::string& path);

} // namespace omx::db
