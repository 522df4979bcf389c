#include "db/database_error.h"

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

} // namespace omx::db
