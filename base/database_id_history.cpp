/*
 * Turns the numbered values of one settings snapshot into Database ID and connection pairs,
 * splitting each value at its first '=' and unprotecting marked connections before adding them.
 */
#include "base/database_id_history.h"

#include "base/data_protection.h"
#include "base/settings_store.h"

#include <exception>

namespace omx
{

std::vector<DatabaseIdEntry> ReadDatabaseIdHistory(
    const SettingsStore& store, const DataProtector& protector)
{
    std::vector<DatabaseIdEntry> entries;
    SettingsData data;
    try {
        data = store.snapshot();
    } catch (const std::exception&) {
        return entries;
    }
    for (int n = 0;; ++n) {
        const auto value = data.readString(kDatabaseIdHistoryKey, std::to_string(n));
        if (!value || value->empty())
            break;
        // Only the first '=' splits, so a connection string holding '=' stays whole; without any
        // '=', the whole value is the ID and the connection is empty.
        const auto eq = value->find('=');
        const std::string id = eq == std::string::npos ? *value : value->substr(0, eq);
        std::string connection = eq == std::string::npos ? std::string() : value->substr(eq + 1);
        if (DataProtector::isProtected(connection)) {
            const auto plain = protector.unprotect(connection);
            if (!plain)
                continue;
            connection = *plain;
        }
        entries.emplace_back(id, connection);
    }
    return entries;
}

} // namespace omx
