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

void makeTable(db::Connection& c, int records)
{
    c.executeScript("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Customer VARCHAR(30), "
                    "OrderDate DATE, Quantity INTEGER, Price REAL, Amount REAL);"
                    "BEGIN;");
    for (int i = 1; i <= records; ++i) {
        const int customer = (i - 1) / 25;
        c.executeCommand("INSERT INTO Orders VALUES (?, ?, ?, ?, ?, ?)",
            { db::Value::integer(i),
                db::Value::text("Customer " + std::to_string(10000 + customer)),
                db::Value::text(
                    "2024-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10)),
                db::Value::integer(i % 7 + 1), db::Value::real(9.99 + i % 13),
                db::Value::real((i % 7 + 1) * (9.99 + i % 13)) });
    }
    c.executeScript("COMMIT;");
}

TfrBandView& addBand(TfrPage& page, int type, int top, int height, const std::string& name,
    std::uint16_t flags, const std::string& text = {})
{
    auto b = std::make_unique<TfrBandView>();
    b->SetBandType(type);
    b->Name = name;
    b->Top = top;
    b->Height = height;
    b->Flags = flags;
    b->FormatText = text;
    auto& ref = *b;
    page.Objects.push_back(std::move(b));
    return ref;
}

void addMemo(TfrPage& page, int left, int top, int width, const std::string& text,
    std::uint16_t flags = 0, int alignment = 0)
{
    auto m = std::make_unique<TfrMemoView>();
    m->Left = left;
    m->Top = top;
    m->Width = width;
    m->Height = 14;
    m->Lines = { text };
    m->Flags = flags;
    m->Alignment = alignment;
    m->Font.size = 9;
    page.Objects.push_back(std::move(m));
}

void buildReport(TfrReport& report)
{
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    addBand(page, btPageHeader, 40, 30, "PageHeader1", flBandOnFirstPage);
    addMemo(page, 36, 42, 300, "Orders by customer");
    addMemo(page, 400, 42, 150, "[DATE]");
    addBand(page, btGroupHeader, 80, 18, "GroupHeader1", 0, "[Orders.Customer]");
    addMemo(page, 36, 82, 300, "[Orders.Customer]");
    addBand(page, btMasterData, 100, 14, "MasterData1", 0, "Orders");
    addMemo(page, 36, 100, 50, "[Orders.Id]");
    addMemo(page, 90, 100, 80, "[Orders.OrderDate|dd.mm.yyyy]");
    addMemo(page, 175, 100, 120, "[Orders.Customer]");
    addMemo(page, 300, 100, 50, "[Orders.Quantity|0]", 0, 1);
    addMemo(page, 355, 100, 80, "[Orders.Price|#,##0.00]", 0, 1);
    addMemo(page, 440, 100, 100, "[Orders.Amount|#,##0.00]", 0, 1);
    addBand(page, btGroupFooter, 120, 18, "GroupFooter1", 0);
    addMemo(page, 440, 122, 100, "SUM([Orders.Amount])|#,##0.00", flFormula, 1);
    addBand(page, btPageFooter, 790, 16, "PageFooter1", flBandOnFirstPage | flBandOnLastPage);
    addMemo(page, 36, 792, 200, "Page [PAGE#] of [TOTALPAGES]");
}

void run(int records)
{
    const std::string folder
        = std::filesystem::temp_directory_path() / ("omx_report_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string dbPath = folder + "/orders.sqlite";
    {
        FILE* f = std::fopen(dbPath.c_str(), "w");
        if (f)
            std::fclose(f);
    }
    db::Connection connection;
    connection.open(dbPath);
    makeTable(connection, records);
    db::Dataset orders(connection);
    orders.openQuery("SELECT * FROM Orders ORDER BY Customer, Id");
    TfrDBDataSet source;
    source.Name = "Orders";
    source.SetDataSet(&orders);

    TfrReport report;
    report.ShowProgress = false;
    report.OnCreateDataset = [&](const std::string& name, TfrDataset*& ds) {
        if (name == "Orders")
            ds = &source;
    };
    report.OnGetValue = [&report](const std::string& name, Variant& value) {
        if (name == "DATE")
            value = Variant::date(report.ReportDate);
    };
    buildReport(report);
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
    std::filesystem::remove_all(folder);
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
