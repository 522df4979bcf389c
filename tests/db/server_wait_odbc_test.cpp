// Every ODBC call that can wait for a database server, stopped there: the
// server falls silent (a proxy between the driver and the private server
// holds its answers) or works past the bound, and the call returns within
// the connection's bound (and the grace a statement is given to be
// cancelled) with the error that says the connection is lost, or that the
// statement was cancelled.
//
// The calls of db/odbc_* that never leave the driver run inside the wait of
// the call they serve and are not stopped here: SQLAllocHandle,
// SQLBindParameter, SQLBindCol, SQLSetStmtAttr, SQLFreeStmt(SQL_UNBIND),
// SQLGetDiagRec, SQLSetEnvAttr, SQLDataSources, SQLDrivers, the
// SQLFreeHandle of a connection or environment after SQLDisconnect; nor are
// those both drivers answer from what the server sent already: SQLGetInfo
// (right after the connect), SQLNumResultCols, SQLDescribeCol,
// SQLColAttribute, SQLRowCount, SQLGetData and SQLGetConnectAttr (all under
// the wait of the call that ran the statement or met the failure).

#include "db_test_support.h"
#include "odbc_hold_proxy.h"

#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "db/odbc_result_p.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>

namespace omx::db::test
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kBound = 1; // ServerTimeout of the connections stopped
constexpr int kGrace = 1; // what a statement past it is given to be cancelled
constexpr double kMargin = 3.0; // seconds allowed past them on a loaded machine

const std::string kSilentText = "The database server did not answer within 1 seconds; the "
                                "connection was closed. Close the database and open it again "
                                "to reconnect.";
const std::string kUnknownText
    = "The database server did not answer within 1 seconds; the connection was closed, and "
      "whether the statement was carried out is not known. Close the database and open it "
      "again to reconnect.";
const std::string kCancelledText = "The database server did not answer within 1 seconds; the "
                                   "statement was cancelled and changed nothing.";
const std::string kLostText = "The connection to the database server was lost. Close the "
                              "database and open it again to reconnect.";

enum class Server { Postgres, MariaDb };

// How the server stops answering the call.
enum class Silence {
    Now, // the proxy holds every answer from the start of the action
    AtMark, // the proxy holds the connection when the driver sends the mark
    Busy, // the server works past the bound (the second of two statements)
    NewConnections, // the proxy holds connections it is given from now on
    // The server works past the bound, the request to cancel it gets no
    // answer, and the connection is lost while that request is pending.
    LostWhileCancelling,
};

// How the call ends.
enum class Ends {
    Fails, // the action fails with the error of a silent server
    // A statement that would have committed what it did: the server did not
    // answer the request to cancel it either, so its outcome is unknown.
    FailsOutcomeUnknown,
    // A statement the server works on past the bound: cancelled there; the
    // connection stays open.
    Cancelled,
    Quietly, // a release in a destructor or a close: no error; the next call fails at once
};

const std::string kMark = "omxmarked"; // no "_": catalog patterns escape it

// What a case keeps between its steps.
struct Held {
    std::string connectionText;
    std::unique_ptr<Result> result;
    std::unique_ptr<Dataset> dataset;
};

struct WaitCase {
    const char* call; // the ODBC call it stops in
    Silence silence;
    Ends ends;
    // Whether the call waits for an answer on each server; where it does
    // not, it returns at once without error while the server is silent.
    bool waitsOnPostgres;
    bool waitsOnMariaDb;
    // Connection options the case needs on each server (a cursor that
    // streams its rows, so that fetching waits for the server).
    std::string postgresOptions;
    std::string mariaDbOptions;
    std::function<void(Connection&, Held&, Server)> before;
    std::function<void(Connection&, Held&, Server)> action;
    // Why the case is not run on PostgreSQL, when it is not.
    const char* notOnPostgres = nullptr;
    // What the driver sends in the call (Silence::AtMark).
    std::string mark = kMark;
    // How the call ends on MariaDB, where that differs.
    std::optional<Ends> endsOnMariaDb = std::nullopt;
};

// Rows that PostgreSQL's driver fetches a hundred at a time with the
// options of the fetch cases; MariaDB's reads every row of a result when
// the statement runs, whatever its options.
std::string bigQuery(Server s)
{
    return s == Server::Postgres ? "SELECT g FROM generate_series(1, 3000000) g"
                                 : "SELECT seq FROM seq_1_to_3000";
}

const std::vector<WaitCase>& waitCases()
{
    static const std::vector<WaitCase> cases = {
        { "SQLDriverConnect", Silence::NewConnections, Ends::Fails, true, true, "", "", nullptr,
            [](Connection&, Held& h, Server) { Connection another(h.connectionText); } },
        { "SQLExecDirect", Silence::Now, Ends::FailsOutcomeUnknown, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.execute("SELECT 1"); } },
        { "SQLPrepare, SQLExecute", Silence::Now, Ends::FailsOutcomeUnknown, true, true, "", "",
            nullptr,
            [](Connection& c, Held&, Server) { c.execute("SELECT ?", { Value::integer(1) }); } },
        // PostgreSQL's driver reads every result of a script at once.
        // MariaDB's would keep the connection locked after a cancel in a
        // script of several statements: it is cut there.
        { "SQLMoreResults", Silence::Busy, Ends::Cancelled, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server s) {
                c.executeScript(s == Server::Postgres ? "SELECT 1; SELECT pg_sleep(6)"
                                                      : "SELECT 1; SELECT SLEEP(6)");
            },
            nullptr, kMark, Ends::FailsOutcomeUnknown },
        { "SQLExecDirect (a statement the server works on)", Silence::Busy, Ends::Cancelled, true,
            true, "", "", nullptr,
            [](Connection& c, Held&, Server s) {
                c.execute(s == Server::Postgres
                        ? "SELECT pg_sleep(6)"
                        : "SELECT COUNT(*) FROM seq_1_to_2 WHERE SLEEP(3) = 0");
            } },
        { "SQLExecDirect (the connection lost while a cancel is pending)",
            Silence::LostWhileCancelling, Ends::FailsOutcomeUnknown, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server s) {
                c.execute(s == Server::Postgres
                        ? "SELECT pg_sleep(6)"
                        : "SELECT COUNT(*) FROM seq_1_to_2 WHERE SLEEP(3) = 0");
            } },
        { "SQLFetch", Silence::Now, Ends::Fails, true, false, "UseDeclareFetch=1;Fetch=100", "",
            [](Connection& c, Held& h, Server s) {
                h.result = c.execute(bigQuery(s));
                ASSERT_TRUE(h.result->next());
            },
            [](Connection&, Held& h, Server) {
                while (h.result->next()) { }
            } },
        { "SQLFetch of a key column in blocks", Silence::Now, Ends::Fails, true, false,
            "UseDeclareFetch=1;Fetch=100", "",
            [](Connection& c, Held& h, Server s) { h.result = c.execute(bigQuery(s)); },
            [](Connection&, Held& h, Server) { readIntegerColumn(*h.result, 0); } },
        { "SQLTables", Silence::Now, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.tables(); } },
        { "SQLColumns", Silence::AtMark, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.columns(kMark); } },
        { "SQLStatistics", Silence::AtMark, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.indexes(kMark); } },
        { "SQLPrimaryKeys", Silence::AtMark, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.primaryKey(kMark); } },
        { "SQLProcedures", Silence::Now, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.procedures(); } },
        { "SQLProcedureColumns", Silence::AtMark, Ends::Fails, true, true, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.procedureParameters(kMark); },
            "PostgreSQL's driver (psqlODBC 13) crashes when its connection is cut within "
            "SQLProcedureColumns" },
        // PostgreSQL's driver starts the transaction with the next statement.
        { "SQLSetConnectAttr (autocommit off)", Silence::Now, Ends::Fails, false, true, "", "",
            nullptr, [](Connection& c, Held&, Server) { c.beginTransaction(); } },
        { "SQLEndTran", Silence::Now, Ends::FailsOutcomeUnknown, true, true, "", "",
            [](Connection& c, Held&, Server) {
                c.beginTransaction();
                c.executeCommand("INSERT INTO " + kMark + " VALUES (-1, 'x')");
            },
            [](Connection& c, Held&, Server) { c.commit(); } },
        // MariaDB's driver turns autocommit on again after a transaction with
        // a statement of its own; PostgreSQL's starts none.
        { "SQLSetConnectAttr (autocommit on)", Silence::AtMark, Ends::Fails, false, true, "", "",
            [](Connection& c, Held&, Server) {
                c.beginTransaction();
                c.executeCommand("INSERT INTO " + kMark + " VALUES (-3, 'x')");
            },
            [](Connection& c, Held&, Server) { c.rollback(); }, nullptr, "autocommit=1" },
        // A statement is released when its last row has been read; PostgreSQL's
        // driver closes its prepared plan on the server and waits for the
        // answer, MariaDB's expects none.
        { "SQLFreeHandle (a result read to its end)", Silence::Now, Ends::Fails, true, false, "",
            "",
            [](Connection& c, Held& h, Server) {
                h.result = c.execute("SELECT ?", { Value::integer(1) });
                ASSERT_TRUE(h.result->next());
            },
            [](Connection&, Held& h, Server) { EXPECT_FALSE(h.result->next()); } },
        { "SQLFreeHandle (a result dropped before its end)", Silence::Now, Ends::Quietly, true,
            false, "", "",
            [](Connection& c, Held& h, Server) {
                h.result = c.execute(
                    "SELECT id FROM " + kMark + " WHERE id < ? ORDER BY id", { Value::integer(9) });
                ASSERT_TRUE(h.result->next());
            },
            [](Connection&, Held& h, Server) { h.result.reset(); } },
        // A walk over a table's pages: the read of the next page.
        { "a walk over the pages of a table", Silence::Now, Ends::FailsOutcomeUnknown, true, true,
            "", "",
            [](Connection& c, Held& h, Server) {
                h.dataset = std::make_unique<Dataset>(c);
                h.dataset->openTable(kMark);
                ASSERT_EQ(h.dataset->recordCount(), 3000);
            },
            [](Connection&, Held& h, Server) {
                while (!h.dataset->eof())
                    h.dataset->next();
            } },
        { "SQLEndTran, SQLDisconnect (closing with a transaction open)", Silence::Now,
            Ends::Quietly, true, true, "", "",
            [](Connection& c, Held&, Server) {
                c.beginTransaction();
                c.executeCommand("INSERT INTO " + kMark + " VALUES (-2, 'x')");
            },
            [](Connection& c, Held&, Server) { c.close(); } },
        { "SQLDisconnect", Silence::Now, Ends::Quietly, false, false, "", "", nullptr,
            [](Connection& c, Held&, Server) { c.close(); } },
    };
    return cases;
}

// The connection text of `db` through the proxy's port, with the bound.
std::string throughProxy(const std::string& text, int port, const std::string& options)
{
    std::vector<ConnectionPair> pairs = parseConnectionString(text);
    for (auto& [key, value] : pairs)
        if (sameText(key, "PORT"))
            value = std::to_string(port);
    pairs.emplace_back("ServerTimeout", std::to_string(kBound));
    for (const ConnectionPair& p : parseConnectionString(options))
        pairs.push_back(p);
    return buildConnectionString(pairs);
}

std::string serverAddress(const std::string& text, int& port)
{
    std::string host = "127.0.0.1";
    for (const auto& [key, value] : parseConnectionString(text)) {
        if (sameText(key, "SERVER"))
            host = value;
        if (sameText(key, "PORT"))
            port = std::atoi(value.c_str());
    }
    return host;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `f`; answers the text of the DatabaseError it raised, or nullopt.
std::optional<std::string> errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return std::nullopt;
}

void runCase(const WaitCase& c, Server server, const std::string& text)
{
    if (server == Server::Postgres && c.notOnPostgres)
        return;
    const bool waits = server == Server::Postgres ? c.waitsOnPostgres : c.waitsOnMariaDb;
    int port = 0;
    const std::string host = serverAddress(text, port);
    HoldingProxy proxy(host, port);
    ASSERT_NE(proxy.port(), 0);
    // Declared first, so that what the case holds goes before it.
    std::unique_ptr<Connection> conn;
    Held held;
    held.connectionText = throughProxy(
        text, proxy.port(), server == Server::Postgres ? c.postgresOptions : c.mariaDbOptions);
    conn = std::make_unique<Connection>(held.connectionText);
    if (c.before)
        c.before(*conn, held, server);
    if (::testing::Test::HasFatalFailure())
        return;
    switch (c.silence) {
    case Silence::Now:
        proxy.hold();
        break;
    case Silence::AtMark:
        proxy.holdOn(c.mark);
        break;
    case Silence::NewConnections:
        proxy.holdNew(true);
        break;
    case Silence::Busy:
        break;
    case Silence::LostWhileCancelling:
        proxy.holdNew(true); // the request to cancel gets no answer
        break;
    }
    const auto start = Clock::now();
    // Run aside, so that a call that waits past its bound fails the case
    // rather than hang it: the proxy then closes the connection under it.
    auto running = std::async(
        std::launch::async, [&] { return errorOf([&] { c.action(*conn, held, server); }); });
    if (c.silence == Silence::LostWhileCancelling
        && running.wait_for(std::chrono::milliseconds(kBound * 1000 + 400))
            == std::future_status::timeout)
        proxy.closeAll(); // within the grace the cancel is given
    if (running.wait_for(std::chrono::seconds(kBound + 15)) != std::future_status::ready) {
        ADD_FAILURE() << "the call waited without a bound";
        proxy.closeAll();
    }
    const std::optional<std::string> error = running.get();
    const double took = secondsSince(start);
    EXPECT_LE(took, kBound + kGrace + kMargin) << "the call waited past its bound";
    if (!waits) {
        // The driver answers this call without the server.
        EXPECT_LT(took, 0.9 * kBound);
        EXPECT_EQ(error, std::nullopt);
        return;
    }
    // The call did wait for the server until the watch cut it.
    EXPECT_GE(took, 0.9 * kBound) << "the case did not stop the call";
    if (c.silence == Silence::AtMark) {
        EXPECT_TRUE(proxy.markSeen());
    }
    switch (server == Server::MariaDb && c.endsOnMariaDb ? *c.endsOnMariaDb : c.ends) {
    case Ends::Fails:
        EXPECT_EQ(error.value_or("no error"),
            c.silence == Silence::NewConnections ? "The database server did not answer within 1 "
                                                   "seconds; the database was not opened."
                                                 : kSilentText);
        break;
    case Ends::FailsOutcomeUnknown:
        EXPECT_EQ(error.value_or("no error"), kUnknownText);
        break;
    case Ends::Cancelled:
        EXPECT_EQ(error.value_or("no error"), kCancelledText);
        // The server stopped the statement: the connection goes on.
        EXPECT_EQ(conn->scalar("SELECT 7").asInteger(), 7);
        return;
    case Ends::Quietly:
        EXPECT_EQ(error, std::nullopt);
        break;
    }
    if (c.silence == Silence::NewConnections || !conn->isOpen())
        return;
    // The connection is lost: the next call fails at once and says so.
    const auto next = Clock::now();
    EXPECT_EQ(errorOf([&] { conn->scalar("SELECT 1"); }).value_or("no error"), kLostText);
    EXPECT_LT(secondsSince(next), 0.5);
    held = {};
    const auto closing = Clock::now();
    conn.reset();
    EXPECT_LT(secondsSince(closing), 0.5);
}

class ServerWaits : public ::testing::TestWithParam<Server>
{
};

TEST_P(ServerWaits, EveryCallThatWaitsForTheServerEndsWithinTheBound)
{
    const Server server = GetParam();
    TempDir dir;
    TestDatabase db;
    const std::string name = "serverwaits";
    const std::string skip = server == Server::Postgres
        ? postgresOdbcBackend().create(db, dir, name)
        : createMariaDbDatabase(db, name);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    {
        Connection setup(db.connectionText);
        setup.executeCommand(
            "CREATE TABLE " + kMark + " (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        setup.executeCommand(server == Server::Postgres
                ? "INSERT INTO " + kMark + " SELECT g, 'row' FROM generate_series(1, 3000) g"
                : "INSERT INTO " + kMark + " SELECT seq, 'row' FROM seq_1_to_3000");
    }
    for (const WaitCase& c : waitCases()) {
        SCOPED_TRACE(c.call);
        runCase(c, server, db.connectionText);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerWaits, ::testing::Values(Server::Postgres, Server::MariaDb),
    [](const ::testing::TestParamInfo<Server>& info) {
        return std::string(info.param == Server::Postgres ? "Postgres" : "MariaDb");
    });

} // namespace
} // namespace omx::db::test
