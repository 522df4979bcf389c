#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace omx::db
{

// The one exception type of the data layer. what() is "<source>: <text>",
// for example "SQLite: no such table: x" or
// "ODBC: [unixODBC][Driver Manager]Data source name not found ...".
// Callers that show only the database's own words strip everything up to
// and including the first ": ".
//
// Sources used by this layer: "SQLite", "ODBC" (texts of the database or
// driver), "Connection" (a connection text that cannot be used here) and
// "Dataset" (misuse of a dataset, such as editing a read-only result).
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(
        std::string source, std::string text, std::string sqlState = {}, int nativeCode = 0);

    // "SQLite", "ODBC", "Connection" or "Dataset".
    const std::string& source() const noexcept { return m_source; }
    // The database's (or driver's) own words, without the source prefix.
    const std::string& text() const noexcept { return m_text; }
    // Five-character SQL state ("42S02", "HY000"); empty when the source has none.
    const std::string& sqlState() const noexcept { return m_sqlState; }
    // The back end's native error code (SQLite extended result code, ODBC native error).
    int nativeCode() const noexcept { return m_nativeCode; }

private:
    std::string m_source;
    std::string m_text;
    std::string m_sqlState;
    int m_nativeCode = 0;
};

// Whether an error text (with or without its source) says that the
// connection to the database server is gone: cut after its bound, or lost.
// Every such text ends with how to reconnect; whatever the connection is
// asked afterwards fails with such a text too, so they all stand for one
// failure.
bool saysConnectionGone(std::string_view text);

} // namespace omx::db
