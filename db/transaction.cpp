#include "db/transaction.h"

#include "db/connection.h"

#include <atomic>

namespace omx::db
{

namespace
{

// Savepoint names are new each time, so that pieces nested in one another
// (an import's batches inside the import) never release each other's.
std::string newSavepointName()
{
    static std::atomic<unsigned> next { 0 };
    return "omx_work_" + std::to_string(++next);
}

} // namespace

Transaction::Transaction(Connection& c)
    : m_c(c)
{
    begin(c.inTransaction());
}

Transaction::Transaction(Connection& c, const Transaction&)
    : m_c(c)
{
    begin(true);
}

void Transaction::begin(bool inside)
{
    if (inside) {
        std::string name = newSavepointName();
        m_c.executeCommand("SAVEPOINT " + name);
        m_savepoint = std::move(name);
    } else {
        m_c.beginTransaction();
    }
    m_open = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    if (joined())
        m_c.executeCommand("RELEASE SAVEPOINT " + m_savepoint);
    else if (m_c.inTransaction()) // an engine may have ended it on an error
        m_c.commit();
}

bool Transaction::rollback() noexcept
{
    if (!m_open)
        return false;
    m_open = false;
    try {
        if (joined()) {
            m_c.executeCommand("ROLLBACK TO SAVEPOINT " + m_savepoint);
            m_c.executeCommand("RELEASE SAVEPOINT " + m_savepoint);
        } else if (m_c.inTransaction()) {
            m_c.rollback();
        }
        return true;
    } catch (...) {
        // See the declaration.
        return false;
    }
}

} // namespace omx::db
