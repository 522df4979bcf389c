#pragma once

#include "db/value.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace omx::db
{

class ConnectionBackend;

// One command prepared once and run many times with new parameter values:
// what bulk writers (the CSV import) use instead of Connection::execute, so
// that a row costs a bind per value and one step, not a statement lookup
// and a result object.
//
// Parameters are the command's "?" placeholders, numbered from 0 in order.
// Every parameter is bound before each run(); run() forgets the bindings.
// A text bound with bindText is not copied: it must stay valid until run()
// returns. A PreparedCommand belongs to the Connection that made it and
// must not outlive it. Not thread-safe, like the connection.
class PreparedCommand
{
public:
    virtual ~PreparedCommand() = default;

    // Number of "?" placeholders in the command.
    virtual int parameterCount() const = 0;

    virtual void bindNull(int index) = 0;
    virtual void bindInteger(int index, std::int64_t value) = 0;
    virtual void bindFloat(int index, double value) = 0;
    virtual void bindText(int index, std::string_view value) = 0;
    // Any value, bound as Connection::execute binds its parameters.
    virtual void bind(int index, const Value& value) = 0;

    // Runs the command with the bound values and answers the rows it
    // changed (-1 when unknown). Raises DatabaseError as execute() does; the
    // command can run again afterwards.
    virtual std::int64_t run() = 0;
};

// The portable form: collects the values and runs the command through the
// back end's execute(). For back ends without a faster path of their own.
class GenericPreparedCommand : public PreparedCommand
{
public:
    // Its parameters are the "?" symbols of the text (SqlLexer); a text that
    // does not run fails at run().
    GenericPreparedCommand(ConnectionBackend& backend, std::string_view sql);

    int parameterCount() const override { return static_cast<int>(m_params.size()); }
    void bindNull(int index) override;
    void bindInteger(int index, std::int64_t value) override;
    void bindFloat(int index, double value) override;
    void bindText(int index, std::string_view value) override;
    void bind(int index, const Value& value) override;
    std::int64_t run() override;

private:
    Value& slot(int index);

    ConnectionBackend& m_backend;
    std::string m_sql;
    std::vector<Value> m_params;
};

} // namespace omx::db
