// Bulk copies into PostgreSQL: COPY ... FROM STDIN on a libpq session of
// their own, opened with the settings of the ODBC connection (psqlODBC
// cannot carry COPY's data). The session runs non-blocking so that every
// wait for its server is held to the connection's bound.

#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/odbc_watch_p.h"
#include "db/postgres_copy_p.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

#include <dlfcn.h>
#include <poll.h>

namespace omx::db
{

namespace
{

// libpq, loaded when the first copy begins: linked to the data layer it
// would load its TLS, Kerberos and LDAP libraries into every process that
// opens any database, at a cost that outweighs a short run on SQLite.
struct Libpq {
    decltype(&::PQbackendPID) PQbackendPID;
    decltype(&::PQclear) PQclear;
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQconsumeInput) PQconsumeInput;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQflush) PQflush;
    decltype(&::PQgetResult) PQgetResult;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQisBusy) PQisBusy;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQputCopyData) PQputCopyData;
    decltype(&::PQputCopyEnd) PQputCopyEnd;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQsendQuery) PQsendQuery;
    decltype(&::PQsendQueryParams) PQsendQueryParams;
    decltype(&::PQsetnonblocking) PQsetnonblocking;
    decltype(&::PQsocket) PQsocket;
    decltype(&::PQstatus) PQstatus;
};

// The library's functions; null when it cannot be loaded (the import then
// takes INSERTs).
const Libpq* loadLibpq()
{
    static const Libpq* loaded = [] {
        void* handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<Libpq*>(nullptr);
        static Libpq l;
        bool complete = true;
        const auto load = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                dlsym(handle, name));
            complete = complete && function;
        };
        load(l.PQbackendPID, "PQbackendPID");
        load(l.PQclear, "PQclear");
        load(l.PQconnectdbParams, "PQconnectdbParams");
        load(l.PQconsumeInput, "PQconsumeInput");
        load(l.PQerrorMessage, "PQerrorMessage");
        load(l.PQexecParams, "PQexecParams");
        load(l.PQfinish, "PQfinish");
        load(l.PQflush, "PQflush");
        load(l.PQgetResult, "PQgetResult");
        load(l.PQgetvalue, "PQgetvalue");
        load(l.PQisBusy, "PQisBusy");
        load(l.PQntuples, "PQntuples");
        load(l.PQputCopyData, "PQputCopyData");
        load(l.PQputCopyEnd, "PQputCopyEnd");
        load(l.PQresultErrorField, "PQresultErrorField");
        load(l.PQresultErrorMessage, "PQresultErrorMessage");
        load(l.PQresultStatus, "PQresultStatus");
        load(l.PQsendQuery, "PQsendQuery");
        load(l.PQsendQueryParams, "PQsendQueryParams");
        load(l.PQsetnonblocking, "PQsetnonblocking");
        load(l.PQsocket, "PQsocket");
        load(l.PQstatus, "PQstatus");
        return complete ? &l : nullptr;
    }();
    return loaded;
}

// Only called once openPostgresCopy found the library.
const Libpq& pq()
{
    return *loadLibpq();
}

} // namespace

namespace
{

// psqlODBC's keys for what libpq also needs.
struct CarriedKey {
    std::string_view odbc;
    std::string_view libpq;
};
constexpr CarriedKey kCarriedKeys[] = {
    { "Server", "host" },
    { "Servername", "host" },
    { "Port", "port" },
    { "Database", "dbname" },
    { "UID", "user" },
    { "Username", "user" },
    { "PWD", "password" },
    { "Password", "password" },
    { "SSLmode", "sslmode" },
    { "KeepaliveTime", "keepalives_idle" },
    { "KeepaliveInterval", "keepalives_interval" },
};

// psqlODBC's keys that change only what the driver does with the
// session's answers, never the session itself.
constexpr std::string_view kDriverOnlyKeys[] = {
    "Driver",
    "BoolsAsChar",
    "ByteaAsLongVarBinary",
    "MaxVarcharSize",
    "MaxLongVarcharSize",
    "TextAsLongVarchar",
    "UnknownsAsLongVarchar",
    "UnknownSizes",
    "UseDeclareFetch",
    "Fetch",
    "UseServerSidePrepare",
    "LFConversion",
    "Debug",
    "CommLog",
};

// What psqlODBC uses when the string does not say. A string silent on
// TLS leaves libpq's own choice (TLS where the server offers it), so the
// copy's session, and the password it sends, is never less protected than
// the driver's.
constexpr std::string_view kDriverDefaults[][2] = {
    { "port", "5432" },
};

} // namespace

std::optional<PostgresSettings> postgresSettings(std::string_view odbcConnection)
{
    PostgresSettings s;
    const auto set = [&s](std::string_view key, const std::string& value) {
        for (auto& [k, v] : s.params)
            if (k == key) {
                v = value;
                return;
            }
        s.params.emplace_back(std::string(key), value);
    };
    for (const ConnectionPair& pair : parseConnectionString(odbcConnection)) {
        const std::string& key = pair.first;
        const std::string& value = pair.second;
        const auto carried = std::find_if(std::begin(kCarriedKeys), std::end(kCarriedKeys),
            [&key](const CarriedKey& c) { return sameText(c.odbc, key); });
        if (carried != std::end(kCarriedKeys)) {
            set(carried->libpq, value);
        } else if (sameText(key, "ConnSettings")) {
            s.connSettings = value;
        } else if (std::none_of(std::begin(kDriverOnlyKeys), std::end(kDriverOnlyKeys),
                       [&key](std::string_view k) { return sameText(k, key); })) {
            return std::nullopt; // a DSN, or a setting this session would not have
        }
    }
    for (const auto& d : kDriverDefaults)
        if (std::none_of(
                s.params.begin(), s.params.end(), [&d](const auto& p) { return p.first == d[0]; }))
            s.params.emplace_back(std::string(d[0]), std::string(d[1]));
    // The file's texts are UTF-8 whatever the database keeps.
    s.params.emplace_back("client_encoding", "UTF8");
    return s;
}

void appendCopyText(std::string& row, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char escaped = 0;
        switch (text[i]) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        default:
            continue;
        }
        row.append(text.substr(from, i - from));
        row += '\\';
        row += escaped;
        from = i + 1;
    }
    row.append(text.substr(from));
}

void appendCopyInteger(std::string& row, std::int64_t value)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    row.append(digits, r.ptr);
}

void appendCopyFloat(std::string& row, double value)
{
    if (std::isnan(value)) {
        row += "NaN";
    } else if (std::isinf(value)) {
        row += value < 0 ? "-Infinity" : "Infinity";
    } else {
        // The shortest digits that read back as the same double.
        char digits[32];
        const auto r = std::to_chars(digits, digits + sizeof digits, value);
        row.append(digits, r.ptr);
    }
}

void appendCopyValue(std::string& row, const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        row += "\\N";
        break;
    case Value::Kind::Integer:
        appendCopyInteger(row, value.asInteger());
        break;
    case Value::Kind::Float:
        appendCopyFloat(row, value.asFloat());
        break;
    case Value::Kind::Text:
        appendCopyText(row, value.textRef());
        break;
    case Value::Kind::Blob: {
        // bytea's hex form; its backslash escaped for the copy.
        static constexpr char kHex[] = "0123456789abcdef";
        row += "\\\\x";
        for (const std::uint8_t b : value.blobRef()) {
            row += kHex[b >> 4];
            row += kHex[b & 15];
        }
        break;
    }
    case Value::Kind::DateTime: {
        // As the driver sends a bound timestamp: the calendar fields, the
        // fraction to the nanosecond (the server rounds it to its own).
        const DateTimeParts p = decodeDateTime(*value.toDateTime());
        const int year = p.year >= 1 ? p.year : 1 - p.year;
        char text[64];
        int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, p.month,
            p.day, p.hour, p.minute, p.second);
        const long fraction = long(p.millisecond) * 1000000L + value.subMillisecondNanoseconds();
        if (fraction != 0)
            n += std::snprintf(text + n, sizeof text - std::size_t(n), ".%09ld", fraction);
        row.append(text, std::size_t(n));
        if (p.year < 1)
            row += " BC";
        break;
    }
    case Value::Kind::Decimal:
        row += value.asText();
        break;
    }
}

namespace
{

using Clock = std::chrono::steady_clock;
using Params = std::vector<std::pair<std::string, std::string>>;

// A session with these settings (blocking), or null.
PGconn* connect(const Params& params)
{
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = pq().PQconnectdbParams(keys.data(), values.data(), 0);
    if (conn && pq().PQstatus(conn) != CONNECTION_OK) {
        pq().PQfinish(conn);
        return nullptr;
    }
    return conn;
}

// What is sent to the server at a time.
constexpr std::size_t kChunk = 256 * 1024;

class PostgresCopy : public BulkCopy
{
public:
    PostgresCopy(PGconn* conn, int seconds, Params params)
        : m_conn(conn)
        , m_seconds(seconds)
        , m_params(std::move(params))
    {
    }
    ~PostgresCopy() override { close(); }
    PostgresCopy(const PostgresCopy&) = delete;
    PostgresCopy& operator=(const PostgresCopy&) = delete;

    // BEGIN and the check of the table; false when the table does not take
    // a copy as it takes INSERTs.
    bool start(const std::string& connSettings, std::string_view table)
    {
        if (!connSettings.empty())
            run(connSettings);
        const std::string name(table);
        const char* values[] = { name.c_str() };
        // COPY passes rules and row security by, and writes the values it
        // is given into an identity column GENERATED ALWAYS, which an
        // INSERT refuses.
        PGresult* r = run("SELECT c.relkind, c.relhasrules, c.relrowsecurity, EXISTS ("
                          "SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid "
                          "AND a.attidentity = 'a' AND NOT a.attisdropped) "
                          "FROM pg_catalog.pg_class c WHERE c.oid = pg_catalog.to_regclass($1)",
            values, 1);
        const bool plain = pq().PQntuples(r) == 1
            && (std::string_view(pq().PQgetvalue(r, 0, 0)) == "r"
                || std::string_view(pq().PQgetvalue(r, 0, 0)) == "p")
            && std::string_view(pq().PQgetvalue(r, 0, 1)) == "f"
            && std::string_view(pq().PQgetvalue(r, 0, 2)) == "f"
            && std::string_view(pq().PQgetvalue(r, 0, 3)) == "f";
        pq().PQclear(r);
        if (!plain)
            return false;
        m_table = name;
        pq().PQclear(run("BEGIN"));
        return true;
    }

    void setColumns(const std::vector<std::string>& quotedColumns) override
    {
        endCopy();
        std::string sql = "COPY " + m_table + " (";
        for (std::size_t i = 0; i < quotedColumns.size(); ++i)
            sql += (i == 0 ? "" : ", ") + quotedColumns[i];
        sql += ") FROM STDIN";
        send(pq().PQsendQuery(m_conn, sql.c_str()));
        PGresult* r = nextResult();
        const bool copying = r && pq().PQresultStatus(r) == PGRES_COPY_IN;
        if (!copying)
            fail(r);
        pq().PQclear(r);
        m_copying = true;
        m_first = true;
    }

    void addNull() override
    {
        separate();
        m_row += "\\N";
    }
    void addText(std::string_view text) override
    {
        separate();
        appendCopyText(m_row, text);
    }
    void addInteger(std::int64_t value) override
    {
        separate();
        appendCopyInteger(m_row, value);
    }
    void addFloat(double value) override
    {
        separate();
        appendCopyFloat(m_row, value);
    }
    void add(const Value& value) override
    {
        separate();
        appendCopyValue(m_row, value);
    }
    void endRow() override
    {
        m_row += '\n';
        m_first = true;
        if (m_row.size() >= kChunk)
            putRows();
    }

    void finish() override
    {
        endCopy();
        m_committing = true;
        pq().PQclear(run("COMMIT"));
        m_committing = false;
        close();
    }

    bool outcomeUnknown() const override { return m_outcomeUnknown; }

private:
    void separate()
    {
        if (!m_first)
            m_row += '\t';
        m_first = false;
    }

    void close() noexcept
    {
        if (m_conn)
            pq().PQfinish(m_conn);
        m_conn = nullptr;
    }

    // Sends the rows kept so far.
    void putRows()
    {
        if (m_row.empty())
            return;
        for (;;) {
            checkOpen();
            const int r = pq().PQputCopyData(m_conn, m_row.data(), static_cast<int>(m_row.size()));
            if (r == 1)
                break;
            if (r < 0)
                fail(nullptr);
            wait(true); // its buffer is full
            flushSome();
        }
        m_row.clear();
        // All of it: libpq would otherwise keep what the server has not
        // taken yet, and hold more of the file the slower the server is.
        flush();
    }

    // Ends the rows of the current columns.
    void endCopy()
    {
        if (!m_copying)
            return;
        putRows();
        m_copying = false;
        for (;;) {
            checkOpen();
            const int r = pq().PQputCopyEnd(m_conn, nullptr);
            if (r == 1)
                break;
            if (r < 0)
                fail(nullptr);
            wait(true);
            flushSome();
        }
        flush();
        PGresult* r = nextResult();
        if (!r || pq().PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(r);
        pq().PQclear(r);
        drain();
    }

    // Runs one command or several; answers the last result (to PQclear).
    PGresult* run(const std::string& sql, const char* const* values = nullptr, int count = 0)
    {
        checkOpen();
        send(count == 0 ? pq().PQsendQuery(m_conn, sql.c_str())
                        : pq().PQsendQueryParams(
                            m_conn, sql.c_str(), count, nullptr, values, nullptr, nullptr, 0));
        PGresult* last = nullptr;
        while (PGresult* r = nextResult()) {
            const auto status = pq().PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                pq().PQclear(last);
                fail(r);
            }
            pq().PQclear(last);
            last = r;
        }
        if (!last)
            fail(nullptr);
        return last;
    }

    void send(int sent)
    {
        if (!sent)
            fail(nullptr);
        flush();
    }

    // Sends what libpq holds, as far as the socket takes it now.
    void flushSome()
    {
        if (pq().PQflush(m_conn) < 0)
            fail(nullptr);
    }

    // Sends all that libpq holds.
    void flush()
    {
        for (;;) {
            const int r = pq().PQflush(m_conn);
            if (r == 0)
                return;
            if (r < 0)
                fail(nullptr);
            wait(true);
        }
    }

    // The next result of the command sent; null after its last.
    PGresult* nextResult()
    {
        for (;;) {
            checkOpen();
            if (!pq().PQconsumeInput(m_conn))
                fail(nullptr);
            if (!pq().PQisBusy(m_conn))
                return pq().PQgetResult(m_conn);
            wait(false);
        }
    }

    // The results left after the one awaited.
    void drain()
    {
        while (PGresult* r = nextResult())
            pq().PQclear(r);
    }

    // Waits until the socket takes more (or has input: the server may
    // answer before it reads everything) or has input; past the bound the
    // server is asked to cancel what the session runs and the session is
    // closed.
    void wait(bool writing)
    {
        pollfd p {};
        p.fd = pq().PQsocket(m_conn);
        p.events = static_cast<short>(POLLIN | (writing ? POLLOUT : 0));
        const auto deadline = Clock::now() + std::chrono::seconds(m_seconds);
        for (;;) {
            int ms = -1;
            if (m_seconds > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now());
                ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
            }
            const int r = ::poll(&p, 1, ms);
            if (r > 0) {
                if ((p.revents & POLLIN) && !pq().PQconsumeInput(m_conn))
                    fail(nullptr);
                return;
            }
            if (r == 0)
                stalled();
            if (errno != EINTR)
                fail(nullptr);
        }
    }

    [[noreturn]] void stalled()
    {
        const bool committing = m_committing;
        if (!committing)
            endSession();
        close();
        if (committing) {
            m_outcomeUnknown = true;
            throw serverSilentOutcomeUnknownError(m_seconds);
        }
        throw statementCancelledError(m_seconds);
    }

    // The statement may wait for a lock and go on once it has it, or wait
    // for rows that never come (a server cannot cancel a COPY that waits
    // for its client): closed, the session would hold what it wrote until
    // its server finds the connection gone. So its server process is ended
    // first, from a session of its own opened within the grace, and waited
    // for that long at most.
    void endSession()
    {
        const std::string session = std::to_string(pq().PQbackendPID(m_conn));
        const int grace = cancelGrace(m_seconds);
        auto params = m_params;
        params.emplace_back("connect_timeout", std::to_string(grace));
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> answered = done->get_future();
        std::thread([params = std::move(params), session, done] {
            if (PGconn* c = connect(params)) {
                const char* values[] = { session.c_str() };
                pq().PQclear(
                    pq().PQexecParams(c, "SELECT pg_catalog.pg_terminate_backend($1::integer)", 1,
                        nullptr, values, nullptr, nullptr, 0));
                pq().PQfinish(c);
            }
            done->set_value();
        }).detach();
        answered.wait_for(std::chrono::seconds(grace));
    }

    void checkOpen()
    {
        if (m_conn && pq().PQstatus(m_conn) == CONNECTION_OK)
            return;
        m_outcomeUnknown = m_committing;
        close();
        throw connectionLostError();
    }

    // The server's error (from `r`, or the session's last one); the
    // session is closed, so that nothing of it is committed.
    [[noreturn]] void fail(PGresult* r)
    {
        std::string text = r ? pq().PQresultErrorMessage(r) : "";
        std::string state;
        if (r && pq().PQresultErrorField(r, PG_DIAG_SQLSTATE))
            state = pq().PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (text.empty() && m_conn)
            text = pq().PQerrorMessage(m_conn);
        pq().PQclear(r);
        if (m_committing)
            m_outcomeUnknown = state.empty();
        close();
        throw DatabaseError("PostgreSQL", trim(text), state);
    }

    PGconn* m_conn;
    int m_seconds;
    Params m_params; // the session's, for the one that ends it
    std::string m_table;
    std::string m_row; // rows not yet handed to libpq
    bool m_first = true; // the next value is its row's first
    bool m_copying = false;
    bool m_committing = false;
    bool m_outcomeUnknown = false;
};

} // namespace

std::unique_ptr<BulkCopy> openPostgresCopy(
    const std::string& odbcConnection, int seconds, std::string_view table)
{
    auto settings = postgresSettings(odbcConnection);
    if (!settings || !loadLibpq())
        return nullptr;
    Params params = settings->params;
    if (seconds > 0)
        params.emplace_back("connect_timeout", std::to_string(seconds));
    PGconn* conn = connect(params);
    if (!conn)
        return nullptr;
    if (pq().PQsetnonblocking(conn, 1) != 0) {
        pq().PQfinish(conn);
        return nullptr;
    }
    auto copy = std::make_unique<PostgresCopy>(conn, seconds, std::move(settings->params));
    try {
        if (!copy->start(settings->connSettings, table))
            return nullptr;
    } catch (const DatabaseError&) {
        return nullptr;
    }
    return copy;
}

} // namespace omx::db
