#include "base/date_time.h"
#include "report/expr/expr_parser.h"
#include "report/expr/function_library.h"
#include "report/expr/report_expressions.h"
#include "report/model_types.h"
#include "tests/report/expr_test_support.h"

#include <gtest/gtest.h>

using namespace omx::report;

namespace omx
{
namespace
{

using test::FakeBand;
using test::FakeHost;

class ExprTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        parser.ClearCache();
        report.Bind();
    }

    std::string describe(const Variant& v) const
    {
        return std::string(varTypeName(v.type())) + ":" + v.toString();
    }
    std::string calc(const std::string& expression)
    {
        Variant v;
        parser.CalcExpression(expression, "", v);
        return describe(v);
    }

    FakeHost host;
    TfrParser parser;
    ReportEvaluator report { host, parser };
};

TEST_F(ExprTest, OperatorsAndOperands)
{
    host.variables["QTY"] = Variant("4"); // text that reads as a number
    host.variables["WHO"] = Variant("Ann");
    host.variables["Order No"] = Variant(7);
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        { "1,5+1.5", "Double:3" },
        { "2+3*4", "Double:14" },
        { "(2+3)*4", "Double:20" },
        { "2*3+4", "Double:10" },
        { "10-2-3", "Double:5" }, // left to right
        { "10/4", "Double:2.5" },
        { "5/0", "Integer:0" },
        { "5/(2-2)", "Integer:0" },
        { "7 mod 3", "Integer:1" },
        { "7.5 MOD 2", "Integer:0" }, // operands rounded, halves to even
        { "INT(2.7)", "Double:2" },
        { "INT(-2.7)", "Double:-2" },
        { "FRAC(2.25)", "Double:0.25" },
        { "ROUND(2.5)", "Integer:2" },
        { "ROUND(3.5)+1", "Double:5" },
        { "-2+3", "Double:1" },
        { "-2*3", "Double:-6" },
        { "+5", "Double:5" },
        { "1<2", "Integer:1" },
        { "2<=2", "Integer:1" },
        { "3>=4", "Integer:0" },
        { "1<>1", "Integer:0" },
        { "'abc'='abc'", "Integer:1" },
        { "'b'>'a'", "Integer:1" },
        { "(1=1) AND (2=2)", "Integer:1" }, // AND multiplies
        { "(1=2) OR (2=2)", "Double:1" },
        { "1=1 AND 0", "Integer:0" }, // AND binds tighter than =
        { "3;4", "Double:3" },
        { "1 2", "Double:1" }, // the first value left is the result
        { "'it''s'", "String:it's" },
        { "\"say \"\"hi\"\"\"", "String:say \"hi\"" },
        { "qty*2", "Double:8" }, // words are upper-cased, numbers read
        { "Who", "String:Ann" },
        { "[Order No]+1", "Double:8" }, // bracket names as written
        { "Nobody", "Double:0" }, // an unresolved name is empty, which reads as 0
        { "", "Empty:" },
        { "%D'3/5/2024'", "Date:3/5/2024" },
        { "%t'06:00'", "Date:6:00:00 AM" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc(c.expression), c.result) << c.expression;
}

TEST_F(ExprTest, DecimalCommaAndPointBothReadAsThePoint)
{
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    SetDefaultFormatSettings(comma);
    EXPECT_EQ(calc("1,5+1.5"), "Double:3");
    SetDefaultFormatSettings(FormatSettings::fixed());
}

TEST_F(ExprTest, ExpressionsTheEvaluatorCannotServeRaise)
{
    for (const char* bad : { "'a'+1", "1,000.5", "2*-3", "1+", "*", "%D'not a date'", "UNKNOWN+'x'",
             "UPPERCASE('a' + 'b')" }) { // + adds numbers only
        Variant v;
        EXPECT_ANY_THROW(parser.CalcExpression(bad, "", v)) << bad;
    }
}

// The editors check texts before they store them: every fault comes with
// the place it starts at, and what evaluates soundly passes.
TEST(ExpressionCheck, FaultsAndWhereTheyAre)
{
    struct Case {
        const char* text;
        int offset; // -1: sound
        const char* message;
    } cases[] = {
        { "", -1, "" },
        { "VALUE <= 100", -1, "" },
        { "SUM(  )", -1, "" },
        { "[Orders.Amount] * 1,5 + INT 2.7", -1, "" },
        { "IF([a] > 1, 'x', \"y\")", -1, "" },
        { "-(3 + 4) MOD 2", -1, "" },
        { "1 + 2; junk (", -1, "" }, // ";" ends the expression
        { "(1 + 2", 0, "Missing closing parenthesis" },
        { "1 + 2)", 5, "Closing parenthesis without an opening one" },
        { "[Orders.Amount > 3", 0, "Missing closing bracket" },
        { "'abc", 0, "Missing closing quote" },
        { "1 + 2..5", 4, "'2..5' is not a valid number" },
        { "1 *", 2, "Operand missing" },
        { "[a] [b]", 4, "Operator missing" },
        { "SUM([a]", 3, "Missing closing parenthesis" },
        { "UPPERCASE('a', 1 +)", 17, "Operand missing" }, // inside a parameter
        { "MAX(1, MIN(2, 3 4))", 16, "Operator missing" }, // nested calls
        // Quoted text that reads as no number, where evaluation needs one:
        // OR binds before "=", so the condition below joins 'x' and VALUE.
        { "A = 'x' or VALUE > 20", 4,
            "'x' is not a number, which OR takes (OR and AND bind before the comparisons: put "
            "each comparison in parentheses)" },
        { "(A = 'x') or (VALUE > 20)", -1, "" },
        { "NAME = 'x'", -1, "" },
        { "'5' + 1", -1, "" },
        { "+'x'", -1, "" }, // unary plus leaves its operand
        { "'a' + 1", 0, "'a' is not a number, which + takes" },
        { "-'x'", 1, "'x' is not a number, which - takes" },
        { "INT 'x'", 4, "'x' is not a number, which INT takes" },
        { "'x' = 1 + A", 0, "'x' is not a number and cannot be compared with one" },
        { "UPPERCASE('a' + 'b')", 10, "'a' is not a number, which + takes" },
        { "%D'not a date' > X", 0, "'not a date' is not a valid date" },
        { "X + %T'not a time'", 4, "'not a time' is not a valid time" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto fault = TfrParser::CheckExpression(c.text);
        if (c.offset < 0) {
            EXPECT_FALSE(fault) << fault->message << " at " << fault->offset;
            continue;
        }
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->offset, std::size_t(c.offset));
        EXPECT_EQ(fault->message, c.message);
    }
}

// The check reads as evaluation does: of texts of constants alone, it
// refuses exactly those whose evaluation raises.
TEST_F(ExprTest, CheckRefusesWhatEvaluationRaises)
{
    for (const char* text : { "'a'+1", "'5'+1", "'x' = 1", "'x' = 'x'", "'x' < 'y'", "-'x'", "+'x'",
             "'x' or 1", "1 and 'x'", "'x' mod 2", "ROUND '2'", "'x' = 1 = 1", "('x' = 'y') + 1",
             "%D'not a date'", "%T'not a time'", "%T'12:30'", "1,000.5", "2*-3" }) {
        Variant v;
        bool raised = false;
        try {
            parser.CalcExpression(text, "", v);
        } catch (const std::exception&) {
            raised = true;
        }
        EXPECT_EQ(TfrParser::CheckExpression(text).has_value(), raised) << text;
    }
}

TEST_F(ExprTest, ParsedOncePerText)
{
    host.variables["X"] = Variant(1);
    for (int i = 0; i < 100; ++i) {
        host.variables["X"] = Variant(i);
        EXPECT_EQ(calc("X*2+1"), "Double:" + std::to_string(i * 2 + 1));
    }
    EXPECT_EQ(parser.CacheSize(), 1u);
    // A compiled form is independent of the values: a new value, same form.
    const auto a = parser.Compile("X*2+1");
    EXPECT_EQ(a.get(), parser.Compile("X*2+1").get());
}

TEST_F(ExprTest, StandardTextFunctions)
{
    host.variables["NAME"] = Variant("o'neil smith");
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        { "UPPERCASE('abc')", "String:ABC" }, { "lowercase('ÄBC')", "String:äbc" },
        { "NAMECASE('jOHN  smith')", "String:John  Smith" },
        { "NAMECASE(Name)", "String:O'neil Smith" }, // quotes inside the result survive
        { "UPPERCASE(LOWERCASE('Mixed'))", "String:MIXED" }, { "NOSUCHFUNCTION(1)", "Double:0" },
        { "2*UPPERCASE(3)", "Double:6" }, // a quoted result is text, which reads as a number
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc(c.expression), c.result) << c.expression;
}

TEST_F(ExprTest, NestedCallsAreBounded)
{
    std::string deep = "1";
    for (int i = 0; i < 10; ++i)
        deep = "UPPERCASE(" + deep + ")";
    EXPECT_EQ(calc(deep), "String:1");
    for (int i = 0; i < 100; ++i)
        deep = "UPPERCASE(" + deep + ")";
    Variant v;
    EXPECT_THROW(parser.CalcExpression(deep, "", v), ExpressionError);
    // A user function whose result calls itself again ends the same way.
    host.hasUserFunction = true;
    FakeBand band(report::btMasterData, "Band1");
    host.band = &band;
    host.variables.clear();
    struct Again : TfrFunctionLibrary {
        Again() { List = { "AGAIN" }; }
        void DoFunction(int, const Variant&, const Variant&, const Variant&, std::string& val,
            ReportEvaluator&) override
        {
            val = "AGAIN(1)+1";
        }
    };
    RegisterFunctionLibrary<Again>();
    EXPECT_THROW(parser.CalcExpression("AGAIN(1)", "", v), ExpressionError);
    EXPECT_EQ(calc("UPPERCASE('still works')"), "String:STILL WORKS");
}

TEST_F(ExprTest, UserFunctionOnlyWhileTheBandIsVisible)
{
    host.hasUserFunction = true;
    host.variables["MYFN_7"] = Variant(42);
    FakeBand band(report::btMasterData, "Band1", false);
    host.band = &band;
    EXPECT_EQ(calc("MyFn(7)"), "Double:0");
    band.isVisible = true;
    // The result text "MYFN_7" is read again: a name, resolved.
    EXPECT_EQ(calc("MyFn(7)"), "Double:42");
}

TEST_F(ExprTest, ReportNames)
{
    host.page = 2;
    host.record = 17;
    host.total = 9;
    host.value = Variant("joined text");
    EXPECT_EQ(report.GetVariableText("Page#"), "3");
    EXPECT_EQ(report.GetVariableText("RECORD#"), "17");
    EXPECT_EQ(report.GetVariableText("TotalPages"), "9");
    EXPECT_EQ(report.GetVariableText("value"), "joined text");
    EXPECT_EQ(report.CalcExpressionText("PAGE#*10|0.0"), "30.0");
    EXPECT_EQ(report.LastVariableName(), "value");
}

TEST_F(ExprTest, BracketExpansion)
{
    host.variables["x"] = Variant(5);
    host.variables["price"] = Variant(12.5);
    host.variables["when"] = Variant::date(EncodeDate(2024, 3, 5));
    host.variables["fmt"] = Variant("0.0");
    host.variables["loop"] = Variant("[x]");
    host.variables["flag"] = Variant(true);
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        { "Total: [x] items", "Total: 5 items" },
        { "[price|0.00]", "12.50" },
        { "[price|#,##0.00;(#,##0.00)] [when|yyyy]", "12.50 2024" },
        { "[when|dd mmmm yyyy]", "05 March 2024" },
        { "[price|[fmt]]", "12.5" }, // brackets in the format are expanded first
        { "[loop]", "[x]" }, // inserted text is not scanned again
        { "['a]b']", "" }, // the quoted "]" does not end the block...
        { "[flag]", "True" },
        { "[x][x]", "55" },
        { "no blocks", "no blocks" },
        { "trailing [", "trailing [" }, // a "[" in the last position is text
        { "open [x", "open 5" }, // an unclosed block runs to the end
        { "[]", "" },
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        report.ExpandBracketExpressions(text);
        EXPECT_EQ(text, c.expanded) << c.text;
    }
    // ...and its content, quotes included, is the name looked up.
    EXPECT_NE(
        std::find(host.askedNames.begin(), host.askedNames.end(), "'a]b'"), host.askedNames.end());
}

// A block's format expands a text of its own; when the template cache is
// full, that clears it while the outer text is still being expanded.
TEST_F(ExprTest, ExpansionOutlivesTheTemplateCacheBeingCleared)
{
    host.variables["x"] = Variant(5);
    host.variables["price"] = Variant(12.5);
    host.variables["fmt"] = Variant("0.0");
    for (int i = 0; i < 19999; ++i) {
        std::string filler = "[x] " + std::to_string(i);
        report.ExpandBracketExpressions(filler);
    }
    std::string text = "[price|[fmt]] and [x] more";
    report.ExpandBracketExpressions(text);
    EXPECT_EQ(text, "12.5 and 5 more");
}

// A block's format may hold blocks with formats in turn: a file nesting
// them thousands deep (a system value and a numeric variable, as a field's
// format takes the same way) ends with an error, not an exhausted stack.
TEST_F(ExprTest, NestedFormatsAreBounded)
{
    host.variables["n"] = Variant(5);
    host.page = 3;
    const auto nested = [](const std::string& open, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "0";
        return text + std::string(std::size_t(depth), ']');
    };
    for (const std::string open : { "[PAGE#|", "[n|" }) {
        std::string shallow = nested(open, 30);
        EXPECT_NO_THROW(report.ExpandBracketExpressions(shallow)) << open;
        EXPECT_FALSE(shallow.empty());
        EXPECT_EQ(shallow.find('['), std::string::npos) << shallow;
        for (const int depth : { kMaxEvaluationDepth + 2, 13000 }) {
            std::string deep = nested(open, depth);
            try {
                report.ExpandBracketExpressions(deep);
                ADD_FAILURE() << open << " " << depth << " levels expanded";
            } catch (const ExpressionError& e) {
                EXPECT_STREQ(e.what(), "Formats nest too deeply");
            }
        }
        // The bound is left where it was: a shallow text expands again.
        shallow = nested(open, 30);
        EXPECT_NO_THROW(report.ExpandBracketExpressions(shallow)) << open;
    }
}

TEST_F(ExprTest, BracketBlockWithAFunctionCallIsOneName)
{
    std::string text = "[SUM([Amount])]";
    report.ExpandBracketExpressions(text);
    ASSERT_FALSE(host.askedNames.empty());
    EXPECT_EQ(host.askedNames.back(), "SUM([Amount])");
}

TEST_F(ExprTest, FormatReportValue)
{
    const struct {
        Variant value;
        const char* format;
        const char* text;
    } cases[] = {
        { Variant::null(), "0.00", "" },
        { Variant(), "0.00", "" },
        { Variant(5), "0.00", "5.00" },
        { Variant::currency(12.5), "0.00", "12.50" },
        { Variant("3"), "0.00", "3.00" }, // text that reads as a number
        { Variant("abc"), "0.00", "abc" },
        { Variant::date(EncodeDate(2024, 3, 5)), "yyyy", "2024" },
        { Variant(false), "0.00", "False" },
        { Variant(-1234.5), "#,##0.00;(#,##0.00)", "(1,234.50)" },
        // Numbers shown with every digit are formatted with every digit.
        { Variant("12345678901234.5678"), "0.0000", "12345678901234.5678" },
        { Variant("999999999999999.99"), "#,##0.00", "999,999,999,999,999.99" },
        { Variant("-0.005"), "0.00", "-0.01" },
        { Variant(std::int64_t(9007199254740993)), "#,##0", "9,007,199,254,740,993" },
        { Variant::currencyScaled(9223372036854775807), "0.0000", "922337203685477.5807" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(report.FormatReportValue(c.value, c.format), c.text) << c.format;
}

// A footer band accumulating while its data band prints records, then read
// when the footer prints.
class AggregateTest : public ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        host.band = &footer;
        host.dataBand = &data;
    }

    // One accumulation step over the footer's texts, as page building runs it
    // after each record of the data band.
    void accumulate(const Variant& amount, const std::vector<std::string>& texts)
    {
        host.variables["Amount"] = amount;
        BeginAccumulationStep(footer.accumulators);
        footer.isVisible = false;
        for (const auto& t : texts)
            report.CalcExpressionText(t);
        footer.isVisible = true;
        ++footer.rounds;
    }

    FakeBand data { 5, "Band1" };
    FakeBand footer { 6, "Footer1" };
};

TEST_F(AggregateTest, EachRecordCountsOnceWhateverUsesTheSameKey)
{
    const std::vector<std::string> texts = { "SUM([Amount])", "SUM([Amount])", "AVG([Amount])",
        "MIN([Amount])", "MAX([Amount])", "COUNT()" };
    for (double amount : { 10.0, 2.5, 7.5 })
        accumulate(amount, texts);
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])"), "20");
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])|#,##0.00"), "20.00");
    EXPECT_EQ(report.CalcExpressionText("AVG([Amount])"), "6.66666666666667");
    EXPECT_EQ(report.CalcExpressionText("MIN([Amount])"), "2.5");
    EXPECT_EQ(report.CalcExpressionText("MAX([Amount])"), "10");
    EXPECT_EQ(report.CalcExpressionText("COUNT()"), "3");
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])*2"), "40");
}

// Totals of the values a report shows are exact, as the table's aggregate
// actions are: 0.10 + 0.20 - 0.30 is 0, not 5.55111512312578E-17, whether
// the values arrive as the texts of exact decimals or as doubles.
TEST_F(AggregateTest, TotalsOfShownNumbersAreExact)
{
    const std::vector<std::string> texts = { "SUM([Amount])", "AVG([Amount])", "MIN([Amount])" };
    for (const char* amount : { "0.10", "0.20", "-0.30" })
        accumulate(Variant(amount), texts);
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])"), "0");
    EXPECT_EQ(report.CalcExpressionText("AVG([Amount])"), "0");
    EXPECT_EQ(report.CalcExpressionText("MIN([Amount])"), "-0.3");
    footer.accumulators.clear();
    footer.rounds = 0;
    for (double amount : { 0.1, 0.2, -0.3 })
        accumulate(amount, texts);
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])"), "0");
    footer.accumulators.clear();
    footer.rounds = 0;
    for (const char* amount : { "0.01", "0.02" })
        accumulate(Variant(amount), texts);
    EXPECT_EQ(report.CalcExpressionText("AVG([Amount])"), "0.015");
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])|0.0000"), "0.0300");
    // Under a decimal comma the running number is written with it.
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    SetDefaultFormatSettings(comma);
    footer.accumulators.clear();
    footer.rounds = 0;
    for (const char* amount : { "0,10", "0,20", "-0,30", "1,5" })
        accumulate(Variant(amount), { "SUM([Amount])" });
    EXPECT_EQ(footer.accumulators, (std::vector<std::string> { "SUM[Amount]=11,5" }));
    SetDefaultFormatSettings(FormatSettings::fixed());
}

TEST_F(AggregateTest, KeysAndBandNamesMatchWithoutCaseAndTheEntryIsRewrittenEachStep)
{
    // One accumulator for the spellings of a parameter (names are looked
    // up with case here: "[AMOUNT]" reads as 0); each step writes it again
    // with the spelling that counted first, the state and the running sum.
    const std::vector<std::string> texts
        = { "SUM([Amount])", "sum([amount])", "SUM([AMOUNT], band1)", "COUNT()" };
    accumulate(10, texts);
    EXPECT_EQ(footer.accumulators, (std::vector<std::string> { "SUM[Amount]=110", "COUNT=11" }));
    accumulate(2.5, { texts[2], texts[0], texts[3] });
    EXPECT_EQ(footer.accumulators, (std::vector<std::string> { "SUM[AMOUNT]=110", "COUNT=12" }));
    EXPECT_EQ(report.CalcExpressionText("SUM([amount])"), "10");
    EXPECT_EQ(report.CalcExpressionText("count()"), "2");
}

TEST_F(AggregateTest, InvisibleDataBandCountsOnlyWithTheFlag)
{
    data.isVisible = false;
    const std::vector<std::string> texts = { "SUM([Amount], Band1, 1)", "SUM([Amount], Band1)" };
    accumulate(4, texts);
    accumulate(6, texts);
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount], Band1, 1)"), "10");
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount], Band1)"), "0");
}

TEST_F(AggregateTest, OnlyTheNamedDataBandFeedsTheFooter)
{
    const std::vector<std::string> texts = { "SUM([Amount], OtherBand)" };
    accumulate(4, texts);
    EXPECT_TRUE(footer.accumulators.empty());
    // Outside the footer kinds nothing accumulates or reads.
    FakeBand title(report::btReportTitle, "Title");
    host.band = &title;
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])"), "0");
}

TEST_F(AggregateTest, AverageWithoutStepsRaises)
{
    EXPECT_ANY_THROW(report.CalcExpressionText("AVG([Amount])"));
    // A missing key reads as no value.
    EXPECT_EQ(report.CalcExpressionText("SUM([Amount])"), "");
}

TEST(FunctionLibraries, RegistryOrderAndLimit)
{
    struct Echo : TfrFunctionLibrary {
        Echo() { List = { "ECHO", "sum" }; }
        void DoFunction(int index, const Variant& p1, const Variant&, const Variant&,
            std::string& val, ReportEvaluator&) override
        {
            val = index == 0 ? "'" + p1.toString() + "'" : "-1";
        }
    };
    ResetFunctionLibraries();
    RegisterFunctionLibrary<Echo>();
    FakeHost host;
    TfrParser parser;
    ReportEvaluator report(host, parser);
    report.Bind();
    Variant v;
    parser.CalcExpression("echo(abc)", "", v);
    EXPECT_EQ(v.toString(), "abc");
    // The standard library was registered first and answers SUM.
    parser.CalcExpression("sum(1)", "", v);
    EXPECT_EQ(v.toString(), "0");
    while (FunctionLibraries().size() < MaxFunctionLibraries)
        RegisterFunctionLibrary<Echo>();
    EXPECT_THROW(RegisterFunctionLibrary<Echo>(), std::length_error);
    ResetFunctionLibraries();
    EXPECT_EQ(FunctionLibraries().size(), 1u);
}

TEST(ReportEvaluatorBinding, OnlyTheLastBinderUnbinds)
{
    FakeHost host;
    host.variables["X"] = Variant(3);
    TfrParser parser;
    auto first = std::make_unique<ReportEvaluator>(host, parser);
    first->Bind();
    {
        ReportEvaluator second(host, parser);
        second.Bind();
        first.reset(); // an older evaluator going away leaves the binding alone
        EXPECT_EQ(parser.Evaluate("X").toString(), "3");
    }
    EXPECT_FALSE(parser.OnGetValue); // the binder going away unbinds
    EXPECT_EQ(parser.CallbackOwner, nullptr);
}

TEST(FindBracketEnd, NestingAndQuotes)
{
    const struct {
        const char* text;
        std::size_t end;
        bool closed;
    } cases[] = {
        { "[a]b", 3, true },
        { "[a[b]c]d", 7, true },
        { "[\"]\"]x", 5, true },
        { "['\"]'x]", 7, true },
        { "[\"'\"]", 5, true },
        { "[abc", 4, false },
    };
    for (const auto& c : cases) {
        bool closed = !c.closed;
        EXPECT_EQ(FindBracketEnd(c.text, 0, &closed), c.end) << c.text;
        EXPECT_EQ(closed, c.closed) << c.text;
    }
}

} // namespace
} // namespace omx
