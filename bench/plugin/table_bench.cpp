// Bulk operations of an open table as a user meets them, against the
// sqlite3 shell on the same seven-column data: every run on either side is
// a whole process (tqhost running a publication script, or sqlite3), the
// runs alternate, and the medians of each side's time and peak memory are
// compared.
//   open + omxImportFromCSV  vs  sqlite3 ".import"             (goal: at most 1.1x)
//   open + omxExportToCSV    vs  sqlite3 -csv "select * ..."   (goal: at most 1.1x)
//   open + omxSum            vs  sqlite3 "select sum(c) ..."   (goal: at most 1.0x)
//   open + walk every record vs  sqlite3 "select * ..."        (goal: at most 1.0x)
// The walk is the data layer's: a process that opens the table as a keyset
// dataset and reads every field of every record as text (this program run
// as "table_bench --walk <database>"), against the shell printing every row
// to /dev/null, both on the same file.
// Usage: table_bench [--only import,export,sum,walk] [rows [runs]]
//        table_bench --make <database> [rows]  (the data, for profiling)
//        (1000000 rows, 5 runs and all four by default; without import the
//        data is imported once by the shell and both sides read copies of
//        that file; needs sqlite3 on PATH and tqhost beside this program)

#include "base/temp_files.h"
#include "bench/whole_process.h"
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
    using namespace omx::bench;
    if (argc == 3 && std::string(argv[1]) == "--walk")
        return walk(argv[2]);
    const bool make = argc >= 3 && std::string(argv[1]) == "--make";
    if (make && argc > 4) {
        std::fprintf(stderr, "usage: table_bench --make <database> [rows]\n");
        return 2;
    }
    std::string only = "import,export,sum,walk";
    int arg = make ? 3 : 1;
    if (!make && argc > 2 && std::string(argv[1]) == "--only") {
        only = argv[2];
        arg = 3;
    }
    auto wanted = [&](const char* op) { return only.find(op) != std::string::npos; };
    const int rows = argc > arg ? std::atoi(argv[arg]) : 1000000;
    const int runs = argc > arg + 1 ? std::atoi(argv[arg + 1]) : 5;
    const std::string tqhost
        = (std::filesystem::canonical("/proc/self/exe").parent_path() / "tqhost").string();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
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
    auto shellImport = [&](const std::string& db) {
        return runProcess({ "sqlite3", db, ".mode csv", ".import " + csv + " t" });
    };
    if (make) {
        newDatabase(argv[2]);
        shellImport(argv[2]);
        return 0;
    }

    std::printf("%d rows, 7 columns; median of %d alternated runs, whole processes on both sides; "
                "load %.2f\n",
        rows, runs, loadAverage());
    Side ourImport, theirImport, ourExport, theirExport, ourSum, theirSum, ourWalk, theirWalk;
    if (wanted("import")) {
        for (int i = 0; i < runs; ++i) {
            newDatabase(ourDb);
            newDatabase(shellDb);
            ourImport.add(runProcess({ tqhost, importScript }, file("import.out")));
            theirImport.add(shellImport(shellDb));
        }
    } else {
        newDatabase(shellDb);
        shellImport(shellDb);
        std::filesystem::copy_file(
            shellDb, ourDb, std::filesystem::copy_options::overwrite_existing);
    }
    for (int i = 0; i < runs; ++i) {
        if (wanted("export")) {
            ourExport.add(runProcess({ tqhost, exportScript }));
            theirExport.add(
                runProcess({ "sqlite3", "-csv", shellDb, "select * from t" }, file("shell.csv")));
        }
        if (wanted("sum")) {
            ourSum.add(runProcess({ tqhost, sumScript }, file("sum.out")));
            theirSum.add(runProcess({ "sqlite3", shellDb, "select sum(amount) from t" }));
        }
        if (wanted("walk")) {
            ourWalk.add(runProcess({ self, "--walk", ourDb }, file("walk.out")));
            theirWalk.add(runProcess({ "sqlite3", ourDb, "select * from t" }));
        }
    }
    std::ifstream importOut(file("import.out")), sumOut(file("sum.out")), walkOut(file("walk.out"));
    std::string imported, sum, walked;
    std::getline(importOut, imported);
    std::getline(sumOut, sum);
    std::getline(walkOut, walked);
    std::printf("(imported %s records; sum %s; walked %s)\n", imported.c_str(), sum.c_str(),
        walked.c_str());
    if (wanted("import"))
        printRatio("import:", ourImport, "sqlite3", theirImport, 1.1);
    if (wanted("export"))
        printRatio("export:", ourExport, "sqlite3", theirExport, 1.1);
    if (wanted("sum"))
        printRatio("sum:", ourSum, "sqlite3", theirSum, 1.0);
    if (wanted("walk"))
        printRatio("walk:", ourWalk, "sqlite3", theirWalk, 1.0);
    std::printf("load %.2f\n", loadAverage());
    return 0;
}
