#include "report/expr/function_library.h"

#include "base/number_format.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"
#include "report/data_source.h"
#include "report/expr/report_expressions.h"

#include <algorithm>
#include <stdexcept>

namespace omx::report
{
namespace
{

enum StdFunction { fnAvg, fnCount, fnLowerCase, fnMax, fnMin, fnSum, fnUpperCase, fnNameCase };

std::vector<std::unique_ptr<TfrFunctionLibrary>>& registry()
{
    static std::vector<std::unique_ptr<TfrFunctionLibrary>> libraries = [] {
        std::vector<std::unique_ptr<TfrFunctionLibrary>> list;
        list.push_back(std::make_unique<TfrStdFunctionLibrary>());
        return list;
    }();
    return libraries;
}

bool bandTypeIs(const ExpressionBand* band, std::initializer_list<int> types)
{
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
        return Variant(v.textRef()).toDouble();
    case db::Value::Kind::Blob:
        throw VariantError("Could not convert variant of type (Array Byte) into type (Double)");
    default:
        return v.asFloat();
    }
}

// The running values of an aggregate over a whole dataset, read without
// moving its cursor.
std::string datasetAggregate(int function, db::Dataset& ds, const db::Field* field)
{
    double sum = 0, minimum = 1e200, maximum = -1e200;
    int count = 0;
    if (ds.active() && !ds.isEmpty()) {
        const int index = field ? field->index() : -1;
        ds.findRecord(
            [&](const db::RecordView& row) {
                ++count;
                if (index >= 0) {
                    const double v = numberOf(row.at(static_cast<std::size_t>(index)));
                    sum += v;
                    minimum = std::min(minimum, v);
                    maximum = std::max(maximum, v);
                }
                return false;
            },
            1);
    }
    switch (function) {
    case fnSum:
        return FloatToStr(sum);
    case fnAvg:
        return FloatToStr(count > 0 ? sum / count : 0);
    case fnMin:
        return FloatToStr(minimum);
    case fnMax:
        return FloatToStr(maximum);
    default:
        return FloatToStr(count);
    }
}

// An accumulator's key: the function's name and the first parameter's
// text, compared without regard to case.
struct AggregateKey {
    std::string_view name;
    std::string_view parameter;

    std::size_t size() const { return name.size() + parameter.size(); }
    bool matches(std::string_view entry) const
    {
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
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (key.matches(values[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// The text after "KEY=" and the state character.
std::string_view storedNumber(std::string_view entry, std::size_t keyLength)
{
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
        const std::string countAlways = m_function == fnCount ? p2t : trim(p3.toString());
        if (!bandTypeIs(band, { 1, 3, 6, 9, 12, 17, 20 }))
            return;
        if (countAlways != "1" && !(dataBand && dataBand->visible()))
            return;
        const std::string p1Text = p1.isString() ? std::string() : p1.toString();
        const AggregateKey key { m_name, p1.isString() ? p1.stringRef() : p1Text };
        // Without a band name the data band itself feeds the footer.
        const bool fedByNamedBand
            = dataBand && (p2t.empty() || sameText(dataBand->objectName(), p2t));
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
        const double total = StrToFloat(stored);
        if (band.valueRounds() == 0)
            throw VariantError("Division by zero");
        return FloatToStr(total / band.valueRounds());
    }

    void accumulate(ExpressionBand& band, const AggregateKey& key, const Variant& p1)
    {
        auto& values = band.values();
        const int i = findEntry(values, key);
        if (i >= 0 && values[static_cast<std::size_t>(i)][key.size() + 1] == '1')
            return; // counted already in this step
        double value = 0;
        if (m_function != fnCount) {
            const Variant v = m_report.EvaluateParameter(key.parameter);
            value = v.isNull() ? 0 : v.toDouble();
        }
        double running = 0;
        if (i >= 0)
            running = StrToFloat(storedNumber(values[static_cast<std::size_t>(i)], key.size()));
        else if (m_function == fnMin)
            running = 1e200;
        else if (m_function == fnMax)
            running = -1e200;
        switch (m_function) {
        case fnMin:
            running = std::min(running, value);
            break;
        case fnMax:
            running = std::max(running, value);
            break;
        case fnCount:
            running += 1;
            break;
        default:
            running += value;
            break;
        }
        // The entry is written again in place: the key as given now, the
        // state "counted", the running number.
        const std::string number = FloatToStr(running);
        std::string& entry = i >= 0 ? values[static_cast<std::size_t>(i)] : values.emplace_back();
        entry.assign(key.name);
        entry.append(key.parameter);
        entry.append("=1");
        entry.append(number);
    }

    int m_function;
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
        dataset = host.findReportDataset(trim(p1.toString()));
    } else if (!bandTypeIs(band, { 3, 4, 6, 16, 17 })) {
        const TableLookup lookup
            = [&host](const std::string& table) { return host.dataSourceForTable(table); };
        FindDatasetField(p1.toString(), nullptr, lookup, dataset, field);
    }
    if (dataset && (function == fnCount || field)) {
        if (band && band->visible())
            val = report.TableAggregate(function, *dataset, field ? field->index() : -1,
                [&] { return datasetAggregate(function, *dataset, field); });
        return;
    }
    BandAggregate(function, name, report).run(p1, p2, p3, val);
}

} // namespace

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
    List = { "AVG", "COUNT", "LOWERCASE", "MAX", "MIN", "SUM", "UPPERCASE", "NAMECASE" };
}

void TfrStdFunctionLibrary::DoFunction(int index, const Variant& p1, const Variant& p2,
    const Variant& p3, std::string& val, ReportEvaluator& report)
{
    switch (index) {
    case fnLowerCase:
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
    if (libraries.size() >= MaxFunctionLibraries)
        throw std::length_error("No more than 32 function libraries can be registered");
    libraries.push_back(std::move(library));
}

void ResetFunctionLibraries()
{
    auto& libraries = registry();
    libraries.clear();
    libraries.push_back(std::make_unique<TfrStdFunctionLibrary>());
}

} // namespace omx::report
