// Speed of the keyset dataset on a large SQLite table.
//
//   db_bench [rows] [folder] [appends]
//
// Makes (once) a table of `rows` rows (default 1,000,000) in <folder>/bench-<rows>.db
// (default: the system temporary folder) and reports:
//  - reading the keys alone, opening the table as a dataset and reaching the
//    first record (medians of five alternated runs), and moving to the last
//    record (which reads the rest of the keys);
//  - the process's peak memory with the table open;
//  - walking every record through the dataset (reading every field as text)
//    against the sqlite3 shell printing the whole table to /dev/null, in the
//    same run (median of five alternated runs of each);
//  - the same for a query result (a statement with WHERE and ORDER BY, kept
//    as the rowids of its rows in its own order): its open, its peak memory
//    and its walk against the shell running the same statement;
//  - locate() of a record near the end, exactly and without case as a partial
//    key, and findRecord() on a number (best of three of each); the same over
//    up to 200,000 rows held in memory (best of five);
//  - appending `appends` records one post at a time (default 20,000) in a
//    transaction that is rolled back, so the file stays as made: the time
//    per post of the first and of the last thousand shows whether posts
//    slow down as the table grows.
#include "db/connection.h"
#include "db/dataset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace omx::db;
using Clock = std::chrono::steady_clock;

namespace
{

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void makeTable(const std::string& path, long rows)
{
    createDatabaseFile(path);
    Connection c(path);
    c.executeScript(
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL, "
        "created DATETIME);");
    c.executeCommand(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
        "INSERT INTO t (name, qty, price, created) SELECT 'name ' || i, i % 1000, i * 0.25, "
        "datetime(1600000000 + i * 60, 'unixepoch') FROM s",
        { Value::integer(rows) });
}

// Builds the table in a child process, so its memory does not count here.
void ensureTable(const std::string& path, long rows)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) == 0)
        return;
    std::printf("making %ld rows in %s ...\n", rows, path.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            makeTable(path, rows);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::unlink(path.c_str());
        std::exit(1);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeShell(const std::string& path, const std::string& sql = "select * from t")
{
    const std::string command = "sqlite3 '" + path + "' '" + sql + "' > /dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return 1e9;
    return secondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
    const std::string path = folder + "/bench-" + std::to_string(rows) + ".db";
    ensureTable(path, rows);

    try {
        Connection c(path);
        const long baseKb = peakKilobytes();

        // The key read alone and the open, alternated five times: medians.
        long keys = 0;
        Dataset ds(c);
        std::string firstName;
        std::vector<double> keyReads, opens;
        auto start = Clock::now();
        for (int run = 0; run < 5; ++run) {
            start = Clock::now();
            keys = 0;
            {
                auto r = c.execute("SELECT rowid FROM t ORDER BY rowid");
                while (r->next())
                    ++keys;
            }
            keyReads.push_back(secondsSince(start));
            start = Clock::now();
            ds.openTable("t");
            firstName = ds.fieldByName("name").asString();
            opens.push_back(secondsSince(start));
        }
        const double keyRead = median(keyReads), open = median(opens);

        start = Clock::now();
        ds.last();
        const std::string lastName = ds.fieldByName("name").asString();
        const double last = secondsSince(start);
        const long openKb = peakKilobytes();

        // The machine may be busy: the median of five alternated runs of each.
        long walked = 0;
        std::size_t bytes = 0;
        const auto walkAll = [&](Dataset& d) {
            walked = 0;
            bytes = 0;
            for (d.first(); !d.eof(); d.next()) {
                for (int f = 0; f < d.fieldCount(); ++f)
                    bytes += d.field(f).value().asText().size();
                ++walked;
            }
        };
        std::vector<double> walks, shells;
        for (int run = 0; run < 5; ++run) {
            start = Clock::now();
            walkAll(ds);
            walks.push_back(secondsSince(start));
            shells.push_back(timeShell(path));
        }
        const double walk = median(walks), shell = median(shells);

        // A query result: opened in a child process, so that its peak
        // memory is its own, then walked here against the shell.
        const std::string querySql = "select * from t where qty >= 0 order by created desc";
        double queryOpen = 0;
        long queryKb = 0, queryRecords = 0;
        {
            int pipeFd[2];
            if (::pipe(pipeFd) != 0)
                return 1;
            const pid_t child = ::fork();
            if (child == 0) {
                Connection cc(path);
                const long before = peakKilobytes();
                const auto t0 = Clock::now();
                Dataset q(cc);
                q.openQuery(querySql);
                (void)q.fieldByName("name").asString();
                double sent[3] = { secondsSince(t0), double(peakKilobytes() - before),
                    double(q.recordCount()) };
                (void)!::write(pipeFd[1], sent, sizeof sent);
                std::_Exit(0);
            }
            double got[3] = { 0, 0, 0 };
            (void)!::read(pipeFd[0], got, sizeof got);
            ::waitpid(child, nullptr, 0);
            ::close(pipeFd[0]);
            ::close(pipeFd[1]);
            queryOpen = got[0];
            queryKb = long(got[1]);
            queryRecords = long(got[2]);
        }
        Dataset query(c);
        query.openQuery(querySql);
        std::vector<double> queryWalks, queryShells;
        long queryWalked = 0;
        for (int run = 0; run < 5; ++run) {
            start = Clock::now();
            walkAll(query);
            queryWalks.push_back(secondsSince(start));
            queryWalked = walked;
            queryShells.push_back(timeShell(path, querySql));
        }
        query.close();
        const double queryWalk = median(queryWalks), queryShell = median(queryShells);

        // Searches through every record up to one near the end.
        const std::string target = "name " + std::to_string(std::max(1L, rows - 10));
        const std::string partialTarget = "NAME " + std::to_string(std::max(1L, rows - 10));
        double locateExact = 1e9, locateNoCase = 1e9, find = 1e9;
        bool located = true;
        for (int run = 0; run < 3; ++run) {
            ds.first();
            start = Clock::now();
            located = ds.locate({ "name" }, { Value::text(target) }) && located;
            locateExact = std::min(locateExact, secondsSince(start));
            ds.first();
            start = Clock::now();
            located = ds.locate({ "name" }, { Value::text(partialTarget) },
                          LocateCaseInsensitive | LocatePartialKey)
                && located;
            locateNoCase = std::min(locateNoCase, secondsSince(start));
            start = Clock::now();
            const double wanted = double(std::max(1L, rows - 10)) * 0.25;
            located = ds.findRecord(
                          [&](const RecordView& row) { return row[3].asFloat() == wanted; }, 1)
                    != 0
                && located;
            find = std::min(find, secondsSince(start));
        }

        // The same searches over rows held in memory (a join is not kept as
        // keys), where no page reads hide the cost of the scan itself.
        const long heldRows = std::min(rows, 200000L);
        Dataset held(c);
        held.openQuery("SELECT t.id, t.name, t.qty, t.price FROM t JOIN t u ON u.id = t.id "
                       "WHERE t.id <= ?",
            { Value::integer(heldRows) });
        const std::string heldTarget = "name " + std::to_string(std::max(1L, heldRows - 10));
        const std::string heldPartial = "NAME " + std::to_string(std::max(1L, heldRows - 10));
        const double heldWanted = double(std::max(1L, heldRows - 10)) * 0.25;
        double heldExact = 1e9, heldNoCase = 1e9, heldFind = 1e9;
        for (int run = 0; run < 5; ++run) {
            held.first();
            start = Clock::now();
            located = held.locate({ "name" }, { Value::text(heldTarget) }) && located;
            heldExact = std::min(heldExact, secondsSince(start));
            held.first();
            start = Clock::now();
            located = held.locate({ "name" }, { Value::text(heldPartial) },
                          LocateCaseInsensitive | LocatePartialKey)
                && located;
            heldNoCase = std::min(heldNoCase, secondsSince(start));
            start = Clock::now();
            located = held.findRecord(
                          [&](const RecordView& row) { return row[3].asFloat() == heldWanted; }, 1)
                    != 0
                && located;
            heldFind = std::min(heldFind, secondsSince(start));
        }

        // Posts of single appends, each timed; undone afterwards.
        const long appends = argc > 3 ? std::atol(argv[3]) : 20000;
        const long slice = std::min(1000L, appends);
        double firstSlice = 0, lastSlice = 0, allAppends = 0;
        c.beginTransaction();
        {
            Field& name = ds.fieldByName("name");
            Field& qty = ds.fieldByName("qty");
            for (long i = 0; i < appends; ++i) {
                const auto postStart = Clock::now();
                ds.append();
                name.setValue(Value::text("added " + std::to_string(i)));
                qty.setValue(Value::integer(i));
                ds.post();
                const double took = secondsSince(postStart);
                allAppends += took;
                if (i < slice)
                    firstSlice += took;
                if (i >= appends - slice)
                    lastSlice += took;
            }
        }
        const int appendedRecNo = ds.recNo();
        c.rollback();

        std::printf("rows                      %ld (keys read: %ld)\n", rows, keys);
        std::printf("read keys alone           %8.3f s\n", keyRead);
        std::printf("open table + first record %8.3f s   (%s)\n", open, firstName.c_str());
        // The open reads the highest rowid and the first record; the count
        // comes with the first move, the keys as records are reached.
        std::printf("  against the key read    %8.2f x\n", open / keyRead);
        std::printf("move to last record       %8.4f s   (%s)\n", last, lastName.c_str());
        std::printf("peak memory, table open   %8.1f MB   (connection alone %.1f MB)\n",
            openKb / 1024.0, baseKb / 1024.0);
        std::printf(
            "walk %ld records          %8.3f s   (%zu bytes of text)\n", walked, walk, bytes);
        if (shell >= 0 && shell < 1e9)
            std::printf("sqlite3 select * > null   %8.3f s   ratio %.2f\n", shell, walk / shell);
        else
            std::printf("sqlite3 shell not available\n");
        std::printf("query: %s\n", querySql.c_str());
        std::printf("  open + first record     %8.3f s   (%ld records, %.1f MB more memory)\n",
            queryOpen, queryRecords, queryKb / 1024.0);
        std::printf("  walk %ld records        %8.3f s\n", queryWalked, queryWalk);
        std::printf(
            "  sqlite3 same statement  %8.3f s   ratio %.2f\n", queryShell, queryWalk / queryShell);
        std::printf("locate name, exact          %8.3f s\n", locateExact);
        std::printf("locate name, no case, prefix%8.3f s\n", locateNoCase);
        std::printf(
            "findRecord on price         %8.3f s   %s\n", find, located ? "" : "(NOT FOUND)");
        std::printf("in memory, %ld rows:\n", heldRows);
        std::printf("  locate name, exact          %8.4f s\n", heldExact);
        std::printf("  locate name, no case, prefix%8.4f s\n", heldNoCase);
        std::printf("  findRecord on price         %8.4f s\n", heldFind);
        if (appends > 0) {
            std::printf("append + post %ld records %8.3f s   (last at record %d)\n", appends,
                allAppends, appendedRecNo);
            std::printf("  per post, first %ld posts %8.1f us\n", slice, firstSlice / slice * 1e6);
            std::printf("  per post, last %ld posts  %8.1f us\n", slice, lastSlice / slice * 1e6);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
