// Speed of report expressions, per record of a list report.
//
//   expr_bench [records]
//
// For `records` records (default 1,000,000) it reports evaluations per
// second of
//  - a formula, compiled once and evaluated per record, against the same
//    formula parsed again for every record (what compiling once saves);
//  - a text with three bracket blocks and formats, expanded per record;
//  - a footer's SUM and AVG: one accumulation step per record, read at the end.
#include "report/expr/expr_parser.h"
#include "report/expr/function_library.h"
#include "report/expr/report_expressions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::report;
using Clock = std::chrono::steady_clock;

namespace
{

// Every answer is read from public fields that main sets directly between evaluations; values()
// hands out the accumulators vector itself, so the evaluator and BeginAccumulationStep work on the
// same strings.
struct Band : ExpressionBand {
    Band(int type, std::string name)
        : type(type)
        , name(std::move(name))
    {
    }
    int bandType() const override { return type; }
    bool visible() const override { return isVisible; }
    std::string objectName() const override { return name; }
    std::vector<std::string>& values() override { return accumulators; }
    int valueRounds() const override { return rounds; }
    int type;
    std::string name;
    bool isVisible = true;
    std::vector<std::string> accumulators;
    int rounds = 0;
};

// A record with an id, an amount and a customer, answered by name.
struct Host : ReportExpressionHost {
    ExpressionBand* currentBand() override { return band; }
    ExpressionBand* currentDataBand() override { return dataBand; }
    db::Dataset* currentBandDataSet() override { return nullptr; }
    TfrDataset* dataSourceForTable(const std::string&) override { return nullptr; }
    Variant valueText() override { return Variant(); }
    int pageNo() override { return 0; }
    int recordNo() override { return record; }
    int totalPages() override { return 0; }
    // Always returns true. Id is the record number and Amount a quarter of it, so record 8 gives
    // Id 8 and Amount 2.0; names other than the five listed leave v as it was.
    bool getValue(const std::string& name, Variant& v) override
    {
        if (name == "Id" || name == "ID")
            v = Variant(record);
        else if (name == "Amount" || name == "AMOUNT")
            v = Variant(record * 0.25);
        else if (name == "Customer")
            v = Variant(customer);
        return true;
    }
    Band* band = nullptr;
    Band* dataBand = nullptr;
    int record = 0;
    std::string customer = "Customer name";
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void printTiming(const char* what, int records, double seconds)
{
    std::printf("%-44s %10.0f per second (%.3f s)\n", what, records / seconds, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    SetDefaultFormatSettings(FormatSettings::fixed());
    Host host;
    TfrParser parser;
    ReportEvaluator evaluator(host, parser);
    evaluator.Bind();
    Band body(5, "Band1");
    // The body band is both the current band and the current data band for the first three loops.
    host.band = host.dataBand = &body;
    const std::string formula = "[Amount]*1.2+ROUND([Id]/3)-UPPERCASE('x'='x')|#,##0.00";

    // Sums the result lengths and is printed at the end, so every evaluated result is used.
    double check = 0;
    auto start = Clock::now();
    // host.record is the loop counter itself, so each evaluation sees a new Id and Amount.
    for (host.record = 1; host.record <= records; ++host.record)
        check += evaluator.CalcExpressionText(formula).size();
    printTiming("formula, compiled once", records, secondsSince(start));

    // The reparsing loop runs a tenth of the records and its rate is computed over reparsed, so
    // the two rates stay comparable: 1,000,000 records give 100,000 reparsed.
    const int reparsed = records / 10;
    start = Clock::now();
    for (host.record = 1; host.record <= reparsed; ++host.record) {
        // Clearing the parser's cache before each call makes the same formula be parsed again.
        parser.ClearCache();
        check += evaluator.CalcExpressionText(formula).size();
    }
    printTiming("formula, parsed for every record", reparsed, secondsSince(start));

    start = Clock::now();
    for (host.record = 1; host.record <= records; ++host.record) {
        // The text is rebuilt for each record because ExpandBracketExpressions rewrites the string
        // it is given, and its size is read afterwards.
        std::string text = "Order [Id|00000] of [Customer]: [Amount|#,##0.00]";
        evaluator.ExpandBracketExpressions(text);
        check += text.size();
    }
    printTiming("text with three bracket blocks", records, secondsSince(start));

    // From here host.band is the footer, while host.dataBand stays the body band.
    Band footer(6, "Footer1");
    host.band = &footer;
    start = Clock::now();
    for (host.record = 1; host.record <= records; ++host.record) {
        // Each record is one step: start it on the footer's accumulators, evaluate both aggregates
        // with the footer hidden, then show the footer again and count the round.
        BeginAccumulationStep(footer.accumulators);
        footer.isVisible = false;
        evaluator.CalcExpressionText("SUM([Amount])");
        evaluator.CalcExpressionText("AVG([Amount])");
        footer.isVisible = true;
        ++footer.rounds;
    }
    // The time is taken before the final read, so reading the sum is not timed.
    const double seconds = secondsSince(start);
    const std::string sum = evaluator.CalcExpressionText("SUM([Amount])|0.00");
    printTiming("footer SUM and AVG accumulation steps", records, seconds);
    std::printf("SUM = %s (check %.0f)\n", sum.c_str(), check);
    return 0;
}
