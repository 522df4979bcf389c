// The grid's check boxes, the type-ahead of its lists, the decimal
// separator of float cells, and the mouse work on titles and rows: sizing
// columns and rows, moving columns, the title-corner popup.

#include "controls/vel_db_grid.h"
#include "controls/vel_db_grid_p.h"

#include "base/format_settings.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace omx::controls
{

using db::DatasetState;

namespace
{

// Pressing this close to a title's edge sizes a column, and this close to a
// row's bottom line sizes the rows.
constexpr int kColumnSizingZone = 5;
constexpr int kRowSizingZone = 2;

// The characters type-ahead takes: Backspace, blank, "+", ",", "-", ".",
// digits, ASCII letters and the accented small letters of the code page.
bool isTypeAheadKey(QChar c)
{
    static const char16_t accented[]
        = { 224, 226, 231, 232, 233, 234, 235, 238, 239, 244, 249, 251 };
    const char16_t u = c.unicode();
    if (u == '\b' || u == ' ' || u == '+' || u == ',' || u == '-' || u == '.')
        return true;
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return std::find(std::begin(accented), std::end(accented), u) != std::end(accented);
}

bool startsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

// ---- check boxes -------------------------------------------------------------------------

bool TVelDBGrid::isCheckBoxField(const db::Field& field) const
{
    if (!m_model.BooleanEditor)
        return false;
    if (field.type() == db::FieldType::Boolean)
        return true;
    return db::isIntegerType(field.type()) && IsBooleanField && IsBooleanField(field);
}

void TVelDBGrid::setCheckBox(db::Field& field, bool on)
{
    db::Dataset* ds = dataset();
    if (ds->state() == DatasetState::Browse)
        ds->edit();
    field.setValue(field.type() == db::FieldType::Boolean ? db::Value::boolean(on)
                                                          : db::Value::integer(on ? 1 : 0));
    viewport()->update();
}

void TVelDBGrid::checkBoxKey(db::Field& field, QChar key)
{
    const char16_t c = key.unicode();
    if (c == '\b' || c == '-' || c == '0')
        setCheckBox(field, false);
    else if (c == '+' || c == '1')
        setCheckBox(field, true);
    else if (c == ' ')
        toggleBoolean(field);
}

// ---- typing ------------------------------------------------------------------------------

QString TVelDBGrid::localDecimalText(int col, const QString& text) const
{
    if (text != QLatin1String(",") && text != QLatin1String("."))
        return text;
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return text;
    const db::Field* f = m_model.columns()[static_cast<std::size_t>(col)].field;
    if (!f || !db::isFloatType(f->type()))
        return text;
    return QString(QLatin1Char(DefaultFormatSettings().DecimalSeparator));
}

bool TVelDBGrid::comboKey(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString typed = event->key() == Qt::Key_Backspace ? QString(QChar('\b')) : event->text();
    if (typed.size() != 1)
        return false;
    if (typeAhead(typed.at(0)))
        return true;
    return m_comboLookup; // a value list takes no free text
}

bool TVelDBGrid::typeAhead(QChar key)
{
    if (!isTypeAheadKey(key) || m_selectedCol < 0)
        return false;
    db::Dataset* ds = dataset();
    db::Field* field = m_model.columns()[static_cast<std::size_t>(m_selectedCol)].field;
    if (!ds || !ds->active() || !field || !canWriteColumn(m_selectedCol))
        return false;
    QLineEdit* line = m_combo->lineEdit();
    const bool backspace = key.unicode() == '\b';
    QString wanted;
    if (m_comboLookup) {
        // The typed text goes on while the list's text starts with it.
        QString typed = QString::fromStdString(m_typeAhead);
        if (!startsWithNoCase(line->text(), typed))
            typed.clear();
        if (backspace)
            typed.chop(1);
        else
            typed += key;
        m_typeAhead = typed.toStdString();
        wanted = typed;
    } else {
        // Backspace in a pick list only deletes: completing what is left
        // would put back the text just deleted.
        if (backspace)
            return false;
        // The text as the key would leave it: typed over the selection.
        wanted = line->text();
        int caret = line->cursorPosition();
        if (line->hasSelectedText()) {
            caret = line->selectionStart();
            wanted.remove(caret, static_cast<int>(line->selectedText().size()));
        }
        wanted.insert(caret, key);
    }
    int found = -1;
    for (int i = 0; i < m_combo->count() && found < 0; ++i)
        if (!wanted.isEmpty() && startsWithNoCase(m_combo->itemText(i), wanted))
            found = i;
    if (found < 0 || (m_comboLookup && found >= static_cast<int>(m_comboKeys.size())))
        return m_comboLookup;
    // The record takes the item at once, as the list's choice would.
    if (ds->state() == DatasetState::Browse)
        ds->edit();
    const QString item = m_combo->itemText(found);
    m_combo->setCurrentIndex(found);
    if (m_comboLookup)
        field->setValue(m_comboKeys[static_cast<std::size_t>(found)]);
    else if (SetCellText)
        SetCellText(*field, item.toStdString());
    else
        field->setAsString(item.toStdString());
    line->setText(item);
    // Selected backwards, so that the caret follows the typed text and the
    // text shows from its start.
    line->setSelection(
        static_cast<int>(item.size()), static_cast<int>(wanted.size() - item.size()));
    viewport()->update();
    return true;
}

// ---- the mouse on titles and rows ----------------------------------------------------------

int TVelDBGrid::sizingColumnAt(const QPoint& pos) const
{
    if (!m_model.hasOption(dgColumnResize))
        return -1;
    const Layout l = computeLayout();
    if (pos.y() >= l.titleHeight || pos.x() < l.indicator)
        return -1;
    for (std::size_t i = 0; i < l.cols.size(); ++i) {
        const Layout::Col& c = l.cols[i];
        if (pos.x() < c.left || pos.x() >= c.right + m_model.colLineWidth())
            continue;
        if (pos.x() >= c.right - kColumnSizingZone)
            return c.index;
        // Just right of a title's left edge the column before it is sized
        // (never the indicator).
        if (pos.x() < c.left + kColumnSizingZone && i > 0)
            return l.cols[i - 1].index;
        return -1;
    }
    return -1;
}

int TVelDBGrid::sizingRowAt(const QPoint& pos) const
{
    if (!m_model.RowResize || m_model.AutoSizeRows)
        return -1;
    const Layout l = computeLayout();
    // Rows are sized in the indicator column and the frozen columns.
    int fixedRight = l.indicator;
    for (const auto& c : l.cols)
        if (c.index < m_model.FixedCols)
            fixedRight = c.right;
    if (pos.x() >= fixedRight || pos.y() < l.titleHeight)
        return -1;
    const int y = pos.y() - l.titleHeight;
    const int row = (y + kRowSizingZone) / l.rowPitch - 1;
    const int bottom = (row + 1) * l.rowPitch - m_model.rowLineWidth();
    if (row < 0 || row >= l.rows || std::abs(y - bottom) > kRowSizingZone)
        return -1;
    return row;
}

bool TVelDBGrid::titleArrowPress(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || !m_model.TitleArrow || !m_model.hasOption(dgTitles)
        || !m_model.hasOption(dgIndicator)
        || hitTest(event->position().toPoint()).kind != Hit::Corner)
        return false;
    if (OnTitleArrowMenuEvent)
        OnTitleArrowMenuEvent();
    if (TitlePopup)
        TitlePopup->popup(event->globalPosition().toPoint());
    return true;
}

void TVelDBGrid::startColumnMove(int col, Qt::MouseButton button)
{
    m_movingCol = col;
    m_movingButton = button;
    viewport()->setCursor(Qt::SizeHorCursor);
}

void TVelDBGrid::endColumnMove(const QPoint& pos)
{
    const int from = m_movingCol;
    m_movingCol = -1;
    m_movingButton = Qt::NoButton;
    viewport()->setCursor(Qt::ArrowCursor);
    const Hit h = hitTest(pos);
    if ((h.kind == Hit::Title || h.kind == Hit::Cell) && h.col != from)
        moveColumn(from, h.col);
}

void TVelDBGrid::moveColumn(int from, int to)
{
    auto& cols = m_model.columns();
    const int n = static_cast<int>(cols.size());
    // Frozen columns keep their places.
    if (from < m_model.FixedCols || to < m_model.FixedCols || from >= n || to >= n)
        return;
    const std::string selected = m_selectedCol >= 0
        ? cols[static_cast<std::size_t>(m_selectedCol)].fieldName
        : std::string();
    const TGridColumn moved = cols[static_cast<std::size_t>(from)];
    cols.erase(cols.begin() + from);
    cols.insert(cols.begin() + to, moved);
    if (!selected.empty())
        m_selectedCol = m_model.columnOfField(selected);
    updateScrollBars();
    viewport()->update();
}

// ---- rows ----------------------------------------------------------------------------------

int TVelDBGrid::currentRow() const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || ds->isEmpty() || m_topRec < 1)
        return 0;
    const int row = ds->recNo() - m_topRec + 1;
    return row >= 1 && row <= visibleRowCount() ? row : 0;
}

void TVelDBGrid::showCurrentOnRow(int row)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    const int rows = visibleRowCount();
    row = std::clamp(row, 1, rows);
    m_topRec = std::clamp(ds->recNo() - row + 1, 1, std::max(1, ds->recordCount() - rows + 1));
    refresh();
}

} // namespace omx::controls
