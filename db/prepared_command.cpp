/*
 * Keeps the SQL and one Value per "?" mark found by parameterMarks; each bind stores into its slot
 * after a range check, and run() hands all the values to the back end's execute(), then resets
 * them to null for the next row.
 */
#include "db/prepared_command.h"

#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/sql_scan.h"

#include <string>

namespace omx::db
{

GenericPreparedCommand::GenericPreparedCommand(ConnectionBackend& backend, std::string_view sql)
    : m_backend(backend)
    , m_sql(sql)
    , m_params(parameterMarks(m_sql))
{
}

Value& GenericPreparedCommand::slot(int index)
{
    // Indexes count from 0 but the message counts from 1: index 2 reports "parameter 3", with
    // SQLSTATE 07009.
    if (index < 0 || index >= parameterCount())
        throw DatabaseError("Connection",
            "parameter " + std::to_string(index + 1) + " is out of range", "07009", 0);
    return m_params[static_cast<std::size_t>(index)];
}

void GenericPreparedCommand::bindNull(int index)
{
    slot(index) = Value();
}

void GenericPreparedCommand::bindInteger(int index, std::int64_t value)
{
    slot(index) = Value::integer(value);
}

void GenericPreparedCommand::bindFloat(int index, double value)
{
    slot(index) = Value::real(value);
}

void GenericPreparedCommand::bindText(int index, std::string_view value)
{
    slot(index) = Value::text(std::string(value));
}

void GenericPreparedCommand::bind(int index, const Value& value)
{
    slot(index) = value;
}

std::int64_t GenericPreparedCommand::run()
{
    std::int64_t affected = -1;
    {
        // The inner scope ends the result before the bindings are reset.
        auto r = m_backend.execute(m_sql, m_params);
        while (r->next()) { }
        affected = r->rowsAffected();
    }
    // Every slot returns to null, so an unbound parameter runs as NULL.
    for (Value& v : m_params)
        v = Value();
    return affected;
}

} // namespace omx::db
