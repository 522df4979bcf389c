#include "db/odbc_watch_p.h"

#include "base/open_descriptors.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omx::db
{

const char* const kReconnectHint = "Close the database and open it again to reconnect.";

DatabaseError serverSilentError(int seconds)
{
    return DatabaseError("ODBC",
        "The database server did not answer within " + std::to_string(seconds)
            + " seconds; the connection was closed. " + kReconnectHint,
        "HYT00");
}

DatabaseError serverSilentOutcomeUnknownError(int seconds)
{
    return DatabaseError("ODBC",
        "The database server did not answer within " + std::to_string(seconds)
            + " seconds; the connection was closed, and whether the statement was carried out is "
              "not known. "
            + kReconnectHint,
        "HYT00");
}

DatabaseError statementCancelledError(int seconds)
{
    return DatabaseError("ODBC",
        "The database server did not answer within " + std::to_string(seconds)
            + " seconds; the statement was cancelled and changed nothing.",
        "HYT00");
}

int cancelGrace(int seconds)
{
    return std::clamp(seconds, 1, kCancelGrace);
}

DatabaseError serverSilentAtConnectError(int seconds)
{
    return DatabaseError("ODBC",
        "The database server did not answer within " + std::to_string(seconds)
            + " seconds; the database was not opened.",
        "HYT00");
}

DatabaseError connectionLostError()
{
    return DatabaseError("ODBC",
        std::string("The connection to the database server was lost. ") + kReconnectHint, "08003");
}

namespace
{

using Clock = std::chrono::steady_clock;

// The one thread that watches every armed wait of the process. It lives
// from the first armed wait to the end of the process (or the unloading of
// the library that holds this code): its destructor stops and joins it.
class Watchdog
{
public:
    static Watchdog& instance()
    {
        static Watchdog dog;
        return dog;
    }

    std::uint64_t arm(const std::shared_ptr<ServerWatch>& watch, bool cancels)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        const std::uint64_t ticket = ++m_tickets;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(watch->seconds());
        m_armed.emplace(ticket, Armed { deadline, watch, cancels });
        // The thread is woken only when it would sleep past the new
        // deadline: waits are armed and disarmed around every call to the
        // server (every fetched row), and waking it for each would cost
        // two thread switches a row.
        if (deadline < m_sleepingUntil)
            m_wake.notify_one();
        return ticket;
    }

    void disarm(std::uint64_t ticket)
    {
        std::lock_guard lock(m_mutex);
        m_armed.erase(ticket);
    }

    bool fired(std::uint64_t ticket) { return stage(ticket) == Stage::Cut; }
    bool cancelling(std::uint64_t ticket) { return stage(ticket) == Stage::Cancelling; }

    ~Watchdog()
    {
        // The cancels still running end first, while their own waits are
        // still watched (each is bounded by the grace).
        std::vector<Cancel> cancels;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            cancels.swap(m_cancels);
        }
        for (Cancel& c : cancels)
            c.thread.join();
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    enum class Stage { Waiting, Cancelling, Cut, Gone };
    struct Armed {
        Clock::time_point deadline;
        std::shared_ptr<ServerWatch> watch;
        bool cancels = false;
        Stage stage = Stage::Waiting;
    };

    Stage stage(std::uint64_t ticket)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_armed.find(ticket);
        return it == m_armed.end() ? Stage::Gone : it->second.stage;
    }

    // Asks the server to cancel the statement of the wait `ticket` on a
    // thread of its own (the request makes a connection, which a silent
    // server keeps waiting until its own bound), and gives the call the
    // grace to return.
    bool startCancel(std::uint64_t ticket, Armed& armed)
    {
        ServerWatch::Canceller canceller = armed.watch->canceller();
        if (!canceller || m_stopping)
            return false;
        // The cancels that ended are joined here; those still running when
        // the watchdog goes are joined by it.
        std::erase_if(m_cancels, [](Cancel& c) {
            if (!*c.done)
                return false;
            c.thread.join();
            return true;
        });
        try {
            // Room first: a thread made must be kept to be joined.
            m_cancels.reserve(m_cancels.size() + 1);
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread thread([this, canceller = std::move(canceller), ticket, done] {
                canceller([this, ticket] { return stage(ticket) == Stage::Cancelling; });
                *done = true;
            });
            m_cancels.push_back(Cancel { std::move(thread), std::move(done) });
        } catch (...) {
            return false; // no thread: the connection is cut as before
        }
        armed.stage = Stage::Cancelling;
        armed.deadline = Clock::now() + std::chrono::seconds(cancelGrace(armed.watch->seconds()));
        return true;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            Armed* next = nullptr;
            std::uint64_t nextTicket = 0;
            for (auto& [ticket, armed] : m_armed)
                if (armed.stage != Stage::Cut && (!next || armed.deadline < next->deadline)) {
                    next = &armed;
                    nextTicket = ticket;
                }
            if (!next) {
                m_sleepingUntil = Clock::time_point::max();
                m_wake.wait(lock);
                continue;
            }
            if (Clock::now() < next->deadline) {
                m_sleepingUntil = next->deadline;
                m_wake.wait_until(lock, next->deadline);
                m_sleepingUntil = Clock::time_point::min();
                continue;
            }
            if (next->stage == Stage::Waiting && next->cancels) {
                // The canceller is copied under the lock; the thread it runs
                // on is started here, which takes no other lock.
                if (startCancel(nextTicket, *next))
                    continue;
            }
            // Cutting the connection ends every wait on it: each one, the
            // outer wait of a release inside a fetch among them, is marked
            // before the driver can return from it.
            const std::shared_ptr<ServerWatch> watch = next->watch;
            for (auto& [ticket, armed] : m_armed)
                if (armed.watch == watch)
                    armed.stage = Stage::Cut;
            lock.unlock();
            watch->cut();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Armed> m_armed;
    std::uint64_t m_tickets = 0;
    // The deadline the thread sleeps until (max: until woken); min while it
    // is awake, or not started.
    Clock::time_point m_sleepingUntil = Clock::time_point::min();
    bool m_stop = false;
    std::thread m_thread;
    // The threads that ask a server to cancel a statement (see startCancel).
    struct Cancel {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Cancel> m_cancels;
    bool m_stopping = false;
};

thread_local ServerWait* t_current = nullptr;

bool connectionDead(SQLHDBC dbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE;
}

} // namespace

std::vector<ServerWatch::Socket> ServerWatch::openSockets()
{
    std::vector<Socket> out;
    for (const OpenDescriptor& d : openDescriptors()) {
        int type = 0;
        socklen_t length = sizeof type;
        if (!S_ISSOCK(d.st.st_mode) || ::getsockopt(d.fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0
            || type != SOCK_STREAM)
            continue;
        out.push_back({ d.fd, static_cast<unsigned long>(d.st.st_ino) });
    }
    return out;
}

ServerWatch::ServerWatch(SQLHDBC dbc, int seconds, std::vector<Socket> before)
    : m_dbc(dbc)
    , m_seconds(seconds)
    , m_before(std::move(before))
{
}

std::vector<ServerWatch::Socket> ServerWatch::newSockets() const
{
    std::vector<Socket> out;
    for (const Socket& s : openSockets()) {
        bool old = false;
        for (const Socket& b : m_before)
            old = old || (b.fd == s.fd && b.inode == s.inode);
        if (!old)
            out.push_back(s);
    }
    return out;
}

void ServerWatch::connected()
{
    std::lock_guard lock(m_cutting);
    m_sockets = newSockets();
    m_before.clear();
    m_connecting = false;
}

void ServerWatch::setCanceller(Canceller canceller)
{
    std::lock_guard lock(m_cutting);
    m_canceller = std::move(canceller);
}

ServerWatch::Canceller ServerWatch::canceller()
{
    std::lock_guard lock(m_cutting);
    return m_canceller;
}

void ServerWatch::cut()
{
    std::lock_guard lock(m_cutting);
    m_lost = true;
    // Only a descriptor that is still the socket the connect opened is
    // shut down: the driver may have closed it and the number been reused.
    // While connecting, the sockets are those the connect has opened so far.
    for (const Socket& s : m_connecting ? newSockets() : m_sockets) {
        struct stat st {
        };
        if (::fstat(s.fd, &st) == 0 && S_ISSOCK(st.st_mode)
            && static_cast<unsigned long>(st.st_ino) == s.inode)
            ::shutdown(s.fd, SHUT_RDWR);
    }
}

ServerWait::ServerWait(const std::shared_ptr<ServerWatch>& watch, Kind kind, bool commits)
    : m_commits(commits)
{
    if (!watch)
        return;
    if (watch->lost()) {
        if (kind == Kind::Releasing)
            return;
        throw connectionLostError();
    }
    m_watch = watch;
    if (watch->seconds() > 0) {
        try {
            m_ticket = Watchdog::instance().arm(watch, kind == Kind::Statement);
        } catch (...) {
            // A release runs in destructors: without memory for the watch
            // it runs unwatched rather than throw.
            if (kind == Kind::Call)
                throw;
        }
    }
    m_outer = t_current;
    t_current = this;
}

ServerWait::~ServerWait()
{
    if (!m_watch)
        return;
    if (m_ticket)
        Watchdog::instance().disarm(m_ticket);
    t_current = m_outer;
}

ServerWait* ServerWait::current()
{
    return t_current;
}

bool ServerWait::fired() const
{
    return m_ticket && Watchdog::instance().fired(m_ticket);
}

bool ServerWait::cancelled() const
{
    return m_ticket && Watchdog::instance().cancelling(m_ticket);
}

DatabaseError judgeFailure(DatabaseError error)
{
    ServerWait* wait = ServerWait::current();
    ServerWatch* watch = wait ? wait->watch() : nullptr;
    if (!watch)
        return error;
    if (wait->fired()) {
        watch->markLost();
        return wait->commits() ? serverSilentOutcomeUnknownError(watch->seconds())
                               : serverSilentError(watch->seconds());
    }
    // Connection exceptions are class 08; drivers that word a lost
    // connection otherwise still know their connection is dead.
    const bool dead = error.sqlState().rfind("08", 0) == 0 || connectionDead(watch->dbc());
    // The statement failed after the server was asked to cancel it: the
    // server did not carry it out (a statement fails as a whole). A
    // connection lost while the cancel was pending tells nothing of it: a
    // statement that would have committed has an outcome nobody knows.
    if (!dead && wait->cancelled())
        return statementCancelledError(watch->seconds());
    if (dead && wait->cancelled()) {
        watch->markLost();
        return wait->commits() ? serverSilentOutcomeUnknownError(watch->seconds())
                               : serverSilentError(watch->seconds());
    }
    if (dead) {
        watch->markLost();
        return DatabaseError(error.source(), error.text() + "\n" + kReconnectHint, error.sqlState(),
            error.nativeCode());
    }
    return error;
}

} // namespace omx::db
