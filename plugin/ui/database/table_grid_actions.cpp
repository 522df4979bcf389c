// The grid operations of a table window: showing it in a host object, grid
// options, columns and field properties, the HTML and XML exports and list
// printing.
#include "plugin/ui/database/table_grid_actions.h"

#include "base/number_format.h"
#include "base/string_table.h"
#include "base/text.h"
#include "controls/db_export.h"
#include "controls/list_printer.h"
#include "controls/vel_db_grid.h"
#include "db/dataset.h"
#include "gui/gui_application.h"
#include "gui/headless.h"
#include "gui/print_pdf.h"
#include "plugin/core/action_routes.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"
#include "plugin/core/ui.h"
#include "plugin/ui/database/table_grid_window.h"
#include "plugin/ui/host_object_event.h"
#include "plugin/ui/report_print_dialog.h"
#include "report/engine_failure.h"
#include "report/printer.h"

#include <QApplication>
#include <QWidget>

using namespace omx::controls;
using namespace omx::gui;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

// The option list read as everywhere (ParseOptions, the getters, cleared by
// OptionListGuard), with short names for the three getters the grid needs.
struct Options {
    // Declared before `ok`, so the guard exists before ParseOptions runs and, being destroyed in
    // reverse order, clears the option list only when the whole Options object goes away.
    OptionListGuard guard;
    // The result of ParseOptions for the text; among the callers here, only SetGridProperties
    // stops on false.
    bool ok;
    explicit Options(const std::string& text)
        : ok(ParseOptions(text))
    {
    }
    // Presence is the return value of GetOptionRaw; the value it reads is thrown away.
    bool has(std::string_view name) const
    {
        std::string v;
        return GetOptionRaw(name, v);
    }
    // The getter's result is ignored, so a caller that must tell an absent option from an empty
    // one asks `has` first.
    std::string trimmed(std::string_view name) const
    {
        std::string v;
        GetOption(name, v);
        return v;
    }
    // Like `trimmed`, but through GetOptionRaw; callers use it for yes/no texts, fonts, masks and
    // subroutine names.
    std::string raw(std::string_view name) const
    {
        std::string v;
        GetOptionRaw(name, v);
        return v;
    }
};

// The window of a named host object (query 7), null when the host knows
// no such object or its window is not a widget of this process.
QWidget* hostObjectWidget(const std::string& objectName)
{
    std::string answer;
    // A failed host query ends the lookup with null before any number is read.
    if (!AskHost(7, objectName, answer))
        return nullptr;
    // The answer is read as a native window id; zero means the host gave no window.
    const std::int64_t id = StrToIntIgnoringBlanks(answer);
    // QWidget::find can only work in a widget application, so a core-only application also yields
    // null.
    if (id == 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Null when no widget of this process has that window id.
    return QWidget::find(static_cast<WId>(id));
}

// Only "Center" and "Right" are recognised; empty or unknown text falls back to left alignment.
int alignmentOf(const std::string& text)
{
    if (sameText(text, "Center"))
        return taCenter;
    if (sameText(text, "Right"))
        return taRightJustify;
    return taLeftJustify;
}

// Saves a column's settings and its field's into the table's record.
void saveFieldProps(TADOTableForm& t, const TGridColumn& c)
{
    // Every column setting is copied, not only the one just changed, so the record always mirrors
    // the whole column.
    TFieldPropsRec* p = t.FieldProps(c.fieldName, true);
    p->alignment = c.alignment;
    p->titleAlignment = c.titleAlignment;
    p->title = c.caption;
    p->dropDownRows = c.dropDownRows;
    p->width = c.width;
    p->visible = c.visible;
    p->readOnly = c.readOnly;
    // An empty pick list resets the record's list instead of storing an empty one.
    if (c.pickList.empty())
        p->pickList.reset();
    else
        p->pickList = c.pickList;
}

// The numeric edit format of a display format: only "#", ".", "0", ";" and
// "|" kept, every "|" turned into ";".
std::string editFormatOf(const std::string& displayFormat)
{
    // Example: "#,##0.00|-#,##0.00" loses the commas and the minus and becomes "###0.00;###0.00".
    std::string out;
    for (const char c : displayFormat)
        if (c == '#' || c == '.' || c == '0' || c == ';' || c == '|')
            out += c == '|' ? ';' : c;
    return out;
}

// Runs `body` and reports any exception it throws instead of letting it escape, so the actions
// that use it never throw to their caller.
template <class Body> void reported(Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
}

} // namespace

// ---- showing the window in a host object ----------------------------------------------------

void ShowGrid(TADOTableForm& table, const std::string& objectName)
{
    // Pending edits are saved first; when that fails, the window is left where it is.
    if (!table.SaveEdits(false))
        return;
    if (!HostVersionAtLeast409()) {
        ReportVersionRequired("4.0.9");
        return;
    }
    reported([&] {
        // The host lookup runs inside `reported`, so a failing host query or widget lookup is
        // reported rather than thrown.
        QWidget* host = hostObjectWidget(objectName);
        TableGridWindow& g = GridWindowOf(table);
        // The grid window is used only when the host widget exists; either one missing reports the
        // object name as unknown.
        QWidget* window = host ? g.window() : nullptr;
        if (!window) {
            ReportErrorFmt(LoadStr(sidNoSuchObject), objectName);
            return;
        }
        // Reparenting first lets the geometry be the host's own client rectangle.
        window->setParent(host);
        window->setGeometry(host->rect());
        // Re-applies the current navigator visibility now that the window sits in its new parent.
        g.setNavigatorVisible(g.navigatorVisible());
        window->show();
        if (g.grid())
            g.grid()->setFocus();
        // Remembered so that HideGrid can find the host again and tell it the window has left.
        table.setHostObjectName(objectName);
    });
}

void HideGrid(TADOTableForm& table)
{
    // As with showing, a failed save of pending edits keeps the window in place.
    if (!table.SaveEdits(false))
        return;
    TableGridWindow& g = GridWindowOf(table);
    if (QWidget* window = g.window()) {
        window->hide();
        // Detached from the host, so the window no longer belongs to the host widget and is not
        // deleted along with it.
        window->setParent(nullptr);
    }
    // The stored name is looked up afresh; if the host is gone by now, no event is sent.
    if (QWidget* host = hostObjectWidget(table.hostObjectName())) {
        QEvent left(kTableWindowLeftEventType);
        // Sent synchronously, so the host has handled the event before the name is cleared.
        QCoreApplication::sendEvent(host, &left);
    }
    table.setHostObjectName({});
}

void GetGridClientInfo(
    TADOTableForm& table, const std::string& widthVariable, const std::string& heightVariable)
{
    // Both sizes stay 0 when the window has no grid.
    TableGridWindow& g = GridWindowOf(table);
    int width = 0;
    int height = 0;
    if (TVelDBGrid* grid = g.grid()) {
        // A scroll bar that the grid's last resize made unneeded (or
        // needed) is hidden (or shown) by a queued call; the size asked
        // for is the one shown once that call has run.
        QCoreApplication::sendPostedEvents(grid, QEvent::MetaCall);
        width = grid->viewport()->width();
        height = grid->viewport()->height();
    }
    // Only a positive viewport width goes through the model's reportedClientWidth; the height is
    // reported exactly as the viewport gives it.
    SetHostVariable(
        widthVariable, std::to_string(width > 0 ? g.model().reportedClientWidth(width) : 0));
    SetHostVariable(heightVariable, std::to_string(height));
}

// ---- grid options --------------------------------------------------------------------------

void SetGridProperties(TADOTableForm& table, const std::string& optionText)
{
    if (!table.SaveEdits(false))
        return;
    reported([&] {
        // Unparsable option text ends the action with nothing changed.
        Options o(optionText);
        if (!o.ok)
            return;
        TableGridWindow& g = GridWindowOf(table);
        TVelGridModel& m = g.model();
        // A working copy of the option bits: the flags below edit it, and it is written back once
        // at the end.
        GridOptions opts = m.Options();
        // Acts only on options that are present; text that is not a colour gives `fallback`.
        const auto colour = [&](std::string_view name, Color& target, Color fallback) {
            if (o.has(name))
                target = TextToColorDef(o.trimmed(name), fallback);
        };
        const auto yesNo = [&](std::string_view name, auto&& apply) {
            if (o.has(name))
                apply(IsTrueText(o.raw(name)));
        };
        // Sets or clears one option bit in `opts` according to the yes/no text.
        const auto flag = [&](std::string_view name, GridOption option) {
            yesNo(name, [&](bool on) { opts = on ? (opts | option) : (opts & ~option); });
        };
        // The target changes only through TryStrToInt; the heights and line width are clamped
        // after all options are read.
        const auto integer = [&](std::string_view name, int& target) {
            if (o.has(name))
                TryStrToInt(o.trimmed(name), target);
        };
        colour("Color", m.color, clWhite);
        // Font replaces the face, size and style but keeps the font colour, which only FontColor
        // sets; FontColor is read after Font, so both may be given together.
        if (o.has("Font")) {
            const Color keep = m.font.color;
            TextToFont(o.raw("Font"), m.font);
            m.font.color = keep;
        }
        colour("FontColor", m.font.color, clBlack);
        colour("AlternateRowColor", m.AlternateRowColor, clWhite);
        colour("AlternateRowFontColor", m.AlternateRowFontColor, clBlack);
        integer("RowHeight", m.RowsHeight);
        // Two colours are read from one text, with the current pair as the defaults for the parts
        // not given.
        if (o.has("TitleColor"))
            TextToColorPair(
                o.trimmed("TitleColor"), m.FixedColor, m.FixedColor2, m.FixedColor, m.FixedColor2);
        if (o.has("TitleFont")) {
            const Color keep = m.titleFont.color;
            TextToFont(o.raw("TitleFont"), m.titleFont);
            m.titleFont.color = keep;
        }
        colour("TitleFontColor", m.titleFont.color, clBtnText);
        integer("TitleRowHeight", m.TitleRowHeight);
        if (o.has("HighlightColor"))
            TextToColorPair(o.trimmed("HighlightColor"), m.HighlightColor, m.HighlightColor2,
                m.HighlightColor, m.HighlightColor2);
        colour("HighlightFontColor", m.HighlightTextColor, clHighlightText);
        colour("EditColor", m.EditColor, clWindow);
        colour("EditFontColor", m.EditTextColor, clWindowText);
        flag("ShowTitles", dgTitles);
        yesNo("3DTitles", [&](bool on) { m.Titles3D = on; });
        flag("ShowIndicator", dgIndicator);
        flag("ShowColumnLines", dgColLines);
        flag("ShowRowLines", dgRowLines);
        integer("GridLineWidth", m.GridLineWidth);
        colour("GridLineColor", m.GridLineColor, clBtnFace);
        yesNo("AllowRowResize", [&](bool on) { m.RowResize = on; });
        flag("AllowColumnResize", dgColumnResize);
        yesNo("AllowColumnSort", [&](bool on) { m.TitleButtons = on; });
        // Kept twice: as the model's option bit and in the window's own setting.
        yesNo("ConfirmDelete", [&](bool on) {
            opts = on ? (opts | dgConfirmDelete) : (opts & ~dgConfirmDelete);
            g.setConfirmDelete(on);
        });
        // ReadOnly wins: EditOnly counts only when ReadOnly is absent. Example: ReadOnly=No with
        // EditOnly=Yes gives neither mode, so full editing with every button.
        if (o.has("ReadOnly") || o.has("EditOnly")) {
            const bool readOnly = o.has("ReadOnly") && IsTrueText(o.raw("ReadOnly"));
            const bool editOnly = !o.has("ReadOnly") && IsTrueText(o.raw("EditOnly"));
            m.ReadOnly = readOnly;
            m.EditOnly = editOnly;
            opts = readOnly ? (opts & ~dgEditing) : (opts | dgEditing);
            // Each of the three modes gets its own navigator button set with its own width.
            if (readOnly)
                g.setNavigatorButtons(0x20F, 120);
            else if (editOnly)
                g.setNavigatorButtons(0x3CF, 192);
            else
                g.setNavigatorButtons(0x3FF, 240);
        }
        flag("RowSelect", dgRowSelect);
        yesNo("ShowNavigationBar", [&](bool on) { g.setNavigatorVisible(on); });
        yesNo("ShowGraphics", [&](bool on) { m.ShowGraphics = on; });
        if (o.has("ShowScrollBars")) {
            const std::string v = o.raw("ShowScrollBars");
            // None or No gives 0, Horizontal 3, Vertical 2, and any other text, empty included,
            // gives 1.
            m.scrollBarMode = sameText(v, "None") || sameText(v, "No") ? 0
                : sameText(v, "Horizontal")                            ? 3
                : sameText(v, "Vertical")                              ? 2
                                                                       : 1;
        }
        yesNo("GetDefaultValues", [&](bool on) { table.setGetDefaultValues(on); });
        if (o.has("OnDoubleClick"))
            table.setDoubleClickSubroutine(o.raw("OnDoubleClick"));
        if (o.has("OnRightClick"))
            table.setRightClickSubroutine(o.raw("OnRightClick"));
        // The option bits are written only after every flag, ReadOnly and ConfirmDelete included,
        // has edited the copy.
        m.SetOptions(opts);
        // The clamps catch bad values from the options: RowHeight=0 becomes 1 and GridLineWidth=-3
        // becomes 0.
        m.RowsHeight = std::max(1, m.RowsHeight);
        m.TitleRowHeight = std::max(1, m.TitleRowHeight);
        m.GridLineWidth = std::max(0, m.GridLineWidth);
        // A single refresh after all changes, rather than one for each option.
        g.settingsChanged();
    });
}

void SetGridBackground(TADOTableForm& table, const std::string& fileName)
{
    // The file name is trimmed; `reported` catches and reports any failure to load the picture.
    reported([&] { GridWindowOf(table).setBackgroundPicture(trim(fileName)); });
}

void SetRowHeight(TADOTableForm& table, const std::string& height)
{
    TableGridWindow& g = GridWindowOf(table);
    // Starts from the current height. Unlike SetGridProperties, there is no pending-edit save and
    // no exception reporting here, and the minimum is 2.
    int h = g.model().RowsHeight;
    TryStrToInt(trim(height), h);
    g.model().RowsHeight = std::max(2, h);
    g.settingsChanged();
}

std::string GetRowHeight(TADOTableForm& table)
{
    return std::to_string(GridWindowOf(table).model().RowsHeight);
}

// ---- columns ---------------------------------------------------------------------------------

void SetColumnTitles(TADOTableForm& table, const std::string& titles)
{
    reported([&] {
        // Field names serve as option names, for example "Name=Customer;Price=Unit price"; columns
        // not named keep their captions.
        Options o(titles);
        TableGridWindow& g = GridWindowOf(table);
        // The model is marked as customised before any column changes, even when no name matches.
        g.model().setCustomized(true);
        for (TGridColumn& c : g.model().columns())
            if (o.has(c.fieldName)) {
                c.caption = o.trimmed(c.fieldName);
                saveFieldProps(table, c);
            }
        g.settingsChanged();
    });
}

void SetColumnWidths(TADOTableForm& table, const std::string& widths)
{
    reported([&] {
        TableGridWindow& g = GridWindowOf(table);
        {
            Options o(widths);
            g.model().setCustomized(true);
            for (TGridColumn& c : g.model().columns())
                if (o.has(c.fieldName)) {
                    TryStrToInt(o.trimmed(c.fieldName), c.width);
                    // Negative widths become 0.
                    c.width = std::max(0, c.width);
                    saveFieldProps(table, c);
                }
        }
        table.ApplyFieldProperties();
        g.settingsChanged();
    });
}

std::string GetColumnWidths(TADOTableForm& table)
{
    std::string out;
    // Example result: "Name=120;Price=64". Columns without a field are skipped, and a grid with
    // none gives an empty string.
    for (const TGridColumn& c : GridWindowOf(table).model().columns()) {
        if (!c.field)
            continue;
        if (!out.empty())
            out += ';';
        out += c.fieldName + "=" + std::to_string(c.width);
    }
    return out;
}

void SetColumnOrder(TADOTableForm& table, const std::string& fields)
{
    // An empty field list leaves both the saved order and the grid untouched.
    if (fields.empty())
        return;
    reported([&] {
        TableGridWindow& g = GridWindowOf(table);
        // The order is saved as well as applied.
        g.setSavedColumnOrder(fields);
        g.applyColumnOrder(fields);
        g.settingsChanged();
    });
}

std::string GetActiveField(TADOTableForm& table)
{
    TableGridWindow& g = GridWindowOf(table);
    const int col = g.selectedColumn();
    const auto& cols = g.model().columns();
    // An index out of range, or a column without a field, gives an empty name.
    if (col < 0 || col >= static_cast<int>(cols.size()) || !cols[col].field)
        return {};
    return cols[col].fieldName;
}

void SetFieldProperties(TADOTableForm& table, const std::string& field, const std::string& options)
{
    reported([&] {
        TableGridWindow& g = GridWindowOf(table);
        g.model().setCustomized(true);
        // A negative index means no column shows this field, which is reported; the model has
        // already been marked as customised by then.
        const int index = g.model().columnOfField(field);
        if (index < 0) {
            ReportError(LoadStr(sidInvalidFieldName));
            return;
        }
        TGridColumn& c = g.model().columns()[static_cast<std::size_t>(index)];
        // The record is fetched before the options, because Visible, ValidChars, EditMask,
        // DefaultValue and DisplayFormat write to it directly.
        TFieldPropsRec* p = table.FieldProps(c.fieldName, true);
        bool editorsAgain = false;
        {
            Options o(options);
            if (o.has("Alignment"))
                c.alignment = alignmentOf(o.trimmed("Alignment"));
            if (o.has("TitleAlignment"))
                c.titleAlignment = alignmentOf(o.trimmed("TitleAlignment"));
            if (o.has("Picklist")) {
                // A Picklist given empty clears the list; saveFieldProps then resets the record's
                // list as well.
                c.pickList.clear();
                const std::string list = o.trimmed("Picklist");
                if (!list.empty())
                    SplitQuotedList(list, ',', c.pickList);
            }
            if (o.has("DropDownRows")) {
                // Set to 7 before reading, so that is the count unless TryStrToInt writes a
                // number.
                c.dropDownRows = 7;
                TryStrToInt(o.trimmed("DropDownRows"), c.dropDownRows);
            }
            // An empty ColumnWidth leaves the width as it is.
            if (o.has("ColumnWidth") && !o.trimmed("ColumnWidth").empty())
                TryStrToInt(o.trimmed("ColumnWidth"), c.width);
            if (o.has("Visible")) {
                // Both the column and the record's hidden flag change, so they always agree.
                c.visible = IsTrueText(o.raw("Visible"));
                p->hidden = !c.visible;
            }
            if (o.has("ValidChars"))
                p->setValidChars(o.trimmed("ValidChars"));
            if (o.has("ReadOnly"))
                c.readOnly = IsTrueText(o.raw("ReadOnly"));
            if (o.has("EditMask"))
                p->editMask = o.raw("EditMask");
            if (o.has("DefaultValue"))
                p->defaultExpression = o.raw("DefaultValue");
            // Applies only to columns with a field. Date-time formats are stored as given; numeric
            // ones turn every "|" into ";" for display and also get an edit format. Other types
            // store nothing, but the cell editors are still rebuilt.
            if (o.has("DisplayFormat") && c.field) {
                const std::string f = o.raw("DisplayFormat");
                if (db::isDateTimeType(c.field->type())) {
                    p->displayFormat = f;
                } else if (db::isWholeNumberType(c.field->type())
                    || db::isFractionalType(c.field->type())) {
                    std::string display = f;
                    std::replace(display.begin(), display.end(), '|', ';');
                    p->displayFormat = display;
                    p->editFormat = editFormatOf(f);
                }
                editorsAgain = true;
            }
        }
        // Runs after the option block, so the record also gets every column setting changed above.
        saveFieldProps(table, c);
        table.ApplyFieldProperties();
        // The cell editors are rebuilt only when a display format was given.
        if (editorsAgain)
            table.SetupCellEditors();
        g.settingsChanged();
    });
}

// ---- exports ------------------------------------------------------------------------------

namespace
{

void runExport(TADOTableForm& t, TCustomDBGridExport& e, const std::string& fileName,
    const std::string& options, bool html)
{
    if (!t.SaveEdits(false))
        return;
    TableGridWindow& g = GridWindowOf(t);
    e.Grid = &g.model();
    e.FileName = fileName;
    // The export is not silent.
    e.Silent = false;
    // A cell is the field's text without formats: in HTML as people read it
    // (12.78), in XML as a program reads it back (12.780000000000001, a
    // date-time with its digits below the millisecond).
    if (html)
        e.FieldText = [](const db::Field& f) { return FieldText(f, FieldTextKind::Edit, nullptr); };
    else
        e.FieldText = [](const db::Field& f) { return FieldValueFileText(f, f.value(), nullptr); };
    {
        Options o(options);
        // Only "Current" limits the export to the current record; any other text, or none, exports
        // all records.
        e.Range = sameText(o.trimmed("Range"), "Current") ? esCurrentRecord : esAllRecords;
        // Hidden columns are left out unless IncludeHidden is given as true.
        e.IncludeHidden = o.has("IncludeHidden") && IsTrueText(o.raw("IncludeHidden"));
        if (html) {
            // This cast holds only because ExportHTML alone passes `html` as true, and it passes a
            // TDBGridHTMLExport.
            auto& h = static_cast<TDBGridHTMLExport&>(e);
            if (o.has("IncludeFieldNames"))
                h.IncludeColumnHeader = IsTrueText(o.raw("IncludeFieldNames"));
            // Splits on "|": "a||b" gives "a", "" and "b", and empty text gives one empty line.
            const auto lines = [](const std::string& text) {
                std::vector<std::string> out;
                std::string line;
                for (const char c : text) {
                    if (c == '|') {
                        out.push_back(line);
                        line.clear();
                    } else {
                        line += c;
                    }
                }
                out.push_back(line);
                return out;
            };
            if (o.has("HTMLHeader"))
                h.Header = lines(o.raw("HTMLHeader"));
            if (o.has("HTMLFooter"))
                h.Footer = lines(o.raw("HTMLFooter"));
            // Title is read whether or not it is present; the document title always comes from
            // this getter.
            h.DocTitle = o.raw("Title");
        }
    }
    db::Dataset& ds = t.dataset();
    if (!ds.active())
        throw EDBExportDBGridException("Dataset or DataSource unassigned");
    // The walk leaves the record where it was; the record variables are
    // not touched meanwhile.
    ds.disableControls();
    // Re-enables the controls on every way out, including an exception from ExportGrid.
    struct Enable {
        db::Dataset& ds;
        ~Enable() { ds.enableControls(); }
    } enable { ds };
    e.ExportGrid();
}

} // namespace

// Any failure, including an inactive dataset, is reported and not thrown.
void ExportHTML(TADOTableForm& table, const std::string& fileName, const std::string& options)
{
    reported([&] {
        TDBGridHTMLExport e;
        runExport(table, e, fileName, options, true);
    });
}

void ExportXML(TADOTableForm& table, const std::string& fileName, const std::string& options)
{
    reported([&] {
        TDBGridXMLExport e;
        runExport(table, e, fileName, options, false);
    });
}

// ---- list printing -----------------------------------------------------------------------------

namespace
{

// A yes/no option; an absent one keeps `fallback`.
bool yesNo(const Options& o, std::string_view name, bool fallback)
{
    // Shadows nothing in the grid-option lambdas; this is the list-printing form, with a fallback
    // for absent options.
    return o.has(name) ? IsTrueText(o.raw(name)) : fallback;
}

long double inches(const Options& o, std::string_view name, long double fallback)
{
    // Margins are read as inch values; an absent option keeps the default.
    return o.has(name) ? TextToInches(o.raw(name)) : fallback;
}

// Copies the options into the printer; absent options take the defaults
// the action editor offers. Returns the PDF file named by "PdfFile".
std::string applyListOptions(TPrintReport& p, const std::string& options)
{
    Options o(options);
    // These defaults apply on every call, so options from an earlier listing do not carry over.
    p.PrintDialog = yesNo(o, "PrintDialog", true);
    p.PrintGridLines = yesNo(o, "GridLines", true);
    p.PrintColumnHeadings = yesNo(o, "ColumnTitles", true);
    p.AutoNumerate = yesNo(o, "RecordNumbers", false);
    p.AutoCellWidth = yesNo(o, "AutoWidth", false);
    p.UseGridAttributes = yesNo(o, "UseGridAttributes", true);
    // Only "Landscape" gives landscape; anything else prints portrait.
    p.PrintOrientation = sameText(o.trimmed("Orientation"), "Landscape")
        ? TPrinterOrientation::poLandscape
        : TPrinterOrientation::poPortrait;
    p.LeftMargin = inches(o, "LeftMargin", 0.25L);
    p.TopMargin = inches(o, "TopMargin", 0.5L);
    p.RightMargin = inches(o, "RightMargin", 0.25L);
    p.BottomMargin = inches(o, "BottomMargin", 0.5L);
    const std::string pdf = o.trimmed("PdfFile");
    // Empty means no file; a named file is resolved through ResolvePubPath.
    return pdf.empty() ? pdf : ResolvePubPath(pdf);
}

// Where a listing goes: a printer or a PDF file, on its paper, so many times.
struct ListOutput {
    // Owns the target; the printer holds only a raw pointer to it while it prints.
    std::unique_ptr<PrintTarget> target;
    // The PDF file `target` prints into, when it does: it replaces an earlier
    // file of that name only once the listing is complete.
    PdfFileTarget* pdf = nullptr;
    PrintPaper paper;
    int copies = 1;

    void toPdfFile(const std::string& fileName)
    {
        auto file = std::make_unique<PdfFileTarget>(fileName);
        // Kept as a raw pointer into `target`, so only a PDF output is committed.
        pdf = file.get();
        target = std::move(file);
        // A file target uses the default paper, not the printer's.
        paper = PrintPaper {};
    }
};

// The current printer on its current paper.
void toCurrentPrinter(TfrPrinter& printer, ListOutput& out)
{
    PrinterOutput current = CurrentPrinterOutput(printer);
    // With no printer installed, the listing can only go to a PDF file, which the message says.
    if (!current.target)
        throw std::runtime_error("No printer is installed: name a PDF file with the option "
                                 "PdfFile to print the listing into it.");
    // Cleared so that a printer output is never committed as a file.
    out.pdf = nullptr;
    out.target = std::move(current.target);
    out.paper = current.paper;
}

// The printer dialog: the printer chosen there becomes the current one (or
// the listing goes into the PDF file chosen there), with its copies. The
// listing's pages are not known before it prints, so no range is offered.
bool askForPrinter(TfrPrinter& printer, ListOutput& out, const std::string& title)
{
    ReportPrintChoice choice;
    // The dialog opens on the current printer and proposes a PDF file named after the title.
    choice.printerIndex = printer.PrinterIndex;
    choice.proposedFile = ProposedPdfFile(title);
    // A cancelled dialog returns false and the caller prints nothing.
    if (!ExecuteReportPrintDialog(choice))
        return false;
    // At least one copy, whatever the dialog returns.
    out.copies = std::max(1, choice.copies);
    // A chosen file wins; otherwise the output changes only if another printer was picked, and the
    // same printer keeps the output the caller set.
    if (!choice.outputFile.empty()) {
        out.toPdfFile(choice.outputFile);
    } else if (choice.printerIndex != printer.PrinterIndex) {
        printer.SetPrinterIndex(choice.printerIndex);
        toCurrentPrinter(printer, out);
    }
    return true;
}

} // namespace

// Not wrapped in `reported`: errors from here, such as no graphical application or no printer,
// reach the caller.
void ListPrint(TADOTableForm& table, const std::string& options)
{
    if (!table.SaveEdits(false))
        return;
    TableGridWindow& g = GridWindowOf(table);
    TPrintReport& p = g.listPrinter();
    // The options are copied into the printer first, and PdfFile is the only value taken out of
    // them.
    const std::string pdfFile = applyListOptions(p, options);

    if (!EnsureGuiApplication())
        throw std::runtime_error("Printing needs a graphical application.");
    // A named PDF file (A4) takes the listing; otherwise the current printer.
    EnsureInstalledPrinters();
    TfrPrinter& printer = ReportPrinter();
    ListOutput out;
    // The printer dialog is only for a printer chosen here, and never when
    // nobody may be asked. It is asked before the walk, once for every
    // copy, and also without an installed printer: it can print into a file.
    const bool ask = p.PrintDialog && pdfFile.empty() && !isHeadless();
    // The printer's own dialog is switched off; any asking is done here, before the walk.
    p.PrintDialog = false;
    if (!pdfFile.empty()) {
        out.toPdfFile(pdfFile);
    } else if (ask) {
        try {
            // A missing printer is not an error yet, because the dialog may still choose a file.
            toCurrentPrinter(printer, out);
        } catch (const std::runtime_error&) {
            out.target.reset(); // nothing to print on unless the dialog chooses a file
        }
        if (!askForPrinter(printer, out, table.tableId()))
            return;
        // No target here means no printer was found and the dialog chose no file; this call then
        // throws its no-printer message.
        if (!out.target)
            toCurrentPrinter(printer, out); // reports that there is no printer
    } else {
        toCurrentPrinter(printer, out);
    }
    // A raw pointer into `out`; Detach clears it again before `out` is destroyed.
    p.Target = out.target.get();
    p.Paper = out.paper;
    p.Title = table.tableId();
    // Memo fields print their whole text; others print their display text using the field's saved
    // properties. The lambda holds `table` by reference, so Detach removes it on every way out.
    p.FieldText = [&table](const db::Field& f) {
        if (f.type() == db::FieldType::Memo)
            return FieldAsString(f);
        return FieldText(f, FieldTextKind::Display, table.FieldProps(f.name(), false));
    };
    p.SetDBGrid(&g.model());

    // Declared after `out`, so its destructor runs first and the printer never keeps a pointer to
    // a target that has been freed.
    struct Detach {
        TPrintReport& p;
        ~Detach()
        {
            p.Target = nullptr;
            p.FieldText = nullptr;
        }
    } detach { p };
    RecordWalk walk(table);
    try {
        // A print that returns false ends without committing, so `out` lets go of the unfinished
        // file.
        if (!p.Print())
            return;
        // Further copies print as further jobs, without asking again.
        p.PrintDialog = false;
        // Example: 3 copies means the first Print plus two more.
        for (int copy = 1; copy < out.copies; ++copy) {
            // The grid is attached again before each further print.
            p.SetDBGrid(&g.model());
            p.Print();
        }
        // The file is put in place only here; the output's end lets go of
        // an uncommitted one without writing.
        if (out.pdf)
            out.pdf->commit();
    } catch (...) {
        // Out of memory (the job's end, a page) fails the listing with the
        // text a report's print gives.
        const std::exception_ptr error = std::current_exception();
        // Engine failures are rethrown with the engine's failure text; every other exception
        // passes on unchanged.
        if (IsEngineFailure(error))
            throw std::runtime_error(report::EngineFailureText(error));
        throw;
    }
}

void ListAddHeaderFooter(TADOTableForm& table, bool header, int lineNumber, const std::string& text,
    const std::string& options)
{
    // Empty text adds nothing.
    if (text.empty())
        return;
    std::string fontName;
    int size = 0;
    FontStyles style = fsNone;
    int charset = 0;
    Color color = clBlack;
    int alignment = 0;
    // Without options, the line is black and aligned with code 0, with no font name, size 0, no
    // style and charset 0.
    if (!options.empty()) {
        Options o(options);
        const std::string align = o.trimmed("Alignment");
        // These codes differ from alignmentOf: Center is 2, Right is 1, and anything else is 0.
        alignment = sameText(align, "Center") ? 2 : sameText(align, "Right") ? 1 : 0;
        // Font is read even when absent, so its parts come from whatever the raw getter returns.
        TextToFontParts(o.raw("Font"), fontName, size, style, charset);
        if (o.has("FontColor"))
            color = TextToColorDef(o.raw("FontColor"), clBlack);
    }
    TPrintReport& p = GridWindowOf(table).listPrinter();
    TPrintBound& bound = header ? p.HeaderBounds : p.FooterBounds;
    bound.Add(std::max(1, lineNumber) - 1, text, fontName, size, style, charset, color, alignment);
}

void ListClearHeadersAndFooters(TADOTableForm& table)
{
    TPrintReport& p = GridWindowOf(table).listPrinter();
    // Headers and footers are cleared together.
    p.HeaderBounds.Clear();
    p.FooterBounds.Clear();
}

void DefineValueList(TADOForm& database, const std::string& tableId, const std::string& field,
    const std::string& lookupTableId, const std::string& keyField, const std::string& displayField)
{
    TADOTableForm* table = database.GetTable(tableId, true);
    // A missing table or lookup table ends the call silently.
    if (!table || !database.GetTable(lookupTableId, true))
        return;
    // The edits are saved only after both tables are found; a failed save ends the call.
    if (!table->SaveEdits(false))
        return;
    // The lookup list is an in-cell editor of the grid.
    GridWindowOf(*table).defineValueList(field, lookupTableId, keyField, displayField);
}

} // namespace omx::plugin
