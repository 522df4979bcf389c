/*
 * Wraps one database backend behind a connection object. open turns the file or connection string
 * into a ConnectionTarget, picks its opener from kBackends and keeps the backend in m_impl. Most
 * queries, metadata and transaction calls forward through backendImpl, which throws DatabaseError
 * while closed. Datasets register through attach and detach: close closes them before dropping the
 * backend, and the destructor tells any still listed to forget the connection.
 */
#include "db/connection.h"

#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/dataset.h"

#include <algorithm>

namespace omx::db
{

namespace
{

using Opener = std::unique_ptr<ConnectionBackend> (*)(const ConnectionTarget&);

// Pairs a backend kind with the function that opens it.
struct BackendRule {
    Backend backend;
    Opener open;
};
constexpr BackendRule kBackends[] = {
    { Backend::Sqlite, &openSqliteBackend },
    { Backend::Odbc, &openOdbcBackend },
};

} // namespace

Connection::Connection() = default;

Connection::Connection(std::string_view fileOrConnectionString)
{
    open(fileOrConnectionString);
}

// Closing closes every dataset, and they detach themselves; any left in the list is told to forget
// this connection.
Connection::~Connection()
{
    close();
    for (Dataset* d : m_datasets)
        d->forgetConnection();
}

// Closes first, so reopening also closes the attached datasets. When no rule matches, m_impl stays
// empty and isOpen is false, yet the target and text are still recorded. The in-use record names
// the SQLite path or else the ODBC file.
void Connection::open(std::string_view fileOrConnectionString)
{
    close();
    ConnectionTarget target = translateConnection(fileOrConnectionString);
    for (const BackendRule& rule : kBackends)
        if (rule.backend == target.backend)
            m_impl = rule.open(target);
    m_inUse = FileInUse(target.backend == Backend::Sqlite ? target.sqlitePath : target.odbcFile,
        "the open database", target.kind == DatabaseKind::Sqlite);
    m_target = std::move(target);
    m_text = std::string(fileOrConnectionString);
}

void Connection::close()
{
    // Datasets detach themselves while closing, so walk a copy.
    const std::vector<Dataset*> datasets = m_datasets;
    for (Dataset* d : datasets)
        d->close();
    // Datasets close before the backend is released, so they can still reach it.
    m_impl.reset();
    m_inUse = FileInUse();
}

bool Connection::isOpen() const
{
    return m_impl != nullptr;
}

ConnectionBackend& Connection::backendImpl() const
{
    if (!m_impl)
        throw DatabaseError("Connection", "The connection is not open");
    return *m_impl;
}

// Attaching twice has no effect; detaching an absent dataset does nothing.
void Connection::attach(Dataset* dataset)
{
    if (std::find(m_datasets.begin(), m_datasets.end(), dataset) == m_datasets.end())
        m_datasets.push_back(dataset);
}

void Connection::detach(Dataset* dataset)
{
    std::erase(m_datasets, dataset);
}

std::string Connection::dbmsName() const
{
    return backendImpl().dbmsName();
}

// A closed connection does not throw here.
std::string Connection::quoteIdentifier(std::string_view name) const
{
    if (!m_impl) {
        // Closed connections still quote by kind (brackets), e.g. for SQL shown to the user.
        return "[" + std::string(name) + "]";
    }
    return m_impl->quoteIdentifier(name);
}

std::unique_ptr<Result> Connection::execute(std::string_view sql, const std::vector<Value>& params)
{
    return backendImpl().execute(sql, params);
}

// Steps through every row before reading rowsAffected, so the statement has run to its end.
std::int64_t Connection::executeCommand(std::string_view sql, const std::vector<Value>& params)
{
    auto r = backendImpl().execute(sql, params);
    while (r->next()) { }
    return r->rowsAffected();
}

std::unique_ptr<PreparedCommand> Connection::prepareCommand(std::string_view sql)
{
    return backendImpl().prepareCommand(sql);
}

void Connection::executeScript(std::string_view sql)
{
    backendImpl().executeScript(sql);
}

// Empty Value when there are no rows; otherwise column 0 of the first row, after draining the
// rest.
Value Connection::scalar(std::string_view sql, const std::vector<Value>& params)
{
    auto r = backendImpl().execute(sql, params);
    if (!r->hasRows() || !r->next())
        return Value();
    Value v = r->value(0);
    while (r->next()) { }
    return v;
}

void Connection::beginTransaction()
{
    backendImpl().beginTransaction();
}
void Connection::commit()
{
    backendImpl().commit();
}
void Connection::rollback()
{
    backendImpl().rollback();
}
// False on a closed connection rather than throwing.
bool Connection::inTransaction() const
{
    return m_impl && m_impl->inTransaction();
}
// Null, not an exception, when closed or inside a transaction.
std::unique_ptr<BulkCopy> Connection::bulkCopy(std::string_view table)
{
    if (!m_impl || m_impl->inTransaction())
        return nullptr;
    return m_impl->bulkCopy(table);
}
Value Connection::lastInsertId()
{
    return backendImpl().lastInsertId();
}

Value Connection::storageValue(FieldType type, const Value& value) const
{
    return backendImpl().toStorage(type, value);
}

std::vector<TableInfo> Connection::tables()
{
    return backendImpl().tables();
}

std::vector<std::string> Connection::tableNames()
{
    std::vector<std::string> names;
    for (const TableInfo& t : tables())
        names.push_back(t.name);
    return names;
}

std::vector<ColumnInfo> Connection::columns(std::string_view table)
{
    return backendImpl().columns(table);
}

std::vector<IndexInfo> Connection::indexes(std::string_view table)
{
    return backendImpl().indexes(table);
}

std::vector<std::string> Connection::primaryKey(std::string_view table)
{
    return backendImpl().primaryKey(table);
}

std::vector<ProcedureInfo> Connection::procedures()
{
    return backendImpl().procedures();
}

std::vector<ProcedureParameterInfo> Connection::procedureParameters(std::string_view procedure)
{
    return backendImpl().procedureParameters(procedure);
}

// Throws through tables() when closed; otherwise compares each table name by sameText.
bool Connection::tableExists(std::string_view name)
{
    const std::vector<TableInfo> all = tables();
    return std::any_of(
        all.begin(), all.end(), [&](const TableInfo& t) { return sameText(t.name, name); });
}

std::unique_ptr<Result> Connection::executeProcedure(
    std::string_view procedure, std::vector<ProcedureParameter>& params)
{
    return backendImpl().executeProcedure(procedure, params);
}

} // namespace omx::db
