// Bulk operations of an open table against the sqlite3 shell, measured in
// the same run on the same file and table:
//   omxImportFromCSV  vs  sqlite3 ".import"            (goal: at most 1.5x)
//   omxExportToCSV    vs  sqlite3 -csv "select * ..."  (goal: at most 1.2x)
//   omxSum            vs  sqlite3 "select sum(x) ..."  (goal: at most 3x)
// Usage: table_bench [rows]   (1000000 by default; needs sqlite3 on PATH)

#include "base/format_settings.h"
#include "base/temp_files.h"
#include "db/connection.h"
#include "plugin/ado_form.h"
#include "plugin/ado_table_form.h"
#include "plugin/database_list.h"
#include "plugin/host_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace
{

std::map<std::string, std::string> g_vars;

void getVariable(const char* name, char** slot)
{
    auto it = g_vars.find(name);
    *slot = it == g_vars.end() ? nullptr : omx::NewHostString(it->second);
}

void setVariable(const char* name, const char* value)
{
    g_vars[name] = value ? value : "";
}

bool query(int code, char** slot)
{
    std::free(*slot);
    *slot = code == omx::hqHostVersion ? omx::NewHostString("552") : nullptr;
    return code == omx::hqHostVersion || code == omx::hqShowError;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F> double timed(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return seconds(start);
}

void shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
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

} // namespace

// The best of five runs of each, taken in turn, so that a machine busy
// with other work slows both alike.
template <class A, class B> std::pair<double, double> bestOfPairs(A a, B b)
{
    double ta = 1e30, tb = 1e30;
    for (int i = 0; i < 5; ++i) {
        ta = std::min(ta, timed(a));
        tb = std::min(tb, timed(b));
    }
    return { ta, tb };
}

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const char* only = std::getenv("TABLE_BENCH_ONLY"); // "import": our import alone (profiling)
    const bool importOnly = only && std::string(only) == "import";
    auto dir = omx::TempDir::create("omx-bench-");
    const std::string csv = (dir.path() / "data.csv").string();
    const std::string shellOut = (dir.path() / "shell.csv").string();
    const std::string ourOut = (dir.path() / "ours.csv").string();
    writeCsv(csv, rows);
    auto newDatabase = [&](const std::string& name) {
        const std::string path = (dir.path() / name).string();
        std::remove(path.c_str());
        omx::db::createDatabaseFile(path);
        omx::db::Connection(path).executeScript(kCreate);
        return path;
    };

    omx::SetDefaultFormatSettings(omx::FormatSettings::fixed());
    auto& cb = omx::hostCallbacks();
    cb.HostGetVariable = getVariable;
    cb.HostSetVariable = setVariable;
    cb.HostQuery = query;

    // Import: each run into a new, empty table.
    double shellImport = 1e30, ourImport = 1e30;
    std::string shellDb;
    omx::TADOTableForm* t = nullptr;
    for (int run = 0; run < 3; ++run) {
        if (!importOnly) {
            shellDb = newDatabase("shell" + std::to_string(run) + ".sqlite");
            shellImport = std::min(shellImport, timed([&] {
                shell("sqlite3 '" + shellDb + "' '.mode csv' '.import " + csv + " t'");
            }));
        }
        omx::CloseAllDatabases();
        const std::string ourDb = newDatabase("ours" + std::to_string(run) + ".sqlite");
        omx::OpenDatabase("Bench", ourDb);
        omx::TADOForm* db = omx::FindDatabase("Bench");
        if (!db) {
            std::fprintf(stderr, "cannot open: %s\n", g_vars["[omxError]"].c_str());
            return 1;
        }
        t = db->OpenTable("t", "", false, true);
        ourImport = std::min(ourImport, timed([&] { t->ImportCSV(csv, ""); }));
        if (!g_vars["[omxError]"].empty() || g_vars["Bench.t.$RecCount"] != std::to_string(rows)) {
            std::fprintf(stderr, "import failed: %s (%s records)\n", g_vars["[omxError]"].c_str(),
                g_vars["Bench.t.$RecCount"].c_str());
            return 1;
        }
        if (importOnly)
            break;
    }
    if (importOnly) {
        std::printf("import: ours %.3f s\n", ourImport);
        omx::CloseAllDatabases();
        return 0;
    }

    const auto [shellExport, ourExport] = bestOfPairs(
        [&] { shell("sqlite3 -csv '" + shellDb + "' 'select * from t' > '" + shellOut + "'"); },
        [&] { t->ExportCSV(ourOut, ""); });

    std::string sum;
    const auto [shellSum, ourSum] = bestOfPairs(
        [&] { shell("sqlite3 '" + shellDb + "' 'select sum(amount) from t' > /dev/null"); },
        [&] { sum = t->Aggregate("amount", omx::AggregateKind::Sum); });

    std::printf(
        "%d rows, 7 columns (best of 3 imports, 5 exports and sums, taken in turn)\n", rows);
    std::printf("import: ours %.3f s, sqlite3 .import %.3f s, ratio %.2f (goal <= 1.5)\n",
        ourImport, shellImport, ourImport / shellImport);
    std::printf("export: ours %.3f s, sqlite3 -csv %.3f s, ratio %.2f (goal <= 1.2)\n", ourExport,
        shellExport, ourExport / shellExport);
    std::printf("sum:    ours %.3f s, sqlite3 sum() %.3f s, ratio %.2f (goal <= 3) [%s]\n", ourSum,
        shellSum, ourSum / shellSum, sum.c_str());
    omx::CloseAllDatabases();
    return 0;
}
