/*
 * Connects reports to database datasets and formats field values for them. TfrDataset counts
 * records from First and Next and decides end-of-data from its range settings, with OnFirst,
 * OnNext and OnCheckEOF hooks. TfrDBDataSet moves a db::Dataset (reached through its TDataSource,
 * or set directly) in step with that count. The free helpers classify fields, build their display
 * text, split qualified field names, find a field in the current dataset or a named table, map
 * band types and expand %SOURCEDIR% in connection text. TfrDesignConnection opens a connection
 * from such text and keeps one TfrDBDataSet per table it is asked for, valid until the next
 * SetReportConnection.
 */
#include "report/data_source.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/field.h"
#include "report/model_types.h"

#include <algorithm>
#include <filesystem>

namespace omx::report
{

using db::FieldType;

namespace
{

constexpr int kUnableToOpenTable = 6016;

std::string unableToOpenTableText()
{
    // Looks the text up in the string table and falls back to the English text when the lookup
    // returns empty.
    const std::string& text = LoadStr(kUnableToOpenTable);
    return text.empty() ? "Unable to open table" : text;
}

// Picture fields show "(GRAPHIC)". Any other type shows its type name, upper-cased, in
// parentheses.
std::string blobDisplayText(FieldType type)
{
    if (type == FieldType::Picture)
        return "(GRAPHIC)";
    return "(" + upperCase(db::fieldTypeName(type)) + ")";
}

// Opens a closed dataset again on its table or query; false when it has neither.
bool reopen(db::Dataset& ds)
{
    if (ds.active())
        return true;
    // A table name takes precedence over command text.
    if (!ds.tableName().empty())
        ds.openTable(ds.tableName());
    else if (!ds.commandText().empty())
        ds.openQuery(ds.commandText());
    else
        return false;
    return true;
}

} // namespace

// ------------------------------------------------------------------ TfrDataset

void TfrDataset::First()
{
    // RecNo counts from 0, and the hook runs after the reset.
    RecNo = 0;
    if (OnFirst)
        OnFirst(*this);
}

void TfrDataset::Next()
{
    ++RecNo;
    if (OnNext)
        OnNext(*this);
}

bool TfrDataset::Eof()
{
    // The built-in test applies only in reCount mode, for example eof once RecNo reaches
    // RangeEndCount 5. OnCheckEOF can overrule the result in any mode.
    bool eof = RangeEnd == reCount && RecNo >= RangeEndCount;
    if (OnCheckEOF)
        OnCheckEOF(*this, eof);
    return eof;
}

// ---------------------------------------------------------------- TfrDBDataSet

void TfrDBDataSet::SetDataSet(db::Dataset* dataSet)
{
    m_dataSet = dataSet;
    // The two settings exclude each other. SetDataSource(nullptr), however, keeps a dataset that
    // was set directly.
    m_dataSource = nullptr;
}

void TfrDBDataSet::SetDataSource(TDataSource* dataSource)
{
    m_dataSource = dataSource;
    if (dataSource)
        m_dataSet = nullptr;
}

db::Dataset& TfrDBDataSet::GetDataSet() const
{
    // A data source's dataset wins. A data source without a dataset falls back to the direct one,
    // and if neither exists the call throws.
    if (m_dataSource && m_dataSource->DataSet)
        return *m_dataSource->DataSet;
    if (m_dataSet)
        return *m_dataSet;
    throw EDSError(unableToOpenTableText() + " " + Name);
}

void TfrDBDataSet::OpenSource()
{
    // Reopening happens only when OpenDataSource is set; OnOpen runs in both cases.
    if (OpenDataSource) {
        if (!reopen(GetDataSet()))
            throw EDSError(unableToOpenTableText() + " " + Name);
    }
    if (OnOpen)
        OnOpen(*this);
}

void TfrDBDataSet::CloseSource()
{
    // OnClose runs before the close, while the data is still open.
    if (OnClose)
        OnClose(*this);
    if (CloseDataSource)
        GetDataSet().close();
}

void TfrDBDataSet::First()
{
    // The underlying dataset moves first, so the OnFirst and OnNext hooks see the new record.
    GetDataSet().first();
    TfrDataset::First();
}

void TfrDBDataSet::Next()
{
    GetDataSet().next();
    TfrDataset::Next();
}

bool TfrDBDataSet::Eof()
{
    // Either the report's range or the end of the database data ends the loop.
    return TfrDataset::Eof() || GetDataSet().eof();
}

// ---------------------------------------------------------------- field helpers

bool IsBlobField(const db::Field* field)
{
    if (!field)
        return false;
    static constexpr FieldType blobs[] = { FieldType::Blob, FieldType::Memo, FieldType::Picture,
        FieldType::FmtMemo, FieldType::ParadoxOle, FieldType::dBaseOle, FieldType::TypedBinary };
    return db::isOneOf(field->type(), blobs);
}

bool IsTextField(const db::Field& field)
{
    static constexpr FieldType texts[]
        = { FieldType::Char, FieldType::Memo, FieldType::FixedChar, FieldType::String };
    return db::isOneOf(field.type(), texts);
}

bool IsNumericField(const db::Field& field)
{
    return db::isIntegerType(field.type()) || db::isFloatType(field.type());
}

bool IsDateTimeField(const db::Field& field)
{
    return db::isDateTimeType(field.type());
}

std::string FieldDisplayText(const db::Field& field, const FormatSettings& fs)
{
    // A null value shows as empty text, whatever the type.
    const db::Value v = field.value();
    if (v.isNull())
        return "";
    const FieldType type = field.type();
    if (type == FieldType::Boolean)
        return field.asBoolean() ? "True" : "False";
    if (db::isIntegerType(type)) {
        const auto i = v.toInteger();
        // A value that does not convert to an integer shows its raw text.
        return i ? std::to_string(*i) : v.asText();
    }
    if (db::isFloatType(type)) {
        // An exact decimal as the record variable shows it, every digit
        // kept where a double would drop some.
        if (v.kind() == db::Value::Kind::Decimal)
            return DecimalToStr(v.asText(), fs);
        const auto d = v.toFloat();
        return d ? FloatToStr(*d, fs) : v.asText();
    }
    if (db::isDateTimeType(type)) {
        const auto d = v.toDateTime();
        if (!d)
            return v.asText();
        // Date fields use the short date format and Time fields the long time format; other
        // date-time types use "c".
        if (type == FieldType::Date)
            return FormatDateTime(fs.ShortDateFormat, *d, fs);
        if (type == FieldType::Time)
            return FormatDateTime(fs.LongTimeFormat, *d, fs);
        return FormatDateTime("c", *d, fs);
    }
    // Memo is both a text and a blob type, and this earlier test makes it show its content instead
    // of "(MEMO)".
    if (IsTextField(field))
        return field.asString();
    if (IsBlobField(&field) || type == FieldType::Bytes || type == FieldType::VarBytes)
        return blobDisplayText(type);
    return field.asString();
}

namespace
{

// SplitFieldName on views into `text`, so that a lookup per value copies
// nothing but the table name.
void splitFieldNameView(std::string_view text, std::string_view& part1, std::string_view& part2,
    std::string_view& part3)
{
    // Outer brackets are stripped only after trimming, so "[Orders.Total]" gives "Orders" and
    // "Total".
    std::string_view t = trimView(text);
    if (!t.empty() && t.front() == '[')
        t.remove_prefix(1);
    if (!t.empty() && t.back() == ']')
        t.remove_suffix(1);
    part2 = {};
    part3 = {};
    const auto dot = t.find('.');
    if (dot == std::string_view::npos) {
        part1 = t;
        return;
    }
    part1 = t.substr(0, dot);
    // At most 255 characters after the first dot are taken. "a.b.c.d" gives "a", "b" and "c.d".
    part2 = t.substr(dot + 1, 255);
    const auto second = part2.find('.');
    if (second != std::string_view::npos) {
        part3 = part2.substr(second + 1);
        part2 = part2.substr(0, second);
    }
}

} // namespace

void SplitFieldName(
    std::string_view text, std::string& part1, std::string& part2, std::string& part3)
{
    std::string_view p1, p2, p3;
    splitFieldNameView(text, p1, p2, p3);
    part1.assign(p1);
    part2.assign(p2);
    part3.assign(p3);
}

bool FindDatasetField(const std::string& name, db::Dataset* current, const TableLookup& tableLookup,
    db::Dataset*& dataset, db::Field*& field)
{
    dataset = nullptr;
    field = nullptr;
    // A dotted name is resolved through tableLookup alone; `current` is not consulted.
    if (name.find('.') != std::string::npos) {
        std::string_view tableName, fieldName, rest;
        splitFieldNameView(name, tableName, fieldName, rest);
        const std::string table(tableName);
        TfrDataset* source = tableLookup ? tableLookup(table) : nullptr;
        db::Dataset* ds = DataSetOfSource(source);
        // Finding the dataset closed reopens it, as a side effect of the lookup.
        if (ds && reopen(*ds)) {
            field = ds->findField(fieldName);
            dataset = field ? ds : nullptr;
        }
        return field != nullptr;
    }
    if (!current || !current->active())
        return false;
    std::string_view plain = name;
    // A name in double quotes loses them, so "\"Total\"" looks up Total.
    if (plain.size() >= 2 && plain.front() == '"' && plain.back() == '"')
        plain = plain.substr(1, plain.size() - 2);
    field = current->findField(plain);
    dataset = field ? current : nullptr;
    return field != nullptr;
}

db::Dataset* DataSetOfSource(TfrDataset* source)
{
    auto* dbSource = dynamic_cast<TfrDBDataSet*>(source);
    // Sources that are not database-backed have no dataset.
    if (!dbSource)
        return nullptr;
    if (dbSource->DataSource() && dbSource->DataSource()->DataSet)
        return dbSource->DataSource()->DataSet;
    return dbSource->DataSet();
}

int DataBandTypeFor(int bandType)
{
    // Footer, header and summary bands map to the data band of their level. Any other band gives
    // -1.
    switch (bandType) {
    case btReportSummary:
    case btMasterData:
    case btMasterFooter:
    case btGroupHeader:
    case btGroupFooter:
        return btMasterData;
    case btDetailData:
    case btDetailFooter:
        return btDetailData;
    case btSubDetailData:
    case btSubDetailFooter:
        return btSubDetailData;
    case btCrossData:
    case btCrossFooter:
        return btCrossData;
    default:
        return -1;
    }
}

std::string BoundFieldName(std::string_view firstLine)
{
    // Needs at least three characters starting with '['. The last ']' ends the name, so "[Name] x"
    // gives "Name" and "[]x" gives "".
    if (firstLine.size() <= 2 || firstLine.front() != '[')
        return "";
    const auto close = firstLine.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return "";
    return std::string(firstLine.substr(1, close - 1));
}

std::string ExpandSourceDir(
    std::string_view text, std::string_view reportFileName, std::string_view reportDir)
{
    static constexpr std::string_view macro = "%SOURCEDIR%";
    // The search runs on upper-cased text, so the macro matches in any letter case.
    const std::string upper = upperCase(text);
    const auto at = upper.find(macro);
    if (at == std::string::npos)
        return std::string(text);
    // The report file's folder is preferred over reportDir. For example, "%SOURCEDIR%\data.db"
    // with report "/r/a.frf" becomes "/r/data.db", because the separator after the macro is
    // skipped.
    std::string base = reportFileName.empty()
        ? std::string(reportDir)
        : std::filesystem::path(reportFileName).parent_path().string();
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::size_t after = at + macro.size();
    if (after < text.size() && (text[after] == '\\' || text[after] == '/'))
        ++after;
    return std::string(text.substr(0, at)) + base + std::string(text.substr(after));
}

// ---------------------------------------------------------- TfrDesignConnection

struct TfrDesignConnection::Source {
    // dataSource points into `dataset`. Each Source is held by unique_ptr, so that pointer stays
    // valid while m_sources grows.
    std::unique_ptr<db::Dataset> dataset;
    TfrDBDataSet dataSource;
};

TfrDesignConnection::TfrDesignConnection(db::Connection& connection)
    : m_connection(connection)
{
}

TfrDesignConnection::~TfrDesignConnection() = default;

void TfrDesignConnection::SetReportConnection(
    std::string_view text, std::string_view reportFileName, std::string_view reportDir)
{
    m_tableNames.clear();
    // Cached sources are dropped before the connection closes. Empty text leaves the connection
    // closed.
    m_sources.clear();
    m_connection.close();
    m_connectionString = std::string(text);
    if (text.empty())
        return;
    try {
        m_connection.open(ExpandSourceDir(text, reportFileName, reportDir));
        m_tableNames = m_connection.tableNames();
    } catch (...) {
        // A failed open leaves no connection string or table names behind, and the error still
        // reaches the caller.
        m_connectionString.clear();
        m_tableNames.clear();
        throw;
    }
}

std::vector<std::string> TfrDesignConnection::TableColumnNames(
    const std::string& tableName, bool byPosition) const
{
    std::vector<std::string> names;
    if (tableName.empty() || !m_connection.isOpen())
        return names;
    // By position the columns are sorted by their ordinal; otherwise they
    // come in the order the database lists them.
    std::vector<db::ColumnInfo> columns = m_connection.columns(tableName);
    // The stable sort keeps the database's order among columns with equal ordinals.
    if (byPosition)
        std::stable_sort(columns.begin(), columns.end(),
            [](const db::ColumnInfo& a, const db::ColumnInfo& b) { return a.ordinal < b.ordinal; });
    names.reserve(columns.size());
    for (const db::ColumnInfo& c : columns)
        names.push_back(c.name);
    return names;
}

TfrDBDataSet* TfrDesignConnection::DatasetForTableName(const std::string& name)
{
    if (name.empty() || !m_connection.isOpen())
        return nullptr;
    std::string tableName;
    // Matching ignores case; the last match wins, and the database's spelling of the name is kept.
    for (const std::string& t : m_tableNames) {
        if (sameText(t, name))
            tableName = t;
    }
    if (tableName.empty())
        return nullptr;
    TfrDBDataSet* found = nullptr;
    // An existing source for the table is reused, so repeated calls return the same pointer.
    for (const auto& s : m_sources) {
        if (sameText(s->dataset->tableName(), tableName))
            found = &s->dataSource;
    }
    if (found)
        return found;
    auto source = std::make_unique<Source>();
    source->dataset = std::make_unique<db::Dataset>(m_connection);
    // If opening throws, nothing is added to m_sources.
    source->dataset->openTable(tableName);
    source->dataSource.Name = tableName;
    source->dataSource.SetDataSet(source->dataset.get());
    source->dataSource.OpenSource();
    m_sources.push_back(std::move(source));
    // The pointer stays valid until the next SetReportConnection or the connection's destruction.
    return &m_sources.back()->dataSource;
}

} // namespace omx::report
