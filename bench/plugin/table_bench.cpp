// Bulk operations of an open table as a user meets them, against the
// sqlite3 shell on the same seven-column data: every run on either side is
// a whole process (tqhost running a publication script, or sqlite3), the
// runs alternate, and the median of each side is compared.
//   open + omxImportFromCSV  vs  sqlite3 ".import"             (goal: at most 1.1x)
//   open + omxExportToCSV    vs  sqlite3 -csv "select * ..."   (goal: at most 1.1x)
//   open + omxSum            vs  sqlite3 "select sum(c) ..."   (goal: at most 1.5x)
//   open + walk every record vs  sqlite3 "select * ..."        (goal: at most 1.2x)
// The walk is the data layer's: a process that opens the table as a keyset
// dataset and reads every field of every record as text (this program run
// as "table_bench --walk <database>"), against the shell printing every row
// to /dev/null, both on the same file.
// Usage: table_bench [rows [runs]]   (1000000 rows and 5 runs by default;
// needs sqlite3 on PATH and tqhost beside this program)

#include "base/temp_files.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

double timed(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seven columns of mixed kinds, some values quoted (commas, quotes).
void writeCsv(const std::string& path, int rows)
{
    std::mt19937 rng(7);
    const char* cities[] = { "Paris", "Berlin", "New York", "S\xC3\xA3o Paulo", "Z\xC3\xBCrich" };
    const char* notes[] = { "", "ok", "\"say \"\"hi\"\"\"", "\"a, b\"", "x" };
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int i = 1; i <= rows; ++i) {
        line = std::to_string(i) + ",Customer " + std::to_string(rng() % 99999) + ","
            + cities[rng() % 5] + "," + std::to_string(rng() % 100000 / 100.0).substr(0, 6) + ","
            + std::to_string(rng() % 500) + ",2024-" + std::to_string(1 + rng() % 12) + "-"
            + std::to_string(1 + rng() % 28) + "," + notes[rng() % 5] + "\r\n";
        out << line;
    }
}

const char* kCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), city "
                      "VARCHAR(40), amount REAL, qty INTEGER, created VARCHAR(10), note "
                      "VARCHAR(40))";

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

struct Side {
    std::vector<double> times;
};

void report(const char* what, const Side& ours, const Side& shell, double goal)
{
    const double o = median(ours.times), s = median(shell.times);
    std::printf(
        "%-7s ours %.3f s, sqlite3 %.3f s, ratio %.2f (goal <= %.1f)\n", what, o, s, o / s, goal);
}

// Opens table t of `path` as a dataset and reads every field of every record
// as text; prints the number of records.
int walk(const char* path)
{
    omx::db::Connection c(path);
    omx::db::Dataset ds(c);
    ds.openTable("t");
    long records = 0;
    std::size_t bytes = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        for (int f = 0; f < ds.fieldCount(); ++f)
            bytes += ds.field(f).value().asText().size();
        ++records;
    }
    std::printf("%ld records, %zu bytes\n", records, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--walk")
        return walk(argv[2]);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string tqhost
        = (std::filesystem::canonical("/proc/self/exe").parent_path() / "tqhost").string();
    auto dir = omx::TempDir::create("omx-bench-");
    auto file = [&](const std::string& name) { return (dir.path() / name).string(); };
    const std::string csv = file("data.csv");
    writeCsv(csv, rows);
    auto newDatabase = [&](const std::string& path) {
        std::remove(path.c_str());
        omx::db::createDatabaseFile(path);
        omx::db::Connection(path).executeScript(kCreate);
    };
    auto script = [&](const std::string& name, const std::string& db, const std::string& action) {
        const std::string path = file(name);
        std::ofstream(path) << "omxShowErrors \"No\"\n"
                            << "omxOpenDatabase \"B\" \"" << db << "\"\n"
                            << "omxOpenTable \"B\" \"t\" \"\"\n"
                            << action << "\n"
                            << "If \"[omxError]\" \"<>\" \"\"\nEcho \"error: [omxError]\"\nEndIf\n";
        return path;
    };
    const std::string ourDb = file("ours.sqlite"), shellDb = file("shell.sqlite");
    const std::string importScript = script("import.tqs", ourDb,
        "omxImportFromCSV \"B\" \"t\" \"" + csv + "\" \"\"\nEcho \"[B.t.$RecCount]\"");
    const std::string exportScript = script(
        "export.tqs", ourDb, "omxExportToCSV \"B\" \"t\" \"" + file("ours.csv") + "\" \"\"");
    const std::string sumScript
        = script("sum.tqs", ourDb, "omxSum \"B\" \"t\" \"amount\" \"[s]\"\nEcho \"[s]\"");
    const std::string run = quoted(tqhost) + " ";

    const std::string self = quoted(std::filesystem::canonical("/proc/self/exe").string());

    Side ourImport, shellImport, ourExport, shellExport, ourSum, shellSum, ourWalk, shellWalk;
    for (int i = 0; i < runs; ++i) {
        newDatabase(ourDb);
        newDatabase(shellDb);
        ourImport.times.push_back(timed(run + quoted(importScript) + " > " + file("import.out")));
        shellImport.times.push_back(timed(
            "sqlite3 " + quoted(shellDb) + " '.mode csv' " + quoted(".import " + csv + " t")));
    }
    for (int i = 0; i < runs; ++i) {
        ourExport.times.push_back(timed(run + quoted(exportScript)));
        shellExport.times.push_back(timed("sqlite3 -csv " + quoted(shellDb)
            + " 'select * from t' > " + quoted(file("shell.csv"))));
        ourSum.times.push_back(timed(run + quoted(sumScript) + " > " + file("sum.out")));
        shellSum.times.push_back(
            timed("sqlite3 " + quoted(shellDb) + " 'select sum(amount) from t' > /dev/null"));
        ourWalk.times.push_back(
            timed(self + " --walk " + quoted(ourDb) + " > " + quoted(file("walk.out"))));
        shellWalk.times.push_back(
            timed("sqlite3 " + quoted(ourDb) + " 'select * from t' > /dev/null"));
    }
    std::ifstream importOut(file("import.out")), sumOut(file("sum.out")), walkOut(file("walk.out"));
    std::string imported, sum, walked;
    std::getline(importOut, imported);
    std::getline(sumOut, sum);
    std::getline(walkOut, walked);
    std::printf("%d rows, 7 columns; median of %d alternated runs, whole processes on both sides\n",
        rows, runs);
    std::printf("(imported %s records; sum %s; walked %s)\n", imported.c_str(), sum.c_str(),
        walked.c_str());
    report("import:", ourImport, shellImport, 1.1);
    report("export:", ourExport, shellExport, 1.1);
    report("sum:", ourSum, shellSum, 1.5);
    report("walk:", ourWalk, shellWalk, 1.2);
    return 0;
}
