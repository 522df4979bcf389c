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

} // namespace omx::db
