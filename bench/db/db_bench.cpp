// Speed of the keyset dataset on a large SQLite table.
//
//   db_bench [rows] [folder]
//
// Makes (once) a table of `rows` rows (default 1,000,000) in <folder>/bench-<rows>.db
// (default: the system temporary folder) and reports:
//  - reading the keys alone, opening the table as a dataset and reaching the
//    first record, and moving to the last record;
//  - the process's peak memory with the table open;
//  - walking every record through the dataset (reading every field as text)
//    against the sqlite3 shell printing the whole table to /dev/null, in the
//    same run (best of three of each).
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

double timeShell(const std::string& path)
{
    const std::string command = "sqlite3 '" + path + "' 'select * from t' > /dev/null";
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

        auto start = Clock::now();
        long keys = 0;
        {
            auto r = c.execute("SELECT rowid FROM t ORDER BY rowid");
            while (r->next())
                ++keys;
        }
        const double keyRead = secondsSince(start);

        start = Clock::now();
        Dataset ds(c);
        ds.openTable("t");
        const std::string firstName = ds.fieldByName("name").asString();
        const double open = secondsSince(start);

        start = Clock::now();
        ds.last();
        const std::string lastName = ds.fieldByName("name").asString();
        const double last = secondsSince(start);
        const long openKb = peakKilobytes();

        // The machine may be busy: the best of three runs of each, interleaved.
        long walked = 0;
        std::size_t bytes = 0;
        double walk = 1e9, shell = 1e9;
        for (int run = 0; run < 3; ++run) {
            start = Clock::now();
            walked = 0;
            bytes = 0;
            for (ds.first(); !ds.eof(); ds.next()) {
                for (int f = 0; f < ds.fieldCount(); ++f)
                    bytes += ds.field(f).value().asText().size();
                ++walked;
            }
            walk = std::min(walk, secondsSince(start));
            shell = std::min(shell, timeShell(path));
        }

        std::printf("rows                      %ld (keys read: %ld)\n", rows, keys);
        std::printf("read keys alone           %8.3f s\n", keyRead);
        std::printf("open table + first record %8.3f s   (%s)\n", open, firstName.c_str());
        std::printf("  beyond the key read     %8.3f s\n", open - keyRead);
        std::printf("move to last record       %8.4f s   (%s)\n", last, lastName.c_str());
        std::printf("peak memory, table open   %8.1f MB   (connection alone %.1f MB)\n",
            openKb / 1024.0, baseKb / 1024.0);
        std::printf(
            "walk %ld records          %8.3f s   (%zu bytes of text)\n", walked, walk, bytes);
        if (shell >= 0 && shell < 1e9)
            std::printf("sqlite3 select * > null   %8.3f s   ratio %.2f\n", shell, walk / shell);
        else
            std::printf("sqlite3 shell not available\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
