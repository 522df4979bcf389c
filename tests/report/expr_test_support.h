/*
 * Test doubles for the report expression interfaces. FakeBand answers band queries from its public
 * fields, and FakeHost answers every host query from fields a test sets before an expression runs.
 * FakeHost returns the bands and datasets it points to as they stand and records each variable
 * name it is asked for.
 */
#pragma once

#include "base/text.h"
#include "report/expr/report_expressions.h"

#include <map>
#include <string>
#include <vector>

namespace omx::test
{

// A band of a page being built, as far as expressions look at it.
struct FakeBand : omx::report::ExpressionBand {
    FakeBand(int type, std::string name, bool isVisible = true)
        : type(type)
        , name(std::move(name))
        , isVisible(isVisible)
    {
    }
    int bandType() const override { return type; }
    bool visible() const override { return isVisible; }
    std::string objectName() const override { return name; }
    std::vector<std::string>& values() override { return accumulators; }
    int valueRounds() const override { return rounds; }

    int type;
    std::string name;
    bool isVisible;
    std::vector<std::string> accumulators;
    int rounds = 0;
};

// The running report: variables answered like an OnGetValue handler, tables
// like an OnCreateDataset handler.
struct FakeHost : omx::report::ReportExpressionHost {
    omx::report::ExpressionBand* currentBand() override { return band; }
    omx::report::ExpressionBand* currentDataBand() override { return dataBand; }
    db::Dataset* currentBandDataSet() override { return bandDataSet; }
    omx::report::TfrDataset* dataSourceForTable(const std::string& tableName) override
    {
        // Scans with sameText instead of using map::find, so matching follows sameText rather than
        // exact keys; the first match in key order wins.
        for (const auto& [name, source] : tables) {
            if (sameText(name, tableName))
                return source;
        }
        return nullptr;
    }
    db::Dataset* findReportDataset(const std::string& name) override
    {
        // Unlike tables, components are found only by an exact key.
        auto it = components.find(name);
        return it == components.end() ? nullptr : it->second;
    }
    Variant valueText() override { return value; }
    int pageNo() override { return page; }
    int recordNo() override { return record; }
    int totalPages() override { return total; }
    bool getValue(const std::string& name, Variant& v) override
    {
        // Recorded before the lookup, so names with no variable still appear.
        askedNames.push_back(name);
        auto it = variables.find(name);
        if (it != variables.end())
            v = it->second;
        // Returns true even for an unknown name, leaving v unchanged.
        return true;
    }
    bool userFunction(const std::string& name, const Variant& p1, const Variant&, const Variant&,
        std::string& val) override
    {
        // False reports that no such function exists; otherwise the result is the name, an
        // underscore, then p1, e.g. "F" with p1 "3" gives "F_3".
        if (!hasUserFunction)
            return false;
        val = name + "_" + p1.toString();
        return true;
    }

    // Not owned: the test keeps the objects pointed to alive while the host is used.
    FakeBand* band = nullptr;
    FakeBand* dataBand = nullptr;
    db::Dataset* bandDataSet = nullptr;
    std::map<std::string, omx::report::TfrDataset*> tables;
    std::map<std::string, db::Dataset*> components;
    std::map<std::string, Variant> variables;
    std::vector<std::string> askedNames;
    Variant value;
    int page = 0, record = 0, total = 0;
    bool hasUserFunction = false;
};

} // namespace omx::test
