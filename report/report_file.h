#pragma once

#include "base/font_spec.h"
#include "report/model.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The records of report files, of reports embedded in form files and of
// prepared pages. All integers are little-endian; texts are stored as
// their bytes.
//
// Readers check every length and position against the stream before using
// it and never allocate more than the stream can back. Writers refuse what
// the format cannot hold (ReportFileError) instead of storing something
// that would read back differently.

namespace omx::report
{

// A report stream that is damaged, or a value the format cannot store.
// offset() is the stream position where it was found (-1 for the writer).
class ReportFileError : public std::runtime_error
{
public:
    ReportFileError(const std::string& message, std::int64_t offset)
        : std::runtime_error(
            offset >= 0 ? message + " (at byte " + std::to_string(offset) + ")" : message)
        , m_offset(offset)
    {
    }
    std::int64_t offset() const { return m_offset; }

private:
    std::int64_t m_offset;
};

// Marker bytes of the report stream.
enum : std::uint8_t { mkPage = 255, mkValues = 254, mkExtension = 253 };

// The texts of report files are single-byte text in the system code page
// (see fromSystemCodePage); the engine holds UTF-8. A text the code page
// cannot hold (or whose bytes would begin with the mark) is written as the
// UTF-8 byte order mark EF BB BF followed by its UTF-8; reading takes bytes
// that begin with the mark and are UTF-8 after it so, and converts every
// other byte from the code page. A text of the code page alone is written
// as before. A text object's lines are in the code page of its font's
// character set (CharsetCodePage), which refuses, with a ReportFileError
// naming the object, a character the set cannot hold; they are read and
// written as bytes (RecordText::Bytes) and converted by the object. The
// lines of the other objects are texts as the rest. The records of prepared
// pages are the engine's own and keep its UTF-8 (RecordText::Utf8).
enum class RecordText { CodePage, Utf8, Bytes };

// u16 length, the bytes, one byte (written 0, its value ignored on reading).
std::string ReadShortString(Stream& s, RecordText coding = RecordText::CodePage);
void WriteShortString(Stream& s, std::string_view text, RecordText coding = RecordText::CodePage);

// u16 count; per item a u16 length and the bytes, the byte 13 between items;
// one byte 0 at the end. Reading stops at the 0 after an item, not at the
// count; a list whose 0 is missing fails at the stream's end.
StringList ReadStringList(Stream& s, RecordText coding = RecordText::CodePage);
void WriteStringList(Stream& s, const StringList& list, RecordText coding = RecordText::CodePage);

// A length byte and that many bytes (values block names).
std::string ReadByteString(Stream& s);
void WriteByteString(Stream& s, std::string_view text);

// Frame widths as the format stores them: a width with a fractional part
// as thousandths, a whole width as itself; stored values above 10 read as
// thousandths. EncodeFrameWidth throws for widths that would not read back
// (whole widths above 10, negatives, fractions of 0.010 or less); a negative
// stored value, which no writer makes, decodes as 0 (no frame width).
std::int32_t EncodeFrameWidth(float width);
float DecodeFrameWidth(std::int32_t stored);

// Font style bits of the file (1 italic, 2 bold, 4 underline; strike-out
// is not stored).
std::int16_t FontStyleToFile(FontStyles style);
FontStyles FontStyleFromFile(std::int16_t bits);

// "OMX" and the version byte. WriteReportHeader writes kReportFileVersion;
// ReadReportHeader is true for versions 1 to 3 (given in `version` when it
// is not null) and false for anything else, a short stream included.
void WriteReportHeader(Stream& s);
bool ReadReportHeader(Stream& s, std::uint8_t* version = nullptr);

// Checks that `count` more bytes are in the stream before they are read.
void RequireBytes(Stream& s, std::int64_t count, const char* what);

} // namespace omx::report
