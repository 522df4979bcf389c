/*
 * Holds the data grid's state and layout rules apart from any drawing. Free functions decide sort
 * lists, sort text and what each field type allows or shows. TVelGridModel keeps options, columns
 * and the sort list. bind rebuilds or reconciles columns against a dataset's fields and stores raw
 * field pointers, so those pointers are only as current as the last bind call. Options are split
 * between m_options and the MultiSelect flag, and each query merges them through Options().
 * ApplyColumnWidthRules either clamps widths or, with AutoSizeColumns on, fits the visible columns
 * to the client width.
 */
#include "controls/vel_grid_model.h"

#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace omx::controls
{

using db::FieldType;

namespace
{

// Compares without case, byte by byte through std::tolower on unsigned values. Unequal lengths
// fail at once, and bytes that are not letters in the current C locale must match exactly.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// std::nearbyint rounds in the current floating-point rounding mode. In the default
// round-to-nearest mode ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// Works on a copy and matches the field without case. A found entry keeps its stored spelling and
// flips direction: any Order other than 1 becomes 1. Example with [A asc, B desc]: clicking b with
// add gives [A asc, B asc], without add gives [B asc], and clicking C with add gives [A asc, B
// desc, C asc].
TSortFields TitleClickSortList(const TSortFields& current, const std::string& field, bool add)
{
    TSortFields list = current;
    for (auto& entry : list)
        if (sameName(entry.Name, field)) {
            const std::uint8_t reversed = entry.Order == 1 ? 0 : 1;
            if (add) {
                entry.Order = reversed;
                return list;
            }
            // Without add every other entry is dropped, however many the list held.
            return TSortFields { TSortField { entry.Name, reversed } };
        }
    if (add) {
        list.push_back(TSortField { field, 1 });
        return list;
    }
    return TSortFields { TSortField { field, 1 } };
}

// Joins entries with commas and no spaces, each name in brackets. An Order of 1 writes ASC and any
// other value writes DESC; an empty list gives an empty string.
std::string SortListText(const TSortFields& list)
{
    std::string text;
    for (const auto& entry : list) {
        if (!text.empty())
            text += ',';
        text += '[' + entry.Name + ']' + (entry.Order == 1 ? " ASC" : " DESC");
    }
    return text;
}

// Refuses unknown, binary, blob, memo, graphic, OLE, object, array, variant and interface types;
// every type not listed is sortable.
bool IsSortableFieldType(FieldType type)
{
    static constexpr FieldType refused[]
        = { FieldType::Unknown, FieldType::Bytes, FieldType::VarBytes, FieldType::Blob,
              FieldType::Memo, FieldType::Picture, FieldType::FmtMemo, FieldType::ParadoxOle,
              FieldType::dBaseOle, FieldType::TypedBinary, FieldType::Cursor, FieldType::ADT,
              FieldType::Array, FieldType::Reference, FieldType::DataSet, FieldType::OraBlob,
              FieldType::OraClob, FieldType::Variant, FieldType::Interface, FieldType::Dispatch };
    return !db::isOneOf(type, refused);
}

// The checks run in order and the first match wins. An integer field marked Boolean gets the check
// glyphs (9 true, 10 false) only with BooleanEditor on and a non-null value. A null one matches no
// list and gets -1, so its text is drawn. A real Boolean field gets 9 or 10 even when null, and
// truthy decides which. With BooleanEditor off both draw text.
int FieldGlyphIndex(FieldType type, bool booleanEditor, bool showMemos, bool markedBoolean,
    bool isNull, bool truthy)
{
    static constexpr FieldType binary[] = { FieldType::Bytes, FieldType::VarBytes, FieldType::Blob,
        FieldType::TypedBinary, FieldType::OraBlob, FieldType::OraClob };
    static constexpr FieldType objects[]
        = { FieldType::Cursor, FieldType::Reference, FieldType::DataSet };
    if (booleanEditor && markedBoolean && db::isIntegerType(type) && !isNull)
        return truthy ? 9 : 10;
    if (booleanEditor && type == FieldType::Boolean)
        return truthy ? 9 : 10;
    if (db::isOneOf(type, binary))
        return 0;
    // Memos draw their text while ShowMemos is on and glyph 1 otherwise.
    if (type == FieldType::Memo || type == FieldType::FmtMemo)
        return showMemos ? -1 : 1;
    if (type == FieldType::Picture)
        return 2;
    if (type == FieldType::ParadoxOle || type == FieldType::dBaseOle)
        return 3;
    if (db::isOneOf(type, objects))
        return 5;
    return -1;
}

// The same set IsSortableFieldType refuses, less Array, Variant, Interface and Dispatch, which
// count as editable here.
bool IsNonEditableFieldType(FieldType type)
{
    static constexpr FieldType list[]
        = { FieldType::Unknown, FieldType::Bytes, FieldType::VarBytes, FieldType::Blob,
              FieldType::Memo, FieldType::Picture, FieldType::FmtMemo, FieldType::ParadoxOle,
              FieldType::dBaseOle, FieldType::TypedBinary, FieldType::Cursor, FieldType::ADT,
              FieldType::Reference, FieldType::DataSet, FieldType::OraBlob, FieldType::OraClob };
    return db::isOneOf(type, list);
}

bool ShowsBlobPicture(FieldType type)
{
    static constexpr FieldType list[] = { FieldType::Blob, FieldType::Picture,
        FieldType::ParadoxOle, FieldType::dBaseOle, FieldType::TypedBinary };
    return db::isOneOf(type, list);
}

bool IsExportableFieldType(FieldType type)
{
    return db::isDataValueType(type);
}

// ---- TVelGridModel ------------------------------------------------------------------------

TVelGridModel::TVelGridModel()
{
    // A new grid's title font colour is the button text colour; the cell font keeps FontSpec's
    // default.
    titleFont.color = clBtnText;
}

// dgMultiSelect is never kept in m_options; its bit is rebuilt from MultiSelect, so setting
// MultiSelect directly changes what Options() and hasOption(dgMultiSelect) report.
GridOptions TVelGridModel::Options() const
{
    return (m_options & ~dgMultiSelect)
        | (MultiSelect ? static_cast<GridOptions>(dgMultiSelect) : 0u);
}

void TVelGridModel::SetOptions(GridOptions options)
{
    m_options = options & ~dgMultiSelect;
    MultiSelect = (options & dgMultiSelect) != 0;
}

// Reads the merged set and writes it back through SetOptions, so toggling dgMultiSelect updates
// MultiSelect.
void TVelGridModel::setOption(GridOption o, bool on)
{
    SetOptions(on ? (Options() | o) : (Options() & ~o));
}

// Looks come from the grid's current colour, fonts and FixedColor. Integer and float fields are
// right-justified; others keep the left default.
TGridColumn TVelGridModel::newColumn(db::Field& field) const
{
    TGridColumn c;
    c.fieldName = field.name();
    c.field = &field;
    c.caption = field.name();
    c.color = color;
    c.font = font;
    c.titleFont = titleFont;
    c.titleColor = FixedColor;
    if (db::isIntegerType(field.type()) || db::isFloatType(field.type()))
        c.alignment = taRightJustify;
    return c;
}

void TVelGridModel::applyGridLooksToColumns()
{
    for (auto& c : m_columns) {
        c.color = color;
        c.font = font;
        c.titleFont = titleFont;
        c.titleColor = FixedColor;
    }
}

void TVelGridModel::bind(db::Dataset* dataset)
{
    m_dataset = dataset;
    // Without an active dataset the columns drop their field pointers but keep their names, so a
    // customized layout survives to be rebound by name. Uncustomized columns are removed.
    if (!dataset || !dataset->active()) {
        for (auto& c : m_columns)
            c.field = nullptr;
        if (!m_customized)
            m_columns.clear();
        return;
    }
    const int n = dataset->fieldCount();
    // Uncustomized columns are rebuilt in the dataset's field order, one per visible field;
    // newColumn already applies the grid's looks.
    if (!m_customized) {
        std::vector<TGridColumn> cols;
        for (int i = 0; i < n; ++i) {
            db::Field& f = dataset->field(i);
            if (f.visible())
                cols.push_back(newColumn(f));
        }
        m_columns = std::move(cols);
        return;
    }
    // Customized columns are looked up through findField, rebound and kept in their own order. A
    // column whose name finds no field is dropped.
    std::vector<TGridColumn> kept;
    for (auto& c : m_columns) {
        db::Field* f = dataset->findField(c.fieldName);
        if (!f)
            continue;
        c.field = f;
        kept.push_back(std::move(c));
    }
    // Each visible field with no column of the same name, compared without case, is appended.
    // Columns added in this loop count too, so two fields whose names differ only in case yield
    // one column. A kept column of an invisible field stays.
    for (int i = 0; i < n; ++i) {
        db::Field& f = dataset->field(i);
        bool has = false;
        for (const auto& c : kept)
            has = has || sameName(c.fieldName, f.name());
        if (!has && f.visible())
            kept.push_back(newColumn(f));
    }
    m_columns = std::move(kept);
    // Overwrites any per-column colours and fonts with the grid's.
    applyGridLooksToColumns();
}

int TVelGridModel::columnOfField(std::string_view fieldName) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (sameName(m_columns[i].fieldName, fieldName))
            return static_cast<int>(i);
    return -1;
}

// Not const because a match writes SortMarker: smUp for Order 1, smDown otherwise. Without a match
// SortMarker is left as it was.
bool TVelGridModel::IsSortedField(std::string_view fieldName)
{
    for (const auto& entry : m_sortList)
        if (sameName(entry.Name, fieldName)) {
            SortMarker = entry.Order == 1 ? TSortMarker::smUp : TSortMarker::smDown;
            return true;
        }
    return false;
}

// An out-of-range col falls back to the grid's colour and font. Fixed columns and title rows take
// FixedColor but keep their font colour. AlternateRowColor lands on the second, fourth and later
// data rows whether or not a title row shows: with titles, gridRow 2 gives (2+1)%2 = 1; without,
// gridRow 1 gives 1. An alternate colour equal to the grid's is ignored. Highlighting overrides
// all of this, fixed cells included. A second colour of ColorNone becomes the background, so the
// fill is plain.
CellColors TVelGridModel::GetCellParams(int col, int gridRow, bool highlighted) const
{
    CellColors c;
    const TGridColumn* column
        = col >= 0 && col < static_cast<int>(m_columns.size()) ? &m_columns[col] : nullptr;
    c.background = column ? column->color : color;
    c.font = column ? column->font.color : font.color;
    if (col < FixedCols || gridRow < titleRows()) {
        c.background = FixedColor;
    } else if ((gridRow + titleRows()) % 2 == 1) {
        if (AlternateRowColor != ColorNone && AlternateRowColor != color)
            c.background = AlternateRowColor;
        if (AlternateRowFontColor != ColorNone)
            c.font = AlternateRowFontColor;
    }
    if (highlighted) {
        c.font = HighlightTextColor;
        c.background = HighlightColor;
        c.second = HighlightColor2;
    }
    if (c.second == ColorNone)
        c.second = c.background;
    return c;
}

int TVelGridModel::indicatorWidth() const
{
    // With dgColLines off the line counts as 0, so the width is just kIndicatorWidth.
    return hasOption(dgIndicator) ? kIndicatorWidth + colLineWidth() : 0;
}

int TVelGridModel::reportedClientWidth(int clientWidth) const
{
    // Subtracts GridLineWidth whether or not dgColLines is set: with GridLineWidth 1, a width of
    // 300 reports 288.
    return hasOption(dgIndicator) ? clientWidth - (GridLineWidth + kIndicatorWidth) : clientWidth;
}

std::vector<int> TVelGridModel::visibleColumns() const
{
    std::vector<int> v;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible)
            v.push_back(static_cast<int>(i));
    return v;
}

// Zero disables either limit. Max is applied after Min, so with Min 50 and Max 40 a width of 30
// ends at 40. Clamping and fitting never both act, since DoAutoSizeColumns returns at once while
// AutoSizeColumns is off.
void TVelGridModel::ApplyColumnWidthRules(int clientWidth)
{
    if (!AutoSizeColumns)
        for (auto& c : m_columns) {
            if (!c.visible)
                continue;
            if (MinColumnWidth > 0 && c.width < MinColumnWidth)
                c.width = MinColumnWidth;
            if (MaxColumnWidth > 0 && c.width > MaxColumnWidth)
                c.width = MaxColumnWidth;
        }
    DoAutoSizeColumns(clientWidth);
}

void TVelGridModel::DoAutoSizeColumns(int clientWidth)
{
    if (!AutoSizeColumns)
        return;
    const std::vector<int> vis = visibleColumns();
    if (vis.empty())
        return;
    const int line = colLineWidth();
    int available = clientWidth;
    // A shown indicator costs its 11 pixels plus one column line.
    if (hasOption(dgIndicator))
        available -= line + kIndicatorWidth;
    // Index -1 scales every visible column after one line per column is taken off. Example: client
    // 300, no indicator, lines of 1, widths 100 and 50. That leaves 298 available and a scale of
    // 298/150. The first column becomes round(198.67) = 199 and the last takes the remainder, 99.
    if (AutoSizeColumnIndex == -1) {
        int sum = 0;
        for (int i : vis) {
            available -= line;
            sum += m_columns[i].width;
        }
        // A zero sum or an exact fit leaves the widths alone.
        const double scale = sum == 0 ? 1.0 : static_cast<double>(available) / sum;
        if (scale == 1.0)
            return;
        int used = 0;
        for (std::size_t k = 0; k + 1 < vis.size(); ++k) {
            auto& c = m_columns[vis[k]];
            c.width = std::max(1, roundHalfEven(c.width * scale));
            used += c.width;
        }
        // The last visible column absorbs the rounding so the total is exact; the floor of 1 keeps
        // it at least one pixel wide.
        m_columns[vis.back()].width = std::max(1, available - used);
        return;
    }
    // Otherwise one column takes what the others leave: -2 picks the last visible column and any
    // other value is a column index. A negative index, one past the last visible column, or a
    // hidden column leaves all widths unchanged.
    int target = AutoSizeColumnIndex == -2 ? vis.back() : AutoSizeColumnIndex;
    if (target < 0 || target > vis.back() || !m_columns[target].visible)
        return;
    int others = 0;
    for (int i : vis)
        if (i != target)
            others += m_columns[i].width + line;
    // Example: client 300 with indicator and lines of 1 leaves 288 available. Two other columns of
    // 100 and 80 cost 182, so the target gets 288 - 182 - 1 = 105. A result of zero or less keeps
    // the old width.
    const int w = available - others - line;
    if (w > 0)
        m_columns[target].width = w;
}

} // namespace omx::controls
