/*
 * Writes the records behind a grid to a file, either as an HTML page holding one table or as an
 * XML DATAPACKET. ExportGrid checks the grid and its dataset, fills m_columns from the grid's
 * columns, and then calls the subclass's DoExport. DoExport builds the whole output in memory,
 * calling walkRecords once per record. When DoExport reports success, DoSave hands that output to
 * writeFile. A cell that fails to read sets the result to false and goes through HandleException,
 * which keeps the message and rethrows unless Silent. The escaping helpers decode UTF-8 through
 * nextChar and turn any byte that is not valid UTF-8 into a Latin-1 character.
 */
#include "controls/db_export.h"

#include "base/byte_stream.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"

#include <cstdio>
#include <cstring>

namespace omx::controls
{

using db::FieldType;

namespace
{

// Ends every output line and every style rule.
const char* const kCrLf = "\r\n";

// Every occurrence of `macro` (without case) replaced by `by`.
std::string replaceNoCase(const std::string& text, std::string_view macro, const std::string& by)
{
    // Scans left to right and skips the whole macro after a match, so inserted text is never
    // scanned again: "a#style#STYLE" with macro "#STYLE" and `by` "X" gives "aXX".
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + macro.size() <= text.size()
            && sameText(std::string_view(text).substr(i, macro.size()), macro)) {
            out += by;
            i += macro.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Decodes one UTF-8 character at `i`; an invalid sequence gives its first
// byte as a Latin-1 character. Advances `i`.
char32_t nextChar(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx
    // gives 4. A continuation byte or 0xF8..0xFF gives 0 and is returned as one Latin-1 byte. For
    // example, 0xC3 >> 5 == 6 gives 2.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 1 || len == 0 || i + len > s.size()) {
        ++i;
        return b0;
    }
    // Keeps the payload bits of the lead byte; the mask 0x7F >> len is 0x1F for 2 bytes, 0x0F for
    // 3 and 0x07 for 4.
    char32_t c = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // A byte that is not 10xxxxxx cuts the sequence short. Only the lead byte is consumed, so
        // the next call restarts at the byte after it.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms such as C0 80 (which decodes to 0, below 0x80), values above U+10FFFF and
    // surrogates fall back to the lead byte as well.
    static constexpr char32_t minOf[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < minOf[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return b0;
    }
    i += len;
    return c;
}

std::string hexRef(char32_t c)
{
    char buf[16];
    // At least two hex digits: a tab becomes "&#x09;" and U+FFFD becomes "&#xFFFD;".
    std::snprintf(buf, sizeof buf, "&#x%02X;", static_cast<unsigned>(c));
    return buf;
}

std::string alignmentWord(int alignment)
{
    // Any other alignment value, including an unknown one, gives "left".
    return alignment == taRightJustify ? "right" : alignment == taCenter ? "center" : "left";
}

std::string styleText(const FontSpec& f)
{
    std::string s;
    if (f.style & fsBold)
        s += "FONT-WEIGHT: bold; ";
    if (f.style & fsItalic)
        s += "FONT-STYLE: italic; ";
    const bool u = f.style & fsUnderline;
    const bool k = f.style & fsStrikeOut;
    // Underline and strike-out share one TEXT-DECORATION declaration, because a second declaration
    // of that property would override the first.
    if (u && k)
        s += "TEXT-DECORATION: underline line-through; ";
    else if (u)
        s += "TEXT-DECORATION: underline; ";
    else if (k)
        s += "TEXT-DECORATION: line-through; ";
    return s;
}

std::string fontTag(const FontSpec& f, const std::string& text)
{
    // Tags wrap in the order applied, so bold and italic give <i><b>text</b></i>. The face name is
    // escaped here, while `text` is inserted as given.
    std::string t = text;
    if (f.style & fsBold)
        t = "<b>" + t + "</b>";
    if (f.style & fsItalic)
        t = "<i>" + t + "</i>";
    if (f.style & fsUnderline)
        t = "<u>" + t + "</u>";
    if (f.style & fsStrikeOut)
        t = "<s>" + t + "</s>";
    return "<font face=\"" + HtmlEscape(f.name) + "\" color=\"#" + HtmlColorWord(f.color)
        + "\" size=\"" + std::to_string(HtmlFontSizeWord(f.size)) + "\">" + t + "</font>";
}

// A font name as a style sheet may hold it: characters that would end the
// rule or the style element are left out.
std::string styleFontName(const std::string& name)
{
    std::string out;
    // Filters bytes, so the bytes of multi-byte UTF-8 characters pass, since none of them is in
    // the set.
    for (const char c : name)
        if (std::string_view("<>{};&\"\\").find(c) == std::string_view::npos)
            out += c;
    return out;
}

std::string styleLine(const char* cls, const FontSpec& f, Color fontColor, Color background)
{
    // One CSS class rule. Colours are passed separately from the font, so the odd and even rows
    // share a font and differ only in colours.
    return std::string(".") + cls + " {FONT-FAMILY: " + styleFontName(f.name)
        + "; FONT-SIZE: " + std::to_string(f.size) + "pt; " + styleText(f) + " COLOR: #"
        + HtmlColorWord(fontColor) + "; BACKGROUND: #" + HtmlColorWord(background) + ";}" + kCrLf;
}

} // namespace

// ---- helpers ----------------------------------------------------------------------------

std::string HtmlColorWord(Color color)
{
    const Color c = ColorToRGB(color);
    char buf[8];
    // Each channel is padded to two upper-case digits: red 255, green 0, blue 10 gives "FF000A".
    // The buffer holds six digits and the terminator.
    std::snprintf(buf, sizeof buf, "%.2X%.2X%.2X", redOf(c), greenOf(c), blueOf(c));
    return buf;
}

int HtmlFontSizeWord(int pointSize)
{
    // The sign is dropped, so -14 and 14 both give 4. 9 to 10 gives 2, and 36 or more gives 7.
    const int s = pointSize < 0 ? -pointSize : pointSize;
    if (s <= 8)
        return 1;
    if (s <= 10)
        return 2;
    if (s <= 12)
        return 3;
    if (s <= 17)
        return 4;
    if (s <= 23)
        return 5;
    if (s <= 35)
        return 6;
    return 7;
}

// The entity of a character that markup must escape; `apostrophe` for XML,
// which escapes it too. Null for any other character.
static const char* markupEntity(char32_t c, bool apostrophe)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return apostrophe ? "&apos;" : nullptr;
    default:
        return nullptr;
    }
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = nextChar(text, i);
        // Characters above 127 become decimal references; a lone invalid byte 0xE9 comes back from
        // nextChar as 233 and becomes "&#233;".
        if (const char* entity = markupEntity(c, false))
            out += entity;
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "&#" + std::to_string(static_cast<unsigned>(c)) + ';';
    }
    return out;
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = nextChar(text, i);
        // Entities come first. Tab, LF and CR become references so that XML attribute-value
        // normalization does not turn them into spaces: "a\tb" gives "a&#x09;b".
        if (const char* entity = markupEntity(c, true))
            out += entity;
        else if (c == '\t' || c == '\n' || c == '\r')
            out += hexRef(c);
        else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            out += hexRef(0xFFFD);
        else if (c < 0x7F)
            out += static_cast<char>(c);
        else
            out += hexRef(c);
    }
    return out;
}

std::string XmlName(std::string_view caption)
{
    std::string name;
    for (const char ch : caption) {
        const auto c = static_cast<unsigned char>(ch);
        // Each byte of 0x80 or above becomes "_", so a two-byte UTF-8 letter turns into "__".
        name += (std::isalnum(c) && c < 0x80) || c == '_' || c == '-' || c == '.' ? ch : '_';
    }
    // For example, "1st" gives "_1st", an empty caption gives "_", and "-x" gives "_-x".
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        name.insert(name.begin(), '_');
    return name;
}

std::string XmlFieldTypeWord(const db::Field& field)
{
    // Types not listed here use db::fieldTypeName as the word.
    switch (field.type()) {
    case FieldType::Char:
    case FieldType::FixedChar:
        return "String";
    case FieldType::String:
        return "WideString";
    case FieldType::SmallInt:
        return "Smallint";
    case FieldType::BigInt:
        return "Largeint";
    case FieldType::Picture:
        return "Graphic";
    case FieldType::FmtMemo:
    case FieldType::OraClob:
        return "Memo";
    case FieldType::ParadoxOle:
    case FieldType::dBaseOle:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
        return "Blob";
    case FieldType::TimeStamp:
        return "SQLTimeStamp";
    case FieldType::Dispatch:
        return "IDispatch";
    default:
        return std::string(db::fieldTypeName(field.type()));
    }
}

// ---- TCustomDBGridExport -----------------------------------------------------------------

bool TCustomDBGridExport::ExportGrid()
{
    // Both checks throw whatever Silent says, before any column is built.
    if (!Grid)
        throw EDBExportDBGridException("No grid assigned");
    if (!Grid->dataset() || !Grid->dataset()->active())
        throw EDBExportDBGridException("Dataset or DataSource unassigned");
    // The guard exists only once DoExport has returned, so DoClose runs even when DoSave throws,
    // but not when DoExport itself throws.
    buildColumns();
    const bool ok = DoExport();
    struct CloseGuard {
        TCustomDBGridExport* e;
        ~CloseGuard() { e->DoClose(); }
    } guard { this };
    // A failed export writes nothing, so an existing file of that name stays as it was.
    if (ok)
        DoSave();
    return ok;
}

void TCustomDBGridExport::buildColumns()
{
    m_columns.clear();
    // m_columns keeps one entry per grid column, including excluded ones, so index i in the HTML
    // class names and in the XML `names` is grid column i.
    for (const TGridColumn& c : Grid->columns()) {
        TRecordColumn r;
        r.Column = &c;
        r.Included = IncludeHidden || c.visible;
        r.Caption = c.caption;
        r.Field = c.field;
        // An Included column that is not Exportable still gets an empty cell in HTML.
        r.Exportable = r.Included && r.Field && IsExportableFieldType(r.Field->type());
        m_columns.push_back(r);
    }
}

bool TCustomDBGridExport::DoProgress(
    std::uint32_t min, std::uint32_t max, std::uint32_t position, const std::string& text)
{
    // With no handler, progress always continues.
    return OnProgress ? OnProgress(min, max, position, text) : true;
}

void TCustomDBGridExport::HandleException()
{
    // Called outside a catch, there is no current exception and nothing happens.
    std::exception_ptr e = std::current_exception();
    if (!e)
        return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        // An exception not derived from std::exception leaves the previous message in place.
        m_lastExceptionMessage = x.what();
    } catch (...) {
    }
    // When not Silent, the original exception propagates and OnException is not called.
    if (!Silent)
        std::rethrow_exception(e);
    if (OnException)
        OnException();
}

std::string TCustomDBGridExport::cellText(const db::Field& field) const
{
    return FieldText ? FieldText(field) : field.asString();
}

void TCustomDBGridExport::walkRecords(const std::function<void(int)>& row, bool& result)
{
    db::Dataset& ds = *Grid->dataset();
    // For the current record only, there is one call with recNo as the counter, no progress report
    // and no repositioning.
    if (Range == esCurrentRecord) {
        row(ds.recNo());
        return;
    }
    const auto n = static_cast<std::uint32_t>(ds.recordCount());
    DoProgress(0, n, 0, Caption);
    // Every way out below pairs this call with enableControls.
    ds.disableControls();
    const db::Bookmark mark = ds.bookmark();
    try {
        ds.first();
        std::uint32_t counter = 0;
        while (!ds.eof()) {
            ++counter;
            row(static_cast<int>(counter));
            ds.next();
            // A false from progress ends the walk by moving past the last record so that eof
            // holds; the rows already written are kept.
            if (!DoProgress(0, n, counter, Caption))
                ds.last(), ds.next();
        }
    } catch (...) {
        // On a failure in a row or in navigation, tries to return to the starting record, ignoring
        // any error there, re-enables controls and rethrows the first failure.
        try {
            if (mark.isSet() && ds.bookmarkValid(mark))
                ds.gotoBookmark(mark);
        } catch (...) {
        }
        ds.enableControls();
        throw;
    }
    // A failure to return after a normal walk goes through HandleException; if that rethrows,
    // controls are re-enabled first.
    try {
        if (mark.isSet() && ds.bookmarkValid(mark))
            ds.gotoBookmark(mark);
    } catch (...) {
        try {
            HandleException();
        } catch (...) {
            ds.enableControls();
            throw;
        }
    }
    ds.enableControls();
    (void)result;
}

void TCustomDBGridExport::writeFile(const std::string& bytes) const
{
    try {
        // Both kinds of write error come out as EDBExportDBGridException naming the file.
        writeFileAtomic(FileName, std::string_view(bytes));
    } catch (const FileError& e) {
        throw EDBExportDBGridException("Cannot write " + FileName + ": " + e.reason());
    } catch (const StreamError& e) {
        throw EDBExportDBGridException("Cannot write " + FileName + ": " + e.what());
    }
}

// ---- HTML ----------------------------------------------------------------------------------

TDBGridHTMLExport::TDBGridHTMLExport()
    : Header { "<html><head><title><#TITLE></title>", "<style type=text/css>", "#STYLE", "</style>",
        "</head><body>" }
    , Footer { "</body></html>" }
{
}

std::string TDBGridHTMLExport::rowText(int counter, bool& result)
{
    // The counter starts at 1 for all records, so the first row is "odd"; for the current record
    // the row's class follows recNo.
    std::string row = counter % 2 != 0 ? "<tr class=\"odd\">" : "<tr class=\"even\">";
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const TRecordColumn& c = m_columns[i];
        if (!c.Included)
            continue;
        std::string text;
        if (c.Exportable) {
            try {
                // A failing cell sets result to false, so nothing is saved; when Silent, the row
                // goes on with that cell empty.
                text = HtmlEscape(cellText(*c.Field));
            } catch (...) {
                result = false;
                HandleException();
            }
        }
        // The class number is the grid column index, so excluded columns leave gaps such as
        // "column0", "column3". An empty text becomes &nbsp;.
        row += "<td class=\"column" + std::to_string(i) + "\">" + (text.empty() ? "&nbsp;" : text)
            + "</td>";
    }
    return row + "</tr>";
}

bool TDBGridHTMLExport::DoExport()
{
    m_lines.clear();
    bool result = true;
    try {
        // ColorNone in the alternate settings makes the even rows use the grid's own font colour
        // and background.
        const Color evenFont = Grid->AlternateRowFontColor == ColorNone
            ? Grid->font.color
            : Grid->AlternateRowFontColor;
        const Color evenBack
            = Grid->AlternateRowColor == ColorNone ? Grid->color : Grid->AlternateRowColor;
        std::string style = styleLine("odd", Grid->font, Grid->font.color, Grid->color)
            + styleLine("even", Grid->font, evenFont, evenBack);
        std::string titleRow = "<tr>";
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const TRecordColumn& c = m_columns[i];
            if (!c.Included)
                continue;
            const std::string align = alignmentWord(c.Column->alignment);
            titleRow += "<th bgcolor=\"#" + HtmlColorWord(c.Column->titleColor) + "\" align=\""
                + align + "\">" + fontTag(c.Column->titleFont, HtmlEscape(c.Caption)) + "</th>";
            // Adds one alignment rule per included column, next to the odd and even rules.
            style += ".Column" + std::to_string(i) + " {TEXT-ALIGN: " + align + ";}" + kCrLf;
        }
        titleRow += "</tr>";
        std::string head;
        for (const auto& line : Header)
            head += line + kCrLf;
        // The title is text, never markup.
        head = replaceNoCase(head, "<#TITLE>", HtmlEscape(DocTitle));
        // The header lines are joined with CRLF before the macros are replaced; the whole head
        // becomes a single item of m_lines.
        head = replaceNoCase(head, "#STYLE", style);
        m_lines.push_back(head);
        m_lines.push_back(
            "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
        if (IncludeColumnHeader)
            m_lines.push_back(titleRow);
        // `result` is captured by reference, so a cell failure in any row reaches the return
        // value.
        walkRecords([&](int counter) { m_lines.push_back(rowText(counter, result)); }, result);
        m_lines.push_back("</table>");
        for (const auto& line : Footer)
            m_lines.push_back(line);
        // The final report at full position is made only when all records were walked.
        if (Range == esAllRecords) {
            const auto n = static_cast<std::uint32_t>(Grid->dataset()->recordCount());
            DoProgress(0, n, n, Caption);
        }
    } catch (...) {
        HandleException();
    }
    return result;
}

void TDBGridHTMLExport::DoSave()
{
    std::string bytes;
    // Each item is followed by CRLF; the head item already ends with one, so a blank line follows
    // it.
    for (const auto& line : m_lines)
        bytes += line + kCrLf;
    writeFile(bytes);
}

// ---- XML -------------------------------------------------------------------------------------

bool TDBGridXMLExport::DoExport()
{
    bool result = true;
    // Every character from 0x7F up is written as a reference by XmlEscape, so the document bytes
    // stay ASCII under this declaration.
    std::string doc = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
    doc += kCrLf;
    doc += "<DATAPACKET Version=\"1.0\">";
    doc += kCrLf;
    doc += "  <METADATA>";
    doc += kCrLf;
    // Attribute names must be valid and distinct for the rows to be
    // well-formed; a repeated name gets "_2", "_3" ...
    std::vector<std::string> names(m_columns.size());
    std::vector<std::string> used;
    std::string fields;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const TRecordColumn& c = m_columns[i];
        // An included column with a field but of a type that cannot be exported still gets a FIELD
        // entry, yet no attribute in the rows.
        if (!c.Included || !c.Field)
            continue;
        std::string name = XmlName(c.Caption);
        std::string unique = name;
        // Captions "Name", "Name" and "Name" become "Name", "Name_2" and "Name_3"; the check
        // covers every name already used.
        for (int k = 2;; ++k) {
            bool clash = false;
            for (const auto& u : used)
                clash = clash || u == unique;
            if (!clash)
                break;
            unique = name + "_" + std::to_string(k);
        }
        used.push_back(unique);
        names[i] = unique;
        fields += "      <FIELD ATTRNAME=\"" + XmlEscape(unique) + "\" FIELDTYPE=\""
            + XmlEscape(XmlFieldTypeWord(*c.Field)) + "\"/>" + kCrLf;
    }
    // With no fields, FIELDS is written as an empty element.
    if (fields.empty())
        doc += std::string("    <FIELDS/>") + kCrLf;
    else
        doc += std::string("    <FIELDS>") + kCrLf + fields + "    </FIELDS>" + kCrLf;
    doc += std::string("  </METADATA>") + kCrLf;
    std::string rows;
    try {
        walkRecords(
            [&](int) {
                std::string row = "    <ROW";
                for (std::size_t i = 0; i < m_columns.size(); ++i) {
                    const TRecordColumn& c = m_columns[i];
                    if (!c.Exportable)
                        continue;
                    try {
                        // names[i] is written unescaped because XmlName yields only letters,
                        // digits, "_", "-" and "."; every Exportable column has a field, so its
                        // name was set above.
                        row += " " + names[i] + "=\"" + XmlEscape(cellText(*c.Field)) + "\"";
                    } catch (...) {
                        result = false;
                        HandleException();
                    }
                }
                // Each record walked yields a ROW, even when every cell in it failed.
                rows += row + "/>" + kCrLf;
            },
            result);
        if (Range == esAllRecords) {
            const auto n = static_cast<std::uint32_t>(Grid->dataset()->recordCount());
            DoProgress(0, n, n, Caption);
        }
    } catch (...) {
        HandleException();
    }
    // ROWDATA and DATAPACKET are closed even after a Silent failure, so the document ends with the
    // rows built so far.
    if (rows.empty())
        doc += std::string("  <ROWDATA/>") + kCrLf;
    else
        doc += std::string("  <ROWDATA>") + kCrLf + rows + "  </ROWDATA>" + kCrLf;
    doc += std::string("</DATAPACKET>") + kCrLf;
    m_document = std::move(doc);
    return result;
}

void TDBGridXMLExport::DoSave()
{
    // Writes the document exactly as DoExport stored it.
    writeFile(m_document);
}

} // namespace omx::controls
