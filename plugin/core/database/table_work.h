#pragma once

// Work on a whole table (omxDeleteAll, omxImportFromCSV) is one transaction:
// all of it is in the database or none of it. A failure part-way leaves the
// table as it was; the database also writes its journal once, not once a
// record. A transaction the script has opened already takes the work in,
// and the script commits or rolls back as a whole.

#include "db/connection.h"

namespace omx::plugin
{

class WholeTableWork
{
public:
    explicit WholeTableWork(db::Connection& c)
        : m_c(c)
        , m_own(!c.inTransaction())
    {
        if (m_own)
            m_c.beginTransaction();
    }
    // Work that was not committed is rolled back.
    ~WholeTableWork() { rollback(); }
    WholeTableWork(const WholeTableWork&) = delete;
    WholeTableWork& operator=(const WholeTableWork&) = delete;

    void commit()
    {
        if (m_own && m_c.inTransaction())
            m_c.commit();
    }

    // Before a failure is reported, so that what the script does about it
    // (its error subroutine) sees the table as it was.
    void rollback() noexcept
    {
        if (!m_own)
            return;
        try {
            if (m_c.inTransaction())
                m_c.rollback();
        } catch (...) {
            // A lost connection rolls back on the server; the failure that
            // ended the work is the one reported.
        }
    }

private:
    db::Connection& m_c;
    bool m_own;
};

} // namespace omx::plugin
