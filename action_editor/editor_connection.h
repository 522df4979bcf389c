#pragma once

// The action editor's own connection: it opens the database of the chosen
// Database ID so that the frames can list tables and fields and the dialog
// can preview a table. It is opened on demand, reused while the connection
// text stays the same and closed when the dialog ends.

#include "db/connection_string.h"

#include <memory>
#include <string>
#include <vector>

namespace omx::db
{
class Connection;
} // namespace omx::db

namespace omx::editor
{

class ConnectionHistory;

class EditorConnection
{
public:
    EditorConnection();
    ~EditorConnection();

    // Opens `text` (a file name or connection string; path variables
    // expanded, a leading "!" dropped; files get the connection string of
    // their kind) unless it is open on it already. A failure keeps its
    // message for error() and, with `report`, shows it. An empty text
    // closes the connection.
    bool open(const std::string& text, bool report);
    void close();
    bool isOpen() const;
    db::DatabaseKind kind() const;
    // The connection string the connection is open on; empty when closed.
    const std::string& current() const { return m_current; }
    // Empty when connected; else the last failure's message, else string
    // 2089 "Database not connected.".
    std::string error() const;
    // The tables of the database `text` opens (empty when it cannot open).
    std::vector<std::string> tableNames(const std::string& text, bool report);
    // The columns of `table` in the open database, in their order; empty
    // (without a message) when there is none or on errors.
    std::vector<std::string> fieldNames(const std::string& table, bool report);
    // The open connection (null when closed).
    db::Connection* connection() const;
    // How many times a database was opened (tests).
    int openCount() const { return m_openCount; }

private:
    std::unique_ptr<db::Connection> m_connection;
    std::string m_current;
    std::string m_lastError;
    int m_openCount = 0;
};

// The Access file and password of a connection string: each ";"-separated
// item (double quotes protect) is a key, "=" and a value; "Data Source" with
// a value ending in ".mdb" or ".accdb" gives the file, "Jet OLEDB:Database
// Password" the password. True when a file was found.
bool ParseAccessConnection(const std::string& text, std::string& file, std::string& password);
// The Database IDs of the history whose connection is an Access database.
std::vector<std::string> AccessDatabaseIDs(const ConnectionHistory& history);

} // namespace omx::editor
