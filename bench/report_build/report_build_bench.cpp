// Builds a list report over an SQLite table of 10,000 and of 100,000
// orders and prints it to a PDF file while it is built: a page header with title and date, a
// group header per customer, a data band of six text objects bound to
// fields with number and date formats, a group footer with SUM and a page
// footer "Page N of M" (two passes). Prints records and pages per second
// and the peak memory after each stage, with what is resident split into
// pages mapped from files and anonymous memory.
//
// Usage: report_build_bench [--runs N] [records...]  (default 5 runs of
//        10000 and 100000 records): runs itself as whole processes, the
//        engine and the floor alternated, and prints the medians of their
//        time and peak memory and the ratios (goals: at most 0.9 times the
//        floor's time and 1.1 times its memory).
//        report_build_bench --engine records...  the engine as the report
//                 runner prints to a PDF file: each page drawn while later
//                 ones are built, and let go of once drawn, with stages and
//                 the minor page faults per page, checked against their
//                 goal (exit status 1 when missed)
//        report_build_bench --engine --serial records...  the engine building
//                 every page before it prints the first, stage by stage
//        report_build_bench --floor records...   the floor
//        (with OMX_BENCH_KEEP_PDF=<file> the engine's PDF is copied there)
//
// The floor is the same table printed by the libraries alone (see floor()):
// the same rows, font and page size drawn with Qt, no engine. In the stage
// lines of --engine, the first ("after start") is what any program linking
// these libraries holds before anything has run.

#include "base/format_settings.h"
#include "base/variant.h"
#include "bench/whole_process.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/print_pdf.h"
#include "orders_report.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_while_building.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Minor page faults of the whole process so far.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// One line of /proc/self/status in MB ("VmHWM", "RssFile", "RssAnon").
double statusMb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double mb = 0;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            mb = std::atof(line + n + 1) / 1024.0;
            break;
        }
    }
    std::fclose(f);
    return mb;
}

// The peak so far and what is resident now: pages mapped from files (the
// code and data of the libraries, fonts), shared with every other process
// using them, and anonymous memory (heap, stacks, the libraries' written
// data).
void memory(const char* stage)
{
    std::printf(
        "    memory after %-11s peak %5.1f MB; now %5.1f MB from files + %5.1f MB anonymous\n",
        stage, peakMb(), statusMb("RssFile"), statusMb("RssAnon"));
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void keepPdf(const std::string& pdf)
{
    if (const char* keep = std::getenv("OMX_BENCH_KEEP_PDF"))
        std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
}

// The most minor page faults (of the whole process, the build included) a
// printed page may cost when the report runner prints into a PDF file.
constexpr double kFaultsPerPageGoal = 12;

// Pages printed into the PDF while later ones are built, as the report
// runner prints into a PDF file: each page lets go of its records once it
// is handed to the PDF. False when the build failed or the page faults
// missed their goal.
bool runPipelined(int records)
{
    auto start = std::chrono::steady_clock::now();
    bench::OrdersData data("omx_report_bench_", records);
    std::printf("%7d records: table made in %.3f s\n", records, seconds(start));
    const std::string pdfFile = data.Folder + "/orders.pdf";
    TfrReport report;
    data.bind(report);
    const double before = peakMb();
    memory("data");

    start = std::chrono::steady_clock::now();
    const long faultsBefore = minorFaults();
    bool ok = false;
    {
        PdfPrintTarget pdf(pdfFile, 300);
        ok = PrepareAndPrint(report, pdf, "", 1, PagesAfterPrinting::Dropped);
    }
    const double both = seconds(start);
    const int pages = report.EMFPages->Count();
    const double faultsPerPage = pages > 0 ? double(minorFaults() - faultsBefore) / pages : 0;
    std::printf("%7d records: prepare and print to PDF %s in %.3f s, %d pages: %.0f records/s, "
                "%.0f pages/s, %.1f MB file, peak %.1f MB (%.1f MB before)\n",
        records, ok ? "ok" : "FAILED", both, pages, records / both, pages / both,
        std::filesystem::file_size(pdfFile) / 1048576.0, peakMb(), before);
    std::printf("    prepared pages keep their records in %.2f MB\n",
        report.EMFPages->RecordBytes() / 1048576.0);
    memory("print");
    // The drawing thread's heap reserve keeps the PDF writer's page buffers
    // in memory already faulted in; without it every page faults them in
    // anew (some 35 faults a page).
    const bool faultsMet = faultsPerPage <= kFaultsPerPageGoal;
    std::printf("    %.1f minor page faults per printed page (goal: at most %.0f) %s\n",
        faultsPerPage, kFaultsPerPageGoal, faultsMet ? "met" : "MISSED");
    keepPdf(pdfFile);
    return ok && faultsMet;
}

// Every page built first, then printed.
void runSerial(int records)
{
    auto start = std::chrono::steady_clock::now();
    bench::OrdersData data("omx_report_bench_", records);
    std::printf("%7d records: table made in %.3f s\n", records, seconds(start));
    const std::string& folder = data.Folder;
    TfrReport report;
    data.bind(report);
    const double before = peakMb();
    memory("data");

    start = std::chrono::steady_clock::now();
    const bool ok = report.Prepare();
    const double prepare = seconds(start);
    const int pages = report.EMFPages->Count();
    std::printf("%7d records: prepare %s in %.3f s, %d pages: %.0f records/s, %.0f pages/s, "
                "peak %.1f MB (%.1f MB before)\n",
        records, ok ? "ok" : "FAILED", prepare, pages, records / prepare, pages / prepare, peakMb(),
        before);
    std::printf("    prepared pages keep their records in %.2f MB\n",
        report.EMFPages->RecordBytes() / 1048576.0);
    memory("prepare");

    start = std::chrono::steady_clock::now();
    PdfPrintTarget pdf(folder + "/orders.pdf", 300);
    report.PrintPreparedTo(pdf, "", 1);
    const double print = seconds(start);
    std::printf("%7d records: print to PDF in %.3f s: %.0f pages/s, %.1f MB file, peak %.1f MB\n",
        records, print, pages / print,
        std::filesystem::file_size(folder + "/orders.pdf") / 1048576.0, peakMb());
    memory("print");
    keepPdf(folder + "/orders.pdf");
}

// The libraries' own share of the same job, without the engine: the same
// table, its rows read with sqlite3 and their six texts drawn with Qt in the
// report's font onto as many A4 pages of a PDF file at 300 dpi.
void floor(int records)
{
    auto start = std::chrono::steady_clock::now();
    bench::OrdersData data("omx_report_floor_", records);
    std::printf("%7d records: table made in %.3f s\n", records, seconds(start));
    memory("data");
    start = std::chrono::steady_clock::now();
    const std::string dbPath = data.Folder + "/orders.sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT Id, OrderDate, Customer, Quantity, Price, Amount FROM Orders "
        "ORDER BY Customer, Id",
        -1, &rows, nullptr);
    QPdfWriter writer(QString::fromStdString(data.Folder + "/floor.pdf"));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.setFont(QFont("Liberation Sans", 9));
    const int columns[] = { 36, 90, 175, 300, 355, 440 };
    const double dots = 300.0 / 72.0;
    int y = 100, pages = 1;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        if (y > 770) {
            writer.newPage();
            y = 100;
            ++pages;
        }
        for (int c = 0; c < 6; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
            painter.drawText(QPointF(columns[c] * dots, y * dots), QString::fromUtf8(text));
        }
        y += 14;
    }
    painter.end();
    sqlite3_finalize(rows);
    sqlite3_close(db);
    std::printf("%7d records: the libraries alone print %d pages to PDF in %.3f s\n", records,
        pages, seconds(start));
    memory("floor print");
}

// Runs the engine and the floor as whole processes, alternated, `runs`
// times each for every size, and prints their medians and ratios.
void compare(const std::vector<int>& sizes, int runs)
{
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::printf("whole processes, engine and floor alternated, median of %d runs; load %.2f\n",
        runs, loadAverage());
    for (int n : sizes) {
        Side engine, libraries;
        for (int i = 0; i < runs; ++i) {
            // Alternate which side goes first too, so that neither always
            // meets a warm or a cold cache.
            if (i % 2 == 0)
                engine.add(runProcess({ self, "--engine", std::to_string(n) }));
            libraries.add(runProcess({ self, "--floor", std::to_string(n) }));
            if (i % 2 == 1)
                engine.add(runProcess({ self, "--engine", std::to_string(n) }));
        }
        const std::string what = std::to_string(n) + ":";
        printRatio(what.c_str(), engine, "floor", libraries, 0.9, 1.1);
    }
    std::printf("load %.2f\n", loadAverage());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    enum { Compare, Engine, Serial, Floor } mode = Compare;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floor") == 0)
            mode = Floor;
        else if (std::strcmp(argv[i], "--engine") == 0)
            mode = mode == Serial ? Serial : Engine;
        else if (std::strcmp(argv[i], "--serial") == 0)
            mode = Serial;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = { 10000, 100000 };
    if (mode == Compare) {
        compare(sizes, runs);
        return 0;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    memory("start");
    QGuiApplication app(argc, argv);
    memory("application");
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    bool met = true;
    for (int n : sizes) {
        if (mode == Floor)
            floor(n);
        else if (mode == Serial)
            runSerial(n);
        else
            met = runPipelined(n) && met;
    }
    return met ? 0 : 1;
}
