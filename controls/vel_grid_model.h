#pragma once

// The data grid's settings, columns and rules, without a display: what a
// table window keeps whether or not it is shown, what the grid widget
// (vel_db_grid.h) draws from and what the exporters and the list printer
// read. Colours are the class library's 32-bit values (system colours are
// resolved only when drawn); fonts are FontSpec.

#include "base/color.h"
#include "base/font_spec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{
class Dataset;
class Field;
enum class FieldType : std::uint8_t;
} // namespace omx::db

namespace omx::controls
{

// The class library's grid options (a set; bit n is option n).
enum GridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
using GridOptions = unsigned;

enum class TSortMarker { smNone, smDown, smUp };
enum class TSortWith { swIndex, swFields, swUserFunc };
// The class library's alignment values.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Width of the indicator column, lines not counted.
constexpr int kIndicatorWidth = 11;
constexpr int kDefaultColumnWidth = 64;

// One column of the grid, bound by field name to a field of the dataset.
struct TGridColumn {
    std::string fieldName;
    db::Field* field = nullptr; // the dataset's field; null while unbound
    std::string caption; // title caption; the field name by default
    int width = kDefaultColumnWidth;
    int alignment = taLeftJustify;
    int titleAlignment = taLeftJustify;
    Color color = clWindow; // cell colour
    Color titleColor = clBtnFace;
    FontSpec font; // the grid's font unless changed
    FontSpec titleFont; // the grid's title font unless changed
    std::vector<std::string> pickList;
    int dropDownRows = 7;
    bool visible = true;
    bool readOnly = false;
};

// One entry of a sort list: a field name and its order (1 ascending, 0
// descending).
struct TSortField {
    std::string Name;
    std::uint8_t Order = 1;
    bool operator==(const TSortField&) const = default;
};
using TSortFields = std::vector<TSortField>;

// What a title click does to a sort list: the clicked field reversed (in
// place when adding) or appended ascending (adding) or alone ascending.
// `add`: Shift or Ctrl held with a list present and multi-column sorting on.
TSortFields TitleClickSortList(const TSortFields& current, const std::string& field, bool add);
// "[Name] ASC,[Date] DESC": the sort text of swFields and swUserFunc.
std::string SortListText(const TSortFields& list);
// A field that can take part in a sort: data and internal-calculated
// fields that are no blob or bytes fields.
bool IsSortableFieldType(db::FieldType type);

// Glyph index of a field's cell (-1: the text is drawn): see the glyph
// table of the grid (0 blob ... 10 unchecked). `value` is the cell's value
// for Boolean fields (true, false); `isNull` for whole numbers marked Boolean.
int FieldGlyphIndex(db::FieldType type, bool booleanEditor, bool showMemos, bool markedBoolean,
    bool isNull, bool truthy);

// A field type whose cells take no editor at all.
bool IsNonEditableFieldType(db::FieldType type);
// A field type whose cells show the picture the field holds (with
// ShowGraphics): blob, graphic, OLE and typed-binary fields.
bool ShowsBlobPicture(db::FieldType type);
// A field type the exporters write: db::isDataValueType, the one rule of
// every writer and reader of a record's values.
bool IsExportableFieldType(db::FieldType type);

// The colours of one data cell.
struct CellColors {
    Color font = clWindowText;
    Color background = clWindow;
    Color second = ColorNone; // bottom colour of a gradient; none: plain
};

class TVelGridModel
{
public:
    TVelGridModel();

    // ---- published properties (defaults of a new grid) ----------------------
    bool AutoAppend = true;
    TSortMarker SortMarker = TSortMarker::smNone;
    bool AutoSort = true;
    int FixedCols = 0;
    bool ClearSelection = true;
    bool DefaultDrawing = true;
    bool ShowGlyphs = true;
    bool TitleButtons = false;
    bool BeepOnError = true;
    Color AlternateRowColor = ColorNone;
    Color AlternateRowFontColor = ColorNone;
    bool PostOnEnter = false;
    std::string SortedField;
    bool ShowTitleHint = false;
    bool TitleArrow = false;
    bool ShowCellHint = false;
    int MaxColumnWidth = 0;
    int MinColumnWidth = 0;
    bool AutoSizeColumns = false;
    int AutoSizeColumnIndex = -1;
    bool AutoSizeRows = true;
    bool RowResize = false;
    int RowsHeight = 17;
    int TitleRowHeight = 17;
    bool WordWrap = false;
    bool ShowMemos = true;
    bool BooleanEditor = true;
    int GridLineWidth = 1;
    Color GridLineColor = clBtnFace;
    Color HighlightColor = clHighlight;
    Color HighlightColor2 = clHighlight;
    Color HighlightTextColor = clHighlightText;
    Color EditColor = clWindow;
    Color EditTextColor = clWindowText;
    bool Titles3D = true;
    Color FixedColor = clBtnFace;
    Color FixedColor2 = clBtnFace;
    Color color = clWindow;
    FontSpec font;
    FontSpec titleFont;
    bool ReadOnly = false;
    // TVelDBGrid's additions.
    TSortWith SortWith = TSortWith::swIndex;
    bool MultiColSort = true;
    bool ShowGraphics = true;
    bool EditOnly = false;
    bool MultiSelect = false;
    // 0 none, 1 both, 2 vertical only, 3 horizontal only.
    int scrollBarMode = 1;
    std::string backgroundPicture;

    // Options as read (dgMultiSelect follows MultiSelect) and written
    // (dgMultiSelect sets MultiSelect).
    GridOptions Options() const;
    void SetOptions(GridOptions options);
    bool hasOption(GridOption o) const { return (Options() & o) != 0; }
    void setOption(GridOption o, bool on);

    // ---- columns ------------------------------------------------------------
    std::vector<TGridColumn>& columns() { return m_columns; }
    const std::vector<TGridColumn>& columns() const { return m_columns; }
    // Customized columns no longer follow the dataset's fields.
    bool customized() const { return m_customized; }
    void setCustomized(bool on) { m_customized = on; }
    // Binds the columns to the dataset's fields (null: unbinds). Not
    // customized: one column per visible field. Customized: columns whose
    // field is missing go, and every visible field without a column gets
    // one at the end (names compared without case); a column keeps its own
    // visibility.
    void bind(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }
    // The first column of a field name (without case), -1 when none.
    int columnOfField(std::string_view fieldName) const;
    // A new column for a field, with the grid's fonts and colours.
    TGridColumn newColumn(db::Field& field) const;
    // Every column takes the grid's colour, font, title colour (FixedColor)
    // and title font again: columns have none of their own, so a change of
    // the grid's reaches every column, whatever was done to the columns
    // before or after. Binding does it too.
    void applyGridLooksToColumns();

    // ---- sorting and searching ----------------------------------------------
    const TSortFields& sortList() const { return m_sortList; }
    void setSortList(TSortFields list) { m_sortList = std::move(list); }
    // The name is in the sort list (without case); sets SortMarker to that
    // entry's direction.
    bool IsSortedField(std::string_view fieldName);

    // ---- rules --------------------------------------------------------------
    // The colour rules for a data cell of column `col`, drawn in grid row
    // `gridRow` (title rows counted).
    CellColors GetCellParams(int col, int gridRow, bool highlighted) const;
    // Number of title rows (0 without dgTitles).
    int titleRows() const { return hasOption(dgTitles) ? 1 : 0; }
    // The indicator column's width with its line, 0 when not shown.
    int indicatorWidth() const;
    // The width of one grid line between cells (0 without the option).
    int colLineWidth() const { return hasOption(dgColLines) ? GridLineWidth : 0; }
    int rowLineWidth() const { return hasOption(dgRowLines) ? GridLineWidth : 0; }
    // Applies MinColumnWidth and MaxColumnWidth (only while AutoSizeColumns
    // is off) and then the fitting to `clientWidth`.
    void ApplyColumnWidthRules(int clientWidth);
    void DoAutoSizeColumns(int clientWidth);
    // The grid's client width as the table window reports it: less the
    // line width plus 11 when the indicator is shown.
    int reportedClientWidth(int clientWidth) const;
    // Indexes of the visible columns.
    std::vector<int> visibleColumns() const;

private:
    std::vector<TGridColumn> m_columns;
    bool m_customized = false;
    db::Dataset* m_dataset = nullptr;
    TSortFields m_sortList;
    GridOptions m_options = 3197;
};

} // namespace omx::controls
