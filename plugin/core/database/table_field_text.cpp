/*
 * Converts database field values to and from text. FieldValueText picks a writer by field type
 * (whole numbers, fractional numbers, dates, booleans, hex for binary) and picks the data, edit or
 * display form from FieldTextKind and the props' formats. valueFromText is the single reader
 * behind FieldValueFromText, FieldValueFromShownText and SetFieldText. It chooses a parse by
 * FieldTextValueKind and reports bad text by throwing db::DatabaseError through conversionError.
 * PlainNumberText strips currency strings, grouping marks, blanks and brackets so typed or
 * record-variable numbers reach that reader plain, and VariableValue sends numeric fields through
 * it.
 */
#include "plugin/core/database/table_field_text.h"

#include "base/data_text.h"
#include "base/date_format.h"
#include "base/number_format.h"
#include "base/text.h"
#include "controls/table_field_props.h"
#include "db/database_error.h"
#include "plugin/core/prop_utils.h"

#include <algorithm>
#include <charconv>
#include <optional>

using namespace omx::controls;

namespace omx::plugin
{

using db::FieldType;

namespace
{

// The format a number field's text uses: the display format for display
// texts and when there is no edit format, else the edit format.
const std::string* numberFormat(const TFieldPropsRec* props, FieldTextKind kind)
{
    const bool display = kind == FieldTextKind::Display;
    if (!props)
        return nullptr;
    // With an empty editFormat and a displayFormat of "#,##0.00", Edit and Display texts both use
    // "#,##0.00". When the chosen format is empty the result is null, and callers fall back to
    // their unformatted text.
    const std::string& f
        = (display || props->editFormat.empty()) ? props->displayFormat : props->editFormat;
    return f.empty() ? nullptr : &f;
}

std::string wholeNumberText(
    const db::Value& v, FieldTextKind kind, const TFieldPropsRec* props, const FormatSettings& fs)
{
    // A Text value is returned as stored rather than parsed. A value toInteger cannot convert also
    // falls back to its own text.
    const auto i = v.kind() == db::Value::Kind::Text ? std::nullopt : v.toInteger();
    if (!i)
        return v.asText();
    if (const std::string* f = numberFormat(props, kind))
        return FormatFloat(*f, static_cast<double>(*i), fs);
    char buf[24];
    // The written digits run from buf to r.ptr, the end that to_chars reports.
    const auto r = std::to_chars(buf, buf + sizeof buf, *i);
    return std::string(buf, r.ptr);
}

// An exact decimal with more digits than the text of its double keeps,
// written with every digit (a currency with at least two decimals); nothing
// for any other value, which is written as the double it reads as. People's
// texts show a double to 15 significant digits, so a decimal such as
// 9223372036854775808, which a double holds exactly, is written whole there
// too: every text shown reads back as the value.
std::optional<std::string> exactDecimalText(
    FieldType type, const db::Value& v, double d, FieldTextKind kind, const FormatSettings& fs)
{
    if (v.kind() != db::Value::Kind::Decimal)
        return std::nullopt;
    std::string out = v.asText();
    // Currency and data texts are compared with the double's own text. Other texts are compared
    // with what FloatToStr shows, read back as a decimal after the locale separator is mapped to
    // '.'. Either match means the double's text already reads back as the value.
    if (type == FieldType::Currency || kind == FieldTextKind::Data) {
        if (db::Value::real(d).asText() == out)
            return std::nullopt;
    } else {
        std::string shown = FloatToStr(d, fs);
        std::replace(shown.begin(), shown.end(), fs.DecimalSeparator, '.');
        const auto read = db::Value::decimal(shown);
        if (read && read->asText() == out)
            return std::nullopt;
    }
    std::size_t point = out.find('.');
    // Currency gets at least two decimals. "12.5" has point 2 and size 4, so one '0' is appended
    // and it becomes "12.50". "7" first becomes "7." and then "7.00".
    if (type == FieldType::Currency) {
        if (point == std::string::npos) {
            point = out.size();
            out += '.';
        }
        if (out.size() - point < 3)
            out.append(3 - (out.size() - point), '0');
    }
    // With a comma as DecimalSeparator, "12.50" becomes "12,50". A non-currency value without a
    // point is returned unchanged.
    if (point != std::string::npos)
        out[point] = fs.DecimalSeparator;
    return out;
}

std::string fractionalText(FieldType type, const db::Value& v, FieldTextKind kind,
    const TFieldPropsRec* props, const FormatSettings& fs)
{
    const auto d = v.kind() == db::Value::Kind::Text ? std::nullopt : v.toFloat();
    if (!d)
        return v.asText();
    // A Decimal value with a format is formatted from its exact text, so the digits a double would
    // lose are kept.
    if (const std::string* f = numberFormat(props, kind))
        return v.kind() == db::Value::Kind::Decimal ? FormatDecimal(*f, v.asText(), fs)
                                                    : FormatFloat(*f, *d, fs);
    // Display texts of currency skip the exact path and always go through DataCurrencyText with
    // its display flag set.
    if (kind != FieldTextKind::Display || type != FieldType::Currency)
        if (auto exact = exactDecimalText(type, v, *d, kind, fs))
            return *exact;
    if (type == FieldType::Currency)
        return DataCurrencyText(*d, kind == FieldTextKind::Display, fs);
    // Data texts use DataFloatText. Edit and display texts use FloatToStr.
    return kind == FieldTextKind::Data ? DataFloatText(*d, fs) : FloatToStr(*d, fs);
}

DataDatePart dataDatePart(FieldType type)
{
    if (type == FieldType::Date)
        return DataDatePart::Date;
    // Every date-time type other than Date and Time is written and read as a full date and time.
    return type == FieldType::Time ? DataDatePart::Time : DataDatePart::DateTime;
}

std::string dateTimeText(FieldType type, const db::Value& v, FieldTextKind kind,
    const TFieldPropsRec* props, const FormatSettings& fs)
{
    const auto d = v.toDateTime();
    // A value toDateTime cannot convert, such as a zero date or out-of-day TIME kept as text, is
    // shown as its stored text.
    if (!d)
        return v.asText();
    // Shown and edited in the display format, which the reader of shown
    // texts reads back (FieldValueFromShownText).
    if (kind != FieldTextKind::Data && props && !props->displayFormat.empty())
        return FormatDateTime(props->displayFormat, *d, fs);
    // Data texts, and edit or display texts with no display format, use the data reader's form for
    // the field's date part.
    return DataDateTimeText(*d, dataDatePart(type), fs);
}

std::string booleanText(const db::Value& v)
{
    // The texts "True" and "False" are kept as they are. Any other value goes through asFloat,
    // where nonzero gives "True".
    if (v.kind() == db::Value::Kind::Text) {
        const std::string& t = v.textRef();
        if (t == "True" || t == "False")
            return t;
    }
    return v.asFloat() != 0.0 ? "True" : "False";
}

[[noreturn]] void conversionError(std::string_view text, const char* what)
{
    // Every read failure throws this error. The message quotes the offending text and names the
    // kind of value expected.
    throw db::DatabaseError("Dataset", "'" + std::string(text) + "' is not a valid " + what);
}

bool isBinaryField(FieldType t)
{
    return t == FieldType::Bytes || t == FieldType::VarBytes;
}

// Two hexadecimal digits per byte: binary values hold NUL bytes and other
// bytes no text may carry.
std::string binaryText(const db::Value& v)
{
    const db::Blob bytes = v.asBlob();
    std::string out;
    out.reserve(bytes.size() * 2);
    // Each byte is appended as two hex digits, so a three-byte blob gives a six-character text.
    for (const auto b : bytes)
        appendHex(out, b, 2);
    return out;
}

db::Value binaryFromText(std::string_view text)
{
    // An odd length is refused before the loop, so text[i + 1] always lies within the text. Empty
    // text never reaches here because valueFromText returns a null value first.
    if (text.size() % 2 != 0)
        conversionError(text, "binary value (two hexadecimal digits a byte)");
    db::Blob bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            conversionError(text, "binary value (two hexadecimal digits a byte)");
        // The pair "1F" gives 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<db::Blob::value_type>(hi * 16 + lo));
    }
    return db::Value::blob(std::move(bytes));
}

} // namespace

bool IsTextField(FieldType t)
{
    // Only these three types count as text fields. Memo, FmtMemo, Guid and Unknown are added as
    // text only in FieldTextValueKind.
    static constexpr FieldType list[]
        = { FieldType::Char, FieldType::FixedChar, FieldType::String };
    return isOneOf(t, list);
}

bool IsBlobColumn(FieldType t)
{
    static constexpr FieldType list[] = { FieldType::Blob, FieldType::Picture,
        FieldType::ParadoxOle, FieldType::dBaseOle, FieldType::TypedBinary };
    return isOneOf(t, list);
}

bool IsDataField(FieldType t)
{
    return db::isDataValueType(t);
}

bool IsNumericField(FieldType t)
{
    static constexpr FieldType list[] = { FieldType::SmallInt, FieldType::Integer, FieldType::Word,
        FieldType::Float, FieldType::Currency, FieldType::BigInt };
    return isOneOf(t, list);
}

std::string FieldValueText(const db::Field& field, const db::Value& value, FieldTextKind kind,
    const TFieldPropsRec* props, const FormatSettings& fs)
{
    // A null value gives an empty text for every type. Integer types are tested before float
    // types, so a type both tests accept is written as a whole number.
    if (value.isNull())
        return {};
    const FieldType t = field.type();
    if (db::isIntegerType(t))
        return wholeNumberText(value, kind, props, fs);
    if (db::isFloatType(t))
        return fractionalText(t, value, kind, props, fs);
    if (db::isDateTimeType(t))
        return dateTimeText(t, value, kind, props, fs);
    if (t == FieldType::Boolean)
        return booleanText(value);
    if (isBinaryField(t))
        return binaryText(value);
    // For the remaining types, a Text value is returned unchanged.
    if (value.kind() == db::Value::Kind::Text)
        return value.textRef();
    // A number in a column of another type (SQLite keeps what it is given).
    if (value.kind() == db::Value::Kind::Float && kind != FieldTextKind::Data)
        return FloatToStr(value.asFloat(), fs);
    return value.asText();
}

std::string FieldValueFileText(const db::Field& field, const db::Value& value,
    const TFieldPropsRec* props, const FormatSettings& fs)
{
    const auto type = field.type();
    // Sub-millisecond nanoseconds are written only when they are nonzero. Otherwise the file text
    // is the plain data text.
    if (db::isDateTimeType(type) && value.subMillisecondNanoseconds() != 0)
        if (const auto d = value.toDateTime())
            return DataDateTimeText(*d, dataDatePart(type), fs, value.subMillisecondNanoseconds());
    return FieldValueText(field, value, FieldTextKind::Data, props, fs);
}

std::string FieldText(const db::Field& field, FieldTextKind kind, const TFieldPropsRec* props,
    const FormatSettings& fs)
{
    return FieldValueText(field, field.value(), kind, props, fs);
}

std::string FieldAsString(const db::Field& field, const FormatSettings& fs)
{
    // No props are passed, so display and edit formats never apply to this text.
    return FieldValueText(field, field.value(), FieldTextKind::Data, nullptr, fs);
}

TextValueKind FieldTextValueKind(FieldType t)
{
    if (IsTextField(t) || t == FieldType::Memo || t == FieldType::FmtMemo || t == FieldType::Guid
        || t == FieldType::Unknown)
        return TextValueKind::Text;
    // The order of these tests decides the kind. Integer comes before exact decimal, which comes
    // before float, so a type that several tests accept takes the first.
    if (db::isIntegerType(t))
        return TextValueKind::Integer;
    if (db::isExactDecimalType(t))
        return TextValueKind::Decimal;
    if (db::isFloatType(t))
        return TextValueKind::Float;
    return TextValueKind::Other;
}

namespace
{

// A date, time or date-time to the nanosecond as the data reader reads it
// (with the display format the text was shown in, if any); a TIME outside
// a day ("30:00:00", "-05:00:00") as its text, which a server's TIME takes
// as it is; a zero date as its text, written back as that text.
std::optional<db::Value> dateTimeFromText(
    FieldType t, std::string_view text, std::string_view format, const FormatSettings& fs)
{
    DateTime d = 0;
    std::int32_t nanoseconds = 0;
    // The data reader is tried first. Only text it refuses is checked as a duration (Time fields
    // only) or as a zero date (all other date types).
    if (ReadDataDateTime(text, dataDatePart(t), d, nanoseconds, fs, format))
        return db::Value::dateTime(d, nanoseconds);
    const std::string_view trimmed = trimView(text);
    if (t == FieldType::Time && db::isDurationText(trimmed))
        return db::Value::text(std::string(trimmed));
    if (t != FieldType::Time && db::isZeroDateText(trimmed))
        return db::Value::text(std::string(trimmed));
    return std::nullopt;
}

// The display format a date field's shown texts are written in, if any.
std::string_view shownDateFormat(FieldType t, const TFieldPropsRec* props)
{
    // Non-date fields get an empty format, so a number shown with a display format is never read
    // with it.
    if (!props || !db::isDateTimeType(t))
        return {};
    return props->displayFormat;
}

db::Value valueFromText(
    FieldType t, std::string_view text, std::string_view format, const FormatSettings& fs)
{
    const TextValueKind kind = FieldTextValueKind(t);
    // Text kinds keep the text as given, even when empty. For every other kind, empty text becomes
    // a null value.
    if (kind == TextValueKind::Text)
        return db::Value::text(std::string(text));
    if (text.empty())
        return db::Value();
    if (kind == TextValueKind::Integer) {
        std::int64_t i = 0;
        if (ReadDataInteger(text, i))
            return db::Value::integer(i);
        // A whole number past the signed range: an unsigned 64-bit value,
        // kept as its digits; the server refuses it for a signed column.
        std::string digits;
        // For example, "18446744073709551615" fails ReadDataInteger and is kept as a decimal of
        // those digits.
        if (ReadDataUnsignedDigits(text, digits))
            if (auto u = db::Value::decimal(digits))
                return *std::move(u);
        conversionError(text, "integer value");
    }
    if (kind == TextValueKind::Float || kind == TextValueKind::Decimal) {
        std::string plain;
        // ReadDataNumber validates both kinds. Its plain output is used only for Decimal kinds,
        // and the double is read from the original text.
        if (!ReadDataNumber(text, plain, fs))
            conversionError(text, "floating point value");
        // An exact decimal keeps every digit it is given.
        if (kind == TextValueKind::Decimal)
            if (auto exact = db::Value::decimal(plain))
                return *std::move(exact);
        // A Decimal kind reaches this point only when db::Value::decimal refuses the plain text,
        // and then the value is stored as a double.
        double d = 0;
        if (!ReadDataFloat(text, d, fs))
            conversionError(text, "floating point value");
        return db::Value::real(d);
    }
    if (db::isDateTimeType(t)) {
        if (auto v = dateTimeFromText(t, text, format, fs))
            return *std::move(v);
        // The message names the part the field expects: date, time, or date and time.
        conversionError(text,
            t == FieldType::Date       ? "date"
                : t == FieldType::Time ? "time"
                                       : "date and time");
    }
    if (t == FieldType::Boolean) {
        bool b = false;
        if (!ReadDataBoolean(text, b))
            conversionError(text, "boolean value");
        return db::Value::boolean(b);
    }
    if (isBinaryField(t))
        return binaryFromText(text);
    // Other blob columns store the text's bytes unchanged.
    if (db::isBlobType(t))
        return db::Value::blob(db::Blob(text.begin(), text.end()));
    // Any remaining type is stored as text.
    return db::Value::text(std::string(text));
}

} // namespace

db::Value FieldValueFromText(FieldType t, std::string_view text, const FormatSettings& fs)
{
    return valueFromText(t, text, {}, fs);
}

db::Value FieldValueFromText(
    const db::Field& field, std::string_view text, const FormatSettings& fs)
{
    return valueFromText(field.type(), text, {}, fs);
}

db::Value FieldValueFromShownText(const db::Field& field, std::string_view text,
    const TFieldPropsRec* props, const FormatSettings& fs)
{
    return valueFromText(field.type(), text, shownDateFormat(field.type(), props), fs);
}

db::Value FieldValueFromText(const db::Field& field, std::string&& text, const FormatSettings& fs)
{
    // Text fields take ownership of the moved string. Other types are parsed from a view of it.
    if (FieldTextValueKind(field.type()) == TextValueKind::Text)
        return db::Value::text(std::move(text));
    return FieldValueFromText(field, std::string_view(text), fs);
}

void SetFieldText(db::Field& field, std::string_view text, const FormatSettings& fs)
{
    // No display format is given, so a date shown in a custom display format must be read with
    // FieldValueFromShownText instead.
    field.setValue(FieldValueFromText(field, text, fs));
}

namespace
{

// The locale's grouping mark at `i`, and its length; a blank-like mark (a
// narrow or plain no-break space) also stands as a plain blank, which
// people type for it.
std::size_t groupingMarkAt(std::string_view text, std::size_t i, const FormatSettings& fs)
{
    const std::string& mark = fs.ThousandSeparator;
    // The locale's own mark is matched first. Returns 0 when no mark starts at i.
    if (!mark.empty() && text.compare(i, mark.size(), mark) == 0)
        return mark.size();
    const bool blankMark = mark == " " || mark == "\xC2\xA0" || mark == "\xE2\x80\xAF";
    // Only when the locale mark is one of the three blank-like marks do a plain blank and the
    // other blank-like sequence also count as grouping.
    if (blankMark) {
        if (text[i] == ' ')
            return 1;
        for (std::string_view blank :
            { std::string_view("\xC2\xA0"), std::string_view("\xE2\x80\xAF") })
            if (text.compare(i, blank.size(), blank) == 0)
                return blank.size();
    }
    return 0;
}

} // namespace

std::string_view PlainNumberText(
    std::string_view text, NumberTextSource source, std::string& scratch, const FormatSettings& fs)
{
    // Record variables drop blanks and tabs. For other sources, a bracket marks a negative number.
    const bool variable = source == NumberTextSource::RecordVariable;
    const std::string& currency = fs.CurrencyString;
    const bool hasCurrency = !currency.empty() && text.find(currency) != std::string_view::npos;
    const bool hasBlank = variable
        && std::any_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
    const bool hasBracket = !variable && text.find('(') != std::string_view::npos;
    // Whether a grouping mark stands anywhere (groupingMarkAt finds one at
    // some place), searched for once rather than tried at every place.
    const std::string& mark = fs.ThousandSeparator;
    const auto holds = [&](std::string_view s) { return text.find(s) != std::string_view::npos; };
    // These tests mirror groupingMarkAt, so the copy loop runs only when at least one mark will be
    // removed.
    const bool hasMark = (!mark.empty() && holds(mark))
        || ((mark == " " || mark == "\xC2\xA0" || mark == "\xE2\x80\xAF")
            && (holds(" ") || holds("\xC2\xA0") || holds("\xE2\x80\xAF")));
    if (!hasCurrency && !hasBlank && !hasBracket && !hasMark)
        return text;
    scratch.clear();
    for (std::size_t i = 0; i < text.size();) {
        if (hasCurrency && text.compare(i, currency.size(), currency) == 0) {
            i += currency.size();
            continue;
        }
        if (const std::size_t mark = groupingMarkAt(text, i, fs)) {
            i += mark;
            continue;
        }
        const char c = text[i++];
        const bool dropped
            = (variable && (c == ' ' || c == '\t')) || (hasBracket && (c == '(' || c == ')'));
        if (!dropped)
            scratch.push_back(c);
    }
    if (hasBracket)
        scratch.insert(0, 1, '-');
    return scratch;
}

db::Value NumberVariableValue(
    const db::Field& field, std::string_view text, const FormatSettings& fs)
{
    std::string scratch;
    const std::string_view plain
        = PlainNumberText(text, NumberTextSource::RecordVariable, scratch, fs);
    try {
        return FieldValueFromText(field, plain, fs);
    } catch (const db::DatabaseError&) {
        // The error quotes the text as given, not the stripped one. The message is chosen by
        // isWholeNumberType rather than by the reader's own failure.
        conversionError(
            text, db::isWholeNumberType(field.type()) ? "integer value" : "floating point value");
    }
}

bool IsNumberVariableField(FieldType t)
{
    // These are exactly the types whose variable texts go through PlainNumberText.
    return db::isIntegerType(t) || db::isFloatType(t);
}

db::Value VariableValue(const db::Field& field, std::string_view text, const TFieldPropsRec* props,
    const FormatSettings& fs)
{
    if (IsNumberVariableField(field.type()))
        return NumberVariableValue(field, text, fs);
    // Every other type is read as a shown text, so a date uses the display format from props.
    return FieldValueFromShownText(field, text, props, fs);
}

} // namespace omx::plugin
