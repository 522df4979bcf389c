#pragma once

// The orders report of the report benchmarks: an SQLite table of orders and
// a list report over it with a page header, a group per customer, a data
// band of six fields, a group footer with SUM and "Page N of M" in the page
// footer (two passes).

#include "base/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/value.h"
#include "report/data_source.h"
#include "report/model.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace omx::bench
{

inline void makeTable(db::Connection& c, int records)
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

inline omx::report::TfrBandView& addBand(omx::report::TfrPage& page, int type, int top, int height,
    const std::string& name, std::uint16_t flags, const std::string& text = {})
{
    auto b = std::make_unique<omx::report::TfrBandView>();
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

inline void addMemo(omx::report::TfrPage& page, int left, int top, int width,
    const std::string& text, std::uint16_t flags = 0, int alignment = 0)
{
    auto m = std::make_unique<omx::report::TfrMemoView>();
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

inline void buildReport(omx::report::TfrReport& report)
{
    omx::report::TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, omx::report::poPortrait);
    addBand(page, omx::report::btPageHeader, 40, 30, "PageHeader1", omx::report::flBandOnFirstPage);
    addMemo(page, 36, 42, 300, "Orders by customer");
    addMemo(page, 400, 42, 150, "[DATE]");
    addBand(page, omx::report::btGroupHeader, 80, 18, "GroupHeader1", 0, "[Orders.Customer]");
    addMemo(page, 36, 82, 300, "[Orders.Customer]");
    addBand(page, omx::report::btMasterData, 100, 14, "MasterData1", 0, "Orders");
    addMemo(page, 36, 100, 50, "[Orders.Id]");
    addMemo(page, 90, 100, 80, "[Orders.OrderDate|dd.mm.yyyy]");
    addMemo(page, 175, 100, 120, "[Orders.Customer]");
    addMemo(page, 300, 100, 50, "[Orders.Quantity|0]", 0, 1);
    addMemo(page, 355, 100, 80, "[Orders.Price|#,##0.00]", 0, 1);
    addMemo(page, 440, 100, 100, "[Orders.Amount|#,##0.00]", 0, 1);
    addBand(page, omx::report::btGroupFooter, 120, 18, "GroupFooter1", 0);
    addMemo(page, 440, 122, 100, "SUM([Orders.Amount])|#,##0.00", omx::report::flFormula, 1);
    addBand(page, omx::report::btPageFooter, 790, 16, "PageFooter1",
        omx::report::flBandOnFirstPage | omx::report::flBandOnLastPage);
    addMemo(page, 36, 792, 200, "Page [PAGE#] of [TOTALPAGES]");
}

// The orders table in a private folder, opened in report order, with the
// report's data source over it; the folder goes with the object.
class OrdersData
{
public:
    OrdersData(const std::string& name, int records)
        : Folder(std::filesystem::temp_directory_path() / (name + std::to_string(getpid())))
    {
        std::filesystem::create_directories(Folder);
        const std::string dbPath = Folder + "/orders.sqlite";
        if (FILE* f = std::fopen(dbPath.c_str(), "w"))
            std::fclose(f);
        m_connection.open(dbPath);
        makeTable(m_connection, records);
        m_orders.openQuery("SELECT * FROM Orders ORDER BY Customer, Id");
        m_source.Name = "Orders";
        m_source.SetDataSet(&m_orders);
    }
    ~OrdersData()
    {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    OrdersData(const OrdersData&) = delete;
    OrdersData& operator=(const OrdersData&) = delete;

    // Points the report at the orders and the preparation date and builds
    // the orders report into it.
    void bind(omx::report::TfrReport& report)
    {
        report.ShowProgress = false;
        report.OnCreateDataset = [this](const std::string& name, omx::report::TfrDataset*& ds) {
            if (name == "Orders")
                ds = &m_source;
        };
        // A fixed date keeps the printed file the same from run to run, so
        // that two builds' files can be compared.
        report.OnGetValue = [](const std::string& name, Variant& value) {
            if (name == "DATE")
                value = Variant::date(46006.4375); // 15 December 2025, 10:30
        };
        buildReport(report);
    }

    const std::string Folder;

private:
    db::Connection m_connection;
    db::Dataset m_orders { m_connection };
    omx::report::TfrDBDataSet m_source;
};

} // namespace omx::bench
