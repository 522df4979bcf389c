// Builds a list report over an SQLite table of 10,000 and of 100,000
// orders and prints it to a PDF file: a page header with title and date, a
// group header per customer, a data band of six text objects bound to
// fields with number and date formats, a group footer with SUM and a page
// footer "Page N of M" (two passes). Prints records and pages per second
// and the peak memory after each stage.
//
// Usage: report_build_bench [records...] (default 10000 100000)

#include "base/format_settings.h"
#include "base/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/print_pdf.h"
#include "orders_report.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace omx;
using namespace omx::gui;
using namespace omx::report;
using namespace omx::bench;

namespace
{

double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void run(int records)
{
    bench::OrdersData data("omx_report_bench_", records);
    const std::string& folder = data.Folder;
    TfrReport report;
    data.bind(report);
    const double before = peakMb();

    auto start = std::chrono::steady_clock::now();
    const bool ok = report.Prepare();
    const double prepare = seconds(start);
    const int pages = report.EMFPages->Count();
    std::printf("%7d records: prepare %s in %.3f s, %d pages: %.0f records/s, %.0f pages/s, "
                "peak %.1f MB (%.1f MB before)\n",
        records, ok ? "ok" : "FAILED", prepare, pages, records / prepare, pages / prepare, peakMb(),
        before);

    start = std::chrono::steady_clock::now();
    PdfPrintTarget pdf(folder + "/orders.pdf", 300);
    report.PrintPreparedTo(pdf, "", 1);
    const double print = seconds(start);
    std::printf("%7d records: print to PDF in %.3f s: %.0f pages/s, %.1f MB file, peak %.1f MB\n",
        records, print, pages / print,
        std::filesystem::file_size(folder + "/orders.pdf") / 1048576.0, peakMb());
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 10000, 100000 };
    for (int n : sizes)
        run(n);
    return 0;
}
