#pragma once

#include "db/value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace omx::db
{

class Dataset;

// The class library's 38 field types, in its order (index 0 to 37), under the
// names the scripts use. Char is the library's single-byte varying string and
// String its wide string; both hold UTF-8 here. Picture is the graphic blob.
enum class FieldType : std::uint8_t {
    Unknown,
    Char,
    SmallInt,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Picture,
    FmtMemo,
    ParadoxOle,
    dBaseOle,
    TypedBinary,
    Cursor,
    FixedChar,
    String,
    BigInt,
    ADT,
    Array,
    Reference,
    DataSet,
    OraBlob,
    OraClob,
    Variant,
    Interface,
    Dispatch,
    Guid,
    TimeStamp,
    FMTBcd
};
inline constexpr int kFieldTypeCount = 38;

// "Unknown", "Char", ... "FMTBcd" (the names above).
std::string_view fieldTypeName(FieldType type);
// The type of a name compared without case; Unknown for any other text.
FieldType fieldTypeFromName(std::string_view name);

// Whether `t` is one of `list`.
template <std::size_t N> constexpr bool isOneOf(FieldType t, const FieldType (&list)[N])
{
    for (FieldType x : list)
        if (x == t)
            return true;
    return false;
}

// The one classification of field types, for code that treats groups of
// types alike. Auto-increment and the wide BCD type (FMTBcd) are numbers
// apart: the whole-number and fractional groups the table object works with
// leave them out, the integer and float families take them in.
bool isTextType(FieldType t); // Char, FixedChar, String, Guid
bool isWholeNumberType(FieldType t); // SmallInt, Integer, Word, BigInt
bool isFractionalType(FieldType t); // Float, Currency, BCD
bool isIntegerType(FieldType t); // the whole numbers and AutoInc
bool isFloatType(FieldType t); // the fractional numbers and FMTBcd
// Currency, BCD, FMTBcd: values kept as exact decimals (Value::decimal)
bool isExactDecimalType(FieldType t);
bool isDateTimeType(FieldType t); // Date, Time, DateTime, TimeStamp
bool isBlobType(FieldType t); // Bytes, VarBytes, Blob, Memo, Picture, FmtMemo, the Ole types,
                              // TypedBinary, OraBlob, OraClob
// A value a text shows and gives back, so that every writer of a record's
// values (record texts, CSV, XML and HTML exports, field lists) writes it and
// every reader maps what it reads to the same fields: every type but
// Unknown, the binary columns (Blob, Picture, the Ole types, TypedBinary),
// Cursor, and ADT to Dispatch; a Guid is its text.
bool isDataValueType(FieldType t);

// Description of one column of a result or table, as the back end reports it.
struct FieldDescription {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0; // characters for text, bytes for Bytes; 0 when unbounded or not applicable
    int precision = 0; // total digits of BCD/FMTBcd/Currency; 0 when not applicable
    int scale = 0; // digits after the decimal point
    bool required = false; // NOT NULL
    bool readOnly = false; // computed column or not writable
    bool autoIncrement = false; // the database assigns the value
    // An unsigned 64-bit integer: values past the signed range are exact
    // decimals, so its keys are never held as 64-bit integers.
    bool unsigned64 = false;
    // An integer key the database numbers when a new record gives it no
    // value, but which takes the values it is given (SQLite's INTEGER
    // PRIMARY KEY without AUTOINCREMENT).
    bool numberedWhenEmpty = false;
    std::string baseTable; // table the column comes from; empty for expressions
    std::string baseColumn; // column name in that table
    std::string baseSchema; // schema or attached database of that table; empty when unknown
};

// One field of an open dataset: its description and the value it has in the
// dataset's current record. Fields are owned by their dataset and live until
// it closes or reopens; never hold a Field across those.
class Field
{
public:
    Field(Dataset& dataset, int index, FieldDescription description);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset& dataset() const { return m_dataset; }
    int index() const { return m_index; } // 0-based position in the dataset
    const std::string& name() const { return m_desc.name; }
    FieldType type() const { return m_desc.type; }
    int size() const { return m_desc.size; }
    int precision() const { return m_desc.precision; }
    int scale() const { return m_desc.scale; }
    bool required() const { return m_desc.required; }
    bool isAutoIncrement() const
    {
        return m_desc.autoIncrement || m_desc.type == FieldType::AutoInc;
    }
    const FieldDescription& description() const { return m_desc; }
    // The database may give this field its value on insert (an auto-increment
    // field, or a key numbered when left empty): read it back after a post.
    bool databaseNumbered() const { return isAutoIncrement() || m_desc.numberedWhenEmpty; }

    // A read-only field refuses setValue(); the flag may be lifted for a write
    // and set again (the table's read-back does so).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Grids show visible fields only; the dataset itself ignores the flag.
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // The value in the current record (while editing: the edited value).
    // Null when the dataset is empty or inactive.
    Value value() const;
    bool isNull() const { return value().isNull(); }
    // Text of the value: Boolean fields give "True" or "False"; Date, Time and
    // DateTime fields their ISO form (see formatIsoDateTime); others Value::asText().
    std::string asString() const;
    std::int64_t asInteger() const { return value().asInteger(); }
    double asFloat() const { return value().asFloat(); }
    bool asBoolean() const;
    double asDateTime() const { return value().toDateTime().value_or(0.0); }
    Blob asBlob() const { return value().asBlob(); }

    // Sets the value in the current record. The dataset must be in Edit or
    // Insert state and the field not read-only (DatabaseError "Dataset: ..."
    // otherwise). The value is converted to the field's type first; raises
    // DatabaseError when that is impossible (text "abc" for an Integer field).
    // Raises the data-change notification for this field.
    void setValue(const Value& value);
    // Reads text for the field's type: numbers in C form with `decimalSeparator`
    // standing for "."; Boolean from the data yes and no words and dates in
    // the ISO form, each kind with its own parts (base/data_text.h). Empty
    // text sets null for every type except the text types.
    void setAsString(std::string_view text, char decimalSeparator = '.');
    void clear() { setValue(Value()); }

private:
    Dataset& m_dataset;
    int m_index;
    FieldDescription m_desc;
    bool m_readOnly = false;
    bool m_visible = true;
};

} // namespace omx::db
