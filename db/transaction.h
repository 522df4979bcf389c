#pragma once

// The one way the program makes a piece of its own work whole on a
// connection (deleting every record, an import, a batch of an import): all
// of it is in the database or none of it.
//
// A transaction that is open already (the script's, begun with its own
// BEGIN, or an outer piece of work) is joined, never ended: the work is
// held by a savepoint inside it. Committing the work releases the
// savepoint, so the work stands or falls with what the script does with
// its transaction; rolling it back undoes the work alone and leaves the
// transaction open with everything the script did before. Only where no
// transaction is open does the work begin, commit and roll back one of its
// own.

#include <string>

namespace omx::db
{

class Connection;

class Transaction
{
public:
    // Joins the connection's open transaction, or begins one.
    explicit Transaction(Connection& c);
    // A piece inside `outer`, held by a savepoint of its own (no question
    // to the database whether a transaction is open).
    Transaction(Connection& c, const Transaction& outer);
    // Work that was neither committed nor rolled back is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Keeps the work: the savepoint released, or the own transaction
    // committed. Once only; later calls do nothing.
    void commit();
    // Undoes the work, before a failure is reported, so that what the
    // script does about it sees the table as it was. Errors are swallowed:
    // a lost connection rolls back on the server, and the failure that
    // ended the work is the one reported. Answers whether the work was
    // undone (false when the database refused, or nothing was open).
    bool rollback() noexcept;

    // Whether the work joined a transaction that was open (a savepoint).
    bool joined() const { return !m_savepoint.empty(); }

private:
    void begin(bool inside);

    Connection& m_c;
    std::string m_savepoint;
    bool m_open = false;
};

} // namespace omx::db
