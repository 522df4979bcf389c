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
// whole part, the time of day as the fraction of a day.
struct DateTimeValue {
    double days = 0.0;
    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// One database value: null, a 64-bit integer, a double, UTF-8 text, bytes or
// a date-time. Values are small and copyable; text and bytes own their data.
class Value
{
public:
    enum class Kind : std::uint8_t { Null, Integer, Float, Text, Blob, DateTime };

    Value() = default; // null
    // Each built in place: a value read row by row is moved once, not twice.
    static Value integer(std::int64_t v) { return Value(std::in_place_index<1>, v); }
    static Value real(double v) { return Value(std::in_place_index<2>, v); }
    static Value boolean(bool v) { return integer(v ? 1 : 0); }
    static Value text(std::string v) { return Value(std::in_place_index<3>, std::move(v)); }
    static Value blob(Blob v) { return Value(std::in_place_index<4>, std::move(v)); }
    static Value dateTime(double days)
    {
        return Value(std::in_place_index<5>, DateTimeValue { days });
    }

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
    std::int64_t asInteger() const { return toInteger().value_or(0); }
    double asFloat() const { return toFloat().value_or(0.0); }
    // Text form: integers in decimal, doubles in the shortest form that reads
    // back exactly, date-times as ISO 8601 ("2024-05-01 13:45:00"; the date
    // alone when the time is midnight), bytes as they are, null as "".
    std::string asText() const;
    Blob asBlob() const;

    // Direct access; only valid for the matching kind.
    const std::string& textRef() const { return std::get<std::string>(m_data); }
    const Blob& blobRef() const { return std::get<Blob>(m_data); }

    // Same kind and same content (1 and 1.0 are not equal; see compare()).
    friend bool operator==(const Value&, const Value&) = default;

    // Total order used by sorting and searching: null first, then numbers
    // and date-times by numeric value, then text (byte order, or ASCII-case
    // folded when caseInsensitive), then bytes. Answers <0, 0 or >0.
    static int compare(const Value& a, const Value& b, bool caseInsensitive = false);

private:
    using Storage
        = std::variant<std::monostate, std::int64_t, double, std::string, Blob, DateTimeValue>;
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
// "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" (milliseconds added when
// not zero) from a day number.
enum class DateTimePart : std::uint8_t { Date, Time, DateTime };
std::string formatIsoDateTime(double days, DateTimePart part = DateTimePart::DateTime);
// Day number from a calendar date and a time of day; nothing for an invalid date.
std::optional<double> encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
    int second = 0, int millisecond = 0);
struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTimeParts decodeDateTime(double days);

} // namespace omx::db
