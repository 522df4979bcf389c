// omxExportToCSV and omxImportFromCSV: an open table written to, and
// appended from, a delimited text file.
#include "plugin/core/database/ado_table_form.h"

#include "plugin/core/database/ado_form_sql.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/table_csv.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"

#include "base/data_text.h"
#include "base/number_format.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/prepared_command.h"
#include "db/transaction.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <exception>
#include <limits>
#include <map>

using namespace omx::controls;

namespace omx::plugin
{

namespace
{

// $RecCount is written after every this many imported records.
constexpr int kProgressStep = 500;

struct ExportOptions : CsvTextOptions {
    bool currentOnly = false;
    bool includeFieldNames = false;
    bool useColumnTitles = false;
    bool append = false;
};

ExportOptions exportOptions(const std::string& text)
{
    ExportOptions o;
    OptionListGuard guard;
    if (!ParseOptions(text))
        return o;
    std::string v;
    static_cast<CsvTextOptions&>(o) = ReadCsvTextOptions();
    o.currentOnly = GetOption("Range", v) && sameText(v, "Current");
    o.includeFieldNames = IsOptionTrue("IncludeFieldNames");
    o.useColumnTitles = IsOptionTrue("UseColumnTitles");
    o.append = IsOptionTrue("Append");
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
    o.delimiter = ReadCsvTextOptions().delimiter;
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
        if (v.kind() == db::Value::Kind::Text && !db::isDateTimeType(type)
            && type != db::FieldType::Boolean) {
            AppendCsvValue(line, v.textRef(), o.delimiter, o.forceQuotes);
        } else if (v.kind() == db::Value::Kind::Integer && !c.props && db::isIntegerType(type)) {
            const auto r = std::to_chars(number, number + sizeof number, v.asInteger());
            AppendCsvValue(line, std::string_view(number, static_cast<std::size_t>(r.ptr - number)),
                o.delimiter, o.forceQuotes);
        } else {
            AppendCsvValue(
                line, FieldValueFileText(*c.field, v, c.props), o.delimiter, o.forceQuotes);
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
    TextValueKind kind = TextValueKind::Other;
};

ImportColumn importColumn(db::Field& f)
{
    ImportColumn e;
    e.field = &f;
    e.numeric = IsNumberVariableField(f.type());
    e.writable = IsDataField(f.type()) && !f.isAutoIncrement();
    e.kind = FieldTextValueKind(f.type());
    return e;
}

// The fields a record's values go to, by the value's place: the table's
// fields in order, or those the header names (`matched`, by place).
using ImportMap = std::vector<std::pair<std::size_t, ImportColumn>>;

// Without names, the fields a row of the table's export holds, by place
// (RecordTextFields): those of the visible columns, or of every column for
// a row with exactly as many values as those (an export that included the
// hidden columns). A hidden or binary field never takes a place of its own.
ImportMap importMap(TADOTableForm& t, std::size_t values)
{
    auto fields = t.RecordTextFields(false);
    if (values != fields.size())
        if (auto all = t.RecordTextFields(true); all.size() == values)
            fields = std::move(all);
    ImportMap map;
    for (std::size_t i = 0; i < fields.size(); ++i)
        map.push_back({ i, importColumn(*fields[i]) });
    return map;
}

} // namespace

void TADOTableForm::ExportCSV(const std::string& fileName, const std::string& options)
{
    if (!SaveEdits(false))
        return;
    const ExportOptions o = exportOptions(options);
    try {
        auto& ds = dataset();
        CsvWriter writer;
        writer.open(fileName, o.append);
        std::vector<ExportColumn> cols;
        std::string line;
        const auto columns = Columns();
        for (db::Field* f : RecordTextFields(o.includeHidden)) {
            cols.push_back(ExportColumn {
                f, static_cast<std::size_t>(f->index()), FieldProps(f->name(), false) });
            const auto c = std::find_if(columns.begin(), columns.end(),
                [f](const controls::TableColumn& col) { return col.field == f; });
            appendHeaderName(line, o.useColumnTitles && c != columns.end() ? c->title : f->name(),
                cols.size() == 1, o);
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
//
// A record's values are kept in the form they are bound in: texts as views
// of the reader's buffer (valid until the record is inserted), numbers
// converted once, anything else as a db::Value.
class ImportWriter
{
public:
    // `tryCopy`: the records go through the server's bulk copy where it
    // has one (see copyFailed()).
    ImportWriter(TADOTableForm& t, db::Dataset& ds, bool tryCopy)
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
        m_slots.resize(m_columns.size());
        findDefaultExpressions();
        m_batched = writesInBatches();
        // Opened before the import's transaction begins on the connection:
        // only when nothing of the script's is pending there, so that the
        // copy never waits for a lock of its own connection.
        if (tryCopy)
            m_copy = m_conn.bulkCopy(m_table);
    }

    // Whether the records go through the server's bulk copy.
    bool copies() const { return m_copy != nullptr; }

    // The import's work, inside which each batch is a piece of its own.
    void within(const db::Transaction& work) { m_work = &work; }

    // The record: `fill` assigns values with the set functions; then one INSERT.
    void beginRecord()
    {
        for (Slot& slot : m_slots)
            slot.state = Slot::State::Unset;
        applyDefaultExpressions();
    }

    // `text` must stay valid until insert().
    void setText(const db::Field& f, std::string_view text)
    {
        Slot& slot = slotOf(f);
        slot.state = Slot::State::Text;
        slot.text = text;
    }
    void setInteger(const db::Field& f, std::int64_t value)
    {
        Slot& slot = slotOf(f);
        slot.state = Slot::State::Integer;
        slot.integer = value;
    }
    void setFloat(const db::Field& f, double value)
    {
        Slot& slot = slotOf(f);
        slot.state = Slot::State::Float;
        slot.real = value;
    }
    void setNull(const db::Field& f) { slotOf(f).state = Slot::State::Null; }
    void set(const db::Field& f, db::Value value)
    {
        Slot& slot = slotOf(f);
        slot.state = value.isNull() ? Slot::State::Null : Slot::State::Value;
        slot.value = std::move(value);
    }

    // Writes the record read from `line`, or keeps it for the next batch;
    // answers how many records reached the table.
    std::size_t insert(std::size_t line)
    {
        m_key.clear();
        std::size_t written = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            m_key.push_back(isWritten(i) ? '1' : '0');
            written += isWritten(i) ? 1 : 0;
        }
        if (m_copy)
            return copy(written);
        if (!m_batched || written == 0) {
            std::size_t flushed = flush();
            db::PreparedCommand& command = commandFor(m_key);
            int p = 0;
            for (std::size_t i = 0; i < m_slots.size(); ++i)
                if (isWritten(i))
                    bind(command, p++, i);
            m_failedLine = line;
            command.run();
            m_failedLine = 0;
            return flushed + 1;
        }
        std::size_t flushed = 0;
        if (!m_batch.empty() && m_key != m_batchKey)
            flushed = flush();
        if (m_batch.empty()) {
            m_batchKey = m_key;
            m_batchLimit
                = std::max<std::size_t>(1, std::min(kBatchRecords, kBatchParameters / written));
        }
        Pending& record = m_batch.emplace_back();
        record.line = line;
        record.values.reserve(written);
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (isWritten(i))
                record.values.push_back(boundValue(i));
        if (m_batch.size() >= m_batchLimit)
            flushed += flush();
        return flushed;
    }

    // Writes the records kept for a batch; answers how many.
    std::size_t finish()
    {
        if (m_copy) {
            try {
                m_copy->finish();
            } catch (const std::exception&) {
                m_copyFailed = !m_copy->outcomeUnknown();
                m_copy.reset();
                throw;
            }
            m_copy.reset();
            return 0;
        }
        return flush();
    }

    // The line of the record the server refused, after insert() or finish()
    // raised; 0 when the failure was the current record's own.
    std::size_t failedLine() const { return m_failedLine; }

    // After insert() or finish() raised: the bulk copy failed and none of
    // its records is in the table, and the server does not say which
    // record it refused. The import is then made again through INSERTs,
    // which name it.
    bool copyFailed() const { return m_copyFailed; }

private:
    struct Slot {
        enum class State : std::uint8_t { Unset, Null, Text, Integer, Float, Value };
        State state = State::Unset;
        std::string_view text;
        std::int64_t integer = 0;
        double real = 0;
        db::Value value;
    };

    // A record kept for the next batch: its values in the form they are bound.
    struct Pending {
        std::size_t line = 0;
        std::vector<db::Value> values;
    };

    // The current record into the bulk copy; the columns it writes start
    // a new run of the copy when they are not those of the record before.
    // A record that writes no column (only defaults) has no place in a
    // copy: the import goes through INSERTs.
    std::size_t copy(std::size_t written)
    {
        try {
            if (written == 0)
                throw db::DatabaseError("Dataset", "a record without values is not copied");
            if (m_key != m_copyKey) {
                std::vector<std::string> columns;
                for (std::size_t i = 0; i < m_slots.size(); ++i)
                    if (m_key[i] == '1')
                        columns.push_back(m_columns[i]);
                m_copy->setColumns(columns);
                m_copyKey = m_key;
            }
            for (std::size_t i = 0; i < m_slots.size(); ++i) {
                if (!isWritten(i))
                    continue;
                const Slot& slot = m_slots[i];
                switch (slot.state) {
                case Slot::State::Text:
                    m_copy->addText(slot.text);
                    break;
                case Slot::State::Integer:
                    m_copy->addInteger(slot.integer);
                    break;
                case Slot::State::Float:
                    m_copy->addFloat(slot.real);
                    break;
                default:
                    m_copy->add(
                        m_conn.storageValue(m_ds.field(static_cast<int>(i)).type(), slot.value));
                }
            }
            m_copy->endRow();
        } catch (const std::exception&) {
            m_copyFailed = true;
            m_copy.reset();
            throw;
        }
        return 1;
    }

    // Servers take many records in one INSERT: a round trip a batch, not a
    // record. An SQLite file is written in place and gains nothing.
    // PostgreSQL's ODBC driver loses its place in the server's answer to a
    // statement of about 8,000 parameters (it answers "lost
    // synchronization with server"); a batch stays at half of that.
    static constexpr std::size_t kBatchRecords = 1000;
    static constexpr std::size_t kBatchParameters = 4000;

    // A batch the server refuses must be undone before its records are
    // written again one by one: only where the table's changes roll back.
    // A MariaDB table of an engine without transactions (MyISAM, Aria)
    // keeps the records of a refused INSERT before the refused one, so
    // there every record is its own INSERT.
    bool writesInBatches() const
    {
        if (m_conn.backend() != db::Backend::Odbc)
            return false;
        switch (sqlServerFromDbmsName(m_conn.dbmsName())) {
        case SqlServer::PostgreSql:
            return true;
        case SqlServer::MySql: {
            auto r = m_conn.execute("SELECT e.TRANSACTIONS FROM information_schema.TABLES t "
                                    "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                                    "WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ?",
                { db::Value::text(m_ds.updateTable()) });
            bool transactional = false;
            while (r->next())
                transactional = sameText(r->value(0).asText(), "YES");
            return transactional;
        }
        default:
            return false;
        }
    }

    // One INSERT for the kept records. A batch the server refuses is
    // undone to the savepoint taken before it and written again a record
    // at a time, so that the failure names the record's line and the
    // records before it are in the table as when written one by one.
    std::size_t flush()
    {
        const std::size_t rows = m_batch.size();
        if (rows == 0)
            return 0;
        if (rows == 1) {
            runSingly();
            return 1;
        }
        db::PreparedCommand& command = commandFor(m_batchKey, rows);
        int p = 0;
        for (const Pending& record : m_batch)
            for (const db::Value& value : record.values)
                command.bind(p++, value);
        // A failure outside the INSERT (the connection lost) names the
        // batch's first record.
        m_failedLine = m_batch.front().line;
        assert(m_work);
        db::Transaction batch(m_conn, *m_work);
        try {
            command.run();
        } catch (const std::exception&) {
            if (!batch.rollback()) {
                // The connection is gone or the work is over: the batch's
                // failure is the one reported, at its first record.
                m_batch.clear();
                throw;
            }
            runSingly();
            return rows;
        }
        batch.commit();
        m_failedLine = 0;
        m_batch.clear();
        return rows;
    }

    // The kept records one INSERT each; the one refused raises, its line kept.
    void runSingly()
    {
        db::PreparedCommand& command = commandFor(m_batchKey);
        std::vector<Pending> batch = std::move(m_batch);
        m_batch.clear();
        for (const Pending& record : batch) {
            int p = 0;
            for (const db::Value& value : record.values)
                command.bind(p++, value);
            m_failedLine = record.line;
            command.run();
        }
        m_failedLine = 0;
    }

    // The current record's value of field `i` as bind() would bind it.
    db::Value boundValue(std::size_t i) const
    {
        const Slot& slot = m_slots[i];
        switch (slot.state) {
        case Slot::State::Text:
            return db::Value::text(std::string(slot.text));
        case Slot::State::Integer:
            return db::Value::integer(slot.integer);
        case Slot::State::Float:
            return db::Value::real(slot.real);
        default:
            return m_conn.storageValue(m_ds.field(static_cast<int>(i)).type(), slot.value);
        }
    }

    Slot& slotOf(const db::Field& f) { return m_slots[static_cast<std::size_t>(f.index())]; }

    bool isWritten(std::size_t i) const
    {
        return m_slots[i].state > Slot::State::Null && !m_columns[i].empty();
    }

    void bind(db::PreparedCommand& command, int p, std::size_t i)
    {
        const Slot& slot = m_slots[i];
        switch (slot.state) {
        case Slot::State::Text:
            command.bindText(p, slot.text);
            break;
        case Slot::State::Integer:
            command.bindInteger(p, slot.integer);
            break;
        case Slot::State::Float:
            command.bindFloat(p, slot.real);
            break;
        default:
            // In the database's storage form, as the dataset writes it.
            command.bind(
                p, m_conn.storageValue(m_ds.field(static_cast<int>(i)).type(), slot.value));
        }
    }

    // The INSERT for the columns `key` marks, prepared when first needed.
    // Nearly every record of a file writes the same columns.
    // A batch of `rows` records has its own INSERT, kept by key and size.
    db::PreparedCommand& commandFor(const std::string& key, std::size_t rows = 1)
    {
        const std::string name = rows == 1 ? key : key + "*" + std::to_string(rows);
        if (m_last && name == m_lastKey)
            return *m_last;
        auto it = m_commands.find(name);
        if (it == m_commands.end())
            it = m_commands.emplace(name, m_conn.prepareCommand(insertSql(key, rows))).first;
        m_lastKey = name;
        m_last = it->second.get();
        return *m_last;
    }

    std::string insertSql(const std::string& key, std::size_t rows) const
    {
        std::string columns, marks;
        for (std::size_t i = 0; i < key.size(); ++i)
            if (key[i] == '1') {
                columns += (columns.empty() ? "" : ", ") + m_columns[i];
                marks += marks.empty() ? "?" : ", ?";
            }
        if (columns.empty())
            return "INSERT INTO " + m_table + " DEFAULT VALUES";
        std::string sql = "INSERT INTO " + m_table + " (" + columns + ") VALUES ";
        for (std::size_t r = 0; r < rows; ++r)
            sql += (r == 0 ? "(" : ", (") + marks + ")";
        return sql;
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
    std::vector<Slot> m_slots; // by field index
    std::string m_key; // per field: '1' when the record writes it
    std::map<std::string, std::unique_ptr<db::PreparedCommand>> m_commands;
    std::string m_lastKey;
    db::PreparedCommand* m_last = nullptr;
    std::vector<std::pair<const db::Field*, std::string>> m_defaults;
    bool m_batched = false;
    const db::Transaction* m_work = nullptr;
    std::vector<Pending> m_batch;
    std::string m_batchKey;
    std::size_t m_batchLimit = 1;
    std::size_t m_failedLine = 0;
    std::unique_ptr<db::BulkCopy> m_copy;
    std::string m_copyKey; // the columns of the copy's current run
    bool m_copyFailed = false;
};

// Reads one value of the file into the record: texts as they are, numbers
// converted once (after removing the locale's separators and currency text
// for numeric fields), everything else through FieldValueFromText, which
// also raises the error for a value the field cannot take.
void setImportedValue(ImportWriter& writer, const ImportColumn& e, std::string_view raw,
    const FormatSettings& fs, std::string& scratch)
{
    const db::Field& f = *e.field;
    if (e.kind == TextValueKind::Text) {
        writer.setText(f, raw);
        return;
    }
    const std::string_view text
        = e.numeric ? PlainNumberText(raw, NumberTextSource::ImportedValue, scratch, fs) : raw;
    if (e.kind == TextValueKind::Integer || e.kind == TextValueKind::Float) {
        std::int64_t i = 0;
        double d = 0;
        if (text.empty())
            writer.setNull(f);
        else if (e.kind == TextValueKind::Integer && ReadDataInteger(text, i))
            writer.setInteger(f, i);
        else if (e.kind == TextValueKind::Float && ReadDataFloat(text, d, fs))
            writer.setFloat(f, d);
        else
            writer.set(f, FieldValueFromText(f, text, fs));
        return;
    }
    writer.set(f, FieldValueFromText(f, text, fs));
}

// Appends the file's records, all of them or none (db::Transaction); answers
// normally at the end of the file, after an error that was reported (the
// records before it rolled back), or raises a file error. With `tryCopy`
// the records go through the server's bulk copy where it has one; answers
// true when that copy failed and wrote nothing: the import is then to be
// made again without it.
bool importRecords(TADOTableForm& t, db::Dataset& ds, const std::string& fileName,
    const ImportOptions& o, bool tryCopy)
{
    const auto& fs = DefaultFormatSettings();
    CsvReader reader(o.delimiter);
    reader.openFile(fileName);
    ImportWriter writer(t, ds, tryCopy);
    std::vector<std::string_view> values;
    // A header is read a name at a time and only the names of fields are
    // kept, and a record is read only as far as its last value that goes to
    // a field: the memory a line takes does not grow with its values.
    ImportMap matched;
    bool haveNames = false;
    if (o.containsFieldNames) {
        std::size_t place = 0;
        const bool any = reader.nextEach([&](std::string_view name) {
            if (o.matchFieldNames)
                if (db::Field* f = ds.findField(std::string(name)))
                    matched.push_back({ place, importColumn(*f) });
            ++place;
            return true;
        });
        if (!any)
            return false;
        haveNames = o.matchFieldNames;
    }
    // Without names the map is made at the first record, whose values tell
    // which fields the rows hold (importMap); each record is read all
    // the same only as far as its last value that goes to a field.
    ImportMap map = haveNames ? std::move(matched) : ImportMap();
    std::size_t valuesUsed = haveNames ? 0 : std::numeric_limits<std::size_t>::max();
    const auto useMap = [&] {
        valuesUsed = 0;
        for (const auto& [place, column] : map)
            valuesUsed = std::max(valuesUsed, place + 1);
    };
    if (haveNames)
        useMap();
    bool first = true;
    std::string scratch;
    int posted = 0;
    const int initialCount = ds.recordCount();
    const std::string recCountVariable = t.VariablePrefix() + "$RecCount";
    db::Transaction work(ds.connection());
    writer.within(work);
    // Records reach the table one by one or a batch at a time.
    std::size_t written = 0;
    const auto report = [&](std::size_t records) {
        const int before = posted;
        posted += static_cast<int>(records);
        if (posted / kProgressStep != before / kProgressStep)
            SetHostVariable(recCountVariable, std::to_string(initialCount + posted));
    };
    // After a failure, the records are rolled back; a bulk copy that
    // failed is to be made again (true), anything else is reported with
    // the line of the record refused (the batch's, or the one being read
    // and the field being set) and ends the import (false).
    const auto fail = [&](const std::exception& e, const db::Field* field) {
        const bool batch = writer.failedLine() != 0;
        const std::string text = writer.copyFailed()
            ? std::string()
            : importErrorText(
                batch ? writer.failedLine() : reader.recordLine(), batch ? nullptr : field, e);
        work.rollback();
        if (writer.copyFailed())
            return true;
        ReportError(text);
        return false;
    };
    for (;;) {
        try {
            if (!reader.next(values, valuesUsed))
                break;
        } catch (const CsvFormatError& e) {
            return fail(e, nullptr);
        }
        if (first) {
            first = false;
            if (!haveNames) {
                map = importMap(t, values.size());
                useMap();
            }
            if (map.empty()) {
                ReportError(LoadStr(sidNoMatchingImportFields));
                return false;
            }
        }
        const db::Field* current = nullptr;
        try {
            writer.beginRecord();
            for (const auto& [place, e] : map) {
                if (place >= values.size() || !e.writable)
                    continue;
                current = e.field;
                setImportedValue(writer, e, values[place], fs, scratch);
            }
            current = nullptr;
            written = writer.insert(reader.recordLine());
        } catch (const std::exception& e) {
            return fail(e, current);
        }
        report(written);
    }
    try {
        // The copy commits on its own session: the connection's (empty)
        // work is committed first, so that a failure there is not reported
        // after the records are in the table.
        if (writer.copies())
            work.commit();
        report(writer.finish());
    } catch (const std::exception& e) {
        return fail(e, nullptr);
    }
    work.commit();
    return false;
}

} // namespace

void TADOTableForm::ImportCSV(const std::string& fileName, const std::string& options)
{
    if (!SaveEdits(false))
        return;
    const ImportOptions o = importOptions(options);
    auto& ds = dataset();
    const bool getDefaults = d->getDefaultValues;
    d->getDefaultValues = false;
    ds.disableControls();
    try {
        // No writer may replace the file while it is read.
        const FileInUse imported(fileName, "the CSV file being imported");
        if (importRecords(*this, ds, fileName, o, true))
            importRecords(*this, ds, fileName, o, false);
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
