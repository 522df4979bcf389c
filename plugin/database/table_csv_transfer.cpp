// omxExportToCSV and omxImportFromCSV: an open table written to, and
// appended from, a delimited text file.
#include "plugin/database/ado_table_form.h"

#include "plugin/database/ado_table_form_p.h"
#include "plugin/database/table_csv.h"
#include "plugin/database/table_field_text.h"
#include "plugin/host_helpers.h"
#include "plugin/prop_utils.h"

#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"

#include <charconv>
#include <map>

using namespace omx::controls;

namespace omx::plugin
{

namespace
{

// Records posted between two commits of an import.
constexpr int kImportBatch = 250000;
// $RecCount is written after every this many imported records.
constexpr int kProgressStep = 500;

struct ExportOptions {
    bool currentOnly = false;
    std::string delimiter = ",";
    bool includeHidden = false;
    bool includeFieldNames = false;
    bool useColumnTitles = false;
    bool append = false;
    bool forceQuotes = false;
};

ExportOptions exportOptions(const std::string& text)
{
    ExportOptions o;
    OptionListGuard guard;
    if (!ParseOptions(text))
        return o;
    std::string v;
    o.currentOnly = GetOption("Range", v) && sameText(v, "Current");
    if (GetOptionRaw("Delimiter", v))
        o.delimiter = v;
    o.includeHidden = IsOptionTrue("IncludeHidden");
    o.includeFieldNames = IsOptionTrue("IncludeFieldNames");
    o.useColumnTitles = IsOptionTrue("UseColumnTitles");
    o.append = IsOptionTrue("Append");
    o.forceQuotes = IsOptionTrue("ForceQuotes");
    return o;
}

struct ImportOptions {
    std::string delimiter = ",";
    bool containsFieldNames = false;
    bool matchFieldNames = false;
};

ImportOptions importOptions(const std::string& text)
{
    ImportOptions o;
    OptionListGuard guard;
    if (!ParseOptions(text))
        return o;
    std::string v;
    if (GetOptionRaw("Delimiter", v))
        o.delimiter = v;
    o.containsFieldNames = IsOptionTrue("ContainsFieldNames");
    o.matchFieldNames = IsOptionTrue("MatchFieldNames");
    return o;
}

// One exported column.
struct ExportColumn {
    const db::Field* field;
    std::size_t index;
    const TFieldPropsRec* props;
};

// One row as the record text writes it. Rows start with their first
// written value, as the header line does. Texts and whole numbers, the bulk
// of most tables, are written without an intermediate copy.
void appendRow(std::string& line, const std::vector<ExportColumn>& cols, const db::RecordView& row,
    const ExportOptions& o)
{
    line.clear();
    bool first = true;
    char number[24];
    for (const auto& c : cols) {
        if (!first)
            line += o.delimiter;
        first = false;
        const db::Value& v = row[c.index];
        const auto type = c.field->type();
        if (v.kind() == db::Value::Kind::Text && !IsDateTimeField(type)
            && type != db::FieldType::Boolean) {
            AppendCsvValue(line, v.textRef(), o.delimiter, o.forceQuotes);
        } else if (v.kind() == db::Value::Kind::Integer && !c.props
            && (IsWholeNumberField(type) || type == db::FieldType::AutoInc)) {
            const auto r = std::to_chars(number, number + sizeof number, v.asInteger());
            AppendCsvValue(line, std::string_view(number, static_cast<std::size_t>(r.ptr - number)),
                o.delimiter, o.forceQuotes);
        } else {
            AppendCsvValue(
                line, FieldValueText(*c.field, v, false, c.props), o.delimiter, o.forceQuotes);
        }
    }
}

// A header name, quoted by the rules of the values and also when it holds
// a blank, so that the header reads back as the names it was made from.
void appendHeaderName(
    std::string& line, const std::string& name, bool first, const ExportOptions& o)
{
    if (!first)
        line += o.delimiter;
    AppendCsvValue(line, name, o.delimiter, o.forceQuotes || name.find(' ') != std::string::npos);
}

// What went wrong with one value of an imported file, with where it is.
std::string importErrorText(std::size_t line, const db::Field* field, const std::exception& e)
{
    std::string where = "Line " + std::to_string(line);
    if (field)
        where += ", field " + field->name();
    const auto* dbe = dynamic_cast<const db::DatabaseError*>(&e);
    return where + ": " + (dbe ? dbe->text() : std::string(e.what()));
}

// One entry of the import's field map.
struct ImportColumn {
    db::Field* field = nullptr;
    bool numeric = false;
    bool writable = false;
};

std::vector<ImportColumn> importMap(db::Dataset& ds, const std::vector<std::string>* names)
{
    std::vector<ImportColumn> map;
    auto entry = [](db::Field* f) {
        ImportColumn e;
        e.field = f;
        if (f) {
            e.numeric = IsNumericField(f->type());
            e.writable = IsDataField(f->type()) && !f->isAutoIncrement();
        }
        return e;
    };
    if (names)
        for (const auto& n : *names)
            map.push_back(entry(ds.findField(n)));
    else
        for (int i = 0; i < ds.fieldCount(); ++i)
            map.push_back(entry(&ds.field(i)));
    return map;
}

// A number as the locale writes it, made readable: thousands separators and
// the currency text removed, "(...)" read as negative.
std::string plainNumber(std::string value, const FormatSettings& fs)
{
    const bool currency
        = !fs.CurrencyString.empty() && value.find(fs.CurrencyString) != std::string::npos;
    if (!currency
        && value.find_first_of(std::string { fs.ThousandSeparator, '(' }) == std::string::npos)
        return value;
    value = replaceAll(value, std::string(1, fs.ThousandSeparator), "");
    if (!fs.CurrencyString.empty())
        value = replaceAll(value, fs.CurrencyString, "");
    if (value.find('(') != std::string::npos) {
        value = replaceAll(value, "(", "");
        value = replaceAll(value, ")", "");
        value = "-" + value;
    }
    return value;
}

// Commits the import's open transaction, if it began one.
class ImportTransaction
{
public:
    explicit ImportTransaction(db::Connection& c)
        : m_c(c)
        , m_own(!c.inTransaction())
    {
        if (m_own)
            m_c.beginTransaction();
    }
    ~ImportTransaction()
    {
        try {
            commit();
        } catch (...) {
            // Reported by the post that failed, if any.
        }
    }
    ImportTransaction(const ImportTransaction&) = delete;
    ImportTransaction& operator=(const ImportTransaction&) = delete;

    void commit()
    {
        if (m_own && m_c.inTransaction())
            m_c.commit();
    }
    void nextBatch()
    {
        if (!m_own)
            return;
        commit();
        m_c.beginTransaction();
    }

private:
    db::Connection& m_c;
    bool m_own;
};

} // namespace

void TADOTableForm::ExportCSV(const std::string& fileName, const std::string& options)
{
    SaveEdits(false);
    const ExportOptions o = exportOptions(options);
    try {
        auto& ds = dataset();
        CsvWriter writer;
        writer.open(fileName, o.append);
        std::vector<ExportColumn> cols;
        std::string line;
        for (const auto& c : Columns())
            if (c.field && IsDataField(c.field->type()) && (o.includeHidden || c.visible)) {
                cols.push_back(ExportColumn { c.field, static_cast<std::size_t>(c.field->index()),
                    FieldProps(c.field->name(), false) });
                appendHeaderName(
                    line, o.useColumnTitles ? c.title : c.field->name(), cols.size() == 1, o);
            }
        if (o.includeFieldNames)
            writer.writeLine(line);
        if (o.currentOnly) {
            if (ds.active() && (!ds.isEmpty() || IsEditing(ds))) {
                std::vector<db::Value> row;
                for (int i = 0; i < ds.fieldCount(); ++i)
                    row.push_back(ds.field(i).value());
                appendRow(line, cols, db::RecordView { row.data(), row.size() }, o);
                writer.writeLine(line);
            }
        } else if (ds.active()) {
            RecordWalk walk(*this);
            ScanRecords(ds, 1, [&](int, const db::RecordView& row) {
                appendRow(line, cols, row, o);
                writer.writeLine(line);
                return false;
            });
        }
        writer.close();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

namespace
{

// Writes the imported records straight into the table the dataset writes
// to, one prepared INSERT per set of columns, as the dataset's own append
// and post would: a value that is null is left out (the database's default
// applies), default expressions of the table's field properties fill the
// fields the file gives no value. The dataset reads the new records when
// the import re-queries it.
class ImportWriter
{
public:
    ImportWriter(TADOTableForm& t, db::Dataset& ds)
        : m_t(t)
        , m_ds(ds)
        , m_conn(ds.connection())
    {
        if (!ds.active())
            throw db::DatabaseError("Dataset", "Cannot perform this operation on a closed dataset");
        if (!ds.canModify())
            throw db::DatabaseError("Dataset", "Cannot modify a read-only dataset");
        m_table = m_conn.quoteIdentifier(ds.updateTable());
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const db::Field& f = ds.field(i);
            const auto& desc = f.description();
            const bool fromTable
                = desc.baseTable.empty() || sameText(desc.baseTable, ds.updateTable());
            const std::string& column = desc.baseColumn.empty() ? f.name() : desc.baseColumn;
            m_columns.push_back(
                fromTable && !desc.readOnly ? m_conn.quoteIdentifier(column) : std::string());
        }
        m_values.resize(m_columns.size());
        m_set.resize(m_columns.size());
        findDefaultExpressions();
    }

    // The record: `fill` assigns values with set(); then one INSERT.
    void beginRecord()
    {
        std::fill(m_set.begin(), m_set.end(), false);
        applyDefaultExpressions();
    }

    void set(const db::Field& f, db::Value value)
    {
        const auto i = static_cast<std::size_t>(f.index());
        m_values[i] = std::move(value);
        m_set[i] = true;
    }

    void insert()
    {
        std::string key;
        m_params.clear();
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const bool used = m_set[i] && !m_values[i].isNull() && !m_columns[i].empty();
            key.push_back(used ? '1' : '0');
            if (!used)
                continue;
            if (m_values[i].kind() == db::Value::Kind::DateTime)
                m_params.push_back(
                    m_conn.storageValue(m_ds.field(static_cast<int>(i)).type(), m_values[i]));
            else
                m_params.push_back(std::move(m_values[i]));
        }
        auto it = m_sql.find(key);
        if (it == m_sql.end())
            it = m_sql.emplace(key, insertSql(key)).first;
        m_conn.executeCommand(it->second, m_params);
    }

private:
    std::string insertSql(const std::string& key) const
    {
        std::string columns, marks;
        for (std::size_t i = 0; i < key.size(); ++i)
            if (key[i] == '1') {
                columns += (columns.empty() ? "" : ", ") + m_columns[i];
                marks += marks.empty() ? "?" : ", ?";
            }
        return columns.empty()
            ? "INSERT INTO " + m_table + " DEFAULT VALUES"
            : "INSERT INTO " + m_table + " (" + columns + ") VALUES (" + marks + ")";
    }

    // What a new record gets from the table's default expressions (the
    // schema's defaults are not read for imported records).
    void applyDefaultExpressions()
    {
        for (const auto& [f, expression] : m_defaults) {
            try {
                set(*f, FieldValueFromText(*f, ExpandDefaultExpression(expression)));
            } catch (const std::exception& e) {
                ReportException(e);
            }
        }
    }

    // The fields with a default expression, looked up once for all records.
    void findDefaultExpressions()
    {
        for (int i = 0; i < m_ds.fieldCount(); ++i) {
            const db::Field& f = m_ds.field(i);
            const TFieldPropsRec* props = m_t.FieldProps(f.name(), false);
            if (props && !props->defaultExpression.empty() && props->defaultExpression != "\"\""
                && IsDataField(f.type()) && !f.isAutoIncrement())
                m_defaults.emplace_back(&f, props->defaultExpression);
        }
    }

    TADOTableForm& m_t;
    db::Dataset& m_ds;
    db::Connection& m_conn;
    std::string m_table;
    std::vector<std::string> m_columns; // quoted; empty for a field that is not written
    std::vector<db::Value> m_values;
    std::vector<bool> m_set;
    std::vector<db::Value> m_params;
    std::map<std::string, std::string> m_sql;
    std::vector<std::pair<const db::Field*, std::string>> m_defaults;
};

// Appends the file's records; answers normally at the end of the file, after
// an error that was reported, or raises a file error.
void importRecords(
    TADOTableForm& t, db::Dataset& ds, const std::string& fileName, const ImportOptions& o)
{
    const auto& fs = DefaultFormatSettings();
    CsvReader reader(o.delimiter);
    reader.openFile(fileName);
    ImportWriter writer(t, ds);
    std::vector<std::string> values;
    std::vector<std::string> names;
    bool haveNames = false;
    bool header = o.containsFieldNames;
    std::vector<ImportColumn> map;
    bool mapBuilt = false;
    int posted = 0;
    const int initialCount = ds.recordCount();
    const std::string recCountVariable = t.VariablePrefix() + "$RecCount";
    ImportTransaction transaction(ds.connection());
    while (reader.next(values)) {
        if (header) {
            header = false;
            if (o.matchFieldNames) {
                names = values;
                haveNames = true;
            }
            continue;
        }
        if (!mapBuilt) {
            map = importMap(ds, haveNames ? &names : nullptr);
            mapBuilt = true;
            if (std::none_of(
                    map.begin(), map.end(), [](const ImportColumn& e) { return e.field; })) {
                ReportError(LoadStr(118));
                return;
            }
        }
        const db::Field* current = nullptr;
        try {
            writer.beginRecord();
            const std::size_t n = std::min(values.size(), map.size());
            for (std::size_t i = 0; i < n; ++i) {
                const ImportColumn& e = map[i];
                if (!e.field || !e.writable)
                    continue;
                current = e.field;
                if (e.numeric)
                    writer.set(
                        *e.field, FieldValueFromText(*e.field, plainNumber(values[i], fs), fs));
                else
                    writer.set(*e.field, FieldValueFromText(*e.field, std::move(values[i]), fs));
            }
            current = nullptr;
            writer.insert();
        } catch (const std::exception& e) {
            transaction.commit();
            ReportError(importErrorText(reader.recordLine(), current, e));
            return;
        }
        ++posted;
        if (posted % kProgressStep == 0)
            SetHostVariable(recCountVariable, std::to_string(initialCount + posted));
        if (posted % kImportBatch == 0)
            transaction.nextBatch();
    }
    transaction.commit();
}

} // namespace

void TADOTableForm::ImportCSV(const std::string& fileName, const std::string& options)
{
    SaveEdits(false);
    const ImportOptions o = importOptions(options);
    auto& ds = dataset();
    const bool getDefaults = d->getDefaultValues;
    d->getDefaultValues = false;
    ds.disableControls();
    try {
        importRecords(*this, ds, fileName, o);
        if (ds.active())
            ds.requery();
    } catch (const std::exception& e) {
        ReportException(e);
    }
    ds.enableControls();
    d->getDefaultValues = getDefaults;
    AfterScrollWork();
}

} // namespace omx::plugin
