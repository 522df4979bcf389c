// A database server that goes away or falls silent in the middle of a
// script (PostgreSQL through ODBC, under scripts/with-postgres): the action
// that meets it fails once, with an error that says how to reconnect, and
// never waits longer than the connection's bound.

#include "host/host_core.h"
#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace omx
{
namespace
{

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Forwards one client connection at a time to the server. Once a client
// sends a packet holding kFreezeMark, nothing more is forwarded either way
// on that connection (the packet included): the server, as that client sees
// it, has fallen silent. Connections made later are forwarded again.
class SilencingProxy
{
public:
    static constexpr const char* kFreezeMark = "omx_fall_silent";

    // Falls silent on a packet holding `mark`.
    SilencingProxy(const std::string& host, int port, std::string mark = kFreezeMark)
        : m_host(host)
        , m_port(port)
        , m_mark(std::move(mark))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_ownPort = ntohs(a.sin_port);
        ::pipe(m_stopPipe);
        m_thread = std::thread([this] { run(); });
    }

    ~SilencingProxy()
    {
        ::write(m_stopPipe[1], "x", 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stopPipe[0]);
        ::close(m_stopPipe[1]);
    }

    int port() const { return m_ownPort; }
    bool frozen() const { return m_frozen; }

private:
    struct Pair {
        int client;
        int server;
        bool frozen = false; // nothing more is forwarded
    };

    int connectServer() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_port));
        ::inet_pton(AF_INET, m_host.c_str(), &a.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    void run()
    {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds { { m_stopPipe[0], POLLIN, 0 }, { m_listen, POLLIN, 0 } };
            for (const Pair& p : pairs)
                if (!p.frozen) {
                    fds.push_back({ p.client, POLLIN, 0 });
                    fds.push_back({ p.server, POLLIN, 0 });
                }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 ? connectServer() : -1;
                if (server >= 0)
                    pairs.push_back({ client, server });
                else if (client >= 0)
                    ::close(client);
            }
            std::size_t k = 2;
            for (Pair& p : pairs) {
                if (p.frozen)
                    continue;
                const pollfd& c = fds[k++];
                const pollfd& s = fds[k++];
                // A side that closed ends the forwarding of the pair.
                if ((c.revents & (POLLIN | POLLHUP)) && !pass(p, p.client, p.server, true))
                    p.frozen = true;
                if (!p.frozen && (s.revents & (POLLIN | POLLHUP))
                    && !pass(p, p.server, p.client, false))
                    p.frozen = true;
            }
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    // Copies what `from` has to `to`; false when `from` closed.
    bool pass(Pair& p, int from, int to, bool fromClient)
    {
        char buffer[65536];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0) {
            ::shutdown(to, SHUT_WR);
            return false;
        }
        if (fromClient
            && std::string_view(buffer, std::size_t(n)).find(m_mark) != std::string_view::npos) {
            p.frozen = true;
            m_frozen = true;
            return true;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, std::size_t(n - done));
            if (w <= 0)
                return false;
            done += w;
        }
        return true;
    }

    std::string m_host;
    int m_port;
    std::string m_mark;
    int m_listen = -1;
    int m_ownPort = 0;
    int m_stopPipe[2] = { -1, -1 };
    std::atomic<bool> m_frozen { false };
    std::thread m_thread;
};

using test::reportsByAction;

class ServerLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env("OMBREXA_PG_DSN").empty())
            GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    }

    static std::string dsnThrough(int port, const std::string& extra = {})
    {
        return "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port)
            + ";DATABASE=" + env("PGDATABASE") + ";UID=" + env("PGUSER")
            + ";PWD=" + env("PGPASSWORD") + extra;
    }
};

// The server ends the connection (its process for this client is
// terminated): the next move fails once, shown once and with one run of the
// error subroutine; the record number and the field variables still agree;
// the error says how to reconnect, and closing and opening the database
// does.
TEST_F(ServerLoss, AConnectionEndedByTheServerFailsOnceAndSaysHowToReconnect)
{
    const std::string script = R"tqs(omxOpenDatabase "Admin" "[Conn]"
omxExecSQL "Admin" "DROP TABLE IF EXISTS omx_gone" ""
omxExecSQL "Admin" "CREATE TABLE omx_gone (id integer PRIMARY KEY, name varchar(10))" ""
omxExecSQL "Admin" "INSERT INTO omx_gone SELECT g, concat('row ', g) FROM generate_series(1, 3000) g" ""
omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "omx_gone" ""
omxExecSQL "Db" "SELECT pg_backend_pid() AS pid" "Me"
omxExecSQL "Admin" "SELECT pg_terminate_backend([Db.Me.pid])" ""
omxGotoRecord "Db" "omx_gone" "2900"
Echo "after: [Db.omx_gone.$RecNum] [Db.omx_gone.name]"
Echo "error: [omxError]"
omxExecSQL "Db" "SELECT 1 AS one" "R"
Echo "again: [omxError]"
omxCloseDatabase "Db"
omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "omx_gone" ""
omxGotoRecord "Db" "omx_gone" "2900"
Echo "reconnected: [Db.omx_gone.$RecNum] [Db.omx_gone.name] [[omxError]]"
omxExecSQL "Admin" "DROP TABLE omx_gone" ""
Quit
:Ombix_OnError
Return
)tqs";
    test::ScriptRunOptions options;
    options.variables = { { "Conn", env("OMBREXA_PG_DSN") } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto reports = reportsByAction(r);
    int moves = 0;
    for (const auto& a : reports)
        if (a.id == 225 && moves++ == 0) { // the first omxGotoRecord
            EXPECT_EQ(a.shown, 1);
            EXPECT_EQ(a.handlerRuns, 1);
        }
    EXPECT_EQ(moves, 2);
    const std::string out = r.out;
    // The failed move left the record where it was: number and fields agree.
    EXPECT_EQ(out.rfind("after: 1 row 1\nerror: ", 0), 0u) << out;
    // The driver's words, then how to reconnect.
    const std::size_t again = out.find("again: ");
    ASSERT_NE(again, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, again).substr(again - 51),
        "Close the database and open it again to reconnect.\n")
        << out;
    EXPECT_EQ(out.substr(again),
        "again: The connection to the database server was lost. Close the database and open it "
        "again to reconnect.\n"
        "reconnected: 2900 row 2900 []\n")
        << out;
}

// A save that fails because the server ended the connection is reported
// once, by the save: closing the table, which would post the record again,
// does not report the same failure a second time. Moves within the rows
// already read go on (docs/databases.md says so).
TEST_F(ServerLoss, AFailedSaveIsReportedOnceNotAgainWhenTheTableCloses)
{
    const std::string script = R"tqs(omxOpenDatabase "Admin" "[Conn]"
omxExecSQL "Admin" "DROP TABLE IF EXISTS omx_save" ""
omxExecSQL "Admin" "CREATE TABLE omx_save (id integer PRIMARY KEY, name varchar(10))" ""
omxExecSQL "Admin" "INSERT INTO omx_save SELECT g, concat('row ', g) FROM generate_series(1, 10) g" ""
omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "omx_save" ""
omxExecSQL "Db" "SELECT pg_backend_pid() AS pid" "Me"
omxExecSQL "Admin" "SELECT pg_terminate_backend([Db.Me.pid])" ""
omxNext "Db" "omx_save"
Echo "moved: [Db.omx_save.$RecNum] [Db.omx_save.name] [[omxError]]"
SetVar "[Db.omx_save.name]" "changed"
omxSaveEdits "Db" "omx_save"
Echo "save: [omxError]"
SetVar "[omxError]" ""
omxCloseTable "Db" "omx_save"
Echo "closed: [[omxError]]"
omxCloseDatabase "Db"
omxExecSQL "Admin" "SELECT name FROM omx_save WHERE id = 2" "R"
Echo "stored: [Admin.R.name]"
omxExecSQL "Admin" "DROP TABLE omx_save" ""
Quit
:Ombix_OnError
Return
)tqs";
    test::ScriptRunOptions options;
    options.variables = { { "Conn", env("OMBREXA_PG_DSN") } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    int saves = 0, closes = 0;
    for (const auto& a : reportsByAction(r)) {
        if (a.id == 241) { // omxSaveEdits
            ++saves;
            EXPECT_EQ(a.shown, 1);
            EXPECT_EQ(a.handlerRuns, 1);
        }
        if (a.id == 203) { // omxCloseTable
            ++closes;
            EXPECT_EQ(a.shown, 0);
            EXPECT_EQ(a.handlerRuns, 0);
        }
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(r.out.rfind("moved: 2 row 2 []\nsave: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Close the database and open it again to reconnect.\nclosed: []\n"
                         "stored: row 2\n"),
        std::string::npos)
        << r.out;
}

// A save that failed with its connection is reported once on either
// server, whichever close follows it: closing the table, or closing the
// database with the table open, drops the unsaved record without
// reporting that failure again, and reports nothing of its own.
TEST(ServerLossClose, AFailedSaveIsNotReportedAgainByTheCloseThatFollows)
{
    struct Server {
        const char* name;
        const char* dsnVariable;
        const char* pidQuery;
        const char* end; // ends the connection whose id is [Db.Me.pid]
    };
    const Server servers[] = {
        { "PostgreSQL", "OMBREXA_PG_DSN", "SELECT pg_backend_pid() AS pid",
            "SELECT pg_terminate_backend([Db.Me.pid])" },
        { "MariaDB", "OMBREXA_MY_DSN", "SELECT CONNECTION_ID() AS pid", "KILL [Db.Me.pid]" },
    };
    struct Close {
        const char* script;
        int action;
    };
    const Close closes[] = {
        { "omxCloseTable \"Db\" \"omx_lost\"\nomxCloseDatabase \"Db\"", 203 },
        { "omxCloseDatabase \"Db\"", 201 },
    };
    // The record saved: a stored one changed, or a new one (which the close
    // reads back from the record variables and posts again).
    const char* saves[] = {
        "SetVar \"[Db.omx_lost.name]\" \"changed\"",
        "omxAddRecord \"Db\" \"omx_lost\"\nSetVar \"[Db.omx_lost.id]\" \"5\"\n"
        "SetVar \"[Db.omx_lost.name]\" \"new\"",
    };
    int ran = 0;
    for (const Server& server : servers) {
        if (env(server.dsnVariable).empty())
            continue;
        for (const char* save : saves)
            for (const Close& close : closes) {
                SCOPED_TRACE(std::string(server.name) + ": " + save + "; " + close.script);
                ++ran;
                const std::string script = std::string(R"tqs(omxOpenDatabase "Admin" "[Conn]"
omxExecSQL "Admin" "DROP TABLE IF EXISTS omx_lost" ""
omxExecSQL "Admin" "CREATE TABLE omx_lost (id integer PRIMARY KEY, name varchar(10))" ""
omxExecSQL "Admin" "INSERT INTO omx_lost VALUES (1, 'one'), (2, 'two')" ""
omxOpenDatabase "Db" "[Conn]"
omxOpenTable "Db" "omx_lost" ""
omxExecSQL "Db" ")tqs")
                    + server.pidQuery + R"tqs(" "Me"
omxExecSQL "Admin" ")tqs"
                    + server.end + R"tqs(" ""
)tqs" + save + R"tqs(
omxSaveEdits "Db" "omx_lost"
Echo "save: [omxError]"
SetVar "[omxError]" ""
)tqs" + close.script + R"tqs(
Echo "closed: [[omxError]]"
omxExecSQL "Admin" "SELECT name FROM omx_lost WHERE id = 1" "R"
omxExecSQL "Admin" "SELECT COUNT(*) AS n FROM omx_lost" "N"
Echo "stored: [Admin.R.name] [Admin.N.n]"
omxExecSQL "Admin" "DROP TABLE omx_lost" ""
Quit
:Ombix_OnError
Return
)tqs";
                test::ScriptRunOptions options;
                options.variables = { { "Conn", env(server.dsnVariable) } };
                const auto r = test::runScript(script, options);
                EXPECT_EQ(r.status, 0) << r.err;
                int saves = 0, closed = 0;
                for (const auto& a : reportsByAction(r)) {
                    if (a.id == 241) { // omxSaveEdits
                        ++saves;
                        EXPECT_EQ(a.shown, 1);
                        EXPECT_EQ(a.handlerRuns, 1);
                    }
                    if (a.id == 203 || a.id == 201) {
                        ++closed;
                        EXPECT_EQ(a.shown, 0) << "reported again by action " << a.id;
                        EXPECT_EQ(a.handlerRuns, 0) << "reported again by action " << a.id;
                    }
                }
                EXPECT_EQ(saves, 1);
                EXPECT_GE(closed, 1);
                EXPECT_NE(r.out.find("reconnect.\nclosed: []\nstored: one 2\n"), std::string::npos)
                    << r.out;
            }
    }
    if (ran == 0)
        GTEST_SKIP() << "neither OMBREXA_PG_DSN nor OMBREXA_MY_DSN is set";
}

// The server stops answering in the middle of an action: the action fails
// once the connection's bound has passed, with an error that says so, and
// the next action on the connection fails at once.
TEST_F(ServerLoss, ASilentServerFailsTheActionAfterTheBound)
{
    SilencingProxy proxy(
        env("PGHOST").empty() ? "127.0.0.1" : env("PGHOST"), std::atoi(env("PGPORT").c_str()));
    const std::string script = R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "SELECT 1 AS one" "R"
Echo "before: [Db.R.one] [[omxError]]"
omxExecSQL "Db" "SELECT 'omx_fall_silent' AS x" "R"
Echo "silent: [omxError]"
omxExecSQL "Db" "SELECT 2 AS two" "R"
Echo "next: [omxError]"
omxCloseDatabase "Db"
omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "SELECT 3 AS three" "R"
Echo "reconnected: [Db.R.three] [[omxError]]"
)tqs";
    test::ScriptRunOptions options;
    options.variables = { { "Conn", dsnThrough(proxy.port(), ";ServerTimeout=2") } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(proxy.frozen());
    EXPECT_EQ(r.out,
        "before: 1 []\n"
        "silent: The database server did not answer within 2 seconds; the connection was "
        "closed, and whether the statement was carried out is not known. Close the database "
        "and open it again to reconnect.\n"
        "next: The connection to the database server was lost. Close the database and open it "
        "again to reconnect.\n"
        "reconnected: 3 []\n")
        << r.err;
}

// A server falls silent in the middle of an action that walks the records,
// or under the post of a pending change that the action makes first: the
// action reports the one failure once (the error variable, the error
// display and the error subroutine), with the words that say the server
// did not answer, on either server; what the action meets afterwards on
// the connection cut (the return to its record, the post made again by the
// walk) is that failure and is not reported again.
TEST(SilentServerReports, AnActionReportsTheSilenceOnce)
{
    struct Server {
        const char* name;
        const char* dsnVariable;
        const char* fill; // 3000 rows, keys "k00001" ...
    };
    const Server servers[] = {
        { "PostgreSQL", "OMBREXA_PG_DSN",
            "INSERT INTO omx_quiet (k, n) SELECT concat('k', lpad(CAST(g AS text), 5, '0')), g "
            "FROM generate_series(1, 3000) g" },
        { "MariaDB", "OMBREXA_MY_DSN",
            "INSERT INTO omx_quiet (k, n) SELECT concat('k', lpad(a.d + 10 * b.d + 100 * c.d "
            "+ 1000 * e.d + 1, 5, '0')), a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 1 FROM "
            "(SELECT 0 d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
            "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT "
            "8 UNION ALL SELECT 9) a, (SELECT 0 d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL "
            "SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 "
            "UNION ALL SELECT 8 UNION ALL SELECT 9) b, (SELECT 0 d UNION ALL SELECT 1 UNION ALL "
            "SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 "
            "UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) c, (SELECT 0 d UNION ALL "
            "SELECT 1 UNION ALL SELECT 2) e" },
    };
    struct Case {
        const char* name;
        std::string before; // what the script does before the action
        const char* action;
        int id; // the action's number
        const char* where = ""; // what the error names before its text
    };
    // The last record's key holds the proxy's mark: the walk falls silent
    // when it reads that record. A pending change holding the mark falls
    // silent when it is posted.
    const Case cases[] = {
        { "export", "", "omxExportToCSV \"Db\" \"omx_quiet\" \"[Dir]/quiet.csv\" \"\"", 228 },
        { "field to variable", "", "omxFieldToVar \"Db\" \"omx_quiet\" \"n\" \"[r]\" \"\"", 247 },
        { "sum of a pending change",
            "SetVar \"[Db.omx_quiet.note]\" \"" + std::string(SilencingProxy::kFreezeMark) + "\"",
            "omxSum \"Db\" \"omx_quiet\" \"n\" \"[r]\"", 236 },
        { "query of a pending change",
            "SetVar \"[Db.omx_quiet.note]\" \"" + std::string(SilencingProxy::kFreezeMark) + "\"",
            "omxQuery \"Db\" \"omx_quiet\" \"n > 0\"", 205 },
        // The file's second record holds the mark: the import's copy falls
        // silent, and so do the INSERTs made after it.
        { "import", "", "omxImportFromCSV \"Db\" \"omx_quiet\" \"[Dir]/loud.csv\" \"\"", 229,
            "Line 1: " },
    };
    const std::string silent = "The database server did not answer within 2 seconds; the "
                               "connection was closed. Close the database and open it again to "
                               "reconnect.";
    const std::string silentUnknown
        = "The database server did not answer within 2 seconds; the connection was closed, and "
          "whether the statement was carried out is not known. Close the database and open it "
          "again to reconnect.";
    db::test::TempDir dir;
    std::ofstream(dir.file("loud.csv"))
        << "a1,1,one\r\na2,2," << SilencingProxy::kFreezeMark << "\r\n";
    int ran = 0;
    for (const Server& server : servers) {
        const std::string dsn = env(server.dsnVariable);
        if (dsn.empty())
            continue;
        const std::size_t port = dsn.find(";PORT=");
        ASSERT_NE(port, std::string::npos) << dsn;
        const std::size_t portEnd = dsn.find(';', port + 1);
        const int serverPort = std::atoi(dsn.substr(port + 6, portEnd - port - 6).c_str());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(server.name) + ": " + c.name);
            ++ran;
            SilencingProxy proxy("127.0.0.1", serverPort);
            const std::string quiet = dsn.substr(0, port) + ";PORT=" + std::to_string(proxy.port())
                + (portEnd == std::string::npos ? "" : dsn.substr(portEnd)) + ";ServerTimeout=2";
            const std::string script = std::string(R"tqs(omxOpenDatabase "Admin" "[Conn]"
omxExecSQL "Admin" "DROP TABLE IF EXISTS omx_quiet" ""
omxExecSQL "Admin" "CREATE TABLE omx_quiet (k varchar(40) PRIMARY KEY, n integer, note varchar(40))" ""
omxExecSQL "Admin" ")tqs")
                + server.fill + R"tqs(" ""
omxExecSQL "Admin" "INSERT INTO omx_quiet (k, n) VALUES ('zz )tqs"
                + SilencingProxy::kFreezeMark + R"tqs(', 0)" ""
omxOpenDatabase "Db" "[Quiet]"
omxOpenTable "Db" "omx_quiet" ""
Echo "open: [Db.omx_quiet.k] [[omxError]]"
)tqs" + c.before + "\n"
                + c.action + R"tqs(
Echo "action: [omxError]"
omxCloseDatabase "Db"
omxExecSQL "Admin" "SELECT COUNT(*) AS n FROM omx_quiet WHERE note IS NOT NULL" "R"
Echo "stored: [Admin.R.n]"
omxExecSQL "Admin" "DROP TABLE omx_quiet" ""
Quit
:Ombix_OnError
Return
)tqs";
            test::ScriptRunOptions options;
            options.scriptPath = dir.file("quiet.tqs");
            options.variables = { { "Conn", dsn }, { "Quiet", quiet }, { "Dir", dir.path() } };
            const auto r = test::runScript(script, options);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(proxy.frozen());
            // A statement the server could have carried out when it fell
            // silent says so; a fetch does not. Either way the text once.
            EXPECT_THAT(r.out,
                ::testing::AnyOf(
                    "open: k00001 []\naction: " + std::string(c.where) + silent + "\nstored: 0\n",
                    "open: k00001 []\naction: " + std::string(c.where) + silentUnknown
                        + "\nstored: 0\n"))
                << r.err;
            int seen = 0;
            for (const auto& a : reportsByAction(r))
                if (a.id == c.id) {
                    ++seen;
                    EXPECT_EQ(a.shown, 1);
                    EXPECT_EQ(a.handlerRuns, 1);
                }
            EXPECT_EQ(seen, 1);
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "neither OMBREXA_PG_DSN nor OMBREXA_MY_DSN is set";
}

// A server that takes the connection and never answers (a listening socket
// nobody accepts from): opening fails once the connection's bound has
// passed, as every other wait does. MariaDB's driver waits for the
// server's greeting; without the bound it waited as long as the silence.
// An import whose bulk copy into PostgreSQL ends without an answer (the
// server fell silent once the copy's COMMIT was sent) may have committed:
// it says that its outcome is not known and is not made again through
// INSERTs, which would write the records twice if it had.
TEST(SilentServerReports, AnImportWhoseCopyEndsWithoutAnAnswerIsNotMadeAgain)
{
    const std::string dsn = env("OMBREXA_PG_DSN");
    if (dsn.empty())
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    const std::size_t port = dsn.find(";PORT=");
    ASSERT_NE(port, std::string::npos) << dsn;
    const std::size_t portEnd = dsn.find(';', port + 1);
    const int serverPort = std::atoi(dsn.substr(port + 6, portEnd - port - 6).c_str());
    // The copy's session commits with a statement of its own.
    SilencingProxy proxy("127.0.0.1", serverPort, "COMMIT");
    const std::string quiet = dsn.substr(0, port) + ";PORT=" + std::to_string(proxy.port())
        + (portEnd == std::string::npos ? "" : dsn.substr(portEnd)) + ";ServerTimeout=2";
    db::test::TempDir dir;
    std::ofstream(dir.file("rows.csv")) << "a1,1,one\r\na2,2,two\r\n";
    const std::string script = R"tqs(omxOpenDatabase "Admin" "[Conn]"
omxExecSQL "Admin" "DROP TABLE IF EXISTS omx_copy_end" ""
omxExecSQL "Admin" "CREATE TABLE omx_copy_end (k varchar(40) PRIMARY KEY, n integer, note varchar(40))" ""
omxOpenDatabase "Db" "[Quiet]"
omxOpenTable "Db" "omx_copy_end" ""
omxImportFromCSV "Db" "omx_copy_end" "[Dir]/rows.csv" ""
Echo "action: [omxError]"
omxCloseDatabase "Db"
omxExecSQL "Admin" "SELECT COUNT(*) AS n FROM omx_copy_end" "R"
Echo "stored: [Admin.R.n]"
Quit
:Ombix_OnError
Return
)tqs";
    test::ScriptRunOptions options;
    options.scriptPath = dir.file("copy_end.tqs");
    options.variables = { { "Conn", dsn }, { "Quiet", quiet }, { "Dir", dir.path() } };
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(proxy.frozen());
    EXPECT_NE(r.out.find("whether the statement was carried out is not known"), std::string::npos)
        << r.out;
    // Neither the copy (its COMMIT never reached the server) nor INSERTs.
    EXPECT_NE(r.out.find("\nstored: 0\n"), std::string::npos) << r.out;
}

TEST(SilentServerAtConnect, OpeningFailsAfterTheBound)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    test::ScriptRunOptions options;
    options.variables = { { "Conn",
        "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(ntohs(a.sin_port))
            + ";DATABASE=shop;UID=clerk;PWD=secret;ServerTimeout=2" } };
    auto run = std::async(std::launch::async, [&options] {
        return test::runScript(R"tqs(omxOpenDatabase "Db" "[Conn]"
Echo "open: [omxError]"
)tqs",
            options);
    });
    // Should the open hang, closing the listener resets the connection it
    // waits on, so that the test fails instead of hanging too.
    const bool ended = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::close(listener);
    const auto r = run.get();
    ASSERT_TRUE(ended) << "the open waited without a bound";
    if (r.out.find("is not installed") != std::string::npos)
        GTEST_SKIP() << "the MariaDB ODBC driver is not installed";
    EXPECT_EQ(r.out,
        "open: The database server did not answer within 2 seconds; the database was not "
        "opened.\n")
        << r.err;
}

} // namespace
} // namespace omx
