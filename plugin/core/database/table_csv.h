#pragma once

#include "base/byte_stream.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Delimited text files as the table object writes and reads them: UTF-8
// text without a byte-order mark, records ending in CR LF, values separated
// by a delimiter of any length and enclosed in double quotes (inner double
// quotes doubled) when they hold the delimiter, a double quote, CR or LF, or
// begin or end with a blank or control character. A byte-order mark at the
// start of a file that is read is skipped.
// A quoted value may span several lines. No database knowledge here.

namespace omx::plugin
{

// True when `value` must be quoted: it holds the delimiter (when not
// empty), a double quote, CR or LF, or begins or ends with a character up
// to U+0020 (which the reader would trim).
bool CsvNeedsQuotes(std::string_view value, std::string_view delimiter);

// Appends `value` to `out`, in double quotes with inner quotes doubled when
// `forceQuotes` or CsvNeedsQuotes.
void AppendCsvValue(
    std::string& out, std::string_view value, std::string_view delimiter, bool forceQuotes);

// The value in double quotes, inner double quotes doubled.
std::string QuoteCsvValue(std::string_view value);

// The options every action on delimited texts reads from the option list
// ParseOptions filled: Delimiter, taken as written ("," when absent), and
// for record texts and exported rows IncludeHidden and ForceQuotes.
struct CsvTextOptions {
    std::string delimiter = ",";
    bool includeHidden = false;
    bool forceQuotes = false;
};
CsvTextOptions ReadCsvTextOptions();

// Cuts one record at every `delimiter` outside double quotes and reads each
// value as CsvReader does (trimmed, then unquoted when it begins with a
// double quote). An empty delimiter gives the whole record as one value.
void SplitCsvRecord(
    std::string_view record, std::string_view delimiter, std::vector<std::string>& values);

// Reads the records of a delimited text, one at a time.
//
// A record ends at a line break outside double quotes: CR LF or a lone LF
// (a lone CR is part of the line). Inside double quotes line breaks belong
// to the value, so a quoted value may span lines; a quote left open runs to
// the end of the file. Records that are empty after trimming are skipped.
// A record is cut at every occurrence of the delimiter outside double
// quotes (every double quote toggles); each value is trimmed (characters up
// to U+0020) and, when it then begins with a double quote, unquoted: what
// lies between that quote and the next quote that is not doubled, doubled
// quotes read as one; anything after the closing quote is dropped. An empty
// delimiter leaves the whole record as one value. NUL bytes are data.
// A record the reader refuses (a quoted value still open at the end of the
// file); recordLine() tells the line it began on.
class CsvFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CsvReader
{
public:
    explicit CsvReader(std::string delimiter);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Reads from the file at `path`; raises std::runtime_error with the file
    // layer's message ("Cannot open file "<path>". <reason>") when it cannot
    // be opened for reading.
    void openFile(const std::string& path);
    // Reads from `text` (kept by the reader).
    void openText(std::string text);

    // The next non-blank record's values into `values` (its previous content
    // replaced); false at the end. Raises std::runtime_error for a read error
    // and CsvFormatError for a record cut short inside its quotes.
    bool next(std::vector<std::string>& values);
    // The same without copies: the views point into the reader's buffer and
    // stay valid until the next call to next() or open*(). At most
    // `maxValues` values are read; the rest of the record is skipped.
    bool next(std::vector<std::string_view>& values,
        std::size_t maxValues = std::numeric_limits<std::size_t>::max());
    // The same one value at a time, without a list: `value` is called with
    // each, in order, until it returns false. Memory beyond the record's
    // own stays the same however many values it holds.
    bool nextEach(const std::function<bool(std::string_view)>& value);

    // 1-based line on which the record last returned began.
    std::size_t recordLine() const { return m_recordLine; }

private:
    bool fill();
    bool nextRecord(std::size_t& begin, std::size_t& size);
    void skipByteOrderMark();

    std::string m_delimiter;
    std::FILE* m_file = nullptr;
    std::string m_buffer; // read bytes are [m_pos, m_end); records are unquoted in place
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::vector<std::string_view> m_views;
    bool m_eof = false;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 0;
    bool m_atStart = true;
};

// Writes records to a file through a large buffer, whole records at a time.
// A new file is written beside its target (base's ReplacementFile) and put
// in its place by close() once every byte was written; an append writes only
// the records it adds, to the end of the file (base's AppendFile). Either
// way a writer destroyed without close(), or a write that fails, leaves an
// earlier file as it was.
class CsvWriter
{
public:
    CsvWriter() = default;
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Starts the file (an existing one is replaced), or with `append` goes
    // on at the end of an existing file, after CR LF when that does not end
    // with a line break (CR or LF); a missing file is created. A path that
    // names no regular file, a read-only file or a file in use is refused.
    // Raises std::runtime_error with the file layer's message on failure.
    void open(const std::string& path, bool append);
    // Appends text to the output.
    void write(std::string_view text);
    // `line` followed by CR LF.
    void writeLine(std::string_view line);
    // Writes what is left and puts the file in place of its target; raises
    // std::runtime_error when writing failed (the target is left as it was).
    void close();

private:
    void flush();
    std::unique_ptr<ReplacementFile> m_file;
    std::unique_ptr<AppendFile> m_append;
    std::string m_path;
    std::string m_buffer;
};

} // namespace omx::plugin
