#pragma once

// The pieces of the PostgreSQL bulk copy that need no server: the libpq
// settings of a psqlODBC connection string, and the copy's text form of a
// value.

#include "db/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace omx::db
{

// What a libpq session needs to be the session psqlODBC opens.
struct PostgresSettings {
    // libpq keywords and values, in order (the password among them).
    std::vector<std::pair<std::string, std::string>> params;
    // Statements the driver runs once connected (its ConnSettings).
    std::string connSettings;
};

// The libpq settings of a psqlODBC connection string (ServerTimeout taken
// out); nothing when the string names a data source (whose settings live
// in a file the driver reads) or a setting with no libpq counterpart that
// may change what the session does.
std::optional<PostgresSettings> postgresSettings(std::string_view odbcConnection);

// Appends a value to a row of COPY's text format: specials of a text
// escaped, null as \N, bytes as bytea's hex, dates and times as ISO text.
void appendCopyText(std::string& row, std::string_view text);
void appendCopyInteger(std::string& row, std::int64_t value);
void appendCopyFloat(std::string& row, double value);
void appendCopyValue(std::string& row, const Value& value);

} // namespace omx::db
