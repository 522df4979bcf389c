#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace omx::db
{

using Blob = std::vector<std::uint8_t>;

// A date and time as the class library keeps it: days since 1899-12-30 in the
// whole part, the time of day to the millisecond as the fraction of a day.
// What a server holds below the millisecond (microseconds) is kept apart, so
// that a value read finds its row again; it is shown nowhere.
struct DateTimeValue {
    double days = 0.0;
    std::int32_t nanoseconds = 0; // 0 to 999,999, below the millisecond of `days`
    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// An exact decimal number as its digits: "-12.5", "0.0001", "123"; no
// exponent, no leading zeros before the point but one, no trailing zeros
// after it, no point without digits after it, never "-0".
struct DecimalValue {
    std::string digits;
    friend bool operator==(const DecimalValue&, const DecimalValue&) = default;
};

// One database value: null, a 64-bit integer, a double, UTF-8 text, bytes, a
// date-time or an exact decimal. Values are small and copyable; text and
// bytes own their data.
class Value
{
public:
    enum class Kind : std::uint8_t { Null, Integer, Float, Text, Blob, DateTime, Decimal };

    Value() = default; // null
    // Each built in place: a value read row by row is moved once, not twice.
    static Value integer(std::int64_t v) { return Value(std::in_place_index<1>, v); }
    static Value real(double v) { return Value(std::in_place_index<2>, v); }
    static Value boolean(bool v) { return integer(v ? 1 : 0); }
    static Value text(std::string v) { return Value(std::in_place_index<3>, std::move(v)); }
    static Value blob(Blob v) { return Value(std::in_place_index<4>, std::move(v)); }
    static Value dateTime(double days, std::int32_t nanoseconds = 0)
    {
        return Value(std::in_place_index<5>, DateTimeValue { days, nanoseconds });
    }
    // The exact decimal a text in the C form writes ("-0.990", "1e3",
    // "12345678901234567890.0123456789"); nothing for any other text.
    static std::optional<Value> decimal(std::string_view text);

    // Overwritten in place: text and bytes keep the storage of the text or
    // bytes the value held, so a value refilled row after row allocates
    // only when a longer one comes.
    void setText(std::string_view v)
    {
        if (auto* s = std::get_if<std::string>(&m_data))
            s->assign(v);
        else
            m_data.emplace<std::string>(v);
    }
    void setBlob(const std::uint8_t* data, std::size_t size)
    {
        if (auto* b = std::get_if<Blob>(&m_data))
            b->assign(data, data + size);
        else
            m_data.emplace<Blob>(data, data + size);
    }

    Kind kind() const noexcept { return static_cast<Kind>(m_data.index()); }
    bool isNull() const noexcept { return kind() == Kind::Null; }

    // Conversions. The to...() forms answer nothing when the value cannot be
    // read as asked (null, or text that is no number/date); the as...() forms
    // give 0, 0.0, empty text or empty bytes instead.
    // Text is read in the C form: "-12", "3.5", "1e3"; dates as ISO 8601
    // ("2024-05-01", "2024-05-01 13:45:00", "13:45:00", "2024-05-01T13:45:00.250").
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toFloat() const;
    std::optional<double> toDateTime() const;
    // What a date-time holds below the millisecond of its day number; 0
    // for every other value.
    std::int32_t subMillisecondNanoseconds() const;
    std::int64_t asInteger() const { return toInteger().value_or(0); }
    double asFloat() const { return toFloat().value_or(0.0); }
    // Text form: integers in decimal, doubles in the shortest form that reads
    // back exactly, exact decimals by their digits, date-times as ISO 8601 ("2024-05-01 13:45:00";
    // the date alone when the time is midnight), bytes as they are, null as "".
    std::string asText() const;
    Blob asBlob() const;

    // Direct access; only valid for the matching kind.
    const std::string& textRef() const { return std::get<std::string>(m_data); }
    const Blob& blobRef() const { return std::get<Blob>(m_data); }

    // Same kind and same content (1 and 1.0 are not equal; see compare()).
    friend bool operator==(const Value&, const Value&) = default;

    // Total order used by sorting and searching: null first, then numbers
    // and date-times by numeric value (exact decimals and integers exactly
    // among themselves), then text (byte order, or ASCII-case
    // folded when caseInsensitive), then bytes. Answers <0, 0 or >0.
    static int compare(const Value& a, const Value& b, bool caseInsensitive = false);

private:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob,
        DateTimeValue, DecimalValue>;
    template <std::size_t I, typename T>
    Value(std::in_place_index_t<I> kind, T&& v)
        : m_data(kind, std::forward<T>(v))
    {
    }
    Storage m_data;
};

// Date-time helpers for the class library's day numbers.
// Reads ISO 8601 date, time or date-time text (see Value); nothing on failure.
std::optional<double> parseIsoDateTime(std::string_view text);
// Whether a text is a whole number from 2^63 to 2^64 - 1 without sign or
// leading zeros: an unsigned 64-bit integer past the signed range, which is
// read, kept and bound as an exact decimal.
bool isUnsigned64Text(std::string_view text);
// Whether a text is a time a server's TIME may hold outside a day:
// hours of any number of digits, minutes and seconds, with an optional sign
// and fraction ("100:00:00", "-01:30:00.5"); such a time is kept as its text.
bool isDurationText(std::string_view text);
// Whether a text is the zero date a server's DATE or DATETIME may hold
// (MariaDB's "0000-00-00", with a time of day "0000-00-00 00:00:00" and
// any fraction): no day this program holds, such a date is kept as its text.
bool isZeroDateText(std::string_view text);
// "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" (milliseconds added when
// not zero) from a day number.
enum class DateTimePart : std::uint8_t { Date, Time, DateTime };
std::string formatIsoDateTime(double days, DateTimePart part = DateTimePart::DateTime);
// The same to the nanosecond: the day number to the millisecond, and what
// lies below it (ISO text may give up to nine digits after the second).
struct ExactDateTime {
    double days = 0.0;
    std::int32_t nanoseconds = 0;
};
std::optional<ExactDateTime> parseIsoDateTimeExact(std::string_view text);
// As formatIsoDateTime, with the digits of `nanoseconds` below the
// millisecond after the milliseconds (trailing zeros dropped).
std::string formatIsoDateTime(double days, DateTimePart part, std::int32_t nanoseconds);
// Day number from a calendar date and a time of day; nothing for an invalid date.
std::optional<double> encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
    int second = 0, int millisecond = 0);
struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTimeParts decodeDateTime(double days);

} // namespace omx::db
