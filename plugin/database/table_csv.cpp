/*
 * Reads and writes delimited text records. The reader takes a file in 16 KB blocks, or a text held
 * whole, in one buffer whose consumed part is dropped at each refill; it skips a leading UTF-8
 * byte-order mark, passes over blank records and splits each other record into trimmed, unquoted
 * values. The writer collects lines ending in CR LF and writes them once 1 MB has gathered, and on
 * close. A value is quoted only when the reader would otherwise misread it, unless quotes are
 * forced.
 */
#include "plugin/database/table_csv.h"

#include "base/text.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace omx::plugin
{

namespace
{

// Each refill asks for this many bytes; a shorter read marks the end of the file.
constexpr std::size_t kReadBlock = 16384;
// open reserves 4096 bytes beyond this, room for the line that crosses the threshold before the
// flush.
constexpr std::size_t kWriteBuffer = 1 << 20;

// The caller passes errno as it was right after the failing call, so the reason matches that
// failure.
std::string fileError(const char* what, const std::string& path, int error)
{
    return std::string(what) + " \"" + path + "\". " + std::strerror(error);
}

// What lies between the leading quote and the next quote that is not
// doubled; doubled quotes read as one; the rest is dropped.
void unquoteInto(std::string_view s, std::string& out)
{
    out.clear();
    // Starts at 1 to skip the leading quote the caller found. Example: "a""b"c yields a"b, and the
    // trailing c is dropped; an unclosed "ab yields ab.
    std::size_t i = 1;
    while (i < s.size()) {
        const void* hit = std::memchr(s.data() + i, '"', s.size() - i);
        if (!hit) {
            out.append(s.substr(i));
            return;
        }
        const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        out.append(s.substr(i, q - i));
        if (q + 1 < s.size() && s[q + 1] == '"') {
            out.push_back('"');
            i = q + 2;
        } else {
            return;
        }
    }
}

void assignValue(std::string_view raw, std::string& out)
{
    // Only a value whose trimmed form starts with a quote is unquoted, so blanks inside quotes
    // survive while those outside are lost.
    const std::string_view v = trimView(raw);
    if (!v.empty() && v.front() == '"')
        unquoteInto(v, out);
    else
        out.assign(v);
}

} // namespace

bool CsvNeedsQuotes(std::string_view value, std::string_view delimiter)
{
    // The reader flips its quoted state at every quote and ends a record at each LF outside
    // quotes, so these characters must sit inside quotes.
    if (value.find_first_of("\"\r\n") != std::string_view::npos)
        return true;
    // The reader trims what is not quoted.
    if (!value.empty()
        && (static_cast<unsigned char>(value.front()) <= ' '
            || static_cast<unsigned char>(value.back()) <= ' '))
        return true;
    // An empty delimiter never calls for quotes.
    return !delimiter.empty() && value.find(delimiter) != std::string_view::npos;
}

void AppendCsvValue(
    std::string& out, std::string_view value, std::string_view delimiter, bool forceQuotes)
{
    if (!forceQuotes && !CsvNeedsQuotes(value, delimiter)) {
        out.append(value);
        return;
    }
    // Each quote is doubled, the form the reader turns back into one.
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
    // An empty delimiter with forced quotes always quotes: ab"c becomes "ab""c".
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
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        throw std::runtime_error(fileError("Cannot open file", path, errno));
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
    m_line = 1;
    m_atStart = true;
}

void CsvReader::openText(std::string text)
{
    m_buffer = std::move(text);
    m_pos = 0;
    // End of file is set at once, so fill never reads and the whole text is the buffer.
    m_eof = true;
    m_line = 1;
    m_atStart = true;
}

// A UTF-8 byte-order mark before the first record is no part of it.
void CsvReader::skipByteOrderMark()
{
    m_atStart = false;
    // Reads until three bytes are at hand or no data is left; a shorter remainder does not compare
    // equal.
    while (m_buffer.size() - m_pos < 3 && fill()) { }
    if (m_buffer.compare(m_pos, 3, "\xEF\xBB\xBF") == 0)
        m_pos += 3;
}

bool CsvReader::fill()
{
    if (m_eof || !m_file)
        return false;
    // Dropping the consumed part shifts the data, which is why a record view lasts only until the
    // next call.
    if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    const std::size_t old = m_buffer.size();
    m_buffer.resize(old + kReadBlock);
    const std::size_t got = std::fread(m_buffer.data() + old, 1, kReadBlock, m_file);
    m_buffer.resize(old + got);
    if (got < kReadBlock) {
        // A short read is an error only when the stream says so; otherwise it is the end of the
        // file.
        if (std::ferror(m_file))
            throw std::runtime_error("Read error: " + std::string(std::strerror(errno)));
        m_eof = true;
    }
    return got > 0;
}

// Cuts the next record (without its line break) from the buffer. The view
// stays valid until the next call.
bool CsvReader::nextRecord(std::string_view& record)
{
    // State carried across refills: bytes already checked are not scanned again, and the quoted
    // state and counted line breaks are kept.
    std::size_t scan = 0; // offset from m_pos already scanned
    bool quoted = false;
    std::size_t lines = 0;
    for (;;) {
        const char* data = m_buffer.data() + m_pos;
        const std::size_t size = m_buffer.size() - m_pos;
        for (std::size_t i = scan; i < size; ++i) {
            const char c = data[i];
            // A doubled quote flips the state twice, so the record stays inside its quotes.
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\n') {
                if (!quoted) {
                    // A CR before the LF is left out. Example: "a,b\r\nc" gives the record a,b and
                    // moves the position 5 bytes.
                    const std::size_t end = (i > 0 && data[i - 1] == '\r') ? i - 1 : i;
                    record = std::string_view(data, end);
                    m_recordLine = m_line;
                    m_line += lines + 1;
                    m_pos += i + 1;
                    return true;
                }
                // Line breaks inside quotes are counted so m_line stays the physical line and
                // m_recordLine the record's first line.
                ++lines;
            }
        }
        scan = size;
        // With no more data, what is left without a final line break is the last record.
        if (!fill()) {
            if (size == 0)
                return false;
            record = std::string_view(m_buffer.data() + m_pos, size);
            m_recordLine = m_line;
            m_line += lines;
            m_pos += size;
            return true;
        }
        // fill() moved the unread data to the front of the buffer; `scan`
        // counts from there.
    }
}

void SplitCsvRecord(
    std::string_view record, std::string_view delimiter, std::vector<std::string>& values)
{
    // Existing strings in `values` are reused; the resize at the end drops any left over from a
    // longer earlier record.
    std::size_t count = 0;
    auto emit = [&](std::string_view raw) {
        if (count == values.size())
            values.emplace_back();
        assignValue(raw, values[count++]);
    };
    const std::size_t dlen = delimiter.size();
    if (dlen == 0) {
        emit(record);
        values.resize(count);
        return;
    }
    const char d0 = delimiter[0];
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == d0 && (dlen == 1 || record.compare(i, dlen, delimiter) == 0)) {
            emit(record.substr(start, i - start));
            i += dlen - 1;
            start = i + 1;
        }
    }
    // The last value is always emitted, so "a," gives two values, the second empty.
    emit(record.substr(start));
    values.resize(count);
}

bool CsvReader::next(std::vector<std::string>& values)
{
    if (m_atStart)
        skipByteOrderMark();
    std::string_view record;
    while (nextRecord(record)) {
        // Blank records are skipped; their lines are still counted.
        if (trimView(record).empty())
            continue;
        SplitCsvRecord(record, m_delimiter, values);
        return true;
    }
    values.clear();
    return false;
}

// ---- writer -----------------------------------------------------------------------

CsvWriter::~CsvWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void CsvWriter::open(const std::string& path, bool append)
{
    m_path = path;
    m_buffer.clear();
    m_buffer.reserve(kWriteBuffer + 4096);
    if (append) {
        // r+b keeps the file's contents; a missing file falls through to be created.
        m_file = std::fopen(path.c_str(), "r+b");
        if (!m_file && errno != ENOENT)
            throw std::runtime_error(fileError("Cannot open file", path, errno));
        if (m_file) {
            if (std::fseek(m_file, 0, SEEK_END) != 0)
                throw std::runtime_error(fileError("Cannot open file", path, errno));
            const long size = std::ftell(m_file);
            if (size > 0) {
                std::fseek(m_file, -1, SEEK_END);
                const int last = std::fgetc(m_file);
                std::fseek(m_file, 0, SEEK_END);
                // When the file does not end in a line break, CR LF is queued so the first new
                // line starts on its own line.
                if (last != '\r' && last != '\n')
                    m_buffer.append("\r\n");
            }
            return;
        }
    }
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        throw std::runtime_error(fileError("Cannot create file", path, errno));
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
    if (!m_file || m_buffer.empty())
        return;
    // A short write throws and keeps the buffer.
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        throw std::runtime_error(fileError("Cannot write file", m_path, errno));
    m_buffer.clear();
}

void CsvWriter::close()
{
    if (!m_file)
        return;
    flush();
    const bool failed = std::fclose(m_file) != 0;
    // Cleared before throwing so the destructor does not close the file a second time.
    m_file = nullptr;
    if (failed)
        throw std::runtime_error(fileError("Cannot write file", m_path, errno));
}

} // namespace omx::plugin
