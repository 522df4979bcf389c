/*
 * A two-column key/value grid over TValueListStrings lines of the form "key=value". When column
 * titles are on, row 0 is a fixed title row, and every grid row maps to a line by subtracting
 * m_fixedRows. The grid paints itself without scroll bars and moves m_topRow so that the current
 * row stays visible. One in-place editor is created on demand, placed over the current cell and
 * committed through SetEditText when the cell or focus changes. Per-line item properties give the
 * edit style, mask, read-only and secret flags and the active mark. BeginUpdate/EndUpdate batch
 * changes so that the grid refreshes once.
 */
#include "controls/option_grid.h"

#include "base/font_spec.h"
#include "controls/grid_draw_p.h"
#include "db/connection_string.h"
#include "gui/guard.h"
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using namespace omx::gui;

namespace omx::controls
{

namespace
{
// The row mark is 19 by 18 pixels. Its width is also the key caption's indent and the zone where a
// click toggles a row's active state. The value column's glyph zone is 18 wide.
constexpr int kMarkWidth = 19;
constexpr int kMarkHeight = 18;
constexpr int kCheckAreaWidth = 18;

// The row marks: a filled dot for an active row, a hollow one for an
// inactive row; the low-colour set keeps to the 16 basic colours.
QImage rowMark(bool active, bool hiColor)
{
    QImage image(kMarkWidth, kMarkHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRect dot(6, 5, 8, 8);
    if (active) {
        const Color fill = hiColor ? rgbColor(46, 170, 62) : clGreen;
        const Color edge = hiColor ? rgbColor(24, 110, 36) : clGreen;
        // Two rectangles, one inset across and one inset down, leave the four corner pixels of the
        // 8x8 dot unpainted, so the dot looks rounded.
        fillSolid(p, dot.adjusted(1, 0, -1, 0), fill);
        fillSolid(p, dot.adjusted(0, 1, 0, -1), fill);
        rectangleOutline(p, dot.adjusted(1, 0, -1, 0), edge);
        rectangleOutline(p, dot.adjusted(0, 1, 0, -1), edge);
        fillSolid(p, dot.adjusted(2, 2, -2, -2), hiColor ? rgbColor(120, 220, 130) : clLime);
    } else {
        const Color edge = hiColor ? rgbColor(150, 150, 150) : clGray;
        fillSolid(p, dot.adjusted(1, 1, -1, -1), clWhite);
        rectangleOutline(p, dot.adjusted(1, 0, -1, 0), edge);
        rectangleOutline(p, dot.adjusted(0, 1, 0, -1), edge);
        fillSolid(p, dot.adjusted(2, 2, -2, -2), clWhite);
    }
    return image;
}

// The caption pieces of a key: a new piece at each capital A-Z after the
// first character.
std::vector<std::string> spacedPieces(const std::string& caption)
{
    // The list starts with one empty piece, so the result is never empty, even for an empty
    // caption. For example, "MaxLength" gives "Max" and "Length".
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (i > 0 && c >= 'A' && c <= 'Z')
            pieces.emplace_back();
        pieces.back() += c;
    }
    return pieces;
}

void drawLineText(QPainter& p, const QRect& r, const std::string& text)
{
    const QString s = QString::fromStdString(text);
    // Text wider than the cell is cut at the right with an ellipsis.
    const QString shown = p.fontMetrics().elidedText(s, Qt::ElideRight, r.width());
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
} // namespace

TTessaryPropertyGrid::TTessaryPropertyGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_strings(this)
    , m_fixedColor(rgbColor(239, 235, 236))
    , m_fixedFontColor(clBlack)
    , m_gridLineColor(clBtnShadow)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // The vertical scroll range is 0..0: rows scroll with the current row.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setFont(GridQFont(FontSpec {}));
    // Screens with more than 256 colours get the shaded mark colours; the others get the basic
    // colours.
    const bool hiColor = VelScreenColorCount() > 256;
    m_activeMark = rowMark(true, hiColor);
    m_inactiveMark = rowMark(false, hiColor);
    resize(306, 300);
    // The application-wide focus signal lets the grid notice focus leaving it, including focus
    // that leaves from the editor.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });
}

TTessaryPropertyGrid::~TTessaryPropertyGrid()
{
    // Focus moves while the widgets go; this part of the grid is gone by then.
    disconnect(m_focusConnection);
    m_editor.reset();
}

// ---- properties ------------------------------------------------------------------

void TTessaryPropertyGrid::SetStrings(const TValueListStrings& strings)
{
    m_strings.Assign(strings);
}

void TTessaryPropertyGrid::SetTitleCaptions(const std::vector<std::string>& captions)
{
    m_titleCaptions = captions;
    viewport()->update();
}

void TTessaryPropertyGrid::SetDisplayOptions(TDisplayOptions options)
{
    m_displayOptions = options;
    // The top row and row count are corrected only when the title row comes or goes. The top row
    // must not be the title row, and at least one data row must remain.
    const int fixedRows = (options & doColumnTitles) ? 1 : 0;
    if (fixedRows != m_fixedRows) {
        m_fixedRows = fixedRows;
        m_topRow = std::max(m_topRow, m_fixedRows);
        if (m_fixedRows == 0)
            m_topRow = 0;
        m_rowCount = std::max(m_rowCount, m_fixedRows + 1);
    }
    AdjustColWidths();
    refreshAfterChange();
}

void TTessaryPropertyGrid::SetKeyOptions(TKeyOptions options)
{
    // keyAdd is kept only together with keyEdit. Turning keyEdit off clears keyAdd, and asking for
    // keyAdd also sets keyEdit.
    if ((m_keyOptions & keyEdit) && !(options & keyEdit))
        options &= ~keyAdd;
    else if (options & keyAdd)
        options |= keyEdit;
    m_keyOptions = options;
    // Without key editing, the current cell cannot stay in the key column, so it moves to the
    // value column.
    if (!(m_keyOptions & keyEdit) && m_col != 1) {
        m_col = 1;
        updateEditor();
        viewport()->update();
    }
}

void TTessaryPropertyGrid::SetOptions(TGridOptions options)
{
    // goColMoving is rejected before any option is stored, so the old options stay in force.
    if (options & goColMoving)
        throw OptionGridError("goColMoving is not a supported option");
    m_options = options;
    updateEditor();
    viewport()->update();
}

void TTessaryPropertyGrid::SetDropDownRows(int rows)
{
    m_dropDownRows = rows;
    if (m_editor)
        m_editor->setDropDownRows(rows);
}

void TTessaryPropertyGrid::SetFixedColor(Color color)
{
    m_fixedColor = color;
    viewport()->update();
}

void TTessaryPropertyGrid::SetFixedFontColor(Color color)
{
    m_fixedFontColor = color;
    viewport()->update();
}

void TTessaryPropertyGrid::SetGridLineColor(Color color)
{
    m_gridLineColor = color;
    viewport()->update();
}

void TTessaryPropertyGrid::SetCustomTitleSpacing(bool on)
{
    m_customTitleSpacing = on;
    viewport()->update();
}

void TTessaryPropertyGrid::SetDefaultRowHeight(int height)
{
    // The height is at least 1 because the row pitch built from it divides pixel positions in
    // visibleRowCount and clickCell.
    m_defaultRowHeight = std::max(1, height);
    scrollToCurrent();
    updateEditor();
    viewport()->update();
}

void TTessaryPropertyGrid::SetColWidth(int col, int width)
{
    // Any col other than 0 sets the value column's width, and negative widths become 0. With
    // doAutoColResize, AdjustColWidths may then resize a column so that both fill the viewport.
    m_colWidths[col == 0 ? 0 : 1] = std::max(0, width);
    AdjustColWidths();
    updateEditor();
    viewport()->update();
}

// ---- rows ------------------------------------------------------------------------

std::string TTessaryPropertyGrid::GetCell(int col, int row) const
{
    if (row == 0 && (m_displayOptions & doColumnTitles)) {
        return col >= 0 && col < static_cast<int>(m_titleCaptions.size()) ? m_titleCaptions[col]
                                                                          : std::string();
    }
    const int line = row - m_fixedRows;
    if (line < 0 || line >= m_strings.Count())
        return {};
    return col == 0 ? m_strings.Name(line) : m_strings.ValueFromIndex(line);
}

void TTessaryPropertyGrid::SetCell(int col, int row, const std::string& value)
{
    const int line = row - m_fixedRows;
    // The whole line is rebuilt, keeping the other column's current text. For example, SetCell(1,
    // row, "x") on "Port=80" gives "Port=x". A row past the last line appends a new line.
    const std::string text
        = col == 0 ? value + "=" + GetCell(1, row) : GetCell(0, row) + "=" + value;
    if (line >= 0 && line < m_strings.Count())
        m_strings.Put(line, text);
    else
        m_strings.Add(text);
}

bool TTessaryPropertyGrid::FindRow(std::string_view keyName, int& row) const
{
    // row is set even when the key is missing (to m_fixedRows - 1), so only the return value tells
    // whether the key was found.
    const int line = m_strings.IndexOfName(keyName);
    row = line + m_fixedRows;
    return line >= 0;
}

std::string TTessaryPropertyGrid::GetValue(std::string_view keyName) const
{
    int row = 0;
    return FindRow(keyName, row) ? GetCell(1, row) : std::string();
}

void TTessaryPropertyGrid::SetValue(std::string_view keyName, const std::string& value)
{
    int row = 0;
    // A key not yet present is appended as a new active row.
    if (FindRow(keyName, row))
        SetCell(1, row, value);
    else
        InsertRow(std::string(keyName), value, true, true);
}

int TTessaryPropertyGrid::InsertRow(
    const std::string& keyName, const std::string& value, bool append, bool active)
{
    const std::string text = keyName + "=" + value;
    // An empty current line is reused. Otherwise the new line is appended, or inserted before the
    // current line with its index clamped to 0..Count. The result is the new line's grid row.
    int row = m_row;
    BeginUpdate();
    try {
        const int line = m_row - m_fixedRows;
        if (line >= 0 && line < m_strings.Count() && currentRowEmpty()) {
            m_strings.Put(line, text);
        } else if (append) {
            row = m_strings.Add(text) + m_fixedRows;
        } else {
            const int at = std::clamp(line, 0, m_strings.Count());
            m_strings.Insert(at, text);
            row = at + m_fixedRows;
        }
    } catch (...) {
        // EndUpdate must balance BeginUpdate even on failure, or later refreshes and
        // OnStringsChange would stay held back.
        EndUpdate();
        throw;
    }
    EndUpdate();
    // The active flag is set only after EndUpdate has refreshed the row count and editor.
    GetItemProp(row).SetActive(active);
    return row;
}

TItemProp& TTessaryPropertyGrid::GetItemProp(int row)
{
    // The grid row is turned into a line index without a range check.
    return m_strings.ItemProp(row - m_fixedRows);
}

TItemProp& TTessaryPropertyGrid::GetItemProp(std::string_view keyName)
{
    const int line = m_strings.IndexOfName(keyName);
    if (line < 0)
        throw OptionGridError("Key \"" + std::string(keyName) + "\" not found");
    return m_strings.ItemProp(line);
}

void TTessaryPropertyGrid::InvalidateCell(int col, int row)
{
    viewport()->update(CellRect(col, row));
}

void TTessaryPropertyGrid::DeleteRow(int row)
{
    // m_deleting blocks re-entry. It also stops SelectCell from deleting an empty row again while
    // setCurrent runs below.
    if (m_deleting)
        return;
    m_deleting = true;
    try {
        // When the current row is the last one, the cursor first steps up one row, so it stays on
        // a row that survives the delete. This does not happen when the row is the only line or
        // the first data row.
        if (m_row == m_rowCount - 1 && m_strings.Count() > 1 && m_row > m_fixedRows)
            setCurrent(m_col, m_row - 1);
        const int line = row - m_fixedRows;
        if (line >= 0 && line < m_strings.Count())
            m_strings.Delete(line);
    } catch (...) {
        m_deleting = false;
        throw;
    }
    m_deleting = false;
}

void TTessaryPropertyGrid::MoveRow(int fromRow, int toRow)
{
    const int from = fromRow - m_fixedRows;
    const int to = toRow - m_fixedRows;
    if (from < 0 || from >= m_strings.Count() || to < 0 || to >= m_strings.Count())
        return;
    m_strings.Move(from, to);
}

void TTessaryPropertyGrid::BeginUpdate()
{
    // Only the outermost BeginUpdate records the line count. EndUpdate compares against it to
    // choose between a full refresh and a repaint.
    if (m_updateCount++ == 0)
        m_updateLineCount = m_strings.Count();
    m_strings.BeginUpdate();
}

void TTessaryPropertyGrid::EndUpdate()
{
    // The lines end their update while the grid still counts its own, so
    // their change notice does not reload the editor.
    m_strings.EndUpdate();
    // An unmatched EndUpdate leaves the count at 0. Only the outermost call refreshes and fires
    // OnStringsChange.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    if (m_strings.Count() != m_updateLineCount)
        refreshAfterChange();
    else
        viewport()->update();
    if (OnStringsChange)
        OnStringsChange();
}

// ---- the edit-text path ----------------------------------------------------------

std::string TTessaryPropertyGrid::GetEditText(int col, int row) const
{
    // OnGetEditText may replace the text the editor shows.
    std::string text = GetCell(col, row);
    if (OnGetEditText)
        OnGetEditText(col, row, text);
    return text;
}

void TTessaryPropertyGrid::SetEditText(int col, int row, const std::string& value)
{
    BeginUpdate();
    try {
        const int line = row - m_fixedRows;
        // A non-empty value typed into the blank row past the last line first gets an empty line,
        // which SetCell then fills.
        if (line >= m_strings.Count() && !value.empty())
            m_strings.Add("");
        if (value != GetCell(col, row)) {
            // A value is always stored. A key is stored only when the lines accept it, or when the
            // same rejected text is entered again in a row. Otherwise it is only remembered in
            // m_pendingKey.
            if (col == 1 || m_strings.KeyIsValid(value, false) || value == m_pendingKey) {
                m_pendingKey.clear();
                SetCell(col, row, value);
                // Editing a line marks it active and repaints its mark.
                if (TItemProp* prop = m_strings.FindItemProp(line)) {
                    prop->SetActive(true);
                    InvalidateCell(0, row);
                }
            } else {
                m_pendingKey = value;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TTessaryPropertyGrid::GetEditMask(int col, int row) const
{
    // The line's own mask comes first; OnGetEditMask may override it.
    const TItemProp* prop = m_strings.FindItemProp(row - m_fixedRows);
    std::string mask = prop ? prop->EditMask() : std::string();
    if (OnGetEditMask)
        OnGetEditMask(col, row, mask);
    return mask;
}

int TTessaryPropertyGrid::GetEditLimit() const
{
    const TItemProp* prop = m_strings.FindItemProp(m_row - m_fixedRows);
    return prop ? prop->MaxLength() : 0;
}

bool TTessaryPropertyGrid::EditSecret() const
{
    const TItemProp* prop = m_strings.FindItemProp(m_row - m_fixedRows);
    return prop && prop->Secret();
}

bool TTessaryPropertyGrid::CanEditModify() const
{
    // goEditing is required, and a line without item properties is editable.
    if (!(m_options & goEditing))
        return false;
    const TItemProp* prop = m_strings.FindItemProp(m_row - m_fixedRows);
    return !prop || !prop->ReadOnly();
}

TEditStyleEx TTessaryPropertyGrid::EditStyleFor(int col, int row) const
{
    // The key column is always plain. A line's own non-plain style wins. Otherwise a non-empty
    // pick list from OnGetPickList makes the cell a pick list.
    if (col == 0)
        return esSimple;
    const TItemProp* prop = m_strings.FindItemProp(row - m_fixedRows);
    if (prop && prop->EditStyle() != esSimple)
        return prop->EditStyle();
    if (OnGetPickList) {
        std::vector<std::string> values;
        OnGetPickList(GetKey(row), values);
        if (!values.empty())
            return esPickList;
    }
    return esSimple;
}

void TTessaryPropertyGrid::FillPickList(int col, int row, std::vector<std::string>& items) const
{
    (void)col;
    // The line's own pick list is loaded first; OnGetPickList can then extend or replace it.
    if (const TItemProp* prop = m_strings.FindItemProp(row - m_fixedRows))
        items = prop->PickList();
    if (OnGetPickList)
        OnGetPickList(GetKey(row), items);
}

// ---- editor ----------------------------------------------------------------------

bool TTessaryPropertyGrid::EditorShowing() const
{
    return m_editor && m_editorShown;
}

void TTessaryPropertyGrid::CommitEditor()
{
    // Only a shown editor with changes is committed. checkMask may throw, and then nothing is
    // stored.
    if (EditorShowing() && m_editor->isModified()) {
        m_editor->checkMask();
        SetEditText(m_col, m_row, m_editor->valueText());
    }
}

void TTessaryPropertyGrid::RestoreCurrentRow()
{
    // While the editor holds changes, Escape reloads the cell's text and selects it if it
    // differed. Otherwise Escape deletes an empty current line.
    if (EditorShowing() && m_editor->isModified()) {
        const QString before = m_editor->text();
        m_editor->UpdateContents();
        if (m_editor->text() != before)
            m_editor->selectAll();
        return;
    }
    if (m_strings.Count() > 0 && currentRowEmpty())
        DeleteRow(m_row);
}

bool TTessaryPropertyGrid::HandleGridKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    // plain means no Ctrl, Alt or Shift.
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    switch (key) {
    case Qt::Key_Escape:
        RestoreCurrentRow();
        return true;
    case Qt::Key_Up:
        // Ctrl+Up goes to the first data row. Plain Up goes one row up, and FocusCell clamps any
        // overshoot.
        FocusCell(m_col, ctrl ? m_fixedRows : m_row - 1);
        return true;
    case Qt::Key_Down:
        if (ctrl) {
            FocusCell(m_col, m_rowCount - 1);
            return true;
        }
        CommitEditor();
        // Plain Down on the last row appends a blank row and moves onto it when the row has a key
        // and keyAdd is set. The commit just before lets the key test see a freshly typed key.
        if (plain && m_row == m_rowCount - 1 && !GetKey(m_row).empty() && (m_keyOptions & keyAdd)) {
            const int row = InsertRow("", "", true, true);
            FocusCell(m_col, row);
            return true;
        }
        FocusCell(m_col, m_row + 1);
        return true;
    case Qt::Key_PageUp:
        // Page keys move by the number of rows that fit on screen, clamped by FocusCell.
        FocusCell(m_col, m_row - visibleRowCount());
        return true;
    case Qt::Key_PageDown:
        FocusCell(m_col, m_row + visibleRowCount());
        return true;
    case Qt::Key_Left:
        FocusCell(0, m_row);
        return true;
    case Qt::Key_Right:
        FocusCell(1, m_row);
        return true;
    case Qt::Key_Insert:
        CommitEditor();
        // Insert puts a blank line before the current one. The current row index is unchanged, so
        // the cursor lands on the new row, and the editor is reloaded for it.
        if (!GetKey(m_row).empty() && (m_keyOptions & keyAdd)) {
            InsertRow("", "", false, true);
            updateEditor();
            return true;
        }
        return false;
    case Qt::Key_Delete:
        if (ctrl && (m_keyOptions & keyDelete)) {
            DeleteRow(m_row);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TTessaryPropertyGrid::FocusCell(int col, int row)
{
    // The target is clamped to columns 0..1 and to the data rows. For example, with 5 rows and one
    // title row, row 9 becomes 4. Staying on the same cell commits nothing.
    col = std::clamp(col, 0, 1);
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    if (col == m_col && row == m_row)
        return true;
    CommitEditor();
    // The editor is committed before SelectCell can refuse the move, so a failed commit stops the
    // move by throwing.
    if (!SelectCell(col, row))
        return false;
    setCurrent(col, row);
    return true;
}

bool TTessaryPropertyGrid::SelectCell(int col, int row)
{
    if (row != m_row && m_strings.Count() > 0 && currentRowEmpty() && !m_deleting) {
        const int from = m_row;
        DeleteRow(from);
        if (row > from) {
            const int target = std::min(row - 1, m_rowCount - 1);
            // Without keyEdit, the cursor goes to the value column.
            setCurrent((m_keyOptions & keyEdit) ? col : 1, std::max(target, m_fixedRows));
        }
        return row < from;
    }
    DoOnValidate();
    const bool baseAllows = row >= m_fixedRows && row < m_rowCount && col >= 0 && col < 2;
    // The key column can be selected only with goRowSelect or keyEdit.
    return baseAllows && ((m_options & goRowSelect) || (m_keyOptions & keyEdit) || col != 0);
}

void TTessaryPropertyGrid::DoOnValidate()
{
    // Validation runs only while a shown editor holds changes.
    if (OnValidate && EditorShowing() && m_editor->isModified())
        OnValidate(m_col, m_row, GetKey(m_row), GetCell(1, m_row));
}

void TTessaryPropertyGrid::setCurrent(int col, int row)
{
    m_col = col;
    m_row = row;
    scrollToCurrent();
    updateEditor();
    viewport()->update();
}

bool TTessaryPropertyGrid::currentRowEmpty() const
{
    const int line = m_row - m_fixedRows;
    // The blank row shown by an empty grid has no line, so it does not count as empty here.
    return line >= 0 && line < m_strings.Count() && GetCell(0, m_row).empty()
        && GetCell(1, m_row).empty();
}

void TTessaryPropertyGrid::updateEditor()
{
    // Once shown, the editor stays wanted while it has the focus (it is the grid's focus proxy),
    // even though the grid itself then lacks focus.
    const bool wanted = (m_options & goEditing) && (m_options & goAlwaysShowEditor)
        && !(m_options & goRowSelect) && m_row >= m_fixedRows && m_row < m_rowCount
        && (hasFocus() || EditorShowing());
    if (!wanted) {
        hideEditor();
        return;
    }
    if (!m_editor) {
        // The editor is made once and kept. Its pick-list and button requests are routed back to
        // the grid.
        m_editor = std::make_unique<TCustomInplaceEdit>(*this);
        m_editor->setFont(font());
        m_editor->setDropDownRows(m_dropDownRows);
        m_editor->FillPickList = [this](int col, int row, std::vector<std::string>& items) {
            FillPickList(col, row, items);
        };
        m_editor->OnEditButtonClick = [this] {
            if (OnEditButtonClick)
                OnEditButtonClick();
        };
        // Tab from the editor goes on to the control after the grid.
        setTabOrder(this, m_editor.get());
    }
    const QRect cell = CellRect(m_col, m_row);
    m_editor->setGeometry(cell);
    m_editor->UpdateContents();
    m_editor->setReadOnly(!CanEditModify());
    const bool focusIt = hasFocus();
    m_editorShown = true;
    // A current row scrolled off screen has an empty rectangle, so the editor is hidden while
    // still counted as shown.
    m_editor->setVisible(!cell.isEmpty());
    // As focus proxy, the editor receives any focus given to the grid.
    setFocusProxy(m_editor.get());
    if (focusIt)
        m_editor->setFocus();
}

void TTessaryPropertyGrid::hideEditor()
{
    if (!m_editor)
        return;
    // Any open drop-down is closed before the editor hides.
    m_editor->CloseUp(false);
    m_editorShown = false;
    setFocusProxy(nullptr);
    m_editor->hide();
    viewport()->update();
}

bool TTessaryPropertyGrid::insideGrid(QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void TTessaryPropertyGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    // The focus going to another window (a picker the grid's menu opens, a
    // message) leaves the grid's window with the editor as its focus
    // widget, which has the focus again when the window is active again: no
    // exit, so that the editor keeps its text and caret for what the
    // other window hands back.
    if (m_exiting || !now || !insideGrid(old) || insideGrid(now) || now->window() != window())
        return;
    guarded([this] { exitGrid(); });
}

void TTessaryPropertyGrid::exitGrid()
{
    // m_exiting keeps onFocusChanged from starting another exit while the commit or validation
    // runs.
    m_exiting = true;
    try {
        CommitEditor();
        DoOnValidate();
    } catch (...) {
        // When the commit or validation fails, focus goes back to the editor so that the entry can
        // be mended.
        if (m_editor && m_editorShown)
            m_editor->setFocus();
        m_exiting = false;
        throw;
    }
    hideEditor();
    m_exiting = false;
}

// ---- changes of the lines --------------------------------------------------------

void TTessaryPropertyGrid::valueListChanging()
{
    // The editor is reloaded once the change is done.
    if (m_updateCount == 0 && OnStringsChanging)
        OnStringsChanging();
}

void TTessaryPropertyGrid::valueListChanged()
{
    // During the grid's own batch, EndUpdate refreshes instead; outside one, changes to the lines
    // refresh at once.
    if (m_updateCount > 0)
        return;
    refreshAfterChange();
    if (OnStringsChange)
        OnStringsChange();
}

void TTessaryPropertyGrid::itemPropChanged()
{
    // The editor is reloaded only outside every batch, so changes to item properties in a batch do
    // not rebuild it each time.
    if (EditorShowing() && m_updateCount == 0 && m_strings.UpdateCount() == 0)
        updateEditor();
    viewport()->update();
}

void TTessaryPropertyGrid::refreshAfterChange()
{
    AdjustRowCount();
    scrollToCurrent();
    if (EditorShowing() || hasFocus())
        updateEditor();
    viewport()->update();
}

void TTessaryPropertyGrid::AdjustRowCount()
{
    const int count = m_strings.Count();
    // An empty list still shows one blank data row. With titles on, 0 lines give 2 rows and 3
    // lines give 4. The current row is pulled back into range and off the title row.
    const int wanted = count > 0 ? count + m_fixedRows : m_fixedRows + 1;
    if (wanted == m_rowCount)
        return;
    if (m_row > wanted - 1)
        m_row = wanted - 1;
    if ((m_displayOptions & doColumnTitles) && m_row == 0)
        m_row = 1;
    m_rowCount = wanted;
}

void TTessaryPropertyGrid::AdjustColWidths()
{
    // m_adjustingCols blocks re-entry while the widths change.
    if (!isVisible() || !(m_displayOptions & doAutoColResize) || m_adjustingCols)
        return;
    m_adjustingCols = true;
    const int client = viewport()->width();
    // With doKeyColFixed, the value column takes the rest of the width. Otherwise the width is
    // split evenly and the odd pixel goes to the value column: for example, a client width of 303
    // gives 150 and 151.
    if (client != m_colWidths[0] + m_colWidths[1] + 2) {
        if (m_displayOptions & doKeyColFixed) {
            m_colWidths[1] = client - m_colWidths[0] - 2;
        } else {
            m_colWidths[0] = (client - 2) / 2;
            m_colWidths[1] = m_colWidths[0] + (client - 2) % 2;
        }
    }
    m_adjustingCols = false;
}

// ---- geometry --------------------------------------------------------------------

int TTessaryPropertyGrid::rowTop(int row) const
{
    // Fixed rows sit at the top. Rows scrolled above m_topRow give -1. Other rows follow the fixed
    // rows: with one title row and m_topRow 3, row 5 starts at 3 × pitch.
    const int pitch = m_defaultRowHeight + GridLineWidth();
    if (row < m_fixedRows)
        return row * pitch;
    if (row < m_topRow)
        return -1;
    return m_fixedRows * pitch + (row - m_topRow) * pitch;
}

int TTessaryPropertyGrid::visibleRowCount() const
{
    const int pitch = m_defaultRowHeight + GridLineWidth();
    // At least one row is counted, even in a viewport too short for one.
    return std::max(1, (viewport()->height() - m_fixedRows * pitch) / pitch);
}

void TTessaryPropertyGrid::scrollToCurrent()
{
    // The top row follows the current row into view. It is then capped so that the last rows fill
    // the bottom: with 10 rows, 4 visible and one title row, the top row is at most 6.
    m_topRow = std::max(m_topRow, m_fixedRows);
    if (m_row < m_topRow)
        m_topRow = std::max(m_row, m_fixedRows);
    else if (m_row >= m_topRow + visibleRowCount())
        m_topRow = m_row - visibleRowCount() + 1;
    const int lastTop = std::max(m_fixedRows, m_rowCount - visibleRowCount());
    m_topRow = std::min(m_topRow, lastTop);
}

QRect TTessaryPropertyGrid::CellRect(int col, int row) const
{
    // Rows off screen give an empty rectangle. For them, the editor hides and InvalidateCell
    // repaints nothing.
    if (row < 0 || row >= m_rowCount || col < 0 || col > 1)
        return {};
    const int top = rowTop(row);
    if (top < 0 || top >= viewport()->height())
        return {};
    // The value column starts after the key column and one grid line.
    const int left = col == 0 ? 0 : m_colWidths[0] + GridLineWidth();
    return QRect(left, top, m_colWidths[col], m_defaultRowHeight);
}

// ---- painting --------------------------------------------------------------------

void TTessaryPropertyGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    paintGrid(p);
}

void TTessaryPropertyGrid::paintGrid(QPainter& p)
{
    fillSolid(p, viewport()->rect(), clWindow);
    p.setFont(font());
    const int pitch = m_defaultRowHeight + GridLineWidth();
    for (int row = 0; row < m_rowCount; ++row) {
        const int top = rowTop(row);
        if (top < 0)
            continue;
        if (top >= viewport()->height())
            break;
        const bool fixed = row < m_fixedRows;
        // Fixed rows take their line settings from the goFixed* options.
        const bool vertLines = m_options & (fixed ? goFixedVertLine : goVertLine);
        const bool horzLines = m_options & (fixed ? goFixedHorzLine : goHorzLine);
        for (int col = 0; col < 2; ++col) {
            const QRect cell = CellRect(col, row);
            p.save();
            // Clipping keeps a cell's text and glyphs from spilling into its neighbours.
            p.setClipRect(cell);
            drawCell(p, col, row, cell);
            p.restore();
            // Grid lines are drawn in the gap to the right of and below each cell.
            if (vertLines)
                fillSolid(p, QRect(cell.right() + 1, top, 1, pitch), m_gridLineColor);
            if (horzLines)
                fillSolid(
                    p, QRect(cell.left(), cell.bottom() + 1, cell.width() + 1, 1), m_gridLineColor);
        }
    }
}

void TTessaryPropertyGrid::drawCell(QPainter& p, int col, int row, const QRect& rect)
{
    if (row < m_fixedRows) {
        fillSolid(p, rect, m_fixedColor);
        p.setPen(toQColor(m_fixedFontColor));
        drawLineText(p, rect.adjusted(2, 1, -2, 0), GetCell(col, row));
        return;
    }
    TItemProp* prop = m_strings.FindItemProp(row - m_fixedRows);
    if (col == 0) {
        // The key column always has the fixed colour, like the title row.
        fillSolid(p, rect, m_fixedColor);
        // The blank row of an empty grid has no line to caption.
        if (row - m_fixedRows < m_strings.Count())
            drawKeyCell(p, row, rect, prop);
        return;
    }
    // The highlight is drawn only when the editor does not cover the cell.
    const bool selected = row == m_row && col == m_col && !EditorShowing();
    fillSolid(p, rect, selected ? clHighlight : clWindow);
    drawValueCell(p, row, rect, prop, selected);
}

void TTessaryPropertyGrid::drawKeyCell(QPainter& p, int row, const QRect& rect, TItemProp* prop)
{
    const bool inactive = prop && !prop->Active();
    if (prop)
        p.drawImage(rect.topLeft(), prop->Active() ? m_activeMark : m_inactiveMark);
    const std::string caption
        = prop && !prop->KeyDesc().empty() ? prop->KeyDesc() : GetCell(0, row);
    std::vector<std::string> pieces
        = m_customTitleSpacing ? spacedPieces(caption) : std::vector<std::string> { caption };
    // The colon follows the last piece, and pieces are drawn 2 pixels apart. For example, with
    // custom spacing, "MaxLength" shows as "Max" and "Length:".
    pieces.back() += ":";
    p.setPen(toQColor(inactive ? clGrayText : m_fixedFontColor));
    int x = rect.left() + kMarkWidth;
    for (const auto& piece : pieces) {
        const QString text = QString::fromStdString(piece);
        const QRect r(x, rect.top(), rect.right() + 1 - x, rect.height());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        x += p.fontMetrics().horizontalAdvance(text) + 2;
    }
}

void TTessaryPropertyGrid::drawValueCell(
    QPainter& p, int row, const QRect& rect, TItemProp* prop, bool selected)
{
    const std::string value = GetCell(1, row);
    const QRect glyphArea(rect.left(), rect.top(), kCheckAreaWidth, rect.height());
    int indent = 0;
    // Boolean, colour and gradient values draw a glyph in the left 18 pixels and indent the text.
    // A font value previews its own font at size 9, and the grid font is restored at the end.
    switch (prop ? prop->EditStyle() : esSimple) {
    case esBoolean:
        DrawOptionCheckGlyph(p, glyphArea, OptionIsYes(value));
        indent = kCheckAreaWidth;
        break;
    case esColor: {
        const Color color = OptionColor(value);
        DrawOptionSwatch(p, glyphArea, color, color);
        indent = kCheckAreaWidth;
        break;
    }
    case esGradient: {
        Color color1;
        Color color2;
        OptionColorPair(value, color1, color2);
        DrawOptionSwatch(p, glyphArea, color1, color2);
        indent = kCheckAreaWidth;
        break;
    }
    case esFont: {
        FontSpec spec;
        if (optionValueTexts().textToFont)
            optionValueTexts().textToFont(value, spec);
        spec.size = 9;
        p.setFont(GridQFont(spec));
        break;
    }
    default:
        break;
    }
    const bool inactive = prop && !prop->Active();
    p.setPen(toQColor(inactive ? clGrayText : (selected ? clHighlightText : clWindowText)));
    drawLineText(p,
        QRect(
            rect.left() + 2 + indent, rect.top() + 1, rect.width() - 2 - indent, rect.height() - 1),
        prop && prop->Secret() && !value.empty() ? std::string(db::kPasswordMask) : value);
    p.setFont(font());
}

// ---- events ----------------------------------------------------------------------

bool TTessaryPropertyGrid::event(QEvent* event)
{
    // Tab and Backtab reach keyPressEvent only with goTabs.
    if (event->type() == QEvent::KeyPress && (m_options & goTabs)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab goes to the value column and Backtab to the key column of the same row. The
            // event is consumed so that focus stays in the grid.
            guarded([&] { FocusCell(key->key() == Qt::Key_Tab ? 1 : 0, m_row); });
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TTessaryPropertyGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // After a resize, the columns are refitted, the current row is kept visible and the editor
    // follows its cell.
    guarded([this] {
        AdjustColWidths();
        scrollToCurrent();
        if (EditorShowing())
            m_editor->setGeometry(CellRect(m_col, m_row));
    });
}

void TTessaryPropertyGrid::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    guarded([this] { AdjustColWidths(); });
}

void TTessaryPropertyGrid::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    guarded([&] { handled = HandleGridKey(event->key(), event->modifiers()); });
    if (!handled)
        QAbstractScrollArea::keyPressEvent(event);
}

void TTessaryPropertyGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    guarded([this] { updateEditor(); });
}

void TTessaryPropertyGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A press within 2 pixels of the column divider in the title row starts sizing. The offset
    // keeps the divider under the pointer.
    if (m_fixedRows > 0 && pos.y() < rowTop(m_fixedRows) && (m_options & goColSizing)
        && std::abs(pos.x() - m_colWidths[0]) <= 2) {
        m_sizing = true;
        m_sizingOffset = pos.x() - m_colWidths[0];
        return;
    }
    // The grid takes focus before the click is handled, so updateEditor sees the focus and shows
    // the editor.
    setFocus(Qt::MouseFocusReason);
    guarded([&] { clickCell(pos); });
}

void TTessaryPropertyGrid::clickCell(const QPoint& pos)
{
    const int pitch = m_defaultRowHeight + GridLineWidth();
    const int fixedHeight = m_fixedRows * pitch;
    if (pos.y() < fixedHeight)
        return;
    // The row comes from the click's height below the fixed rows, counted from m_topRow.
    const int row = m_topRow + (pos.y() - fixedHeight) / pitch;
    if (row >= m_rowCount)
        return;
    const int col = pos.x() <= m_colWidths[0] ? 0 : 1;
    const QRect cell = CellRect(col, row);
    TItemProp* prop = m_strings.FindItemProp(row - m_fixedRows);
    if (col == 0) {
        // A row without settings has no mark; its key cell selects as any cell.
        if (!prop) {
            FocusCell(0, row);
            return;
        }
        // A click on the mark toggles the row's active state. Any click in the key column of a
        // line with properties then moves to its value cell.
        if (pos.x() - cell.left() < kMarkWidth) {
            prop->SetActive(!prop->Active());
            InvalidateCell(0, row);
        }
        FocusCell(1, row);
        return;
    }
    // The move may be refused, or SelectCell may delete an empty row and shift rows, so the check
    // box is toggled only when the clicked row became current.
    if (!FocusCell(1, row) || m_row != row)
        return;
    if (prop && prop->EditStyle() == esBoolean && pos.x() - cell.left() < kCheckAreaWidth
        && CanEditModify()) {
        // A click on a boolean glyph flips the value, and the editor is reloaded to show it.
        SetEditText(1, row, SwitchedYesNo(GetCell(1, row)));
        updateEditor();
    }
}

void TTessaryPropertyGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_sizing && (event->buttons() & Qt::LeftButton)) {
        // The key column is never sized narrower than the mark.
        SetColWidth(0, std::max(kMarkWidth, pos.x() - m_sizingOffset));
        return;
    }
    const bool overLine = m_fixedRows > 0 && pos.y() < rowTop(m_fixedRows)
        && (m_options & goColSizing) && std::abs(pos.x() - m_colWidths[0]) <= 2;
    viewport()->setCursor(overLine ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TTessaryPropertyGrid::mouseReleaseEvent(QMouseEvent*)
{
    m_sizing = false;
}

void TTessaryPropertyGrid::wheelEvent(QWheelEvent* event)
{
    // Without a scroll bar the wheel moves the current row.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        guarded([&] { FocusCell(m_col, m_row - steps); });
    event->accept();
}

void TTessaryPropertyGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        guarded([this] { OnDblClick(); });
}

} // namespace omx::controls
