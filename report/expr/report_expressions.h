#pragma once

#include "base/variant.h"
#include "report/expr/expr_parser.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace omx::db
{
class Dataset;
class Field;
} // namespace omx::db

namespace omx::report
{

class TfrDataset;

// A run-time band as expressions see it (page building's bands implement it).
class ExpressionBand
{
public:
    virtual ~ExpressionBand() = default;
    virtual int bandType() const = 0;
    virtual bool visible() const = 0;
    // Name of the band's object on the design page.
    virtual std::string objectName() const = 0;
    // The aggregate accumulators (the band's Values): one entry per key,
    // "KEY=" + a state character ("1" counted in this accumulation step,
    // "0" not yet) + the running number as text.
    virtual std::vector<std::string>& values() = 0;
    // Accumulation steps since the values were last emptied.
    virtual int valueRounds() const = 0;
};

// What expressions ask of the running report. Page building implements it
// for the report being built; tests use a fake.
class ReportExpressionHost
{
public:
    virtual ~ReportExpressionHost() = default;

    // CurrentBand (whose objects are being evaluated) and CurrentDataBand
    // (whose data source unqualified field names use); null when none.
    virtual ExpressionBand* currentBand() = 0;
    virtual ExpressionBand* currentDataBand() = 0;
    // CurrentBandDataSet: the dataset unqualified field names read; null when none.
    virtual db::Dataset* currentBandDataSet() = 0;
    // The data source a table name designates: the report's OnCreateDataset
    // handler when it has one, else the design connection's table; null when
    // none. Names from formulas arrive upper-cased: compare without case.
    virtual TfrDataset* dataSourceForTable(const std::string& tableName) = 0;
    // A dataset component of the report's owner by name (COUNT over a
    // whole table); null when there is none.
    virtual db::Dataset* findReportDataset(const std::string& /*name*/) { return nullptr; }

    // ValueText: the joined evaluated text of the text object being evaluated.
    virtual Variant valueText() = 0;
    // PageNo (index of the page being written, from 0), RecNo of the current
    // design page, TotalPages (pages of the counting pass, 0 before it ended).
    virtual int pageNo() = 0;
    virtual int recordNo() = 0;
    virtual int totalPages() = 0;

    // The report's OnGetValue handler; false when none is assigned.
    virtual bool getValue(const std::string& /*name*/, Variant& /*value*/) { return false; }
    // The report's OnUserFunction handler; false when none is assigned.
    virtual bool userFunction(const std::string& /*name*/, const Variant& /*p1*/,
        const Variant& /*p2*/, const Variant& /*p3*/, std::string& /*val*/)
    {
        return false;
    }
};

// A text with its bracket blocks found once: literal pieces and block
// contents in order.
struct BracketTemplate {
    struct Piece {
        bool block = false;
        std::string text; // literal text, or the block's content without the brackets
    };
    std::vector<Piece> pieces;
    bool hasBlocks = false;
};

// The report's side of expressions: name resolution, function calls,
// bracket expansion and value formatting for one running report. Binding
// it points the parser's callbacks at it (until it is destroyed). Texts are
// split into bracket templates once and kept, as the parser keeps compiled
// expressions.
//
// Page building binds one per build, evaluates text objects with
// CalcExpressionText (formula flag) or ExpandBracketExpressions, group
// conditions and highlight conditions through the parser, and runs the
// footers' accumulation steps: BeginAccumulationStep on each footer's
// values, the footer made current and invisible, its texts evaluated, then
// its visibility restored and its ValueRounds increased.
class ReportEvaluator
{
public:
    ReportEvaluator(ReportExpressionHost& host, TfrParser& parser = ReportParser());
    ~ReportEvaluator();
    ReportEvaluator(const ReportEvaluator&) = delete;
    ReportEvaluator& operator=(const ReportEvaluator&) = delete;

    ReportExpressionHost& host() const { return m_host; }
    TfrParser& parser() const { return m_parser; }

    // Sets the parser's OnGetValue and OnFunction to this evaluator.
    void Bind();

    // Name resolution: a field (Table.Field or a field of the current data
    // source), then VALUE, PAGE#, RECORD#, TOTALPAGES, then OnGetValue.
    void ResolveVariable(const std::string& name, Variant& value, const std::string& formatText);
    // Asks each registered function library in order, then OnUserFunction
    // (only while the current band is visible); Val starts as "0".
    void CallFunction(const std::string& name, const Variant& p1, const Variant& p2,
        const Variant& p3, std::string& val);

    // "name|format": the name's value formatted once.
    std::string GetVariableText(std::string_view text);
    // "expression|format": the expression's value formatted.
    std::string CalcExpressionText(std::string_view text);
    // Every bracket block replaced by GetVariableText of its content;
    // inserted text is not scanned again.
    void ExpandBracketExpressions(std::string& text);
    // Null and Empty give ""; whole numbers, currency and text that reads
    // as an exact decimal in the locale's form FormatDecimal (every digit),
    // doubles FormatFloat, dates FormatDateTime, text that reads as another
    // number FormatFloat, other text itself; the format's
    // own bracket blocks expanded first; a formatting error gives the value as text.
    std::string FormatReportValue(const Variant& value, std::string_view formatText);
    // Text fields: the text without trailing blanks. With a format: numbers
    // and dates formatted by it, other fields their display text. Without:
    // the display text.
    std::string FieldValue(const db::Field& field, std::string_view formatText);

    // A function parameter text evaluated as an expression (with no format
    // text; the format text of the enclosing expression is kept).
    Variant EvaluateParameter(std::string_view text);

    // An aggregate over a whole table (SUM(T.v) outside a footer), worked
    // out by `compute` once per state of its table: the dataset as it was
    // opened (its bookmarks' generation) with its record count. A build changes no
    // record, so every band of a build after the first takes the value kept;
    // Bind (each build) forgets them.
    const std::string& TableAggregate(int function, db::Dataset& dataset, int fieldIndex,
        const std::function<std::string()>& compute);

    // The name the last GetVariableText looked up.
    const std::string& LastVariableName() const { return m_lastVariableName; }

    // The bracket template of a text (cached per text). Shared, so that it
    // outlives a clearing of the cache by an evaluation nested in its use.
    std::shared_ptr<const BracketTemplate> Template(std::string_view text);
    // Forgets the bracket templates and the fields names were found in.
    void ClearCache()
    {
        m_templates.clear();
        m_fields.clear();
    }

private:
    // Where a name was last found: the field, its dataset and position, and
    // the band dataset a plain name was looked up in (null for Table.Field).
    struct FieldSlot {
        db::Dataset* current = nullptr;
        db::Dataset* dataset = nullptr;
        db::Field* field = nullptr;
        int index = -1;
        std::string fieldName;
    };

    // The format with its own bracket blocks expanded (into `expanded`
    // when it has any).
    std::string_view expandedFormat(std::string_view formatText, std::string& expanded);
    // True when the value came from a numeric or date field (already formatted).
    bool resolve(const std::string& name, Variant& value, std::string_view formatText);
    // The field a name designates, as FindDatasetField finds it. The answer
    // is kept per name and used again while its dataset still holds that
    // field at that position under that name (a dataset closed or opened
    // again has new fields, and the name is looked up again, which opens a
    // closed table again). Datasets handed to a build live through it, as
    // the bands' data sources do.
    db::Field* findField(const std::string& name);
    // VALUE, PAGE#, RECORD#, TOTALPAGES, then OnGetValue (Empty when none answers).
    void systemValue(const std::string& name, Variant& value);

    ReportExpressionHost& m_host;
    TfrParser& m_parser;
    std::string m_lastVariableName;
    std::unordered_map<std::string, std::shared_ptr<const BracketTemplate>, ExprTextHash,
        std::equal_to<>>
        m_templates;
    std::unordered_map<std::string, FieldSlot, ExprTextHash, std::equal_to<>> m_fields;
    struct TableAggregateKey {
        const db::Dataset* dataset;
        std::uint64_t generation;
        int recordCount;
        int function;
        int fieldIndex;
        auto operator<=>(const TableAggregateKey&) const = default;
    };
    std::map<TableAggregateKey, std::string> m_tableAggregates;
};

// Splits a text into literal pieces and bracket blocks. A "[" in the last
// position starts no block; a block without its closing bracket takes the
// rest of the text.
BracketTemplate ParseBracketTemplate(std::string_view text);

// Marks every accumulator of a footer band as not yet counted in the
// accumulation step that begins.
void BeginAccumulationStep(std::vector<std::string>& values);

} // namespace omx::report
