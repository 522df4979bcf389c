#pragma once

// What unixODBC has registered, for the dialogs that let an author pick a
// data source or a driver: the data sources of odbc.ini (the user's and the
// system's, SQLDataSources) and the installed drivers of odbcinst.ini
// (SQLDrivers). Reads the driver manager's files only; connects to nothing.

#include <string>
#include <utility>
#include <vector>

namespace omx::db
{

struct OdbcDataSource {
    std::string name;
    std::string driver; // the driver's name (or its description, as registered)
};

struct OdbcDriver {
    std::string name;
    // The driver's attributes from odbcinst.ini ("Driver", "Description", ...).
    std::vector<std::pair<std::string, std::string>> attributes;
};

// In the driver manager's order; empty when unixODBC cannot be asked.
std::vector<OdbcDataSource> odbcDataSources();
std::vector<OdbcDriver> odbcDrivers();

} // namespace omx::db
