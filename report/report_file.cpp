/*
 * Reads and writes the engine's binary report format: a four-byte header with the version, the
 * enciphered connection string, then page records, object records and one values record. Each
 * object writes a common head in TfrView and a type-specific tail through LoadTail and SaveTail.
 * Texts are written as code-page bytes (with a marked UTF-8 fallback), as raw bytes or as UTF-8,
 * as RecordText selects. Readers check each length against the bytes left before reading and throw
 * ReportFileError with the position; writers throw on values the format cannot hold.
 * TfrReport::SaveToStream and SaveToFile encode into memory first, so a refused value leaves the
 * target unwritten.
 */
#include "report/report_file.h"

#include "base/byte_stream.h"
#include "base/rounding.h"
#include "base/string_table.h"
#include "base/text.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/stream_adapter.h"
#include "report/connection_cipher.h"
#include "report/engine_failure.h"
#include "report/picture_source_p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace omx::imaging;

namespace omx::report
{

namespace
{

// The stream's position goes into the error, so the error tells where the damage was found.
[[noreturn]] void damaged(Stream& s, const std::string& what)
{
    throw ReportFileError("Damaged report stream: " + what, s.position());
}

// The position is -1 because the refusal concerns a value, not a place in a stream.
[[noreturn]] void cannotStore(const std::string& what)
{
    throw ReportFileError("The report file format cannot store " + what, -1);
}

std::uint16_t checkedU16(std::size_t value, const char* what)
{
    // A 70000-byte text, for example, is refused instead of having its length wrap around.
    if (value > 0xFFFF)
        cannotStore(std::string(what) + " of " + std::to_string(value) + " (at most 65535)");
    return static_cast<std::uint16_t>(value);
}

// The bytes of a picture payload as a stream of their own, so the picture
// reader can never read into the next record.
void loadPictureSlice(Stream& s, std::int64_t length, TTQImageView& picture)
{
    // The whole payload is read out first, so a picture that stops short still leaves the stream
    // at the next record.
    RequireBytes(s, length, "picture");
    const auto bytes = s.readBytes(static_cast<std::size_t>(length));
    MemoryImageStream slice(bytes.data(), bytes.size());
    picture.LoadFromStream(slice);
}

// The picture writes itself in its own type; a picture without one is
// written as PNG.
void savePicture(Stream& s, TTQImageView& picture)
{
    int type = picture.Params().FileType;
    if (type == ptUnknown)
        type = ptPNG;
    StreamAdapter adapter(s);
    picture.SaveToStream(adapter, type);
}

} // namespace

void RequireBytes(Stream& s, std::int64_t count, const char* what)
{
    // Both sides are 64-bit, so a 32-bit count cannot overflow the test. At position 90 of 100
    // bytes, a count of 20 is damage and a count of 10 is not.
    if (count < 0 || count > s.size() - s.position())
        damaged(s, std::string(what) + " of " + std::to_string(count) + " bytes runs past the end");
}

// ---- record helpers --------------------------------------------------------

namespace
{

// A text the system code page cannot hold is written as the UTF-8 byte
// order mark and its UTF-8. A text whose code-page bytes would begin with
// the mark ("\u00EF\u00BB\u00BF") is written so too, so that every text
// reads back as it was written.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text of a record's bytes.
std::string textOfFile(std::string bytes)
{
    // Plain ASCII reads the same in the code page and in UTF-8.
    const bool ascii = std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return bytes;
    // The mark counts only when the rest is valid UTF-8; otherwise all the bytes, mark included,
    // are read as code page.
    if (bytes.starts_with(kUtf8Mark) && isUtf8(std::string_view(bytes).substr(kUtf8Mark.size())))
        return bytes.substr(kUtf8Mark.size());
    return fromSystemCodePage(bytes);
}

std::string readText(Stream& s, std::size_t n, RecordText coding)
{
    std::string bytes = readString(s, n);
    // Only CodePage texts are decoded; Bytes and Utf8 texts come back as read.
    return coding == RecordText::CodePage ? textOfFile(std::move(bytes)) : bytes;
}

// The bytes a text is written as.
std::string fileText(std::string_view text, RecordText coding)
{
    if (coding != RecordText::CodePage)
        return std::string(text);
    std::string bytes;
    // The code page is used when it holds the whole text and its bytes do not start with the mark;
    // otherwise the mark and the UTF-8 are written.
    if (toSystemCodePage(text, bytes) && !bytes.starts_with(kUtf8Mark))
        return bytes;
    // The engine's texts are UTF-8; anything else is a fault of the caller.
    if (!isUtf8(text))
        cannotStore("a text that is not UTF-8");
    bytes.assign(kUtf8Mark);
    bytes.append(text);
    return bytes;
}

// Writes a text's length as a u16, then its bytes.
void writeCountedText(Stream& s, std::string_view text, RecordText coding, const char* what)
{
    if (coding != RecordText::CodePage) {
        writeU16(s, checkedU16(text.size(), what));
        writeString(s, text);
        return;
    }
    // The length counts the encoded bytes, which can differ from the text's own: a marked text is
    // three bytes longer.
    const std::string bytes = fileText(text, coding);
    writeU16(s, checkedU16(bytes.size(), what));
    writeString(s, bytes);
}

} // namespace

std::string ReadShortString(Stream& s, RecordText coding)
{
    const std::uint16_t n = readU16(s);
    // The text and its end byte are checked at once. The end byte is read, but its value is not
    // checked.
    RequireBytes(s, n + 1, "text");
    std::string text = readText(s, n, coding);
    readU8(s);
    return text;
}

void WriteShortString(Stream& s, std::string_view text, RecordText coding)
{
    writeCountedText(s, text, coding, "a text length");
    writeU8(s, 0);
}

StringList ReadStringList(Stream& s, RecordText coding)
{
    StringList list;
    // A nonzero count only tells an empty list from the others: lines are read until an end byte
    // of 0, not counted. Two lines "a" and "b" are written as count 2, length 1, a, 13, length 1,
    // b, 0.
    const std::uint16_t count = readU16(s);
    if (count == 0) {
        RequireBytes(s, 1, "end of an empty text list");
        readU8(s);
        return list;
    }
    for (;;) {
        const std::uint16_t n = readU16(s);
        RequireBytes(s, n, "text line");
        list.push_back(readText(s, n, coding));
        if (s.position() >= s.size())
            damaged(s, "text list without its end byte");
        if (readU8(s) == 0)
            break;
    }
    return list;
}

void WriteStringList(Stream& s, const StringList& list, RecordText coding)
{
    writeU16(s, checkedU16(list.size(), "a text list count"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        writeCountedText(s, list[i], coding, "a text line length");
        if (i + 1 < list.size())
            writeU8(s, 13);
    }
    // An empty list is written as its count 0 followed by this one end byte.
    writeU8(s, 0);
}

std::string ReadByteString(Stream& s)
{
    // Names carry a one-byte length, so they hold at most 255 bytes, and they are always code-page
    // text.
    const std::uint8_t n = readU8(s);
    RequireBytes(s, n, "name");
    return readText(s, n, RecordText::CodePage);
}

void WriteByteString(Stream& s, std::string_view text)
{
    const std::string bytes = fileText(text, RecordText::CodePage);
    // The limit applies to the encoded bytes: a text of 253 UTF-8 bytes that needs the mark makes
    // 256 bytes and is refused.
    if (bytes.size() > 255)
        cannotStore("the name \"" + std::string(text) + "\" of " + std::to_string(bytes.size())
            + " bytes (at most 255)");
    writeU8(s, static_cast<std::uint8_t>(bytes.size()));
    writeString(s, bytes);
}

std::int32_t EncodeFrameWidth(float width)
{
    const double w = width;
    // Whole widths from 0 to 10 are stored as they are; other widths are stored in thousandths,
    // which must exceed 10 so that DecodeFrameWidth can tell the two apart. 1.5 is stored as 1500
    // and 2 as 2, while 0.01 would give 10 and is refused.
    if (!std::isfinite(w) || w < 0)
        cannotStore("a frame width of " + std::to_string(w));
    if (w == std::floor(w)) {
        if (w > 10)
            cannotStore("a whole frame width above 10");
        return static_cast<std::int32_t>(w);
    }
    const double thousandths = w * 1000;
    // This is checked before the cast, so a huge width is refused instead of overflowing.
    if (thousandths > std::numeric_limits<std::int32_t>::max())
        cannotStore("a frame width of " + std::to_string(w));
    const auto stored = static_cast<std::int32_t>(Round(thousandths));
    if (stored <= 10)
        cannotStore("a frame width of " + std::to_string(w) + " (thinner than 0.011)");
    return stored;
}

float DecodeFrameWidth(std::int32_t stored)
{
    // The writer never stores a negative width: one in a file reads as no
    // frame width at all.
    if (stored < 0)
        return 0;
    return stored > 10 ? static_cast<float>(stored / 1000.0) : static_cast<float>(stored);
}

std::int16_t FontStyleToFile(FontStyles style)
{
    // Only italic, bold and underline reach the file, as bits 1, 2 and 4. Other styles are
    // dropped, and FontStyleFromFile ignores other bits.
    std::int16_t bits = 0;
    if (style & fsItalic)
        bits |= 1;
    if (style & fsBold)
        bits |= 2;
    if (style & fsUnderline)
        bits |= 4;
    return bits;
}

FontStyles FontStyleFromFile(std::int16_t bits)
{
    FontStyles style = fsNone;
    if (bits & 1)
        style |= fsItalic;
    if (bits & 2)
        style |= fsBold;
    if (bits & 4)
        style |= fsUnderline;
    return style;
}

void WriteReportHeader(Stream& s)
{
    const std::uint8_t header[4] = { 'O', 'M', 'X', kReportFileVersion };
    s.write(header, sizeof header);
}

bool ReadReportHeader(Stream& s, std::uint8_t* version)
{
    std::uint8_t header[4];
    try {
        // A short read or a read error means "not a report" rather than damage; for errors,
        // RethrowEngineFailure runs first.
        if (s.read(header, sizeof header) != sizeof header)
            return false;
    } catch (...) {
        RethrowEngineFailure();
        return false;
    }
    if (header[0] != 'O' || header[1] != 'M' || header[2] != 'X' || header[3] < 1 || header[3] > 3)
        return false;
    if (version)
        *version = header[3];
    return true;
}

// ---- objects ---------------------------------------------------------------

namespace
{

// The code page of a text object's lines (its character set's); nullopt
// for the other objects, whose lines are texts as every other.
std::optional<int> linesCodePage(const TfrView& view)
{
    const auto* memo = dynamic_cast<const TfrMemoView*>(&view);
    if (!memo)
        return std::nullopt;
    return CharsetCodePage(memo->Font.charset);
}

StringList encodedLines(const TfrView& view)
{
    const auto codePage = linesCodePage(view);
    StringList bytes(view.Lines.size());
    std::string refused;
    for (std::size_t i = 0; i < view.Lines.size(); ++i) {
        // Text objects encode in their character set's code page and refuse the save at the first
        // character it lacks, naming the object and the character. Other objects' lines follow the
        // file's code-page rule.
        if (!codePage)
            bytes[i] = fileText(view.Lines[i], RecordText::CodePage);
        else if (!toCodePage(view.Lines[i], *codePage, bytes[i], &refused))
            cannotStore("the text \"" + view.Lines[i] + "\" of " + view.Name + ": \"" + refused
                + "\" is not a character of its character set (code page "
                + std::to_string(*codePage) + ")");
    }
    return bytes;
}

} // namespace

void TfrView::LoadFromStream(Stream& s)
{
    // The field order here must match SaveToStream exactly. Prepared objects carry no name, no
    // format, no extra lines and no visibility, and their lines are UTF-8.
    if (!PreparedMode)
        Name = ReadShortString(s);
    Left = readI32(s);
    Top = readI32(s);
    Width = readI32(s);
    Height = readI32(s);
    Flags = readU16(s);
    FrameLines = readU16(s);
    FrameWidth = DecodeFrameWidth(readI32(s));
    FrameColor = readU32(s);
    FrameStyle = readI16(s);
    FillColor = readU32(s);
    if (PreparedMode) {
        Lines = ReadStringList(s, RecordText::Utf8);
    } else {
        FormatCode = readI32(s);
        FormatText = ReadShortString(s);
        // Design lines are read as raw bytes and decoded below, once the tail has given the
        // character set.
        Lines = ReadStringList(s, RecordText::Bytes);
        ExtraLines = ReadStringList(s);
        Visible = readI16(s);
    }
    LoadTail(s);
    if (!PreparedMode) {
        // The character set comes in the tail.
        const auto codePage = linesCodePage(*this);
        for (std::string& line : Lines)
            line = codePage ? fromCodePage(line, *codePage) : textOfFile(std::move(line));
    }
}

void TfrView::SaveToStream(Stream& s)
{
    if (!PreparedMode)
        WriteShortString(s, Name);
    writeI32(s, Left);
    writeI32(s, Top);
    writeI32(s, Width);
    writeI32(s, Height);
    writeU16(s, Flags);
    writeU16(s, FrameLines);
    writeI32(s, EncodeFrameWidth(FrameWidth));
    writeU32(s, FrameColor);
    writeI16(s, FrameStyle);
    writeU32(s, FillColor);
    if (PreparedMode) {
        WriteStringList(s, PreparedLines, RecordText::Utf8);
    } else {
        writeI32(s, FormatCode);
        WriteShortString(s, FormatText);
        WriteStringList(s, encodedLines(*this), RecordText::Bytes);
        WriteStringList(s, ExtraLines);
        writeI16(s, Visible);
    }
    SaveTail(s);
}

void TfrMemoView::LoadTail(Stream& s)
{
    Font.name = ReadShortString(s, PreparedMode ? RecordText::Utf8 : RecordText::CodePage);
    Font.size = readI32(s);
    Font.style = FontStyleFromFile(readI16(s));
    Font.color = readU32(s);
    Alignment = readI32(s);
    // Only the low byte of the stored value is the character set.
    Font.charset = readI16(s) & 0xFF;
    // Prepared text objects stop here. SaveTail stops at the same point, so the two stay in step.
    if (PreparedMode)
        return;
    HighlightStyle = readI16(s);
    HighlightFontColor = readU32(s);
    HighlightFillColor = readU32(s);
    HighlightCondition = ReadShortString(s);
}

void TfrMemoView::SaveTail(Stream& s)
{
    WriteShortString(s, Font.name, PreparedMode ? RecordText::Utf8 : RecordText::CodePage);
    writeI32(s, Font.size);
    writeI16(s, FontStyleToFile(Font.style));
    writeU32(s, Font.color);
    writeI32(s, Alignment);
    writeI16(s, static_cast<std::int16_t>(Font.charset & 0xFF));
    if (PreparedMode)
        return;
    writeI16(s, HighlightStyle);
    writeU32(s, HighlightFontColor);
    writeU32(s, HighlightFillColor);
    WriteShortString(s, HighlightCondition);
}

void TfrPictureView::LoadTail(Stream& s)
{
    // One byte, read and not used; SaveTail writes 0 here.
    readU8(s);
    // The stored value is the absolute stream position where the picture ends, not its length: the
    // bytes up to that position are the picture.
    const std::int32_t end = readI32(s);
    if (end < s.position())
        damaged(s, "picture end position " + std::to_string(end) + " before the picture");
    const std::int64_t length = end - s.position();
    RequireBytes(s, length, "picture");
    // Kept as read: decoded when it is shown (Picture) or printed
    // (FitPictureToFrame, which a prepared page's object does now), saved
    // as these bytes.
    auto source = std::make_shared<Source>();
    source->bytes = s.readBytes(static_cast<std::size_t>(length));
    source->hasBytes = true;
    m_source = std::move(source);
    // Any picture decoded by an earlier load is dropped, so nothing stale is shown.
    m_picture.reset();
    FitPictureToFrame();
}

void TfrPictureView::SaveTail(Stream& s)
{
    writeU8(s, 0);
    const std::int64_t field = s.position();
    // This is a placeholder, patched with the end position once the bytes are written.
    writeI32(s, 0);
    {
        // The bytes read, or those the picture was first written as: every
        // copy sharing the picture saves the same bytes, encoded once.
        std::lock_guard lock(m_source->mutex);
        // Copies share the Source, so its mutex keeps two saves from encoding it at once.
        if (!m_source->hasBytes) {
            // A source without bytes came with its picture decoded.
            assert(m_picture);
            MemoryStream encoded;
            savePicture(encoded, *m_picture);
            m_source->bytes.assign(encoded.data().begin(), encoded.data().end());
            m_source->hasBytes = true;
        }
        s.write(m_source->bytes.data(), m_source->bytes.size());
    }
    const std::int64_t end = s.position();
    // The end is an absolute 32-bit position, so a picture ending past it cannot be stored. Report
    // saves write to a memory stream of their own, so positions count from the report's first
    // byte; ReadReportForm reads an embedded report from its own stream, so the positions match.
    if (end > std::numeric_limits<std::int32_t>::max())
        cannotStore("a picture ending past 2 GB into the stream");
    // The write goes back to the placeholder, then on to the end, so the next record follows the
    // picture.
    s.setPosition(field);
    writeI32(s, static_cast<std::int32_t>(end));
    s.setPosition(end);
}

void TfrSubReportView::LoadTail(Stream& s)
{
    SubPage = readI32(s);
}

void TfrSubReportView::SaveTail(Stream& s)
{
    writeI32(s, SubPage);
}

void TfrShapeView::LoadTail(Stream& s)
{
    ShapeKind = readU8(s);
}

void TfrShapeView::SaveTail(Stream& s)
{
    writeU8(s, ShapeKind);
}

// ---- pages -----------------------------------------------------------------

void TfrPage::LoadFromStream(Stream& s, std::uint8_t fileVersion)
{
    PaperSize = readI32(s);
    PaperWidth = readI32(s);
    PaperHeight = readI32(s);
    for (auto& m : Margins)
        m = readI32(s);
    Orientation = readU8(s);
    ContinueOnPrevious = readI16(s);
    UseMargins = readI16(s);
    ColumnCount = readI32(s);
    ColumnGap = readI32(s);
    // Files of version 1 have no background record.
    if (fileVersion >= 2) {
        BackgroundMode = readU8(s);
        // Mode 0 means no background; any other mode is followed by the picture's length and its
        // bytes.
        if (BackgroundMode != 0) {
            const std::int32_t length = readI32(s);
            if (length < 0)
                damaged(s, "negative background length");
            auto picture = std::make_unique<TTQImageView>();
            loadPictureSlice(s, length, *picture);
            Background = std::move(picture);
        }
    }
    // For a custom paper in landscape, the stored width and height are swapped before ChangePaper
    // receives them.
    if (PaperSize == PaperCustom && Orientation == poLandscape)
        std::swap(PaperWidth, PaperHeight);
    ChangePaper(PaperSize, PaperWidth, PaperHeight, Orientation);
}

void TfrPage::SaveToStream(Stream& s)
{
    writeI32(s, PaperSize);
    writeI32(s, PaperWidth);
    writeI32(s, PaperHeight);
    for (int m : Margins)
        writeI32(s, m);
    writeU8(s, Orientation);
    writeI16(s, ContinueOnPrevious);
    writeI16(s, UseMargins);
    writeI32(s, ColumnCount);
    writeI32(s, ColumnGap);
    // A missing, unreadable or empty background is written as mode 0 alone.
    if (!Background || Background->BadImage() || Background->IsEmpty()) {
        writeU8(s, 0);
        return;
    }
    // Mode 0 with a picture is written as 1, because a reader takes 0 as no picture and would not
    // read the bytes that follow.
    writeU8(s, BackgroundMode == 0 ? 1 : BackgroundMode);
    const std::int64_t field = s.position();
    writeI32(s, 0);
    savePicture(s, *Background);
    const std::int64_t end = s.position();
    // The length counts the picture's bytes only, not the four bytes of the length field.
    if (end - field - 4 > std::numeric_limits<std::int32_t>::max())
        cannotStore("a background picture of 2 GB or more");
    s.setPosition(field);
    writeI32(s, static_cast<std::int32_t>(end - field - 4));
    s.setPosition(end);
}

void TfrPages::LoadFromStream(Stream& s)
{
    Clear();
    // The flag and the printer name are read even without a Parent, so the stream stays in step.
    const std::int16_t flag = readI16(s);
    const std::string printerName = ReadShortString(s);
    const std::uint8_t fileVersion = Parent ? Parent->FileVersion : kReportFileVersion;
    if (Parent) {
        Parent->PrinterFlag = flag;
        Parent->PrinterName = printerName;
    }
    // Records run to the end of the stream. An extension record stops the reading, and the bytes
    // after it are left unread.
    while (s.position() < s.size()) {
        const std::uint8_t kind = readU8(s);
        if (kind == mkPage) {
            Add().LoadFromStream(s, fileVersion);
        } else if (kind == mkValues) {
            if (Parent) {
                Parent->Values->ReadFromStream(s);
                Parent->Variables = ReadStringList(s);
            } else {
                TfrValues values;
                values.ReadFromStream(s);
                ReadStringList(s);
            }
        } else if (kind == mkExtension) {
            break;
        } else if (kind > gtAddIn) {
            damaged(s, "unknown record type " + std::to_string(kind));
        } else {
            int type = kind;
            bool framedMemo = false;
            // Add-in objects are accepted only for the framed text class, in any letter case. Such
            // an object is read as a text object, and the 8 bytes of its own tail are skipped.
            if (kind == gtAddIn) {
                const std::string className = ReadShortString(s);
                if (upperCase(className) != "TFRFRAMEDMEMOVIEW")
                    damaged(s, "object of unknown class \"" + className + "\"");
                type = gtMemo;
                framedMemo = true;
            }
            const std::uint8_t pageIndex = readU8(s);
            // The page index is a byte and must name a page already read, so page records must
            // come before the objects on them; SaveToStream writes all pages first.
            if (pageIndex >= Count())
                damaged(s,
                    "object on page " + std::to_string(pageIndex) + " of "
                        + std::to_string(Count()));
            auto view = Parent ? Parent->CreateView(type) : CreateViewByType(type);
            if (!view)
                damaged(s, "object of type " + std::to_string(type));
            view->LoadFromStream(s);
            if (framedMemo) {
                RequireBytes(s, 8, "framed text tail");
                s.seek(8, SeekOrigin::Current);
            }
            GetPage(pageIndex).Objects.push_back(std::move(view));
        }
    }
}

void TfrPages::SaveToStream(Stream& s)
{
    auto& printer = PaperPrinter();
    writeI16(s, Parent ? Parent->PrinterFlag : std::int16_t(0));
    WriteShortString(s,
        Parent && !Parent->PrinterName.empty() ? Parent->PrinterName
                                               : printer.CurrentPrinterName());
    for (int i = 0; i < Count(); ++i) {
        writeU8(s, mkPage);
        GetPage(i).SaveToStream(s);
    }
    for (int i = 0; i < Count(); ++i) {
        for (const auto& view : GetPage(i).Objects) {
            // Page indexes go into one byte, so objects on pages beyond the 256th are refused.
            if (i > 255)
                cannotStore("an object on page " + std::to_string(i + 1)
                    + " (objects can be on the first 256 pages only)");
            if (view->ObjectType > gtShape)
                cannotStore("an object of type " + std::to_string(view->ObjectType));
            writeU8(s, view->ObjectType);
            writeU8(s, static_cast<std::uint8_t>(i));
            const bool prepared = view->PreparedMode;
            // Objects are always saved in design form. PreparedMode is restored afterwards, also
            // when the save throws.
            view->PreparedMode = false;
            try {
                view->SaveToStream(s);
            } catch (...) {
                view->PreparedMode = prepared;
                throw;
            }
            view->PreparedMode = prepared;
        }
    }
    writeU8(s, mkValues);
    if (Parent) {
        Parent->Values->WriteToStream(s);
        WriteStringList(s, Parent->Variables);
    } else {
        // Without a Parent, an empty values record and an empty variable list are still written,
        // so the file reads back.
        TfrValues().WriteToStream(s);
        WriteStringList(s, {});
    }
}

// ---- values ----------------------------------------------------------------

void TfrValues::WriteToStream(Stream& s) const
{
    writeI32(s, Count());
    for (const auto& item : m_items) {
        writeU8(s, item.value.Kind);
        writeI32(s, item.value.OtherKind);
        WriteByteString(s, item.value.DataSet);
        WriteByteString(s, item.value.Field);
        WriteByteString(s, item.name);
    }
}

void TfrValues::ReadFromStream(Stream& s)
{
    Clear();
    // Items come back in file order, so they are marked as not sorted.
    m_sorted = false;
    const std::int32_t count = readI32(s);
    // Each value takes at least 8 bytes; a count the stream cannot hold is
    // damage, found before anything is allocated.
    if (count < 0 || static_cast<std::int64_t>(count) * 8 > s.size() - s.position())
        damaged(s, "value count " + std::to_string(count));
    // The 8 bytes are the kind byte, the four bytes of the other kind and the three names' length
    // bytes: a count of 100 needs 800 bytes left.
    for (std::int32_t i = 0; i < count; ++i) {
        Item item;
        item.value.Kind = readU8(s);
        item.value.OtherKind = readI32(s);
        item.value.DataSet = ReadByteString(s);
        item.value.Field = ReadByteString(s);
        item.name = ReadByteString(s);
        m_items.push_back(std::move(item));
    }
}

// ---- report ----------------------------------------------------------------

void TfrReport::SaveToStream(Stream& s)
{
    // Written to a stream of our own first, so a refused value leaves the
    // target untouched.
    MemoryStream out;
    // The header, the connection string and the pages go in this order; ReadFromStream reads them
    // back in the same order.
    WriteReportHeader(out);
    // The connection string is enciphered as the file's own text.
    WriteShortString(
        out, EncipherConnectionString(fileText(ConnectionString, RecordText::CodePage)));
    Pages->SaveToStream(out);
    s.write(out.data().data(), out.data().size());
}

bool TfrReport::ReadFromStream(Stream& s)
{
    std::uint8_t version = 0;
    // Only a wrong header returns false; damage past the header throws.
    if (!ReadReportHeader(s, &version))
        return false;
    FileVersion = version;
    const std::string stored = ReadShortString(s);
    // Versions above 2 store the connection string enciphered and read it back as file text.
    // Versions 1 and 2 store it as is, and an empty one stays empty.
    if (stored.empty())
        ConnectionString.clear();
    else if (version > 2)
        ConnectionString = textOfFile(DecipherConnectionString(stored));
    else
        ConnectionString = stored;
    Pages->LoadFromStream(s);
    return true;
}

TfrReport::LoadResult TfrReport::LoadFromStream(Stream& s)
{
    try {
        return ReadFromStream(s) ? LoadResult::Loaded : LoadResult::NotAReport;
    } catch (const std::exception&) {
        // Out of memory is told as such; a damaged file's cause is not
        // shown: the message could carry file content.
        RethrowEngineFailure();
        // Pages read before the damage are cleared, and the report is left with exactly one empty
        // page.
        Pages->Clear();
        Pages->Add();
        ShowReportError(LoadStr(6005));
        return LoadResult::Damaged;
    }
}

TfrReport::LoadResult TfrReport::LoadFromFile(const std::string& fileName)
{
    FileStream file(fileName, FileStream::Mode::Read);
    const LoadResult result = LoadFromStream(file);
    // FileName is set whatever the result, also for a damaged file or one that is not a report.
    FileName = fileName;
    return result;
}

void TfrReport::SaveToFile(const std::string& fileName)
{
    MemoryStream out;
    SaveToStream(out);
    // The report is encoded whole before the file is touched, then written beside the target and
    // renamed into place.
    writeFileAtomic(fileName, std::span<const std::uint8_t>(out.data()));
}

void TfrReport::WriteReportForm(Stream& s)
{
    // A leading 3 is always written, and the report follows only when StoreInDFM is set. The
    // reader must have the same StoreInDFM to stay in step.
    writeI32(s, 3);
    if (!StoreInDFM)
        return;
    MemoryStream report;
    SaveToStream(report);
    if (report.size() > std::numeric_limits<std::int32_t>::max())
        cannotStore("a report of 2 GB or more in a form");
    writeI32(s, static_cast<std::int32_t>(report.size()));
    s.write(report.data().data(), report.data().size());
}

void TfrReport::ReadReportForm(Stream& s)
{
    readI32(s);
    if (!StoreInDFM)
        return;
    const std::int32_t size = readI32(s);
    // The size is checked, negative sizes included, before reading. The embedded report loads from
    // a stream of its own, so picture end positions count from its start.
    RequireBytes(s, size, "embedded report");
    MemoryStream report(s.readBytes(static_cast<std::size_t>(size)));
    LoadFromStream(report);
}

} // namespace omx::report
