// Time of building a report whose data band prints a whole-table total,
// SUM([Orders.Amount]) beside every record (the total of the table, not of
// the records so far), at 2,000, 8,000 and 32,000 records.
//   goal: linear in the records: the total is worked out once per state of
//         the table, not by reading the table again for every band
// Usage: table_sum_bench [records...]
//
// Measured here (a shared machine; build of the report only, two passes):
// see docs/architecture.md for the figures quoted.

#include "base/format_settings.h"
#include "report/expr/function_library.h"
#include "report/model.h"

#include "orders_report.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace omx;
using namespace omx::report;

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
        bench::OrdersData data("omx_table_sum_bench", records);
        TfrReport report;
        data.bind(report);
        // The total of the whole table beside every record.
        TfrPage& page = report.Pages->GetPage(0);
        bench::addMemo(page, 36, 100, 100, "SUM([Orders.Amount])|#,##0.00", flFormula, 1);
        page.Objects.back()->Left = 500;
        const auto start = std::chrono::steady_clock::now();
        if (!report.Prepare()) {
            std::fprintf(stderr, "the build failed: %s\n", report.ProcessingErrorText.c_str());
            return 1;
        }
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%10d %10.3f %14.2f\n", records, seconds, seconds * 1e6 / records);
    }
    return 0;
}
