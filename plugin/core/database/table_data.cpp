// Field lists, record texts, field values, aggregates, text replacement and
// blob export of an open table.
#include "plugin/core/database/ado_table_form.h"

#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_form_sql.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/field_definition_text.h"
#include "plugin/core/database/table_csv.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"

#include "base/exact_decimal.h"
#include "base/number_format.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/sql_scan.h"
#include "imaging/image_view.h"
#include "report/read_blob_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unordered_set>

using namespace omx::controls;
using namespace omx::imaging;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

// The size the field list shows: decimals for BCD fields, else the size.
int listedSize(const db::Field& f)
{
    if (f.type() == db::FieldType::BCD || f.type() == db::FieldType::FMTBcd)
        return f.scale();
    return f.size();
}

// The type of a field as a field definition writes it, so that the
// definition makes the same kind of column again on any database: variable
// text is String(size), fixed text Char(size), an exact decimal with four
// places Currency and with other places Float(precision,places), a date and
// time stamp DateTime and a blob Picture. Other types keep their type word.
// `declared` is the column's type as the database names it: SQLite keeps
// the words the column was made with, so a text of no bound (TEXT) is a
// Memo there, a Float's places are read from it, and FLOAT(18,2), what a
// Currency is made as there, is Currency again.
std::string definitionType(const db::Field& f, const std::string& declared)
{
    using db::FieldType;
    std::string word(db::fieldTypeName(f.type()));
    switch (f.type()) {
    case FieldType::Char:
    case FieldType::String:
        if (listedSize(f) <= 0)
            return "Memo";
        word = "String";
        break;
    case FieldType::Float: {
        int precision = 0, places = 0;
        const auto open = declared.find('(');
        if (open == std::string::npos
            || std::sscanf(declared.c_str() + open, "(%d,%d)", &precision, &places) != 2)
            return "Float";
        if (precision == 18 && places == 2)
            return "Currency";
        return "Float(" + std::to_string(precision) + "," + std::to_string(places) + ")";
    }
    case FieldType::FixedChar:
        word = "Char";
        break;
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.scale() == 4)
            return "Currency";
        if (f.precision() > 0)
            return "Float(" + std::to_string(f.precision()) + "," + std::to_string(f.scale()) + ")";
        break;
    case FieldType::TimeStamp:
        return "DateTime";
    case FieldType::Blob:
        return "Picture";
    default:
        break;
    }
    if (listedSize(f) > 0)
        word += "(" + std::to_string(listedSize(f)) + ")";
    return word;
}

// A column default as a definition's Default= value, in words every
// database takes: a Boolean's as True or False (MariaDB gives b'1',
// PostgreSQL true, SQLite what was written), the current date or time as
// CURRENT_TIMESTAMP, CURRENT_DATE or CURRENT_TIME whatever the server's
// spelling ("current_timestamp(3)", "now()"), a number of a number type
// bare (without PostgreSQL's cast, "'-1'::integer"), a quoted text (and
// any text the reader would cut) in double quotes instead.
std::string definitionDefault(const db::Field& f, const std::string& sqlDefault)
{
    if (f.type() == db::FieldType::Boolean) {
        bool known = false;
        const bool truth = BooleanDefault(sqlDefault, known);
        if (known)
            return truth ? "True" : "False";
    }
    const bool textType = db::isTextType(f.type()) || f.type() == db::FieldType::Memo
        || f.type() == db::FieldType::FmtMemo;
    if (const std::string now = CurrentTimeDefault(sqlDefault); !now.empty() && !textType)
        return now;
    std::string def = UnquoteText(sqlDefault, '\'');
    double number = 0;
    if (!textType && !def.empty() && TryStrToFloat(def, number, FormatSettings::fixed())) {
        // A decimal's places as the server shows them ("-1.50") say
        // nothing of the value.
        if (def.find('.') != std::string::npos && def.find_first_of("eE") == std::string::npos) {
            def.erase(def.find_last_not_of('0') + 1);
            if (def.back() == '.')
                def.pop_back();
        }
        return def;
    }
    if (def == sqlDefault && def.find_first_of(" ;,'\"") == std::string::npos)
        return def;
    return "\"" + replaceAll(def, "\"", "\"\"") + "\"";
}

// A field name as a definition writes it: in double quotes (inner ones
// doubled) when a blank, a quote or ";" would cut it.
std::string definitionName(const std::string& name)
{
    if (name.find_first_of(" '\";") == std::string::npos)
        return name;
    return QuoteCsvValue(name);
}

std::string typeText(const db::Field& f, const std::vector<db::ColumnInfo>& schema)
{
    const auto col = std::find_if(schema.begin(), schema.end(),
        [&f](const db::ColumnInfo& c) { return sameText(c.name, f.name()); });
    std::string text = " " + definitionType(f, col == schema.end() ? "" : col->typeName);
    // A number the database gives is never empty: AutoInc says it all.
    if (f.required() && f.type() != db::FieldType::AutoInc)
        text += " Required";
    if (col != schema.end()) {
        if (col->primaryKey)
            text += " PrimaryKey";
        if (col->hasDefault && !col->defaultValue.empty())
            text += " Default=" + definitionDefault(f, col->defaultValue);
    }
    return text;
}

// Every number a column holds, exact decimals of any size included.
bool isAggregateType(db::FieldType t)
{
    return db::isIntegerType(t) || db::isFloatType(t);
}

bool isExactDecimal(db::FieldType t)
{
    return t == db::FieldType::BCD || t == db::FieldType::FMTBcd || t == db::FieldType::Currency;
}

__extension__ typedef __int128 Int128;

// The value of a database value as an exact decimal: a decimal or a whole
// number as it is, a double as the shortest text that reads back as it
// (what the value shows), a text as the number it writes; NaN and the
// infinities a server's numeric type holds as themselves. Null and what is
// no number count as 0, as the walk counts them.
ExactDecimal exactDecimalOf(const db::Value& v)
{
    std::string text;
    switch (v.kind()) {
    case db::Value::Kind::Decimal:
    case db::Value::Kind::Integer:
    case db::Value::Kind::Float:
        text = v.asText();
        break;
    case db::Value::Kind::Text:
        text = trim(v.asText());
        break;
    default:
        return {};
    }
    if (auto x = ExactDecimal::fromText(text))
        return *x;
    // Another form of a number (an exponent).
    if (const auto d = db::Value::decimal(text))
        if (auto x = ExactDecimal::fromText(d->asText()))
            return *x;
    return {};
}

// Sum, minimum and maximum of one numeric field over all records. Whole
// numbers are added in 128 bits, so that no sum of 64-bit values (unsigned
// ones past the signed range included) leaves the range; exact decimals are
// added as exact decimals, so their sum is the exact decimal; fractional
// numbers in double precision.
struct AggregateState {
    bool first = true;
    bool integral = true;
    bool exact = false; // exact decimals, held in dsum, dmin and dmax
    Int128 isum = 0, imin = 0, imax = 0;
    double fsum = 0, fmin = 0, fmax = 0;
    ExactDecimal dsum, dmin, dmax;
    int places = -1; // the places of the field an exact sum is rounded to; -1: none
};

[[noreturn]] void wholeNumberTooLarge()
{
    throw std::runtime_error("The result is too large for a whole number.");
}

// A whole number's value, exactly: a 64-bit integer as it is, one read as
// its digits (an unsigned 64-bit value past the signed range, a server's
// exact sum) digit by digit, a fraction cut. Null and what is no number
// count as 0, as the walk counts them.
Int128 wholeValue(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Integer:
        return v.asInteger();
    case db::Value::Kind::Float: {
        const double x = std::trunc(v.asFloat());
        if (!(std::fabs(x) < 1e38))
            wholeNumberTooLarge();
        return static_cast<Int128>(x);
    }
    case db::Value::Kind::Decimal:
    case db::Value::Kind::Text: {
        const std::string t = trim(v.asText());
        std::size_t i = 0;
        const bool negative = !t.empty() && t[0] == '-';
        if (!t.empty() && (t[0] == '-' || t[0] == '+'))
            i = 1;
        const std::size_t digits = i;
        Int128 n = 0;
        int count = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            if (n != 0 || t[i] != '0')
                ++count;
            if (count > 37)
                wholeNumberTooLarge();
            n = n * 10 + (t[i] - '0');
        }
        const bool whole = i > digits && (i == t.size() || t[i] == '.');
        if (!whole || t.find_first_of("eE", i) != std::string::npos) {
            // Another form of a number (an exponent), or none.
            const auto f = v.toFloat();
            return f ? wholeValue(db::Value::real(*f)) : 0;
        }
        return negative ? -n : n;
    }
    default:
        return 0;
    }
}

std::string wholeText(Int128 n)
{
    const bool negative = n < 0;
    std::string t;
    do {
        const int digit = static_cast<int>(n % 10);
        t += static_cast<char>('0' + (negative ? -digit : digit));
        n /= 10;
    } while (n != 0);
    if (negative)
        t += '-';
    return { t.rbegin(), t.rend() };
}

void addValue(AggregateState& a, db::FieldType type, const db::Value& v, int scale)
{
    if (isExactDecimal(type)) {
        a.integral = false;
        a.exact = true;
        a.places = scale > 0 ? scale : -1;
        ExactDecimal x = exactDecimalOf(v);
        if (type == db::FieldType::Currency)
            x = x.rounded(4);
        a.dsum.add(x);
        a.dmin = a.first || compare(x, a.dmin) < 0 ? x : a.dmin;
        a.dmax = a.first || compare(x, a.dmax) > 0 ? x : a.dmax;
    } else if (type == db::FieldType::Float) {
        a.integral = false;
        const double x = v.asFloat();
        a.fsum += x;
        a.fmin = a.first || x < a.fmin ? x : a.fmin;
        a.fmax = a.first || x > a.fmax ? x : a.fmax;
    } else {
        const Int128 x = wholeValue(v);
        a.isum += x;
        a.imin = a.first || x < a.imin ? x : a.imin;
        a.imax = a.first || x > a.imax ? x : a.imax;
    }
    a.first = false;
}

// The database computes an aggregate over the records of a table opened
// by name when it can select their rows in a few words
// (Dataset::recordsCondition): the value the walk over the records gives
// (null and unreadable values count as 0, so does a record whose row
// another connection deleted; whole numbers cut), without reading every row into the cursor. The
// records of a statement (a query, omxExecSQL, a procedure) are always walked: their statement is
// never run again. Only the aggregate asked for is computed; the sum needs no null test, as SUM
// passes nulls over, which is adding 0. On SQLite a double's sum is TOTAL of the column as it
// stands: it adds every value as a real number, read as CAST AS REAL reads it, in the same order,
// without a cast per row. A server's columns hold their type, so they are added as they are: exact
// decimals and whole numbers exactly (the sum of whole numbers is an exact decimal there);
// PostgreSQL's fractional numbers in double precision, each as the text the walk reads (a four-byte
// REAL would otherwise be summed in four bytes, or widened to other digits).
bool sqlAggregate(const db::Dataset& ds, const db::Field& f, db::FieldType type, AggregateKind kind,
    AggregateState& a)
{
    db::Connection& conn = ds.connection();
    const bool sqlite = conn.kind() == db::DatabaseKind::Sqlite;
    const bool onServer = OnDatabaseServer(conn);
    if ((!sqlite && !onServer) || ds.tableName().empty())
        return false;
    const bool integral = !(type == db::FieldType::Float || isExactDecimal(type));
    // SQLite adds what an exact decimal column holds as real numbers, with
    // the error of each addition: such a column is walked, which adds each
    // value as the exact decimal it shows. A server's exact decimals are
    // added exactly by the server.
    if (sqlite && isExactDecimal(type))
        return false;
    // On SQLite records that are the rows of one span of the key are
    // computed over the whole table, with its lowest and highest key in the
    // same statement: where no row lies outside the span (no row added
    // elsewhere since the open) that is their value, without a test of the
    // key per row and without counting the table first.
    const std::optional<db::RecordsSpan> span
        = sqlite ? ds.recordsSpan() : std::optional<db::RecordsSpan>();
    std::vector<db::Value> params;
    std::optional<std::string> records;
    if (!span) {
        records = ds.recordsCondition(params);
        if (!records)
            return false;
    }
    // The table as the database names it (a name given in another case
    // opens it too, where the server tells case apart).
    const std::string table = onServer ? ds.updateTable() : std::string();
    const std::string& base = f.description().baseColumn;
    const std::string column = conn.quoteIdentifier(base.empty() ? f.name() : base);
    std::string e = column;
    std::string sum = "SUM(" + column + ")";
    if (sqlite) {
        e = "CAST(" + column + (integral ? " AS INTEGER)" : " AS REAL)");
        sum = integral ? "SUM(" + e + ")" : "TOTAL(" + column + ")";
    } else if (type == db::FieldType::Float
        && sqlServerFromDbmsName(conn.dbmsName()) == SqlServer::PostgreSql) {
        sum = "SUM(CAST(CAST(" + column + " AS TEXT) AS DOUBLE PRECISION))";
    }
    // A server's whole numbers come back as their digits: an unsigned
    // 64-bit one past the signed range reads whole.
    const auto exact = [&](const std::string& x) {
        return onServer && integral ? "CAST(" + x + " AS DECIMAL(20,0))" : x;
    };
    std::string select;
    switch (kind) {
    case AggregateKind::Sum:
    case AggregateKind::Avg:
        select = sum;
        break;
    case AggregateKind::Min:
        select = exact("MIN(" + e + ")") + ", COUNT(" + e + ")";
        break;
    case AggregateKind::Max:
        select = exact("MAX(" + e + ")") + ", COUNT(" + e + ")";
        break;
    }
    const std::string from
        = " FROM " + conn.quoteIdentifier(table.empty() ? ds.tableName() : table);
    std::unique_ptr<db::Result> r;
    try {
        if (span) {
            const std::size_t keys
                = kind == AggregateKind::Min || kind == AggregateKind::Max ? 2 : 1;
            r = conn.execute("SELECT " + select + ", (SELECT MIN(" + span->key + ")" + from
                    + "), (SELECT MAX(" + span->key + ")" + from + ")" + from,
                {});
            if (!r->next())
                return false;
            const db::Value lowest = r->value(keys);
            const db::Value highest = r->value(keys + 1);
            if (!highest.isNull()
                && ((span->lowest && lowest.asInteger() < *span->lowest)
                    || highest.asInteger() > span->highest)) {
                r.reset();
                records = ds.recordsCondition(params);
                if (!records)
                    return false;
            }
        }
        if (records) {
            r = conn.execute("SELECT " + select + from + " WHERE " + *records, params);
            if (!r->next())
                return false;
        }
    } catch (const db::DatabaseError&) {
        // What the database cannot compute (a sum past its range on SQLite)
        // is walked (a table that cannot be read says why there). A
        // server's refusal would end an open transaction: it is reported.
        if (onServer && conn.inTransaction())
            throw;
        return false;
    }
    a.integral = integral;
    a.exact = isExactDecimal(type);
    const db::Value v = r->value(0);
    a.first = v.isNull();
    if (integral)
        a.isum = a.imin = a.imax = wholeValue(v);
    else if (a.exact)
        a.dsum = a.dmin = a.dmax = exactDecimalOf(v);
    else
        a.fsum = a.fmin = a.fmax = v.asFloat();
    if (kind == AggregateKind::Min || kind == AggregateKind::Max) {
        // A record without a value (null, or its row deleted elsewhere)
        // counts as 0.
        if (r->value(1).asInteger() < ds.recordCount()) {
            a.imin = std::min<Int128>(a.imin, 0);
            a.imax = std::max<Int128>(a.imax, 0);
            a.fmin = a.first ? 0 : std::min(a.fmin, 0.0);
            a.fmax = a.first ? 0 : std::max(a.fmax, 0.0);
            const ExactDecimal zero;
            a.dmin = a.first || compare(a.dmin, zero) > 0 ? zero : a.dmin;
            a.dmax = a.first || compare(a.dmax, zero) < 0 ? zero : a.dmax;
            if (a.first)
                a.imin = a.imax = 0;
            a.first = false;
        }
    }
    return true;
}

} // namespace

// A field whose column is what omxCreateTable makes of a Currency field: a
// currency column, an exact decimal with four places (NUMERIC(19,4) on the
// servers) or, on SQLite, FLOAT(18,2), as the field list names them.
bool TADOTableForm::madeAsCurrency(const db::Field& f) const
{
    const auto type = f.type();
    if (type == db::FieldType::Currency || (isExactDecimal(type) && f.scale() == 4))
        return true;
    if (type != db::FieldType::Float || !d->dataset
        || d->dataset->connection().kind() != db::DatabaseKind::Sqlite)
        return false;
    const std::string& base = f.description().baseColumn;
    const std::string& table
        = f.description().baseTable.empty() ? m_tableId : f.description().baseTable;
    try {
        for (const auto& c : d->dataset->connection().columns(table))
            if (sameText(c.name, base.empty() ? f.name() : base))
                return definitionType(f, c.typeName) == "Currency";
    } catch (const std::exception&) {
        // Without the schema the field totals as its type.
    }
    return false;
}

namespace
{

std::string aggregateText(const db::Field& f, const TFieldPropsRec* props, double value)
{
    const auto& fs = DefaultFormatSettings();
    if (props && !props->displayFormat.empty())
        return FormatFloat(props->displayFormat, value, fs);
    if (f.type() == db::FieldType::Currency)
        return FloatToStrF(value, FloatFormat::Fixed, 15, 2, fs);
    if (db::isFloatType(f.type()))
        return FloatToStrF(value, FloatFormat::General, 15, 0, fs);
    return std::to_string(static_cast<std::int64_t>(std::trunc(value)));
}

// The result of an aggregate of exact decimals, exact: the sum (rounded to
// the field's places, which SQLite does not hold its values to), the
// smallest or largest value, or the average to the field's places and at
// least 15 digits. Currency is written with two places, other exact
// decimals with the places their value has.
std::string exactAggregateText(db::FieldType type, const TFieldPropsRec* props,
    const AggregateState& a, AggregateKind kind, int count)
{
    ExactDecimal value;
    switch (kind) {
    case AggregateKind::Sum:
        value = a.dsum.rounded(a.places);
        break;
    case AggregateKind::Min:
        value = a.dmin;
        break;
    case AggregateKind::Max:
        value = a.dmax;
        break;
    case AggregateKind::Avg:
        value = a.dsum.average(count, a.places);
        break;
    }
    const auto& fs = DefaultFormatSettings();
    if (props && !props->displayFormat.empty())
        return FormatDecimal(props->displayFormat, value.text('.'), fs);
    return value.text(fs.DecimalSeparator, type == db::FieldType::Currency ? 2 : -1);
}

// FieldValuesText's options.
struct ValueListOptions {
    std::string delimiter = ",";
    bool skipBlanks = false;
    bool noDuplicates = false;
    bool useCsvRules = false;
    bool replace = false;
};

ValueListOptions valueListOptions(const std::string& text)
{
    ValueListOptions o;
    OptionListGuard guard;
    if (!ParseOptions(text))
        return o;
    o.delimiter = ReadCsvTextOptions().delimiter;
    o.skipBlanks = IsOptionTrue("SkipBlanks");
    o.noDuplicates = IsOptionTrue("NoDuplicates");
    std::string v;
    if (GetOption("DelimiterInContext", v)) {
        o.replace = sameText(v, "Replace");
        o.useCsvRules = sameText(v, "UseCSVRules");
    }
    return o;
}

std::string listValue(std::string value, const ValueListOptions& o)
{
    if (o.useCsvRules) {
        if (CsvNeedsQuotes(value, o.delimiter))
            value = QuoteCsvValue(value);
    } else if (o.replace && !o.delimiter.empty() && value.find(o.delimiter) != std::string::npos) {
        if (o.delimiter != "\r\n" && o.delimiter != "\r" && o.delimiter != "\n") {
            value = replaceAll(value, o.delimiter, " ");
        } else {
            value = replaceAll(value, "\r", " ");
            value = replaceAll(value, "\n", " ");
        }
        value = replaceAll(value, "  ", " ");
    }
    return value;
}

} // namespace

// ---- field lists -------------------------------------------------------------------------

std::string FieldListEntry(const db::Field& field, const std::vector<db::ColumnInfo>& schema)
{
    return definitionName(field.name()) + typeText(field, schema);
}

std::string TADOTableForm::GetFieldListText(bool withTypes, bool quoteEach, bool skipHidden,
    bool useTitles, bool skipNonData, const std::string& delimiter)
{
    std::vector<db::ColumnInfo> schema;
    if (withTypes && d->dataset) {
        try {
            schema = d->dataset->connection().columns(m_tableId);
        } catch (...) {
            // Without the schema the list has no keys and defaults.
        }
    }
    std::string text;
    bool firstWritten = true;
    for (const auto& col : Columns()) {
        const db::Field* f = col.field;
        if (!f || (skipNonData && !IsDataField(f->type())) || (skipHidden && !col.visible))
            continue;
        std::string item = useTitles ? col.title : f->name();
        if (withTypes)
            item = definitionName(item) + typeText(*f, schema);
        else if (item.find(' ') != std::string::npos)
            item = QuoteCsvValue(item);
        if (quoteEach)
            item = QuoteCsvValue(item);
        if (!firstWritten)
            text += delimiter;
        text += item;
        firstWritten = false;
    }
    return text;
}

void TADOTableForm::GetFieldNamesToVariable(
    const std::string& delimiter, const std::string& variable, bool withDefinitions)
{
    try {
        SetHostVariable(
            variable, GetFieldListText(withDefinitions, false, false, false, false, delimiter));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// ---- record texts --------------------------------------------------------------------------

std::vector<db::Field*> TADOTableForm::RecordTextFields(bool includeHidden) const
{
    std::vector<db::Field*> fields;
    for (const auto& col : Columns())
        if (col.field && IsDataField(col.field->type()) && (includeHidden || col.visible))
            fields.push_back(col.field);
    return fields;
}

std::string TADOTableForm::RecordToText(
    const std::string& delimiter, bool includeHidden, bool forceQuotes)
{
    std::string text;
    try {
        bool first = true;
        for (const db::Field* f : RecordTextFields(includeHidden)) {
            if (!first)
                text += delimiter;
            first = false;
            AppendCsvValue(text, FieldValueFileText(*f, f->value(), FieldProps(f->name(), false)),
                delimiter, forceQuotes);
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
    return text;
}

void TADOTableForm::TextToRecord(
    const std::string& text, const std::string& delimiter, bool includeHidden)
{
    auto& ds = dataset();
    try {
        std::vector<std::string> items;
        SplitCsvRecord(text, delimiter, items);
        // Item i is the value of the i-th field RecordToText writes with
        // the same choice of hidden fields. Every value is read before the
        // record changes: a text one field cannot take leaves the whole
        // record as it was.
        const auto fields = RecordTextFields(includeHidden);
        std::vector<std::pair<db::Field*, db::Value>> values;
        for (std::size_t i = 0; i < items.size() && i < fields.size(); ++i) {
            db::Field* f = fields[i];
            try {
                values.emplace_back(f, FieldValueFromText(*f, items[i]));
            } catch (const db::DatabaseError& e) {
                ReportError("Field " + f->name() + ": " + e.text());
                return;
            }
        }
        ControlsDisabled off(ds);
        if (!IsEditing(ds))
            ds.edit();
        for (auto& [f, value] : values)
            f->setValue(std::move(value));
        PublishRecord();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// ---- field values -----------------------------------------------------------------------------

std::optional<std::string> TADOTableForm::FieldValuesText(
    const std::string& field, const std::string& options)
{
    const ValueListOptions o = valueListOptions(options);
    if (!SaveEdits(false))
        return std::nullopt;
    auto& ds = dataset();
    if (!ds.active() || ds.isEmpty()) {
        ReportError(LoadStr(sidDatabaseEmpty));
        return std::nullopt;
    }
    const db::Field* f = ds.findField(field);
    if (!f) {
        ReportError(LoadStr(sidInvalidFieldName));
        return std::nullopt;
    }
    std::string text;
    try {
        RecordWalk walk(*this);
        const TFieldPropsRec* props = FieldProps(f->name(), false);
        std::unordered_set<std::string> seen;
        bool firstWritten = true;
        ScanRecords(ds, 1, [&](int, const db::RecordView& row) {
            std::string value
                = listValue(trimRight(FieldValueText(*f, row[static_cast<std::size_t>(f->index())],
                                FieldTextKind::Data, props)),
                    o);
            if (o.skipBlanks && value.empty())
                return false;
            if (o.noDuplicates && !seen.insert(ansiLowerCase(value)).second)
                return false;
            if (!firstWritten)
                text += o.delimiter;
            text += value;
            firstWritten = false;
            return false;
        });
    } catch (const std::exception& e) {
        ReportException(e);
        return std::nullopt;
    }
    return text;
}

// ---- aggregates
// -----------------------------------------------------------------------------------

std::string TADOTableForm::Aggregate(const std::string& field, AggregateKind kind)
{
    if (!SaveEdits(false))
        return "0";
    auto& ds = dataset();
    const db::Field* f = ds.active() ? ds.findField(field) : nullptr;
    if (!f) {
        ReportError(LoadStr(sidInvalidFieldName));
        return "0";
    }
    if (!isAggregateType(f->type())) {
        ReportError(LoadStr(sidFieldNotNumeric));
        return "0";
    }
    try {
        // A column made as a Currency field (the field list names it so)
        // totals as one: exactly, its results with two places.
        const db::FieldType type = madeAsCurrency(*f) ? db::FieldType::Currency : f->type();
        AggregateState a;
        int count = 0;
        {
            // Over the records the table shows, each as the database holds
            // it now (see RecordWalk).
            RecordWalk walk(*this);
            if (!sqlAggregate(ds, *f, type, kind, a)) {
                const auto index = static_cast<std::size_t>(f->index());
                const int scale = type == db::FieldType::Currency ? 4 : f->scale();
                ScanRecords(ds, 1, [&](int, const db::RecordView& row) {
                    addValue(a, type, row[index], scale);
                    return false;
                });
            }
            // The count only where the result needs it: a sum over a table
            // whose count is pending leaves it so.
            if (kind == AggregateKind::Avg)
                count = ds.recordCount();
        }
        const TFieldPropsRec* props = FieldProps(f->name(), false);
        if (a.exact)
            return exactAggregateText(type, props, a, kind, count);
        if (a.integral) {
            // Without records there is nothing to divide: the average is 0.
            const Int128 exact = kind == AggregateKind::Sum ? a.isum
                : kind == AggregateKind::Min                ? a.imin
                : kind == AggregateKind::Max                ? a.imax
                : count > 0                                 ? a.isum / count
                                                            : 0;
            if (!props || props->displayFormat.empty())
                return wholeText(exact);
            return aggregateText(*f, props,
                kind == AggregateKind::Avg && count > 0 ? static_cast<double>(a.isum) / count
                                                        : static_cast<double>(exact));
        }
        double value = 0;
        switch (kind) {
        case AggregateKind::Sum:
            value = a.fsum;
            break;
        case AggregateKind::Min:
            value = a.fmin;
            break;
        case AggregateKind::Max:
            value = a.fmax;
            break;
        case AggregateKind::Avg:
            value = count > 0 ? a.fsum / count : 0;
            break;
        }
        return aggregateText(*f, props, value);
    } catch (const std::exception& e) {
        ReportException(e);
        return "0";
    }
}

// ---- replacing text -----------------------------------------------------------------------------

void TADOTableForm::ReplaceInField(
    const std::string& field, const std::string& find, const std::string& replacement)
{
    if (!SaveEdits(false))
        return;
    auto& ds = dataset();
    db::Field* f = ds.active() ? ds.findField(field) : nullptr;
    if (!f) {
        ReportError(LoadStr(sidInvalidFieldName));
        return;
    }
    try {
        RecordWalk walk(*this);
        const TFieldPropsRec* props = FieldProps(f->name(), false);
        for (ds.first(); !ds.eof(); ds.next()) {
            const std::string text = FieldValueFileText(*f, f->value(), props);
            std::string updated = text;
            if (!find.empty())
                updated = replaceAll(text, find, replacement);
            else if (text.empty())
                updated = replacement;
            if (updated == text)
                continue;
            ds.edit();
            try {
                SetFieldText(*f, updated);
                ds.post();
            } catch (...) {
                // Cancelled here, so that returning to the walk's first
                // record does not post the failed record once more.
                ds.cancel();
                throw;
            }
        }
    } catch (const std::exception& e) {
        if (IsEditing(ds))
            ds.cancel();
        ReportException(e);
    }
}

// ---- blob export
// -----------------------------------------------------------------------------------

void TADOTableForm::ExportBlob(const std::string& field, const std::string& fileName)
{
    if (fileName.empty()) {
        ReportError(LoadStr(sidInvalidFieldName));
        return;
    }
    auto& ds = dataset();
    if (!ds.active() || ds.isEmpty()) {
        ReportError(LoadStr(sidTableEmpty));
        return;
    }
    const db::Field* f = ds.findField(field);
    if (!f) {
        ReportError(LoadStr(sidInvalidFieldName) + " (" + field + ")");
        return;
    }
    if (!IsBlobColumn(f->type())) {
        ReportErrorFmt(LoadStr(sidNotABlobField), field);
        return;
    }
    if (f->isNull()) {
        ReportError(LoadStr(sidBlobEmpty));
        return;
    }
    std::unique_ptr<TTQImageView> none;
    std::string name = fileName;
    std::string errorText;
    if (!ReadBlobPicture(*f, none, name, errorText, true) && !errorText.empty())
        ReportError(errorText);
}

} // namespace omx::plugin
