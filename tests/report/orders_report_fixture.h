#pragma once

// A report over a small SQLite table of orders (Id, Customer, Amount) on an
// A4 page, with the helpers that place its bands and text objects: the
// set-up that page building and printing while building share.

#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace omx::report::test
{

class OrdersReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        path = dir.file("orders.sqlite");
        db::test::writeFile(path, "");
        connection.open(path);
        connection.executeScript("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, "
                                 "Customer VARCHAR(20), Amount REAL);");
        source.Name = "Orders";
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Orders")
                ds = &source;
        };
        page = &report.Pages->Add();
        page->ChangePaper(9, 2100, 2970, poPortrait); // A4: 595 x 842 points
    }

    // Orders 1 to `count`, each of the customer `customer(i)`, read in
    // customer order.
    void addOrders(int count, const std::function<std::string(int)>& customer)
    {
        connection.executeScript("BEGIN;");
        for (int i = 1; i <= count; ++i)
            connection.executeCommand("INSERT INTO Orders (Id, Customer, Amount) VALUES (?, ?, ?)",
                { db::Value::integer(i), db::Value::text(customer(i)), db::Value::real(i * 1.5) });
        connection.executeScript("COMMIT;");
        orders.openQuery("SELECT Id, Customer, Amount FROM Orders ORDER BY Customer, Id");
        source.SetDataSet(&orders);
    }

    TfrBandView& band(int type, int top, int height, const std::string& name,
        std::uint16_t flags = flBandOnFirstPage | flBandOnLastPage,
        const std::string& formatText = {})
    {
        auto b = std::make_unique<TfrBandView>();
        b->SetBandType(type);
        b->Name = name;
        b->Top = top;
        b->Height = height;
        b->Width = 500;
        b->Flags = flags;
        b->FormatText = formatText;
        auto& ref = *b;
        page->Objects.push_back(std::move(b));
        return ref;
    }

    TfrMemoView& memo(int top, const std::string& text, std::uint16_t flags = 0, int height = 16)
    {
        auto m = std::make_unique<TfrMemoView>();
        m->Left = 40;
        m->Top = top;
        m->Width = 300;
        m->Height = height;
        m->Lines = { text };
        m->Flags = flags;
        auto& ref = *m;
        page->Objects.push_back(std::move(m));
        return ref;
    }

    // Title, a page header printed from the second page on, a data band of
    // customer and amount, and "Page N of M" in the page footer.
    void listReport(std::uint16_t footerFlags = flBandOnFirstPage | flBandOnLastPage)
    {
        band(btReportTitle, 40, 30, "Title");
        memo(45, "Orders by customer");
        band(btPageHeader, 80, 20, "PageHeader", flBandOnLastPage);
        memo(82, "Customer / Amount");
        band(btMasterData, 120, 20, "MasterData1", 0, "Orders");
        memo(122, "[Orders.Customer] [Orders.Amount]");
        band(btPageFooter, 780, 20, "PageFooter", footerFlags);
        memo(782, "Page [PAGE#] of [TOTALPAGES]");
    }

    db::test::TempDir dir;
    std::string path;
    db::Connection connection;
    db::Dataset orders { connection };
    TfrDBDataSet source;
    TfrReport report;
    TfrPage* page = nullptr;
};

} // namespace omx::report::test
