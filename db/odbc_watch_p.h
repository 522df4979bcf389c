#pragma once

#include "db/database_error.h"

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The bound on a wait for the server of an ODBC connection.
//
// A driver waits for its server's answer as long as the silence lasts: a
// server that stops answering (a stopped process, a dead network path)
// would keep the script waiting for ever. So every call that talks to the
// server runs under a ServerWait: when the call has not returned within
// the connection's bound, a watch thread shuts the connection's sockets
// down, the blocked driver call returns with an error, and the call fails
// with kServerSilentText. A connection that was cut, or that its driver
// reports lost, refuses further calls at once with kConnectionLostText,
// so that the failure of one action is not waited for again by each step
// that follows it; its sockets are shut down when it is found lost, so
// that releasing its statements and closing it return at once too.
//
// Every ODBC call of the back end that can wait for the server runs under
// a ServerWait: connecting (SQLDriverConnect) and the driver's first
// answers (SQLGetInfo); running statements (SQLExecDirect, SQLPrepare,
// SQLExecute, SQLMoreResults, the catalog functions); reading rows
// (SQLFetch, SQLSetPos, SQLGetData, SQLNumResultCols, SQLDescribeCol,
// SQLColAttribute, SQLRowCount); transactions (SQLSetConnectAttr of the
// autocommit mode, SQLEndTran); releasing a statement (SQLFreeHandle: a
// driver may close the statement's cursor or prepared plan on the server
// and wait for the answer); and closing (SQLEndTran of an open
// transaction, SQLDisconnect). Releases and the close run under a
// Releasing wait, which a lost connection does not refuse. The calls that
// never leave the driver (allocating handles, binding, statement
// attributes, diagnostics) run inside the wait of the call they serve.
//
// A statement the server works on past the bound (one that waits for a row
// another client holds locked, say) is not left running when the call gives
// up: cutting the sockets alone would let the server finish it, and commit
// it, after the action was reported failed. A Statement wait that outlives
// the bound first asks the server to cancel the statement, through a
// connection of its own (the watch's canceller), and gives the call a grace
// of kCancelGrace seconds to return. A call that then fails was cancelled:
// the server did not carry it out, the connection stays open, and the error
// says so (statementCancelledError). A call that succeeds in the grace
// succeeded. Only when it does not return in the grace is the connection
// cut; for a call that would have committed what it did (a statement
// outside a transaction, a commit) the error then says that whether it was
// carried out is not known (serverSilentOutcomeUnknownError).

namespace omx::db
{

// The bound in seconds when the connection string does not set one.
inline constexpr int kDefaultServerTimeout = 30;
// The longest wait for a cancelled statement to return, in seconds (at most
// the bound itself).
inline constexpr int kCancelGrace = 5;
int cancelGrace(int seconds);

// The connection's sockets and its bound; shared by the back end and the
// results it made.
class ServerWatch
{
public:
    // The stream sockets the process holds, by descriptor and inode: the
    // ones opened by a connect are those missing from the list taken
    // before it.
    struct Socket {
        int fd = -1;
        unsigned long inode = 0;
    };
    static std::vector<Socket> openSockets();

    // Made before the connect, with `before` the openSockets() of that
    // moment: until connected() the sockets opened since are taken as the
    // connect's, so that a server that takes the connection and never
    // answers (the driver's handshake waits for its greeting) is cut like
    // any other silence. `seconds` 0 sets no bound.
    ServerWatch(SQLHDBC dbc, int seconds, std::vector<Socket> before);

    // The connect returned: the sockets opened since the watch was made are
    // the connection's from now on.
    void connected();

    // The bound; 0 when there is none, or no socket to cut once connected
    // (a driver that works on a local file).
    int seconds() const { return m_connecting || !m_sockets.empty() ? m_seconds : 0; }
    SQLHDBC dbc() const { return m_dbc; }
    // The connection was cut by the watch or reported lost by its driver.
    bool lost() const { return m_lost; }
    // The connection is lost: its sockets are shut down (see cut()).
    void markLost() { cut(); }

    // Asks the server to cancel the statement the connection runs, through
    // a connection of its own; `stillWaiting` tells, once that connection is
    // made, whether the statement is still waited for (a request sent after
    // it returned could cancel the next one). Runs on a thread of its own.
    using Canceller = std::function<void(const std::function<bool()>& stillWaiting)>;
    void setCanceller(Canceller canceller);
    Canceller canceller();

    // Called by the watch thread when a wait outlives the bound, and when
    // the connection is found lost: marks it lost and shuts its sockets
    // down, so that every driver call waiting on them, or made later,
    // returns at once.
    void cut();

private:
    // The sockets of openSockets() that are not among m_before.
    std::vector<Socket> newSockets() const;

    SQLHDBC m_dbc;
    int m_seconds;
    std::vector<Socket> m_before;
    bool m_connecting = true;
    std::vector<Socket> m_sockets;
    std::mutex m_cutting;
    std::atomic<bool> m_lost { false };
    Canceller m_canceller; // guarded by m_cutting
};

// Arms the watch of a connection while it lives (nothing without a watch
// or a bound). A Call throws the lost-connection error at once when the
// connection is lost already; a Releasing wait (freeing a statement,
// closing the connection) never throws: on a lost connection, whose
// sockets are shut down, it arms nothing.
class ServerWait
{
public:
    // Statement: a call that runs a statement, cancelled on the server when
    // it outlives the bound.
    enum class Kind { Call, Statement, Releasing };
    // `commits`: the call commits what it does (a statement outside a
    // transaction, a commit), so that a cut leaves its outcome unknown.
    explicit ServerWait(
        const std::shared_ptr<ServerWatch>& watch, Kind kind = Kind::Call, bool commits = false);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // The wait of this thread that is armed now (the innermost), or null.
    static ServerWait* current();
    // True once the watch cut the connection during this wait.
    bool fired() const;
    // True once the bound passed and the statement was asked to cancel,
    // while the connection was not cut.
    bool cancelled() const;
    bool commits() const { return m_commits; }
    ServerWatch* watch() const { return m_watch.get(); }

private:
    std::shared_ptr<ServerWatch> m_watch;
    bool m_commits = false;
    ServerWait* m_outer = nullptr;
    std::uint64_t m_ticket = 0;
};

// The error of a call cut by the watch, and of any call on a connection
// that was lost: both say how to reconnect.
DatabaseError serverSilentError(int seconds);
// The error of a call cut by the watch that would have committed what it did.
DatabaseError serverSilentOutcomeUnknownError(int seconds);
// The error of a statement the server cancelled when the bound passed.
DatabaseError statementCancelledError(int seconds);
// The error of a connect cut by the watch.
DatabaseError serverSilentAtConnectError(int seconds);
DatabaseError connectionLostError();
// What a lost connection's error adds to the driver's own text.
extern const char* const kReconnectHint;

// The error to throw for a failed driver call: the watch's own when the
// call was cut or its statement cancelled; the driver's diagnostics with the reconnect hint when
// the connection is lost (the watch then refuses further calls); otherwise `error` unchanged.
DatabaseError judgeFailure(DatabaseError error);

} // namespace omx::db
