#pragma once

#include <string>

namespace omx::db
{

// The version of the data access components as "major.minor[.patch]": the
// SQLite library's, which every connection is opened through. The about
// box shows it.
std::string DataAccessVersion();

} // namespace omx::db
