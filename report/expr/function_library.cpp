/*
 * Answers the standard report functions (case conversions and the aggregates AVG, COUNT, MAX, MIN
 * and SUM) and keeps the registry of function libraries, with the standard library always first.
 * DoFunction routes each aggregate through aggregate(), which uses the dataset form when the first
 * parameter names a dataset or a dataset field and the band form otherwise. The band form keeps
 * one text entry per key in the band's values list, laid out as name, parameter, "=", a state
 * character and the running number. Total accumulates exactly or in double precision and writes
 * the number back as text, so each step reads and rewrites that text.
 */
#include "report/expr/function_library.h"

#include "base/exact_decimal.h"
#include "base/number_format.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"
#include "report/data_source.h"
#include "report/expr/report_expressions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <stdexcept>

namespace omx::report
{
namespace
{

// The order must match List in the TfrStdFunctionLibrary constructor, because DoFunction takes the
// index into List as one of these values.
enum StdFunction { fnAvg, fnCount, fnLowerCase, fnMax, fnMin, fnSum, fnUpperCase, fnNameCase };

std::vector<std::unique_ptr<TfrFunctionLibrary>>& registry()
{
    // Built on first use, so the standard library is in place before any other library can be
    // registered.
    static std::vector<std::unique_ptr<TfrFunctionLibrary>> libraries = [] {
        std::vector<std::unique_ptr<TfrFunctionLibrary>> list;
        list.push_back(std::make_unique<TfrStdFunctionLibrary>());
        return list;
    }();
    return libraries;
}

bool bandTypeIs(const ExpressionBand* band, std::initializer_list<int> types)
{
    // A null band matches no type.
    return band && std::find(types.begin(), types.end(), band->bandType()) != types.end();
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Lower case, then upper case for the first character and each one after a
// blank.
std::string nameCase(std::string_view text)
{
    const std::string lower = ansiLowerCase(text);
    std::string out;
    bool startOfWord = true;
    // Steps one UTF-8 character at a time, taking its length from the lead byte, so a multi-byte
    // letter is upper-cased whole; a length running past the end is clipped to what is left.
    for (std::size_t i = 0; i < lower.size();) {
        std::size_t len = 1;
        const auto lead = static_cast<unsigned char>(lower[i]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        len = std::min(len, lower.size() - i);
        const std::string_view ch(lower.data() + i, len);
        out += startOfWord ? ansiUpperCase(ch) : std::string(ch);
        // Only a plain space starts a new word: "JOHN o'neil-smith" becomes "John O'neil-smith".
        startOfWord = ch == " ";
        i += len;
    }
    return out;
}

double numberOf(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Null:
        return 0;
    case db::Value::Kind::Text:
        // A text goes through the Variant conversion, which raises for a text that reads as no
        // number.
        return Variant(v.textRef()).toDouble();
    case db::Value::Kind::Blob:
        throw VariantError("Could not convert variant of type (Array Byte) into type (Double)");
    default:
        return v.asFloat();
    }
}

// What is no finite number is taken as a double (which raises for a text
// that reads as none).
std::optional<ExactDecimal> finite(std::optional<ExactDecimal> x)
{
    return x && x->isFinite() ? x : std::nullopt;
}

// A value of a field as an exact decimal: a decimal, a whole number or a
// number text as it is, a double as the shortest text that reads back as
// it; null as 0. Nothing for what is no such number (a date, a text with
// an exponent), which the aggregate takes as a double.
std::optional<ExactDecimal> exactOf(const db::Value& v, const FormatSettings& fs)
{
    switch (v.kind()) {
    case db::Value::Kind::Null:
        return ExactDecimal();
    case db::Value::Kind::Decimal:
    case db::Value::Kind::Integer:
        return ExactDecimal::fromText(v.asText());
    case db::Value::Kind::Float:
        return ExactDecimal::fromDouble(v.asFloat());
    case db::Value::Kind::Text:
        return ExactDecimal::fromText(v.textRef(), fs.DecimalSeparator);
    default:
        return std::nullopt;
    }
}

// The same for an expression's value: a field's value arrives as the text
// it shows.
std::optional<ExactDecimal> exactOf(const Variant& v, const FormatSettings& fs)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return ExactDecimal();
    case VarType::Integer:
        return ExactDecimal::fromScaled(v.toInt64(fs), 0);
    case VarType::Currency:
        return ExactDecimal::fromScaled(v.currencyScaled(), 4);
    case VarType::Double:
        return ExactDecimal::fromDouble(v.toDouble(fs));
    case VarType::String:
        return ExactDecimal::fromText(v.stringRef(), fs.DecimalSeparator);
    default:
        return std::nullopt;
    }
}

// Sums, minimums and maximums of numbers, exact while every number is an
// exact decimal (the report's totals agree with the table's aggregate
// actions: 0.10 + 0.20 - 0.30 is 0), else in double precision.
class Total
{
public:
    // `running`: the total so far as written by text(), or empty for none.
    Total(int function, std::string_view running, const FormatSettings& fs)
        : m_function(function)
        , m_fs(fs)
    {
        if (running.empty())
            return;
        m_any = true;
        m_exact = ExactDecimal::fromText(running, fs.DecimalSeparator);
        // A running text that reads back exactly stays exact; otherwise only the double carries
        // the total on.
        m_double = m_exact ? doubleOf(*m_exact) : StrToFloat(running, fs);
    }

    void add(const std::optional<ExactDecimal>& exact, const std::function<double()>& asDouble)
    {
        // The double is kept alongside the exact value for every addition, so falling back to
        // doubles later loses none of the earlier values.
        const double value = exact ? doubleOf(*exact) : asDouble();
        // True while every value added so far was exact; after one inexact value m_exact stays
        // empty for good, and later exact values only feed the double.
        const bool wasExact = !m_any || m_exact.has_value();
        if (!exact)
            m_exact.reset();
        if (exact && wasExact) {
            // The first value starts from zero for a sum; for MIN and MAX the `!m_any` tests below
            // simply take it.
            if (!m_any)
                m_exact = ExactDecimal();
            switch (m_function) {
            case fnMin:
                if (!m_any || compare(*exact, *m_exact) < 0)
                    m_exact = exact;
                break;
            case fnMax:
                if (!m_any || compare(*exact, *m_exact) > 0)
                    m_exact = exact;
                break;
            default:
                m_exact->add(*exact);
                break;
            }
        }
        switch (m_function) {
        case fnMin:
            m_double = m_any ? std::min(m_double, value) : value;
            break;
        case fnMax:
            m_double = m_any ? std::max(m_double, value) : value;
            break;
        default:
            // For example, 0.10 + 0.20 - 0.30 leaves the exact value at 0, while m_double ends
            // near 5.55e-17.
            m_double = (m_any ? m_double : 0) + value;
            break;
        }
        m_any = true;
    }

    void count()
    {
        add(ExactDecimal::fromScaled(1, 0), [] { return 1.0; });
    }

    // The total as the running number's text; with none, what the
    // minimum and maximum of no values are.
    std::string text() const
    {
        if (!m_any)
            return FloatToStr(m_function == fnMin ? 1e200 : m_function == fnMax ? -1e200 : 0, m_fs);
        if (m_exact)
            return m_exact->text(m_fs.DecimalSeparator);
        return FloatToStr(m_double, m_fs);
    }

    // The average over `count` values.
    std::string average(std::int64_t count) const
    {
        if (m_exact)
            return m_exact->average(count, 0).text(m_fs.DecimalSeparator);
        // The double average of zero values is 0 and does not divide.
        return FloatToStr(count > 0 ? m_double / static_cast<double>(count) : 0, m_fs);
    }

private:
    static double doubleOf(const ExactDecimal& x)
    {
        // Goes through the decimal text; if from_chars cannot read it, d stays 0.
        const std::string t = x.text();
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        return d;
    }

    int m_function;
    const FormatSettings& m_fs;
    bool m_any = false;
    std::optional<ExactDecimal> m_exact;
    double m_double = 0;
};

// The running values of an aggregate over a whole dataset, read without
// moving its cursor.
std::string datasetAggregate(int function, db::Dataset& ds, const db::Field* field)
{
    const FormatSettings& fs = DefaultFormatSettings();
    Total total(function, {}, fs);
    int count = 0;
    if (ds.active() && !ds.isEmpty()) {
        // COUNT passes no field, so index is -1 and only rows are counted.
        const int index = field ? field->index() : -1;
        ds.findRecord(
            [&](const db::RecordView& row) {
                ++count;
                if (index >= 0) {
                    const db::Value& v = row.at(static_cast<std::size_t>(index));
                    // A blob raises here before any conversion is tried, whatever the function.
                    if (v.kind() == db::Value::Kind::Blob)
                        numberOf(v); // raises
                    total.add(finite(exactOf(v, fs)), [&v] { return numberOf(v); });
                }
                // Returning false for every row means no row is taken as found, so the whole
                // dataset is visited.
                return false;
            },
            1);
    }
    switch (function) {
    case fnSum:
        return total.text();
    case fnAvg:
        // AVG of an empty or inactive dataset is "0", not a division error.
        return count > 0 ? total.average(count) : FloatToStr(0);
    case fnMin:
    case fnMax:
        return total.text();
    default:
        // COUNT answers the row count as a number text.
        return FloatToStr(count);
    }
}

// An accumulator's key: the function's name and the first parameter's
// text, compared without regard to case.
struct AggregateKey {
    std::string_view name;
    std::string_view parameter;

    // The length of the key's part of an entry; the "=" sits at this offset and the state
    // character just after it.
    std::size_t size() const { return name.size() + parameter.size(); }
    bool matches(std::string_view entry) const
    {
        // The entry must hold something past the key, and an "=" exactly there, so "SUM[A]" does
        // not match "SUM[AB]=1…".
        if (entry.size() <= size() || entry[size()] != '=')
            return false;
        const std::string_view entryName = entry.substr(0, name.size());
        const std::string_view entryParameter = entry.substr(name.size(), parameter.size());
        // Written by the same text nearly always: the bytes are the same.
        return (entryName == name || sameText(entryName, name))
            && (entryParameter == parameter || sameText(entryParameter, parameter));
    }
};

// Index of the accumulator of `key` ("KEY=..."), or -1.
int findEntry(const std::vector<std::string>& values, const AggregateKey& key)
{
    // Linear scan that returns the first matching entry; keys are few per band.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (key.matches(values[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// The text after "KEY=" and the state character.
std::string_view storedNumber(std::string_view entry, std::size_t keyLength)
{
    // For "SUM[Price]=1123.45" with key length 10 this yields "123.45"; an entry with no number
    // yields an empty view.
    return entry.size() > keyLength + 2 ? entry.substr(keyLength + 2) : std::string_view();
}

class BandAggregate
{
public:
    BandAggregate(int function, const std::string& name, ReportEvaluator& report)
        : m_function(function)
        , m_name(name)
        , m_report(report)
    {
    }

    void run(const Variant& p1, const Variant& p2, const Variant& p3, std::string& val)
    {
        ReportExpressionHost& host = m_report.host();
        ExpressionBand* band = host.currentBand();
        ExpressionBand* dataBand = host.currentDataBand();
        const std::string p2t = trim(p2.toString());
        // COUNT takes its "count always" flag from the second parameter (COUNT(band, 1)), the
        // other aggregates from the third.
        const std::string countAlways = m_function == fnCount ? p2t : trim(p3.toString());
        if (!bandTypeIs(band, { 1, 3, 6, 9, 12, 17, 20 }))
            return;
        // Unless "1" is given, nothing counts while the data band is hidden.
        if (countAlways != "1" && !(dataBand && dataBand->visible()))
            return;
        // A string parameter serves as the key as it stands; any other value serves through its
        // text, which p1Text keeps alive for the key's view.
        const std::string p1Text = p1.isString() ? std::string() : p1.toString();
        const AggregateKey key { m_name, p1.isString() ? p1.stringRef() : p1Text };
        // Without a band name the data band itself feeds the footer.
        const bool fedByNamedBand
            = dataBand && (p2t.empty() || sameText(dataBand->objectName(), p2t));
        // A visible band prints, so the stored value is read; a hidden band fed by another data
        // band neither reads nor counts.
        if (band->visible() || !fedByNamedBand) {
            if (band->visible())
                val = read(*band, key);
            return;
        }
        accumulate(*band, key, p1);
    }

private:
    std::string read(ExpressionBand& band, const AggregateKey& key)
    {
        const auto& values = band.values();
        const int i = findEntry(values, key);
        const std::string_view stored = i < 0
            ? std::string_view()
            : storedNumber(values[static_cast<std::size_t>(i)], key.size());
        if (m_function != fnAvg)
            return std::string(stored);
        if (stored.empty())
            (void)StrToFloat(stored); // raises: no value was counted
        if (band.valueRounds() == 0)
            throw VariantError("Division by zero");
        // For AVG the stored number is a sum (accumulate adds values for it), divided here by the
        // band's valueRounds.
        return Total(fnSum, stored, DefaultFormatSettings()).average(band.valueRounds());
    }

    void accumulate(ExpressionBand& band, const AggregateKey& key, const Variant& p1)
    {
        auto& values = band.values();
        const int i = findEntry(values, key);
        // The state character "1" marks the key as counted in this step, so several evaluations of
        // the same expression in one step add once.
        if (i >= 0 && values[static_cast<std::size_t>(i)][key.size() + 1] == '1')
            return; // counted already in this step
        const FormatSettings& fs = DefaultFormatSettings();
        Total total(m_function,
            i >= 0 ? storedNumber(values[static_cast<std::size_t>(i)], key.size())
                   : std::string_view(),
            fs);
        if (m_function == fnCount) {
            total.count();
        } else {
            // The first parameter is an expression text, evaluated afresh for the current record.
            const Variant v = m_report.EvaluateParameter(key.parameter);
            total.add(finite(exactOf(v, fs)), [&v] { return v.isNull() ? 0 : v.toDouble(); });
        }
        // The entry is written again in place: the key as given now, the
        // state "counted", the running number.
        const std::string number = total.text();
        // Reuses the found entry or appends a new one, then rewrites it in full.
        std::string& entry = i >= 0 ? values[static_cast<std::size_t>(i)] : values.emplace_back();
        entry.assign(key.name);
        entry.append(key.parameter);
        entry.append("=1");
        entry.append(number);
    }

    int m_function;
    // Held by reference, so the name must outlive the object; aggregate() keeps it alive for the
    // temporary it uses.
    const std::string& m_name;
    ReportEvaluator& m_report;
};

void aggregate(int function, const std::string& name, const Variant& p1, const Variant& p2,
    const Variant& p3, std::string& val, ReportEvaluator& report)
{
    ReportExpressionHost& host = report.host();
    ExpressionBand* band = host.currentBand();
    db::Dataset* dataset = nullptr;
    db::Field* field = nullptr;
    if (function == fnCount) {
        // COUNT takes its first parameter as a dataset name.
        dataset = host.findReportDataset(trim(p1.toString()));
    } else if (!bandTypeIs(band, { 3, 4, 6, 16, 17 })) {
        const TableLookup lookup
            = [&host](const std::string& table) { return host.dataSourceForTable(table); };
        // Resolves "Table.Field" into a dataset and field; for other text both stay null and the
        // band form is used.
        FindDatasetField(p1.toString(), nullptr, lookup, dataset, field);
    }
    if (dataset && (function == fnCount || field)) {
        // The dataset form answers only while the band is visible; datasetAggregate is passed as
        // the way to compute the value when TableAggregate needs it.
        if (band && band->visible())
            val = report.TableAggregate(function, *dataset, field ? field->index() : -1,
                [&] { return datasetAggregate(function, *dataset, field); });
        // Returns even when the band is hidden, leaving val as it was, so a dataset aggregate
        // never falls through to the band form.
        return;
    }
    BandAggregate(function, name, report).run(p1, p2, p3, val);
}

} // namespace

// Case-insensitive linear search; with duplicate names the first one wins.
int TfrFunctionLibrary::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < List.size(); ++i) {
        if (sameText(List[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

TfrStdFunctionLibrary::TfrStdFunctionLibrary()
{
    // Positions here are the StdFunction values, so the order must not change without changing the
    // enum.
    List = { "AVG", "COUNT", "LOWERCASE", "MAX", "MIN", "SUM", "UPPERCASE", "NAMECASE" };
}

void TfrStdFunctionLibrary::DoFunction(int index, const Variant& p1, const Variant& p2,
    const Variant& p3, std::string& val, ReportEvaluator& report)
{
    switch (index) {
    case fnLowerCase:
        // The parameter is evaluated as an expression, and the converted text is quoted so that
        // the parser reads it back as a string.
        val = quoted(ansiLowerCase(report.EvaluateParameter(p1.toString()).toString()));
        break;
    case fnUpperCase:
        val = quoted(ansiUpperCase(report.EvaluateParameter(p1.toString()).toString()));
        break;
    case fnNameCase:
        val = quoted(nameCase(report.EvaluateParameter(p1.toString()).toString()));
        break;
    case fnAvg:
    case fnCount:
    case fnMax:
    case fnMin:
    case fnSum:
        // The key is built from the name as it appears in List, upper-cased, whatever case the
        // report used.
        aggregate(index, List[static_cast<std::size_t>(index)], p1, p2, p3, val, report);
        break;
    default:
        break;
    }
}

const std::vector<std::unique_ptr<TfrFunctionLibrary>>& FunctionLibraries()
{
    return registry();
}

void RegisterFunctionLibrary(std::unique_ptr<TfrFunctionLibrary> library)
{
    auto& libraries = registry();
    // The standard library counts toward the limit, leaving room for 31 others.
    if (libraries.size() >= MaxFunctionLibraries)
        throw std::length_error("No more than 32 function libraries can be registered");
    libraries.push_back(std::move(library));
}

void ResetFunctionLibraries()
{
    auto& libraries = registry();
    libraries.clear();
    // Puts the standard library back so that FunctionLibraries() never returns an empty list.
    libraries.push_back(std::make_unique<TfrStdFunctionLibrary>());
}

} // namespace omx::report
