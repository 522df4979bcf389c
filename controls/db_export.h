#pragma once

// Exports of the records behind a data grid, column by column as the grid
// shows them: one HTML page with one table (TDBGridHTMLExport) or an XML
// "DATAPACKET" document (TDBGridXMLExport). An exporter lives for one
// request: created, set, ExportGrid, destroyed.
//
// Files are written to a temporary file beside the target and renamed into
// place, so a failed export leaves an earlier file of that name untouched.

#include "controls/vel_grid_model.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::controls
{

enum TExportRange { esCurrentRecord = 0, esAllRecords = 1 };

// The exporters' exception: a missing grid or dataset, a failed write.
class EDBExportDBGridException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One grid column as the export sees it.
struct TRecordColumn {
    bool Included = false; // takes part (visible, or IncludeHidden)
    bool Exportable = false; // its cells are written
    std::string Caption;
    const TGridColumn* Column = nullptr;
    db::Field* Field = nullptr;
};

class TCustomDBGridExport
{
public:
    virtual ~TCustomDBGridExport() = default;

    std::string Caption; // handed to OnProgress
    const TVelGridModel* Grid = nullptr; // its dataset supplies the records
    std::string FileName;
    bool Silent = true; // failures are kept and reported through OnException
    bool IncludeHidden = false;
    TExportRange Range = esAllRecords;
    // (min, max, position, text) -> continue.
    std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t, const std::string&)> OnProgress;
    std::function<void()> OnException;
    // A cell's text: the field's text value (AsString). Replaceable so that
    // the table object's locale rules apply.
    std::function<std::string(const db::Field&)> FieldText;

    const std::string& LastExceptionMessage() const { return m_lastExceptionMessage; }

    // Raises EDBExportDBGridException "No grid assigned" or "Dataset or
    // DataSource unassigned"; otherwise exports and, when that succeeded,
    // saves; answers whether the export succeeded. Write failures raise
    // EDBExportDBGridException with the file name and the system's reason.
    bool ExportGrid();

protected:
    bool DoProgress(
        std::uint32_t min, std::uint32_t max, std::uint32_t position, const std::string& text);
    virtual bool DoExport() = 0;
    // Writes the exporter's output to FileName (replacing it).
    virtual void DoSave() = 0;
    virtual void DoClose() { }
    // Inside a catch: keeps the message; rethrows unless Silent.
    void HandleException();
    std::string cellText(const db::Field& field) const;
    // Walks the records (all, or the current one) calling `row` with a
    // running counter; returns to the record it started from.
    void walkRecords(const std::function<void(int counter)>& row, bool& result);
    // Replaces FileName by `bytes` through a temporary file.
    void writeFile(const std::string& bytes) const;

    std::vector<TRecordColumn> m_columns;

private:
    void buildColumns();
    std::string m_lastExceptionMessage;
};

class TDBGridHTMLExport : public TCustomDBGridExport
{
public:
    TDBGridHTMLExport();

    // The page's own markup around the table (with "<#TITLE>" and "#STYLE"
    // replaced in the header), written as it stands.
    std::vector<std::string> Header;
    std::vector<std::string> Footer;
    // Text: written escaped in place of "<#TITLE>".
    std::string DocTitle;
    bool IncludeColumnHeader = true;

    // The output items (valid after ExportGrid).
    const std::vector<std::string>& lines() const { return m_lines; }

protected:
    bool DoExport() override;
    void DoSave() override;

private:
    std::string rowText(int counter, bool& result);
    std::vector<std::string> m_lines;
};

class TDBGridXMLExport : public TCustomDBGridExport
{
public:
    // The document text (valid after ExportGrid).
    const std::string& document() const { return m_document; }

protected:
    bool DoExport() override;
    void DoSave() override;

private:
    std::string m_document;
};

// Helpers, shared with the tests.
// "FF0000" for pure red: six upper-case hex digits of red, green, blue.
std::string HtmlColorWord(Color color);
// Size word 1 to 7 of a point size.
int HtmlFontSizeWord(int pointSize);
// &, <, > and " as entities, characters above 127 as decimal references.
std::string HtmlEscape(std::string_view text);
// A value for an XML attribute: the five entities, characters above 127,
// tab, CR and LF as hexadecimal references; other control characters, which
// XML cannot carry, as U+FFFD. Bytes that are not UTF-8 count as Latin-1.
std::string XmlEscape(std::string_view text);
// A valid XML name from a caption: characters other than ASCII letters,
// digits, "_", "-" and "." become "_", and a name not starting with a
// letter or "_" gets "_" in front.
std::string XmlName(std::string_view caption);
// The field-type word of FIELDTYPE ("WideString", "Integer", "Blob" ...).
std::string XmlFieldTypeWord(const db::Field& field);

} // namespace omx::controls
