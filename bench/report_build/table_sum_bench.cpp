// Time of building a report whose data band prints a whole-table total
// beside every record: a table T (Id, v) opened as a table, a data band
// over it printing [T.v] and SUM([T.v]) (the total of the table, not of the
// records so far), at 2,000, 8,000 and 32,000 records.
//   goal: linear in the records: the total is worked out once per state of
//         the table, not by reading the table again for every band
// Usage: table_sum_bench [records...]
//
// Measured here (a shared machine; the build of the report alone, one
// SQLite table opened as a table), seconds for 2,000 / 8,000 / 32,000
// records: once per table state 0.027 / 0.035 / 0.237. Read again for
// every band (before), this setup gave 0.016 / 0.076 for 2,000 / 8,000:
// the quadratic times reported for the runner's table windows were not
// reproduced by this driver.
// Nor through the report runner (tqhost, omxPrintReport into a PdfFile, the
// table opened by the script and then narrowed by omxQuery, so two prints a
// run; SUM([T.v]) and SUM([U.w]) of a second table beside every record;
// load average 12 to 17 on 8 cores), whole runs in seconds for 2,000 /
// 8,000 / 32,000 records: SQLite 1.67 / 0.46-1.17 / 1.65-2.89 (two runs
// each but the first), PostgreSQL over ODBC
// 1.15 / 1.32 / 2.26, MariaDB over ODBC 0.70 / 1.09 / 1.69. The total is
// worked out once per table state on every one of these paths.

#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"

#include "orders_report.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

using namespace omx;
using namespace omx::report;

namespace
{

double buildSeconds(int records)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("omx_table_sum_bench" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "t.sqlite").string();
    std::filesystem::remove(path);
    if (FILE* f = std::fopen(path.c_str(), "w"))
        std::fclose(f);
    double seconds = -1;
    {
        db::Connection connection;
        connection.open(path);
        connection.executeScript("CREATE TABLE T (Id INTEGER PRIMARY KEY, v REAL); BEGIN;");
        for (int i = 1; i <= records; ++i)
            connection.executeCommand("INSERT INTO T VALUES (?, ?)",
                { db::Value::integer(i), db::Value::real(i % 97 + 0.25) });
        connection.executeScript("COMMIT;");
        db::Dataset table(connection);
        table.openTable("T");
        TfrDBDataSet source;
        source.Name = "T";
        source.SetDataSet(&table);

        TfrReport report;
        report.ShowProgress = false;
        report.OnCreateDataset = [&source](const std::string& name, TfrDataset*& ds) {
            if (name == "T")
                ds = &source;
        };
        TfrPage& page = report.Pages->Add();
        page.ChangePaper(9, 2100, 2970, poPortrait);
        bench::addBand(page, btMasterData, 100, 14, "MasterData1", 0, "T");
        bench::addMemo(page, 36, 100, 100, "[T.v]");
        bench::addMemo(page, 300, 100, 150, "SUM([T.v])|#,##0.00", flFormula, 1);
        const auto start = std::chrono::steady_clock::now();
        if (report.Prepare())
            seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else
            std::fprintf(stderr, "the build failed: %s\n", report.ProcessingErrorText.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 2000, 8000, 32000 };
    std::printf("%10s %10s %14s\n", "records", "seconds", "us per record");
    for (const int records : sizes) {
        const double seconds = buildSeconds(records);
        if (seconds < 0)
            return 1;
        std::printf("%10d %10.3f %14.2f\n", records, seconds, seconds * 1e6 / records);
    }
    return 0;
}
