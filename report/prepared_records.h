#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Compact storage of the prepared pages' object records.
//
// A prepared page is a stream of object records: a type byte, the geometry
// (left, top, width, height), frame and fill, the evaluated text, then the
// class's tail (font, picture, shape kind...). Across a long report most of
// each record repeats: from one row's object to the next only the top
// and the text change. So records are kept split: what repeats (every byte
// of the record except its top and its text, called its style) once per
// report in a table that all pages share, and per record the style's
// number, the top and the text, with variable-length integers. Within a
// page a record's top is kept as the distance from the record before it
// (the objects of one row share their top), a text of one line without
// its line count, and a text that repeats the last one of the same style
// on the page (a customer's name on each of its rows) as a mark alone. A
// page's stream reads back byte for byte as it was written.
//
// Records that do not parse as object records (the stream header, anything
// unexpected) are kept as they are.

namespace omx
{
class Stream;
} // namespace omx

namespace omx::report
{

// One page's records in compact form.
struct CompactRecords {
    std::vector<std::uint8_t> bytes;
    // Size of the stream they stand for; the next record is written there.
    std::int64_t streamSize = 0;
    // Tells the writer which page it continues (0: none written yet).
    std::uint64_t serial = 0;
    // Records appended (the stream header included).
    std::size_t recordCount = 0;
};

class PreparedRecords
{
public:
    PreparedRecords();
    ~PreparedRecords();
    PreparedRecords(const PreparedRecords&) = delete;
    PreparedRecords& operator=(const PreparedRecords&) = delete;

    // Runs `write` on a stream positioned at the end of `page`'s stream and
    // keeps what it wrote. When `write` throws, nothing is kept.
    void append(CompactRecords& page, const std::function<void(Stream&)>& write);
    // `page`'s stream as it was written.
    std::vector<std::uint8_t> expand(const CompactRecords& page) const;
    // Forgets every style; pages appended before must not be expanded after.
    void clear();
    std::size_t styleCount() const { return m_styles.size(); }
    // Bytes held by the style table (keys only).
    std::size_t styleBytes() const { return m_styleBytes; }

    // What a page's next record refers to: the top of the record before
    // it and, per style, the text of the style's last record.
    struct LastText {
        std::uint32_t at = 0; // where its form begins in the page's bytes
        std::uint32_t size = 0;
        std::uint8_t form = 0; // 0: none yet, else the form it was kept in
    };
    struct PageState {
        std::uint64_t serial = 0;
        std::size_t size = 0; // the page's bytes when it was last written to
        std::uint32_t top = 0;
        std::vector<LastText> texts;
    };

private:
    bool appendRecord(CompactRecords& page, std::span<const std::uint8_t> record);
    // The number of the style in m_key, added when new.
    std::uint32_t styleIndex();
    // The number of the style of record `r` (its head, text list end, and
    // for a picture the position where it ends, else -1).
    std::uint32_t findStyle(std::span<const std::uint8_t> r, std::size_t head, std::size_t tailAt,
        std::int64_t pictureEnd);
    // Makes m_state that of `page`, reading the page when it is not.
    void follow(CompactRecords& page);

    std::unordered_map<std::string, std::uint32_t> m_index;
    std::vector<const std::string*> m_styles;
    // Per style, the style of the record that followed it last: the
    // objects of a band follow each other in the same order row after row,
    // so the next record's style is tried first.
    std::vector<std::uint32_t> m_next;
    std::uint32_t m_lastStyle = 0;
    std::size_t m_styleBytes = 0;
    std::vector<std::uint8_t> m_scratch;
    std::vector<std::span<const std::uint8_t>> m_lines;
    std::string m_key;
    std::vector<std::uint8_t> m_text; // a record's text in compact form
    PageState m_state;
    std::uint64_t m_serial = 0;
};

} // namespace omx::report
