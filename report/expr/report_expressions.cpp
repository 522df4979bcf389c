/*
 * Connects an expression parser to a running report. Bind installs callbacks so that variable
 * names resolve through a per-name field cache, then the system values and the host's handler,
 * while function calls go to the registered libraries and then the host. Texts with bracket blocks
 * are split once into cached templates, and each block is replaced by GetVariableText, which
 * splits "name|format" and formats the value through FieldValue or FormatReportValue. A format may
 * hold blocks of its own, which are expanded under a depth guard before it is applied. Whole-table
 * aggregates are kept per dataset state until the next Bind.
 */
#include "report/expr/report_expressions.h"

#include "base/date_format.h"
#include "base/exact_decimal.h"
#include "base/number_format.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"
#include "report/data_source.h"
#include "report/engine_failure.h"
#include "report/expr/function_library.h"

namespace omx::report
{
namespace
{

// When the template cache holds this many texts it is emptied whole rather than trimmed; templates
// still in use survive through their shared pointers.
constexpr std::size_t kTemplateCacheLimit = 20000;
// The same whole-clear limit, for the per-name field cache in findField.
constexpr std::size_t kFieldCacheLimit = 20000;

// The value of a numeric field as the variant type the class library gives it.
Variant numericFieldValue(const db::Field& field)
{
    const db::Value v = field.value();
    if (v.isNull())
        return Variant::null();
    // Integer fields keep an integer variant so that FormatReportValue prints every digit; if the
    // conversion fails, the value falls through to the float path.
    if (db::isIntegerType(field.type())) {
        if (const auto i = v.toInteger())
            return Variant(*i);
    }
    const auto d = v.toFloat();
    // A value that does not read as a number comes back as text, which FormatReportValue later
    // tries to read as a decimal or a float.
    if (!d)
        return Variant(v.asText());
    if (field.type() == db::FieldType::Currency)
        return Variant::currency(*d);
    return Variant(*d);
}

std::pair<std::string_view, std::string_view> splitAtBar(std::string_view text)
{
    // Only the first bar splits, so a format may contain bars itself: "A|B|C" gives name "A" and
    // format "B|C".
    const auto bar = text.find('|');
    if (bar == std::string_view::npos)
        return { text, {} };
    return { text.substr(0, bar), text.substr(bar + 1) };
}

} // namespace

BracketTemplate ParseBracketTemplate(std::string_view text)
{
    BracketTemplate t;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = text.find('[', pos);
        // For example, "ab[" has open 2 and 2 + 1 >= 3, so the whole text becomes one literal
        // piece and hasBlocks stays false.
        if (open != std::string_view::npos && open + 1 >= text.size())
            open = std::string_view::npos; // a "[" in the last position starts nothing
        if (open == std::string_view::npos) {
            if (pos < text.size())
                t.pieces.push_back({ false, std::string(text.substr(pos)) });
            return t;
        }
        if (open > pos)
            t.pieces.push_back({ false, std::string(text.substr(pos, open - pos)) });
        bool closed = false;
        const std::size_t end = FindBracketEnd(text, open, &closed);
        // When the block was closed, the character before end is dropped from the content, and the
        // next literal starts at end.
        const std::size_t contentEnd = closed ? end - 1 : end;
        t.pieces.push_back({ true, std::string(text.substr(open + 1, contentEnd - open - 1)) });
        t.hasBlocks = true;
        pos = end;
    }
}

// Sets the state character right after the first '=' to '0', keeping the running number: "S=112.5"
// becomes "S=012.5". An entry with no '=' or nothing after it is left as it is.
void BeginAccumulationStep(std::vector<std::string>& values)
{
    for (std::string& entry : values) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos && eq + 1 < entry.size())
            entry[eq + 1] = '0';
    }
}

ReportEvaluator::ReportEvaluator(ReportExpressionHost& host, TfrParser& parser)
    : m_host(host)
    , m_parser(parser)
{
}

ReportEvaluator::~ReportEvaluator()
{
    // The callbacks are cleared only if this evaluator still owns them, so destroying an older
    // evaluator does not unhook a newer one bound to the same parser.
    if (m_parser.CallbackOwner == this) {
        m_parser.OnGetValue = nullptr;
        m_parser.OnFunction = nullptr;
        m_parser.CallbackOwner = nullptr;
    }
}

const std::string& ReportEvaluator::TableAggregate(
    int function, db::Dataset& dataset, int fieldIndex, const std::function<std::string()>& compute)
{
    // The current record's bookmark carries the dataset's generation (a
    // new one each time it opens or re-queries); an empty dataset has none.
    const TableAggregateKey key { &dataset, dataset.bookmark().generation,
        dataset.active() ? dataset.recordCount() : 0, function, fieldIndex };
    // compute runs only on a miss. A key with a new generation or record count misses and is
    // computed again, while older entries stay until Bind clears the map.
    auto it = m_tableAggregates.find(key);
    if (it == m_tableAggregates.end())
        it = m_tableAggregates.emplace(key, compute()).first;
    return it->second;
}

void ReportEvaluator::Bind()
{
    // Clearing here makes each build compute its whole-table aggregates afresh.
    m_tableAggregates.clear();
    m_parser.CallbackOwner = this;
    m_parser.OnGetValue = [this](const std::string& name, Variant& value,
                              const std::string& format) { ResolveVariable(name, value, format); };
    m_parser.OnFunction
        = [this](const std::string& name, const Variant& p1, const Variant& p2, const Variant& p3,
              std::string& val) { CallFunction(name, p1, p2, p3, val); };
}

void ReportEvaluator::ResolveVariable(
    const std::string& name, Variant& value, const std::string& formatText)
{
    resolve(name, value, formatText);
}

db::Field* ReportEvaluator::findField(const std::string& name)
{
    // A name with a table part never looks at the band's own dataset.
    db::Dataset* const current
        = name.find('.') == std::string::npos ? m_host.currentBandDataSet() : nullptr;
    const auto it = m_fields.find(name);
    if (it != m_fields.end()) {
        const FieldSlot& s = it->second;
        // The slot is reused only for the same band dataset and only while that dataset has the
        // very same Field object at the stored index under the same name. Fields of a reopened
        // dataset fail this check, which forces a fresh lookup.
        if (s.current == current && s.index < s.dataset->fieldCount()
            && &s.dataset->field(s.index) == s.field && s.field->name() == s.fieldName)
            return s.field;
    }
    db::Dataset* dataset = nullptr;
    db::Field* field = nullptr;
    const TableLookup lookup
        = [this](const std::string& table) { return m_host.dataSourceForTable(table); };
    if (!FindDatasetField(name, current, lookup, dataset, field)) {
        // A stale entry is dropped so that later calls do not check it again.
        if (it != m_fields.end())
            m_fields.erase(it);
        return nullptr;
    }
    FieldSlot slot { current, dataset, field, field->index(), field->name() };
    if (it != m_fields.end()) {
        it->second = std::move(slot);
    } else {
        // The whole cache is dropped at the limit, not a single entry.
        if (m_fields.size() >= kFieldCacheLimit)
            m_fields.clear();
        m_fields.emplace(name, std::move(slot));
    }
    return field;
}

void ReportEvaluator::systemValue(const std::string& name, Variant& value)
{
    // Reset first, so a name that nothing answers (getValue leaving it untouched) yields Empty.
    value = Variant();
    if (sameText(name, "VALUE"))
        value = m_host.valueText();
    else if (sameText(name, "PAGE#"))
        value = Variant(m_host.pageNo() + 1);
    else if (sameText(name, "RECORD#"))
        value = Variant(m_host.recordNo());
    else if (sameText(name, "TOTALPAGES"))
        value = Variant(m_host.totalPages());
    else
        m_host.getValue(name, value);
}

bool ReportEvaluator::resolve(const std::string& name, Variant& value, std::string_view formatText)
{
    if (db::Field* field = findField(name)) {
        value = Variant(FieldValue(*field, formatText));
        return IsNumericField(*field) || IsDateTimeField(*field);
    }
    systemValue(name, value);
    return false;
}

void ReportEvaluator::CallFunction(const std::string& name, const Variant& p1, const Variant& p2,
    const Variant& p3, std::string& val)
{
    val.assign(1, '0'); // GCC 12 wrongly warns of an overlap for val = "0"
    // The first library whose IndexOf knows the name handles the call, so an earlier library
    // shadows a later one that has the same function name.
    for (const auto& library : FunctionLibraries()) {
        const int index = library->IndexOf(name);
        if (index >= 0) {
            library->DoFunction(index, p1, p2, p3, val, *this);
            return;
        }
    }
    ExpressionBand* band = m_host.currentBand();
    // An unknown name reaches the host only while the current band is visible; during a footer's
    // accumulation step the band is invisible, so val stays "0".
    if (band && band->visible())
        m_host.userFunction(name, p1, p2, p3, val);
}

std::string ReportEvaluator::GetVariableText(std::string_view text)
{
    const auto [name, format] = splitAtBar(text);
    // Kept so that LastVariableName reports the name even when it resolves to a system value.
    m_lastVariableName.assign(name);
    if (db::Field* field = findField(m_lastVariableName)) {
        // Numbers and dates come formatted; other fields take the format
        // as a value of their text would.
        std::string fieldText = FieldValue(*field, format);
        if (format.empty() || IsNumericField(*field) || IsDateTimeField(*field))
            return fieldText;
        return FormatReportValue(Variant(std::move(fieldText)), format);
    }
    Variant value;
    systemValue(m_lastVariableName, value);
    // Without a format, the value's plain text is the result.
    if (format.empty())
        return std::move(value).toString();
    return FormatReportValue(value, format);
}

std::string ReportEvaluator::CalcExpressionText(std::string_view text)
{
    const auto [expression, format] = splitAtBar(text);
    Variant value;
    m_parser.CalcExpression(expression, format, value);
    if (format.empty())
        return std::move(value).toString();
    return FormatReportValue(value, format);
}

std::shared_ptr<const BracketTemplate> ReportEvaluator::Template(std::string_view text)
{
    // Looked up by string_view through the transparent hash and equal_to<>, so a hit builds no
    // string.
    auto it = m_templates.find(text);
    if (it != m_templates.end())
        return it->second;
    if (m_templates.size() >= kTemplateCacheLimit)
        m_templates.clear();
    auto inserted = m_templates.emplace(
        std::string(text), std::make_shared<const BracketTemplate>(ParseBracketTemplate(text)));
    return inserted.first->second;
}

void ReportEvaluator::ExpandBracketExpressions(std::string& text)
{
    // Texts without '[' skip both the cache and the parse.
    if (text.find('[') == std::string::npos)
        return;
    // Held for the whole expansion: a block's format may expand texts of
    // its own, and a full cache is cleared to take a new one.
    const std::shared_ptr<const BracketTemplate> held = Template(text);
    const BracketTemplate& t = *held;
    if (!t.hasBlocks)
        return;
    // A lone block means the text is exactly "[...]", so the variable's text replaces it without
    // concatenation: "[PAGE#]" gives "1" on the first page.
    if (t.pieces.size() == 1) {
        text = GetVariableText(t.pieces.front().text);
        return;
    }
    std::string out;
    for (const auto& piece : t.pieces) {
        // Inserted text is appended as is and never scanned again for blocks.
        if (piece.block)
            out += GetVariableText(piece.text);
        else
            out += piece.text;
    }
    text = std::move(out);
}

std::string_view ReportEvaluator::expandedFormat(std::string_view formatText, std::string& expanded)
{
    // Without '[', the caller's own view is returned and `expanded` is left untouched.
    if (formatText.find('[') == std::string_view::npos)
        return formatText;
    // A block's format may hold blocks with formats of their own, as deep
    // as a file cares to nest them.
    const EvaluationDepthGuard guard("Formats nest too deeply");
    expanded.assign(formatText);
    ExpandBracketExpressions(expanded);
    return expanded;
}

std::string ReportEvaluator::FormatReportValue(const Variant& value, std::string_view formatText)
{
    // Null yields "" before any format expansion or formatting work.
    if (value.isNull())
        return "";
    // The format's own bracket blocks, when it has any.
    std::string expanded;
    const std::string_view format = expandedFormat(formatText, expanded);
    const FormatSettings& fs = DefaultFormatSettings();
    try {
        switch (value.type()) {
        case VarType::Empty:
            return "";
        case VarType::Integer:
            // Every digit of a whole number, past a double's 53 bits too.
            return FormatDecimal(format, std::to_string(value.toInt64(fs)), fs);
        case VarType::Currency:
            // The currency's scaled integer is read with four decimal places and formatted from
            // its text, so no double rounding occurs.
            return FormatDecimal(
                format, ExactDecimal::fromScaled(value.currencyScaled(), 4).text(), fs);
        case VarType::Double:
            return FormatFloat(format, value.toDouble(fs), fs);
        case VarType::Date:
            return FormatDateTime(format, value.toDouble(fs), fs);
        case VarType::String: {
            // A number shown with every digit (an exact decimal's text) is
            // formatted with every digit, not through a double.
            if (const auto exact = ExactDecimal::fromText(value.stringRef(), fs.DecimalSeparator);
                exact && exact->isFinite())
                return FormatDecimal(format, exact->text(), fs);
            // Text that is not an exact decimal but parses as a float goes through FormatFloat;
            // any other text is returned unchanged, and the format is ignored.
            double d = 0;
            if (TryStrToFloat(value.stringRef(), d, fs))
                return FormatFloat(format, d, fs);
            return value.stringRef();
        }
        default:
            return value.toString(fs);
        }
    } catch (const std::exception&) {
        // If RethrowEngineFailure returns, the value's plain text becomes the result.
        RethrowEngineFailure();
        return value.toString(fs);
    }
}

std::string ReportEvaluator::FieldValue(const db::Field& field, std::string_view formatText)
{
    if (IsTextField(field)) {
        std::string text = field.asString();
        std::size_t end = text.size();
        // Every trailing byte at or below 0x20 is cut, including tabs and line breaks: "ab \t"
        // gives "ab". Text fields ignore the format.
        while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 0x20)
            --end;
        text.resize(end);
        return text;
    }
    if (!formatText.empty()) {
        if (IsNumericField(field)) {
            // An exact decimal to the format's digits, every one of them.
            const db::Value v = field.value();
            // A decimal-kind value is formatted straight from its text and never becomes a variant
            // or a double.
            if (v.kind() == db::Value::Kind::Decimal) {
                std::string expanded;
                return FormatDecimal(
                    expandedFormat(formatText, expanded), v.asText(), DefaultFormatSettings());
            }
            return FormatReportValue(numericFieldValue(field), formatText);
        }
        if (IsDateTimeField(field)) {
            // A null date prints empty, not as day 0.
            const auto d = field.value().toDateTime();
            return FormatReportValue(d ? Variant::date(*d) : Variant::null(), formatText);
        }
    }
    return FieldDisplayText(field);
}

Variant ReportEvaluator::EvaluateParameter(std::string_view text)
{
    // FormatText is restored both on return and on an exception, so evaluating a parameter never
    // leaves the enclosing expression's format cleared.
    const std::string saved = m_parser.FormatText;
    m_parser.FormatText.clear();
    try {
        Variant v = m_parser.Evaluate(text);
        m_parser.FormatText = saved;
        return v;
    } catch (...) {
        m_parser.FormatText = saved;
        throw;
    }
}

} // namespace omx::report
