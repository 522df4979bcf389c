/*
 * Builds the data layer's single exception type and recognises lost-connection texts by their
 * ending.
 */
#include "db/database_error.h"

#include "db/odbc_watch_p.h"

namespace omx::db
{

DatabaseError::DatabaseError(
    std::string source, std::string text, std::string sqlState, int nativeCode)
    : std::runtime_error(source + ": " + text)
    , m_source(std::move(source))
    , m_text(std::move(text))
    , m_sqlState(std::move(sqlState))
    , m_nativeCode(nativeCode)
{
}

bool saysConnectionGone(std::string_view text)
{
    // Matching only the ending accepts texts with or without their source prefix.
    return text.ends_with(kReconnectHint);
}

} // namespace omx::db
