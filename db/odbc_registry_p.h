#pragma once

#include <optional>
#include <string>
#include <vector>

namespace omx::db
{

// What unixODBC has registered (odbcinst.ini and odbc.ini, system and user).
std::vector<std::string> odbcRegisteredDrivers();
// The driver a data source name uses; nothing when the DSN is not registered.
std::optional<std::string> odbcDataSourceDriver(const std::string& dsn);
// A setting of a data source as odbc.ini gives it ("Database" names the
// file of an SQLite data source); empty when the DSN or the key is not set.
std::string odbcDataSourceSetting(const std::string& dsn, const std::string& key);

} // namespace omx::db
