#pragma once

// The Database ID history as the settings store keeps it: the ordered list
// of Database IDs with their connections (a database file name or a
// connection string), most recently used first, under
// "Software\Varnel\Tessary\Ombrexa\ConnectionHistory", one value
// "ID=connection" per entry named "0", "1", ... Written by the action
// editor, read by the action editor and by the designer's report
// properties; both read it through ReadDatabaseIdHistory.

#include <string>
#include <utility>
#include <vector>

namespace omx
{

class DataProtector;
class SettingsStore;

inline constexpr const char* kDatabaseIdHistoryKey
    = "Software\\Varnel\\Tessary\\Ombrexa\\ConnectionHistory";

using DatabaseIdEntry = std::pair<std::string, std::string>; // Database ID, connection

// The entries in stored order, read from one snapshot of the store: values
// "0", "1", ... up to the first missing or empty one. A protected
// connection part is unprotected; an unmarked one (written by an earlier
// version) is read as it is; an entry whose connection cannot be
// unprotected (another user's or machine's) is skipped and the entries
// after it are still read. A store that cannot be read gives no entries.
std::vector<DatabaseIdEntry> ReadDatabaseIdHistory(
    const SettingsStore& store, const DataProtector& protector);

} // namespace omx
