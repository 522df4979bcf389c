#pragma once

// The editor's settings and the Database ID connection history.
//
// The history is an ordered list of Database IDs with their connections (a
// database file name or a connection string), most recently used first,
// names compared without case. It is kept in the settings store under
// "Software\Varnel\Tessary\Ombrexa\ConnectionHistory", one value per entry
// named "0", "1", ...; reading stops at the first missing or empty value.
// The connection part of each value is stored protected (base/
// data_protection.h); an unmarked connection is a plain one written by an
// earlier version and is read unchanged; one that cannot be unprotected is
// skipped (the entries after it are still read). In memory connections are
// always plain.
//
// The publication's settings file sits next to the publication, named like
// it with the extension ".omx": [Database] ID and ConnectStr (protected).

#include "base/database_id_history.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace omx
{
class SettingsStore;
class DataProtector;
} // namespace omx

namespace omx::editor
{

// Why `id` cannot name a history entry (an entry is stored as the name, "="
// and the connection, so a name holding "=" would come back as another
// name); empty when it can.
std::string DatabaseIdRefusal(const std::string& id);

class ConnectionHistory
{
public:
    using Entry = std::pair<std::string, std::string>; // Database ID, connection

    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<std::string> names() const;
    // Index of the entry named `id` (without case), -1 when none.
    int indexOf(const std::string& id) const;
    bool contains(const std::string& id) const { return indexOf(id) >= 0; }
    // The connection of `id`; empty when there is none.
    std::string connection(const std::string& id) const;
    void append(const std::string& id, const std::string& connection);
    // Moves (or inserts) `id` to the top and sets its connection; an empty
    // connection deletes the entry.
    void setFirst(const std::string& id, const std::string& connection);
    void remove(const std::string& id);
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

// The settings key of the editor and the subkey of the history.
inline constexpr const char* kEditorKey = "Software\\Varnel\\Tessary\\Ombrexa";
inline constexpr const char* kHistoryKey = kDatabaseIdHistoryKey;
inline constexpr const char* kEditorFontKey = "Software\\Varnel\\Tessary 5";

// Reads the history from the store (ReadDatabaseIdHistory).
ConnectionHistory ReadConnectionHistory(const SettingsStore& store, const DataProtector& protector);
// Replaces the stored history by `history`, every connection protected, in
// one write. When a connection cannot be protected nothing is written (the
// stored history stays) and the error is raised.
void WriteConnectionHistory(
    SettingsStore& store, const DataProtector& protector, const ConnectionHistory& history);

// The settings file of publication `publication` ("x/pub.tqb" -> "x/pub.omx").
std::filesystem::path PublicationSettingsFile(const std::string& publication);
// ID and connection of a publication's settings file; false when the file is
// missing, either value is empty or the connection cannot be unprotected.
bool ReadPublicationSettings(const std::filesystem::path& file, const DataProtector& protector,
    std::string& id, std::string& connection);
// Writes ID and ConnectStr (protected) into [Database] of the file, created
// when missing, keeping its other lines. Raises on failure; a connection
// that cannot be protected writes nothing.
void WritePublicationSettings(const std::filesystem::path& file, const DataProtector& protector,
    const std::string& id, const std::string& connection);

// The publications whose settings file was merged or written since the
// library was loaded (each is merged at most once per library lifetime).
std::set<std::string>& PublicationsRead();

// The SQL editor's font (read from the settings, never written).
struct EditorFont {
    std::string name = "Courier New";
    int size = 9;
};
EditorFont& EditorFontSetting();

} // namespace omx::editor
