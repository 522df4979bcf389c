/*
 * Holds one database connection for the editor, kept while later calls name the same expanded
 * connection string. Calls go through open(), which expands, converts, compares and reopens.
 * tableNames() opens on a text, while fieldNames() works on what is already open. Failures are
 * caught and kept for error(). The free functions read Access file names and passwords from
 * connection strings.
 */
#include "action_editor/editor_connection.h"

#include "action_editor/connection_history.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "gui/wait_cursor.h"
#include "plugin/core/prop_utils.h"
#include "report/text_utils.h"

namespace omx::editor
{

EditorConnection::EditorConnection() = default;

EditorConnection::~EditorConnection()
{
    close();
}

bool EditorConnection::open(const std::string& text, bool report)
{
    gui::WaitCursor wait;
    try {
        std::string conn = ExpandPathVariables(text);
        // The raw text decides whether this is already a connection string; otherwise the expanded
        // path is turned into the connection string for its file kind.
        if (!report::IsConnectionString(text))
            conn = report::ConnectionStringForFile(conn);
        if (conn.empty()) {
            close();
            return false;
        }
        // Reuses the open connection only when the string is unchanged and it is still open;
        // otherwise the old one is closed first.
        if (conn != m_current || !isOpen()) {
            close();
            plugin::CursorLocation cursor = plugin::clUseClient;
            plugin::LockType lock = plugin::ltOptimistic;
            std::string cleaned;
            plugin::SplitConnectionOptions(conn, cursor, lock, cleaned);
            auto connection = std::make_unique<db::Connection>();
            // Counted before opening, so a failed attempt counts too.
            ++m_openCount;
            connection->open(cleaned);
            // Stored only once open() has returned; a throw leaves the member null after the close
            // above.
            m_connection = std::move(connection);
        }
        if (isOpen()) {
            // Remembering the expanded string lets the next call with the same text skip
            // reopening.
            m_current = conn;
            m_lastError.clear();
            return true;
        }
        return false;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        // With report false, the failure stays silent and is left for error().
        if (report)
            ShowException(e);
        return false;
    }
}

void EditorConnection::close()
{
    m_current.clear();
    if (m_connection) {
        try {
            m_connection->close();
        } catch (...) {
            // closing errors are of no interest here
        }
        m_connection.reset();
    }
}

bool EditorConnection::isOpen() const
{
    // Both the object and its own open state are needed; a dropped connection counts as closed.
    return m_connection && m_connection->isOpen();
}

db::DatabaseKind EditorConnection::kind() const
{
    return isOpen() ? m_connection->kind() : db::DatabaseKind::Other;
}

std::string EditorConnection::error() const
{
    if (isOpen())
        return {};
    if (!m_lastError.empty())
        return m_lastError;
    return LoadStr(sidNotConnected);
}

std::vector<std::string> EditorConnection::tableNames(const std::string& text, bool report)
{
    gui::WaitCursor wait;
    std::vector<std::string> names;
    if (open(text, report)) {
        try {
            names = m_connection->tableNames();
        } catch (const std::exception&) {
            // a partial or empty list
        }
    }
    return names;
}

std::vector<std::string> EditorConnection::fieldNames(const std::string& table, bool report)
{
    gui::WaitCursor wait;
    std::vector<std::string> names;
    // A connection that has dropped is reopened on its last remembered string.
    if (!isOpen() && !open(m_current, report))
        return names;
    try {
        for (const auto& c : m_connection->columns(table))
            names.push_back(c.name);
    } catch (const std::exception&) {
        // the list as far as it got
    }
    return names;
}

db::Connection* EditorConnection::connection() const
{
    return isOpen() ? m_connection.get() : nullptr;
}

bool ParseAccessConnection(const std::string& text, std::string& file, std::string& password)
{
    file.clear();
    password.clear();
    // Values in braces or double quotes may hold ";" and "=" (the history
    // writes them so), read as the data layer reads them.
    for (const auto& [key, value] : db::parseConnectionString(text)) {
        // Only a Data Source naming an Access file counts. When a key repeats, the later value
        // wins.
        if (sameText(key, "Data Source") && db::isAccessFileName(value))
            file = value;
        else if (sameText(key, "Jet OLEDB:Database Password"))
            password = value;
    }
    return !file.empty();
}

std::vector<std::string> AccessDatabaseIDs(const ConnectionHistory& history)
{
    std::vector<std::string> ids;
    for (const auto& [id, connection] : history.entries()) {
        std::string file, password;
        // A bare file path with an Access extension also counts, even though it is not a
        // connection string.
        if (ParseAccessConnection(connection, file, password)
            || (!report::IsConnectionString(connection) && db::isAccessFileName(connection)))
            ids.push_back(id);
    }
    return ids;
}

} // namespace omx::editor
