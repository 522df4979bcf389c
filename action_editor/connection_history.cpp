/*
 * Implements the Database ID connection history and the publication settings file.
 * ConnectionHistory is an ordered vector of (ID, connection) pairs; connection, setFirst and
 * remove all find entries through indexOf's case-insensitive scan. ReadConnectionHistory and
 * WriteConnectionHistory load and replace the whole list in the settings store, with connections
 * protected on write. The publication file is parsed as settings data and rewritten with its other
 * keys kept. Two function-local statics hold process-wide state: the set of publications already
 * read and the editor font.
 */
#include "action_editor/connection_history.h"

#include "base/byte_stream.h"
#include "base/data_protection.h"
#include "base/database_id_history.h"
#include "base/settings_store.h"
#include "base/text.h"

#include <stdexcept>

#include <unistd.h>

namespace omx::editor
{

namespace fs = std::filesystem;

std::vector<std::string> ConnectionHistory::names() const
{
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries)
        out.push_back(e.first);
    return out;
}

std::string DatabaseIdRefusal(const std::string& id)
{
    // Only "=" is refused here; an empty ID passes this check.
    if (id.find('=') != std::string::npos)
        return "A Database ID cannot hold the character \"=\". Please use a different name.";
    return {};
}

int ConnectionHistory::indexOf(const std::string& id) const
{
    // A linear scan where the first match wins; append does not check for duplicates, so of two
    // names that differ only in case only the earlier is ever found.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (sameText(m_entries[i].first, id))
            return static_cast<int>(i);
    return -1;
}

std::string ConnectionHistory::connection(const std::string& id) const
{
    const int i = indexOf(id);
    return i < 0 ? std::string() : m_entries[static_cast<std::size_t>(i)].second;
}

void ConnectionHistory::append(const std::string& id, const std::string& connection)
{
    m_entries.emplace_back(id, connection);
}

void ConnectionHistory::setFirst(const std::string& id, const std::string& connection)
{
    // Example: with [A, B, C], setFirst("c", "x") gives [C, A, B], where C, keeping its stored
    // spelling, now has "x". setFirst("B", "") gives [A, C], and setFirst("D", "") leaves the list
    // unchanged.
    int i = indexOf(id);
    if (i < 0) {
        // A new entry starts with an empty connection, which the step below sets or erases.
        m_entries.insert(m_entries.begin(), Entry(id, std::string()));
    } else if (i > 0) {
        Entry e = m_entries[static_cast<std::size_t>(i)];
        m_entries.erase(m_entries.begin() + i);
        m_entries.insert(m_entries.begin(), e);
    }
    // By this point the entry is always at the front, so the erase and the assignment both act on
    // it.
    if (connection.empty())
        m_entries.erase(m_entries.begin());
    else
        m_entries.front().second = connection;
}

void ConnectionHistory::remove(const std::string& id)
{
    const int i = indexOf(id);
    if (i >= 0)
        m_entries.erase(m_entries.begin() + i);
}

ConnectionHistory ReadConnectionHistory(const SettingsStore& store, const DataProtector& protector)
{
    ConnectionHistory history;
    for (const auto& [id, connection] : ReadDatabaseIdHistory(store, protector))
        history.append(id, connection);
    return history;
}

void WriteConnectionHistory(
    SettingsStore& store, const DataProtector& protector, const ConnectionHistory& history)
{
    // Everything is protected before the store is touched, so that a failing
    // protection leaves the stored history as it was.
    std::vector<std::string> values;
    // protect may raise; all values are built before store.update runs.
    for (const auto& [id, connection] : history.entries())
        values.push_back(id + "=" + protector.protect(connection));
    store.update([&](SettingsData& data) {
        // Deleting and recreating the key drops the values beyond the new count, so a shorter list
        // leaves no old entries behind for a reader to pick up.
        data.deleteKey(kHistoryKey);
        data.createKey(kHistoryKey);
        for (std::size_t n = 0; n < values.size(); ++n)
            data.writeString(kHistoryKey, std::to_string(n), values[n]);
    });
}

fs::path PublicationSettingsFile(const std::string& publication)
{
    fs::path p(publication);
    // replace_extension swaps only the last extension: "x/pub.tqb" becomes "x/pub.omx", and a name
    // without an extension gets ".omx" appended.
    p.replace_extension(".omx");
    return p;
}

namespace
{

// The publication's settings file, empty when there is none. A path that
// names no regular file (a pipe, a device, a folder) or cannot be read
// throws FileError naming it, so that nothing waits on it and a write never
// replaces settings it could not read.
SettingsData ReadIniFile(const fs::path& file)
{
    if (fileKind(file) == FileKind::Missing)
        return {};
    const auto bytes = readFile(file);
    return SettingsData::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

bool ReadPublicationSettings(
    const fs::path& file, const DataProtector& protector, std::string& id, std::string& connection)
{
    const SettingsData data = ReadIniFile(file);
    id = data.readString("Database", "ID").value_or("");
    connection = data.readString("Database", "ConnectStr").value_or("");
    // Only a marked connection is unprotected; an unmarked one is used as stored. A failed
    // unprotect leaves the connection empty, so the function answers false.
    if (DataProtector::isProtected(connection)) {
        const auto plain = protector.unprotect(connection);
        connection = plain ? *plain : std::string();
    }
    return !id.empty() && !connection.empty();
}

void WritePublicationSettings(const fs::path& file, const DataProtector& protector,
    const std::string& id, const std::string& connection)
{
    // Protection comes before the file is read or written, so a failing protect leaves the file
    // untouched.
    const std::string sealed = protector.protect(connection);
    SettingsData data = ReadIniFile(file);
    data.writeString("Database", "ID", id);
    data.writeString("Database", "ConnectStr", sealed);
    // The whole file is written from the parsed data, so its other sections and keys are kept.
    writeFileAtomic(file, std::string_view(data.serialize()));
}

std::set<std::string>& PublicationsRead()
{
    // Created on first use and alive until the process ends.
    static std::set<std::string> files;
    return files;
}

EditorFont& EditorFontSetting()
{
    static EditorFont font;
    return font;
}

} // namespace omx::editor
