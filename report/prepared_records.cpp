#include "report/prepared_records.h"

#include "base/byte_stream.h"
#include "report/model_types.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace omx::report
{

namespace
{

// Where a record's parts lie (prepared form): the type byte and, for type
// 10, the class name; the geometry; frame and fill; the text list; the tail.
constexpr std::size_t kGeometrySize = 16; // left, top, width, height (i32)
// A style keeps left, width and height (columns repeat them row after row);
// each record its top.
constexpr std::size_t kStyleGeometrySize = 12;
constexpr std::size_t kFrameSize = 18; // flags .. fill colour
// A picture's tail: a byte, then the stream position where the picture ends.
constexpr std::size_t kPictureEndAt = 1;
constexpr std::size_t kPictureTailMin = 5;

std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t getU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t zigzag(std::uint32_t v)
{
    return (v << 1) ^ (0u - (v >> 31));
}

std::uint32_t unzigzag(std::uint32_t v)
{
    return (v >> 1) ^ (0u - (v & 1));
}

[[noreturn]] void damagedStore(std::size_t at)
{
    throw StreamError("prepared records damaged", static_cast<std::int64_t>(at));
}

// Reads our own compact bytes; every read is checked.
class CompactReader
{
public:
    explicit CompactReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    std::uint64_t varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd())
                damagedStore(m_pos);
            const std::uint8_t b = m_bytes[m_pos++];
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        damagedStore(m_pos);
    }
    std::span<const std::uint8_t> bytes(std::uint64_t count)
    {
        if (count > m_bytes.size() - m_pos)
            damagedStore(m_pos);
        auto out = m_bytes.subspan(m_pos, static_cast<std::size_t>(count));
        m_pos += static_cast<std::size_t>(count);
        return out;
    }

    std::size_t position() const { return m_pos; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// The forms a record's text is kept in; the record's tag is the style's
// number times four plus the form, plus one (0 marks a record kept as it
// was written).
constexpr std::uint8_t kOneLine = 1; // the line's length and bytes
constexpr std::uint8_t kLines = 2; // the line count, then each line so
constexpr std::uint8_t kRepeat = 3; // the text of the style's last record

// Reads a text in `form` (kOneLine or kLines) into `lines`.
void readText(
    CompactReader& in, std::uint8_t form, std::vector<std::span<const std::uint8_t>>& lines)
{
    lines.clear();
    const std::uint64_t count = form == kOneLine ? 1 : in.varint();
    if (count > 0xFFFF)
        damagedStore(in.position());
    for (std::uint64_t i = 0; i < count; ++i)
        lines.push_back(in.bytes(in.varint()));
}

// Reads a page's compact bytes record by record, keeping `state` as the
// writer kept it: `raw(bytes)` for a record kept as written,
// `record(style, top, lines)` for an object record.
template <class Raw, class Record>
void walkPage(std::span<const std::uint8_t> bytes, std::size_t styleCount,
    PreparedRecords::PageState& state, std::vector<std::span<const std::uint8_t>>& lines, Raw raw,
    Record record)
{
    state.top = 0;
    state.texts.clear();
    CompactReader in(bytes);
    while (!in.atEnd()) {
        const std::uint64_t tag = in.varint();
        if (tag == 0) {
            raw(in.bytes(in.varint()));
            continue;
        }
        const std::uint64_t style = (tag - 1) >> 2;
        const auto form = static_cast<std::uint8_t>((tag - 1) & 3);
        if (form == 0 || style >= styleCount)
            damagedStore(in.position());
        state.top += unzigzag(static_cast<std::uint32_t>(in.varint()));
        if (state.texts.size() <= style)
            state.texts.resize(static_cast<std::size_t>(style) + 1);
        PreparedRecords::LastText& last = state.texts[static_cast<std::size_t>(style)];
        if (form == kRepeat) {
            if (last.form == 0)
                damagedStore(in.position());
            CompactReader text(bytes.subspan(last.at, last.size));
            readText(text, last.form, lines);
        } else {
            const std::size_t at = in.position();
            readText(in, form, lines);
            last = { static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(in.position() - at),
                form };
        }
        record(static_cast<std::size_t>(style), state.top, lines);
    }
}

// The stream objects write their records to: it continues the page's
// stream, so positions written into a record (a picture's end) are those
// of the page. It writes into a buffer kept from record to record; the
// record is its first size() - base bytes. The rest of the buffer is the
// put area, so the small fields of a record are copied without a call.
class PageTailStream : public Stream
{
public:
    PageTailStream(std::vector<std::uint8_t>& buffer, std::int64_t base)
        : m_bytes(buffer)
        , m_base(base)
    {
        if (m_bytes.size() < 256)
            m_bytes.resize(256);
        openPutArea();
    }

    std::span<const std::uint8_t> record()
    {
        takePutArea();
        return { m_bytes.data(), m_size };
    }

    std::size_t read(void* buffer, std::size_t count) override
    {
        takePutArea();
        if (m_pos >= m_size)
            return 0;
        const std::size_t n = std::min(count, m_size - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        openPutArea();
        return n;
    }
    void write(const void* data, std::size_t count) override
    {
        takePutArea();
        if (count == 0)
            return;
        const std::size_t end = m_pos + count;
        if (end > m_bytes.size())
            m_bytes.resize(std::max(end, 2 * m_bytes.size()));
        // A write after a seek past the end fills the gap with zeros.
        if (m_pos > m_size)
            std::memset(m_bytes.data() + m_size, 0, m_pos - m_size);
        std::memcpy(m_bytes.data() + m_pos, data, count);
        m_pos = end;
        m_size = std::max(m_size, end);
        openPutArea();
    }
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override
    {
        takePutArea();
        const std::int64_t from = origin == SeekOrigin::Begin ? 0
            : origin == SeekOrigin::Current                   ? m_base + std::int64_t(m_pos)
                                                              : size();
        const std::int64_t to = from + offset;
        // What came before belongs to records already kept.
        if (to < m_base)
            throw StreamError("seek before the record being written", to);
        m_pos = static_cast<std::size_t>(to - m_base);
        openPutArea();
        return to;
    }
    std::int64_t size() override
    {
        takePutArea();
        return m_base + std::int64_t(m_size);
    }

private:
    // Takes in what put() wrote: the position moved, the record may be longer.
    void takePutArea()
    {
        if (!m_putAt)
            return;
        m_pos = static_cast<std::size_t>(m_putAt - m_bytes.data());
        m_size = std::max(m_size, m_pos);
    }
    // The buffer from the position on, unless the position lies past the
    // record's end (the gap is filled by write()).
    void openPutArea()
    {
        if (m_pos <= m_size && m_pos <= m_bytes.size()) {
            m_putAt = m_bytes.data() + m_pos;
            m_putEnd = m_bytes.data() + m_bytes.size();
        } else {
            m_putAt = m_putEnd = nullptr;
        }
    }

    std::vector<std::uint8_t>& m_bytes;
    std::int64_t m_base;
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
};

// Length of the type byte and class name that begin a record or a style;
// 0 when they run past `size`.
std::size_t headSize(const std::uint8_t* p, std::size_t size)
{
    if (size < 1)
        return 0;
    if (p[0] != gtAddIn)
        return 1;
    if (size < 3)
        return 0;
    const std::size_t n = 1 + 2 + getU16(p + 1) + 1;
    return n <= size ? n : 0;
}

// The text list at `at` as the writer writes it (count, then each line's
// length and bytes, 13 between lines, 0 after the last); its lines go to
// `lines`. Answers the list's end, or 0 when the bytes are not in that form.
std::size_t parseTextList(std::span<const std::uint8_t> r, std::size_t at,
    std::vector<std::span<const std::uint8_t>>& lines)
{
    lines.clear();
    if (r.size() - at < 2)
        return 0;
    const std::uint16_t count = getU16(&r[at]);
    at += 2;
    if (count == 0)
        return (at < r.size() && r[at] == 0) ? at + 1 : 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (r.size() - at < 2)
            return 0;
        const std::size_t n = getU16(&r[at]);
        at += 2;
        if (r.size() - at < n + 1)
            return 0;
        lines.push_back(r.subspan(at, n));
        at += n;
        if (r[at] != (i + 1 < count ? 13 : 0))
            return 0;
        ++at;
    }
    return at;
}

} // namespace

PreparedRecords::PreparedRecords() = default;
PreparedRecords::~PreparedRecords() = default;

void PreparedRecords::clear()
{
    m_styles.clear();
    m_index.clear();
    m_next.clear();
    m_lastStyle = 0;
    m_styleBytes = 0;
    m_state = {};
}

void PreparedRecords::follow(CompactRecords& page)
{
    if (page.serial == 0)
        page.serial = ++m_serial;
    if (m_state.serial == page.serial && m_state.size == page.bytes.size())
        return;
    // Another page than the last one written to: its state is read back.
    m_state.serial = page.serial;
    walkPage(
        page.bytes, m_styles.size(), m_state, m_lines, [](auto) {}, [](auto, auto, auto&) {});
    m_state.size = page.bytes.size();
}

void PreparedRecords::append(CompactRecords& page, const std::function<void(Stream&)>& write)
{
    follow(page);
    PageTailStream sink(m_scratch, page.streamSize);
    write(sink);
    const std::span<const std::uint8_t> record = sink.record();
    if (record.empty())
        return;
    if (!appendRecord(page, record)) {
        putVarint(page.bytes, 0);
        putVarint(page.bytes, record.size());
        page.bytes.insert(page.bytes.end(), record.begin(), record.end());
    }
    page.streamSize += static_cast<std::int64_t>(record.size());
    ++page.recordCount;
    m_state.size = page.bytes.size();
}

std::uint32_t PreparedRecords::findStyle(
    std::span<const std::uint8_t> r, std::size_t head, std::size_t tailAt, std::int64_t pictureEnd)
{
    constexpr std::uint32_t none = ~std::uint32_t(0);
    std::uint32_t style = none;
    // A style is the record without its top and its text: compared in
    // place with the guess, built only when that is not it.
    const std::size_t fixed = kStyleGeometrySize + kFrameSize;
    const std::size_t tail = r.size() - tailAt;
    if (m_lastStyle < m_next.size() && r[0] != gtPicture) {
        const std::uint32_t guess = m_next[m_lastStyle];
        if (guess != none) {
            const std::string& kept = *m_styles[guess];
            const auto* k = reinterpret_cast<const std::uint8_t*>(kept.data());
            if (kept.size() == head + fixed + tail && std::memcmp(k, r.data(), head + 4) == 0
                && std::memcmp(k + head + 4, r.data() + head + 8, fixed - 4) == 0
                && std::memcmp(k + head + fixed, r.data() + tailAt, tail) == 0)
                style = guess;
        }
    }
    if (style == none) {
        const auto* key = reinterpret_cast<const char*>(r.data());
        m_key.assign(key, head);
        m_key.append(key + head, 4); // left
        m_key.append(key + head + 8, 8); // width, height
        m_key.append(key + head + kGeometrySize, kFrameSize);
        m_key.append(key + tailAt, tail);
        if (pictureEnd >= 0) {
            // The picture's end is where the record ends; the style keeps
            // no position, so one picture on many pages is kept once.
            std::fill_n(m_key.end() - std::ptrdiff_t(tail) + kPictureEndAt, 4, '\0');
        }
        style = styleIndex();
        if (m_lastStyle < m_next.size())
            m_next[m_lastStyle] = style;
    }
    if (m_next.size() <= style)
        m_next.resize(std::size_t(style) + 1, none);
    m_lastStyle = style;
    return style;
}

std::uint32_t PreparedRecords::styleIndex()
{
    const auto it = m_index.find(m_key);
    if (it != m_index.end())
        return it->second;
    const auto index = static_cast<std::uint32_t>(m_styles.size());
    const auto added = m_index.emplace(m_key, index).first;
    m_styles.push_back(&added->first);
    m_styleBytes += m_key.size();
    return index;
}

// Keeps one object record in compact form; false when it is not one.
bool PreparedRecords::appendRecord(CompactRecords& page, std::span<const std::uint8_t> r)
{
    const std::size_t head = headSize(r.data(), r.size());
    if (head == 0 || r.size() < head + kGeometrySize + kFrameSize)
        return false;
    const std::size_t listAt = head + kGeometrySize + kFrameSize;
    auto& lines = m_lines;
    const std::size_t tailAt = parseTextList(r, listAt, lines);
    if (tailAt == 0)
        return false;
    std::int64_t pictureEnd = -1;
    if (r[0] == gtPicture) {
        // A picture's record must end where its tail says.
        const std::size_t tail = r.size() - tailAt;
        pictureEnd = page.streamSize + std::int64_t(r.size());
        if (tail < kPictureTailMin
            || std::int32_t(getU32(&r[tailAt + kPictureEndAt])) != pictureEnd)
            return false;
    }
    const std::uint32_t style = findStyle(r, head, tailAt, pictureEnd);
    m_text.clear();
    std::uint8_t form = lines.size() == 1 ? kOneLine : kLines;
    if (form == kLines)
        putVarint(m_text, lines.size());
    for (const auto& line : lines) {
        putVarint(m_text, line.size());
        m_text.insert(m_text.end(), line.begin(), line.end());
    }
    if (m_state.texts.size() <= style)
        m_state.texts.resize(std::size_t(style) + 1);
    LastText& last = m_state.texts[style];
    if (last.form == form && last.size == m_text.size()
        && std::equal(m_text.begin(), m_text.end(), page.bytes.begin() + last.at))
        form = kRepeat;
    const std::uint32_t top = getU32(&r[head + 4]);
    putVarint(page.bytes, (std::uint64_t(style) << 2 | form) + 1);
    putVarint(page.bytes, zigzag(top - m_state.top));
    m_state.top = top;
    if (form != kRepeat) {
        last = { static_cast<std::uint32_t>(page.bytes.size()),
            static_cast<std::uint32_t>(m_text.size()), form };
        page.bytes.insert(page.bytes.end(), m_text.begin(), m_text.end());
    }
    return true;
}

std::vector<std::uint8_t> PreparedRecords::expand(const CompactRecords& page) const
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(page.streamSize));
    PageState state;
    std::vector<std::span<const std::uint8_t>> lines;
    walkPage(
        page.bytes, m_styles.size(), state, lines,
        [&out](
            std::span<const std::uint8_t> raw) { out.insert(out.end(), raw.begin(), raw.end()); },
        [&](std::size_t style, std::uint32_t top, const auto& text) {
            const std::string& kept = *m_styles[style];
            const auto* s = reinterpret_cast<const std::uint8_t*>(kept.data());
            const std::size_t head = headSize(s, kept.size());
            out.insert(out.end(), s, s + head + 4); // left
            putU32(out, top);
            const std::uint8_t* frame = s + head + kStyleGeometrySize;
            out.insert(out.end(), s + head + 4, frame); // width, height
            out.insert(out.end(), frame, frame + kFrameSize);
            putU16(out, static_cast<std::uint16_t>(text.size()));
            for (std::size_t i = 0; i < text.size(); ++i) {
                putU16(out, static_cast<std::uint16_t>(text[i].size()));
                out.insert(out.end(), text[i].begin(), text[i].end());
                if (i + 1 < text.size())
                    out.push_back(13);
            }
            out.push_back(0);
            const std::size_t tailAt = out.size();
            out.insert(out.end(), frame + kFrameSize, s + kept.size());
            if (s[0] == gtPicture) {
                const auto end = static_cast<std::uint32_t>(out.size());
                for (int i = 0; i < 4; ++i)
                    out[tailAt + kPictureEndAt + i] = static_cast<std::uint8_t>(end >> (8 * i));
            }
        });
    return out;
}

} // namespace omx::report
