#pragma once

#include "base/format_settings.h"
#include "db/field.h"

#include <string>
#include <string_view>

// How an open table turns field values into texts and texts into field
// values, by the field groups the table object works with. Texts follow the
// locale's separators and formats (FormatSettings).

namespace omx::controls
{
struct TFieldPropsRec;
} // namespace omx::controls

namespace omx::plugin
{

// Field groups of the table object beyond db/field.h's classification (whole
// numbers, fractional numbers, dates and times are its groups).
bool IsTextField(db::FieldType t); // Char, FixedChar, String (wide)
// Blob, Picture, ParadoxOle, dBaseOle, TypedBinary.
bool IsBlobColumn(db::FieldType t);
// db::isDataValueType: every type a text shows and gives back (a Guid
// too), the one rule of every writer and reader of a record's values.
bool IsDataField(db::FieldType t);
// SmallInt, Integer, Word, Float, Currency and BigInt (BCD is not included).
bool IsNumericField(db::FieldType t);

// Which text of a value is asked for.
// Display: the display text (the display format applies).
// Edit: the text a person edits (the edit format applies, or the display
//   format when there is no edit format).
// Data: the text a program reads back (formats as Edit).
// Without a format, Display and Edit write fractional numbers as the float
// text people read (15 significant digits: 12.78), Data as the shortest
// text that reads back to the same double (12.780000000000001).
enum class FieldTextKind { Display, Edit, Data };

// The text of `value` as a field of `field`'s type shows it (see
// FieldTextKind). Null gives "". Without a format: whole numbers in
// decimal; fractional numbers as above (currency with 2 to 4 decimals, and
// with the currency text when displayed); dates with the short date format
// and a four-digit year, times with the long time format and the
// milliseconds when not zero, date-times as both (the time left out at
// midnight); Booleans "True" or "False"; binary values (Bytes, VarBytes) as
// two hexadecimal digits a byte; text and everything else as it is.
// A value the type cannot read (text in a number column) is shown as it is.
std::string FieldValueText(const db::Field& field, const db::Value& value, FieldTextKind kind,
    const controls::TFieldPropsRec* props, const FormatSettings& fs = DefaultFormatSettings());

// The Data text of `value` as a file written for a database keeps it: a
// date-time also with the digits the value holds below the millisecond
// ("01/01/2024 10:00:00.123456"), which the text-to-value conversion reads
// back; every other value as FieldValueText's Data text.
std::string FieldValueFileText(const db::Field& field, const db::Value& value,
    const controls::TFieldPropsRec* props, const FormatSettings& fs = DefaultFormatSettings());

// The same for the field's current value.
std::string FieldText(const db::Field& field, FieldTextKind kind,
    const controls::TFieldPropsRec* props, const FormatSettings& fs = DefaultFormatSettings());

// AsString of the current value as a program reads it back: the Data
// text without formats.
std::string FieldAsString(
    const db::Field& field, const FormatSettings& fs = DefaultFormatSettings());

// The value a text gives a field, read by the data reader (base/data_text.h)
// with exactly the forms docs/actions.md lists for the field's kind:
// empty text is null for every field that is not textual; whole numbers in
// decimal digits (past the signed range up to 2^64 - 1 as an exact decimal);
// numbers with the locale's decimal separator and an optional exponent;
// exact decimals with every digit; dates, times and date-times each with
// their own parts, in the locale's form or the ISO form, without a zone
// offset (a Time outside a day, "30:00:00" or "-05:00:00", stays text, as a
// server's TIME holds it; a zero date too); Booleans from the data
// yes and no words; binary values from their hexadecimal digits.
// Raises db::DatabaseError for a text the field cannot take.
db::Value FieldValueFromText(const db::Field& field, std::string_view text,
    const FormatSettings& fs = DefaultFormatSettings());

// A text as the field showed it to people (a record variable, a grid cell):
// FieldValueFromText, except that a date, time or date-time with a display
// format is read in that format (or the ISO form), as it was shown.
db::Value FieldValueFromShownText(const db::Field& field, std::string_view text,
    const controls::TFieldPropsRec* props, const FormatSettings& fs = DefaultFormatSettings());

// The same for a value of type `t` that belongs to no field (a stored
// procedure's parameter).
db::Value FieldValueFromText(
    db::FieldType t, std::string_view text, const FormatSettings& fs = DefaultFormatSettings());

// How FieldValueFromText reads a text for a field of type `t`: Text keeps
// it as it is; Integer reads ReadDataInteger (a whole number past the signed
// range up to 2^64 - 1 as an exact decimal), Float ReadDataFloat, Decimal
// (Currency, BCD, FMTBcd) every digit as an exact decimal (each gives null
// for an empty text); Other covers every remaining type. For readers of
// many values (the CSV import) that bind the common kinds directly and
// leave the rest to FieldValueFromText.
enum class TextValueKind { Text, Integer, Float, Decimal, Other };
TextValueKind FieldTextValueKind(db::FieldType t);

// The same, taking over the text for textual fields.
db::Value FieldValueFromText(
    const db::Field& field, std::string&& text, const FormatSettings& fs = DefaultFormatSettings());

// Assigns FieldValueFromText to the field.
void SetFieldText(
    db::Field& field, std::string_view text, const FormatSettings& fs = DefaultFormatSettings());

// Where a number text people wrote comes from, which decides what of it is
// decoration. A record variable may hold the locale's thousands separators,
// blanks and the currency text; an imported value thousands separators, the
// currency text and brackets around a negative number. The thousands
// separator is the locale's own mark, whatever its length (a blank-like mark
// also stands as a plain blank).
enum class NumberTextSource { RecordVariable, ImportedValue };

// The number text with exactly the decoration of its source removed (an
// imported "(1,234)" becomes "-1234"); every other character, the exponent
// of "1E20" included, is kept for the reader to take whole or refuse. Answers
// `text` itself when there is nothing to remove, else a view of `scratch`.
std::string_view PlainNumberText(std::string_view text, NumberTextSource source,
    std::string& scratch, const FormatSettings& fs = DefaultFormatSettings());

// The value a record variable gives a whole or fractional number field:
// PlainNumberText, then FieldValueFromText, which reads it whole or raises
// db::DatabaseError naming the variable's text as given.
db::Value NumberVariableValue(const db::Field& field, std::string_view text,
    const FormatSettings& fs = DefaultFormatSettings());

// Whether a field's record variable holds a number (NumberVariableValue):
// the whole numbers and every fractional kind, the wide exact decimals
// included.
bool IsNumberVariableField(db::FieldType t);

// The value a record variable gives a field that is no blob: numbers
// through NumberVariableValue, everything else FieldValueFromShownText.
db::Value VariableValue(const db::Field& field, std::string_view text,
    const controls::TFieldPropsRec* props, const FormatSettings& fs = DefaultFormatSettings());

} // namespace omx::plugin
