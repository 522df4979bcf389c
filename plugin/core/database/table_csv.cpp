#include "plugin/core/database/table_csv.h"

#include "base/option_text.h"
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace omx::plugin
{

namespace
{

// Bytes asked of the file at a time: few system calls, a buffer that stays
// in the cache.
constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::size_t kWriteBuffer = 1 << 20;

std::string fileError(const char* what, const std::string& path, int error)
{
    return std::string(what) + " \"" + path + "\". " + std::strerror(error);
}

// The file layer's refusal in this file's words.
std::string fileError(const char* what, const std::string& path, const FileError& e)
{
    return std::string(what) + " \"" + path + "\". " + e.reason();
}

// One raw value (between delimiters) as the reader gives it: trimmed and,
// when it begins with a double quote, what lies between that quote and the
// next quote that is not doubled, doubled quotes read as one (the rest is
// dropped). Unquoting never lengthens the text, so it is done in place.
std::string_view readValue(char* begin, char* end)
{
    while (begin < end && static_cast<unsigned char>(*begin) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(end[-1]) <= ' ')
        --end;
    if (begin == end || *begin != '"')
        return std::string_view(begin, static_cast<std::size_t>(end - begin));
    const char* in = begin + 1;
    const auto* close
        = static_cast<const char*>(std::memchr(in, '"', static_cast<std::size_t>(end - in)));
    if (!close || close + 1 == end || close[1] != '"') // no doubled quote: nothing to move
        return std::string_view(in, static_cast<std::size_t>((close ? close : end) - in));
    char* out = begin;
    for (;;) {
        const auto* quote
            = static_cast<const char*>(std::memchr(in, '"', static_cast<std::size_t>(end - in)));
        const char* stop = quote ? quote : end;
        const auto length = static_cast<std::size_t>(stop - in);
        std::memmove(out, in, length);
        out += length;
        if (!quote || quote + 1 == end || quote[1] != '"')
            break;
        *out++ = '"';
        in = quote + 2;
    }
    return std::string_view(begin, static_cast<std::size_t>(out - begin));
}

// Cuts a record at every `delimiter` outside double quotes (every double
// quote toggles) into values read by readValue, each given to `value` until
// it returns false; the views point into the record, which is changed where
// values are unquoted.
template <class Value>
void eachValue(char* record, std::size_t size, std::string_view delimiter, Value value)
{
    const std::size_t dlen = delimiter.size();
    if (dlen == 0) {
        value(readValue(record, record + size));
        return;
    }
    const char d0 = delimiter[0];
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = record[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == d0
            && (dlen == 1
                || (size - i >= dlen && std::memcmp(record + i, delimiter.data(), dlen) == 0))) {
            if (!value(readValue(record + start, record + i)))
                return;
            i += dlen - 1;
            start = i + 1;
        }
    }
    value(readValue(record + start, record + size));
}

void splitRecord(char* record, std::size_t size, std::string_view delimiter,
    std::vector<std::string_view>& values)
{
    values.clear();
    eachValue(record, size, delimiter, [&](std::string_view v) {
        values.push_back(v);
        return true;
    });
}

void assignAll(const std::vector<std::string_view>& views, std::vector<std::string>& values)
{
    values.resize(views.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        values[i].assign(views[i]);
}

} // namespace

bool CsvNeedsQuotes(std::string_view value, std::string_view delimiter)
{
    if (value.find_first_of("\"\r\n") != std::string_view::npos)
        return true;
    // The reader trims what is not quoted.
    if (!value.empty()
        && (static_cast<unsigned char>(value.front()) <= ' '
            || static_cast<unsigned char>(value.back()) <= ' '))
        return true;
    return !delimiter.empty() && value.find(delimiter) != std::string_view::npos;
}

void AppendCsvValue(
    std::string& out, std::string_view value, std::string_view delimiter, bool forceQuotes)
{
    if (!forceQuotes && !CsvNeedsQuotes(value, delimiter)) {
        out.append(value);
        return;
    }
    out.push_back('"');
    for (char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string QuoteCsvValue(std::string_view value)
{
    std::string out;
    AppendCsvValue(out, value, {}, true);
    return out;
}

// ---- reader -----------------------------------------------------------------------

CsvReader::CsvReader(std::string delimiter)
    : m_delimiter(std::move(delimiter))
{
}

CsvReader::~CsvReader()
{
    if (m_file)
        std::fclose(m_file);
}

void CsvReader::openFile(const std::string& path)
{
    try {
        const int fd = openFileToRead(path);
        m_file = ::fdopen(fd, "rb");
        if (!m_file) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error(fileError("Cannot open file", path, err));
        }
    } catch (const FileError& e) {
        throw std::runtime_error(fileError("Cannot open file", path, e));
    }
    // The reader's own buffer is the only one.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_buffer.clear();
    m_pos = 0;
    m_end = 0;
    m_eof = false;
    m_line = 1;
    m_atStart = true;
}

void CsvReader::openText(std::string text)
{
    m_buffer = std::move(text);
    m_pos = 0;
    m_end = m_buffer.size();
    m_eof = true;
    m_line = 1;
    m_atStart = true;
}

// A UTF-8 byte-order mark before the first record is no part of it.
void CsvReader::skipByteOrderMark()
{
    m_atStart = false;
    while (m_end - m_pos < 3 && fill()) { }
    if (m_end - m_pos >= 3 && std::memcmp(m_buffer.data() + m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3;
}

// Moves the unread bytes to the front and reads the next block behind them.
bool CsvReader::fill()
{
    if (m_eof || !m_file)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_end < kReadBlock)
        m_buffer.resize(std::max(m_buffer.size() * 2, m_end + kReadBlock));
    const std::size_t room = m_buffer.size() - m_end;
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, room, m_file);
    m_end += got;
    if (got < room) {
        if (std::ferror(m_file))
            throw std::runtime_error("Read error: " + std::string(std::strerror(errno)));
        m_eof = true;
    }
    return got > 0;
}

// Finds the next record (without its line break): `begin` and `size`
// receive where it lies in the buffer, where it stays until the next call.
bool CsvReader::nextRecord(std::size_t& begin, std::size_t& size)
{
    std::size_t scan = 0; // offset from m_pos already scanned
    bool quoted = false;
    std::size_t lines = 0;
    for (;;) {
        const char* data = m_buffer.data() + m_pos;
        const std::size_t available = m_end - m_pos;
        while (scan < available) {
            const auto* lf
                = static_cast<const char*>(std::memchr(data + scan, '\n', available - scan));
            const std::size_t lineEnd = lf ? static_cast<std::size_t>(lf - data) : available;
            // Every double quote before the line break toggles.
            for (const char* q = data + scan; (q = static_cast<const char*>(std::memchr(q, '"',
                                                   static_cast<std::size_t>(data + lineEnd - q))));
                 ++q)
                quoted = !quoted;
            if (!lf) {
                scan = available;
                break;
            }
            if (!quoted) {
                begin = m_pos;
                size = lineEnd > 0 && data[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
                m_recordLine = m_line;
                m_line += lines + 1;
                m_pos += lineEnd + 1;
                return true;
            }
            ++lines;
            scan = lineEnd + 1;
        }
        if (!fill()) {
            if (available == 0)
                return false;
            // A quoted value still open at the end of the file: its record
            // was cut short (or its quote is stray), and is refused rather
            // than read as whatever follows the quote.
            if (quoted) {
                m_recordLine = m_line;
                throw CsvFormatError(
                    "A value's double quote is not closed before the end of the file.");
            }
            begin = m_pos;
            size = available;
            m_recordLine = m_line;
            m_line += lines;
            m_pos += available;
            return true;
        }
        // fill() moved the unread bytes to the front of the buffer; `scan`
        // counts from there.
    }
}

CsvTextOptions ReadCsvTextOptions()
{
    CsvTextOptions o;
    GetOptionRaw("Delimiter", o.delimiter);
    o.includeHidden = IsOptionTrue("IncludeHidden");
    o.forceQuotes = IsOptionTrue("ForceQuotes");
    return o;
}

void SplitCsvRecord(
    std::string_view record, std::string_view delimiter, std::vector<std::string>& values)
{
    std::string copy(record);
    std::vector<std::string_view> views;
    splitRecord(copy.data(), copy.size(), delimiter, views);
    assignAll(views, values);
}

bool CsvReader::next(std::vector<std::string_view>& values, std::size_t maxValues)
{
    values.clear();
    return nextEach([&](std::string_view v) {
        if (values.size() >= maxValues)
            return false;
        values.push_back(v);
        return values.size() < maxValues;
    });
}

bool CsvReader::nextEach(const std::function<bool(std::string_view)>& value)
{
    if (m_atStart)
        skipByteOrderMark();
    std::size_t begin = 0, size = 0;
    while (nextRecord(begin, size)) {
        char* record = m_buffer.data() + begin;
        if (trimView(std::string_view(record, size)).empty())
            continue;
        eachValue(record, size, m_delimiter, value);
        return true;
    }
    return false;
}

bool CsvReader::next(std::vector<std::string>& values)
{
    if (!next(m_views)) {
        values.clear();
        return false;
    }
    assignAll(m_views, values);
    return true;
}

// ---- writer -----------------------------------------------------------------------

CsvWriter::~CsvWriter() = default;

void CsvWriter::open(const std::string& path, bool append)
{
    m_path = path;
    m_buffer.clear();
    m_buffer.reserve(kWriteBuffer + 4096);
    try {
        if (append) {
            m_append = std::make_unique<AppendFile>(path);
            if (m_append->lastByte() >= 0 && m_append->lastByte() != '\r'
                && m_append->lastByte() != '\n')
                m_buffer.append("\r\n");
        } else {
            m_file = std::make_unique<ReplacementFile>(path);
        }
    } catch (const FileError& e) {
        m_file.reset();
        m_append.reset();
        throw std::runtime_error(fileError("Cannot create file", path, e));
    }
}

void CsvWriter::write(std::string_view text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= kWriteBuffer)
        flush();
}

void CsvWriter::writeLine(std::string_view line)
{
    m_buffer.append(line);
    m_buffer.append("\r\n");
    if (m_buffer.size() >= kWriteBuffer)
        flush();
}

void CsvWriter::flush()
{
    if ((!m_file && !m_append) || m_buffer.empty())
        return;
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(m_buffer.data()), m_buffer.size());
    try {
        if (m_append)
            m_append->write(bytes);
        else
            m_file->write(bytes);
    } catch (const FileError& e) {
        // A failed write ends the file: what was written is undone.
        m_file.reset();
        m_append.reset();
        throw std::runtime_error(fileError("Cannot write file", m_path, e));
    }
    m_buffer.clear();
}

void CsvWriter::close()
{
    if (!m_file && !m_append)
        return;
    flush();
    const auto file = std::move(m_file);
    const auto append = std::move(m_append);
    try {
        if (append)
            append->commit();
        else
            file->commit();
    } catch (const FileError& e) {
        throw std::runtime_error(fileError("Cannot write file", m_path, e));
    }
}

} // namespace omx::plugin
