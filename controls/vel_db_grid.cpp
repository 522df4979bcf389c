#include "controls/vel_db_grid.h"
#include "controls/vel_db_grid_p.h"

#include "base/format_settings.h"
#include "controls/db_date_picker.h"
#include "controls/db_memo.h"
#include "controls/grid_draw_p.h"
#include "controls/masked_typing.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/value.h"
#include "gui/canvas.h"
#include "gui/guard.h"
#include "gui/vel_utils.h"
#include "imaging/image_view.h"
#include "report/text_utils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx::controls
{

using db::DatasetState;

namespace
{
// An idle step reads keys in chunks until it has worked for kIdleStepNs, so
// that input arriving during a step waits well under a frame (a chunk takes
// a millisecond or two, several on a busy machine).
constexpr std::size_t kIdleKeyChunk = 8192;
constexpr qint64 kIdleStepNs = 4'000'000;

// An editor of the grid is open: shown over its cell, also while the grid
// itself is off screen (hidden with its window, not yet shown).
bool open(const QWidget* editor, const QWidget* grid)
{
    return editor && editor->isVisibleTo(grid);
}
} // namespace

TVelDBGrid::TVelDBGrid(TVelGridModel& model, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_background(std::make_unique<Background>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
        [this](int action) { guarded([&] { onVerticalAction(action); }); });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
        [this] { guarded([&] { endScroll(); }); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
        [this](int action) { guarded([&] { onHorizontalAction(action); }); });
    SetScrollBarMode(m_model.scrollBarMode);
    m_keyReader = new QTimer(this);
    m_keyReader->setInterval(0);
    connect(m_keyReader, &QTimer::timeout, this, [this] { readKeysWhileIdle(); });
}

TVelDBGrid::~TVelDBGrid()
{
    // The editors go first, with the grid's filter taken off them: what they
    // send while they are destroyed is not read by a grid that is going too.
    if (m_combo) {
        if (m_comboLine)
            m_comboLine->removeEventFilter(this);
        m_combo->removeEventFilter(this);
        m_combo.reset();
    }
    if (m_editor) {
        m_editor->removeEventFilter(this);
        m_editor.reset();
    }
}

void TVelDBGrid::setDataset(db::Dataset* dataset)
{
    m_keyReader->stop(); // the keys of a dataset no longer shown are left alone
    cancelEditor();
    m_model.bind(dataset);
    m_selection.setDataset(dataset);
    m_selecting = false;
    m_topRec = 0;
    m_leftCol = 0;
    // The first scrollable column is selected, as after a grid's layout.
    const std::vector<int> vis = m_model.visibleColumns();
    if (m_selectedCol < 0 || m_selectedCol >= static_cast<int>(m_model.columns().size())
        || !m_model.columns()[m_selectedCol].visible)
        m_selectedCol
            = vis.empty() ? -1 : vis[std::min<std::size_t>(m_model.FixedCols, vis.size() - 1)];
    refresh();
}

// ---- layout ----------------------------------------------------------------------------

TVelDBGrid::Layout TVelDBGrid::computeLayout() const
{
    Layout l;
    l.width = viewport()->width();
    l.height = viewport()->height();
    l.indicator = m_model.indicatorWidth();
    if (m_model.hasOption(dgTitles))
        l.titleHeight = m_model.TitleRowHeight + m_model.rowLineWidth();
    l.rowPitch = std::max(1, m_model.RowsHeight + m_model.rowLineWidth());
    const int space = std::max(0, l.height - l.titleHeight);
    // Data rows are the rows that fit whole (one at least): what is left
    // below them is no row, so the last record is on the last row.
    l.rows = space > 0 ? std::max(1, space / l.rowPitch) : 0;
    const int line = m_model.colLineWidth();
    int x = l.indicator;
    const std::vector<int> vis = m_model.visibleColumns();
    int frozen = 0;
    for (int i : vis) {
        if (i >= m_model.FixedCols)
            break;
        const int w = m_model.columns()[i].width;
        l.cols.push_back({ i, x, x + w });
        x += w + line;
        ++frozen;
    }
    for (std::size_t k = frozen + m_leftCol; k < vis.size() && x < l.width; ++k) {
        const int w = m_model.columns()[vis[k]].width;
        l.cols.push_back({ vis[k], x, x + w });
        x += w + line;
    }
    l.dataRight = x;
    return l;
}

int TVelDBGrid::visibleRowCount() const
{
    const Layout l = computeLayout();
    return std::max(1, (l.height - l.titleHeight) / l.rowPitch);
}

TVelDBGrid::Hit TVelDBGrid::hitTest(const QPoint& pos) const
{
    const Layout l = computeLayout();
    Hit h;
    const bool inTitle = pos.y() < l.titleHeight;
    if (!inTitle) {
        h.row = (pos.y() - l.titleHeight) / l.rowPitch;
        if (h.row >= l.rows)
            return h; // below the last row
    }
    if (pos.x() < l.indicator) {
        h.kind = inTitle ? Hit::Corner : Hit::Indicator;
        return h;
    }
    for (const auto& c : l.cols)
        if (pos.x() >= c.left && pos.x() < c.right + m_model.colLineWidth()) {
            h.col = c.index;
            h.colLeft = c.left;
            h.colRight = c.right;
            h.kind = inTitle ? Hit::Title : Hit::Cell;
            return h;
        }
    return h;
}

void TVelDBGrid::layoutColumns()
{
    m_model.ApplyColumnWidthRules(viewport()->width());
    updateScrollBars();
    viewport()->update();
}

// ---- records and scrolling ---------------------------------------------------------------

int TVelDBGrid::rowCount() const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return 0;
    return ds->recordCount() + (ds->state() == DatasetState::Insert ? 1 : 0);
}

int TVelDBGrid::recordOfRow(int row) const
{
    db::Dataset* ds = dataset();
    if (!ds || ds->state() != DatasetState::Insert)
        return row;
    const int inserted = ds->recNo();
    return row < inserted ? row : row == inserted ? 0 : row - 1;
}

void TVelDBGrid::followCurrent()
{
    db::Dataset* ds = dataset();
    const int count = rowCount();
    if (count == 0) {
        m_topRec = 0;
        return;
    }
    const int rows = visibleRowCount();
    const int cur = std::clamp(ds->recNo(), 1, count);
    if (m_topRec < 1)
        m_topRec = 1;
    if (cur < m_topRec)
        m_topRec = cur;
    else if (cur >= m_topRec + rows)
        m_topRec = cur - rows + 1;
    m_topRec = std::clamp(m_topRec, 1, std::max(1, count - rows + 1));
}

void TVelDBGrid::updateScrollBars()
{
    db::Dataset* ds = dataset();
    QScrollBar* v = verticalScrollBar();
    const bool any = ds && ds->active() && !ds->isEmpty();
    v->setRange(1, any ? std::max(1, ds->recordCount()) : 1);
    v->setPageStep(visibleRowCount());
    if (any && !v->isSliderDown())
        v->setValue(std::max(1, ds->recNo()));
    const int last = lastLeftColumn();
    m_leftCol = std::clamp(m_leftCol, 0, last);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, last);
    h->setPageStep(1);
    h->setValue(m_leftCol);
}

// The horizontal scroll range ends where the last column comes into view:
// the first scrollable column from which all the rest fit beside the
// frozen ones (the last one when even that does not fit).
int TVelDBGrid::lastLeftColumn() const
{
    const std::vector<int> vis = m_model.visibleColumns();
    const int frozen = std::min<int>(m_model.FixedCols, vis.size());
    const int line = m_model.colLineWidth();
    int space = viewport()->width() - m_model.indicatorWidth();
    for (int k = 0; k < frozen; ++k)
        space -= m_model.columns()[static_cast<std::size_t>(vis[k])].width + line;
    int used = 0;
    int k = static_cast<int>(vis.size());
    while (k > frozen) {
        used += m_model.columns()[static_cast<std::size_t>(vis[k - 1])].width;
        if (used > space)
            break;
        used += line;
        --k;
    }
    return std::max(0, std::min(k, static_cast<int>(vis.size()) - 1) - frozen);
}

bool TVelDBGrid::editorRecordLeft() const
{
    db::Dataset* ds = dataset();
    return !ds || !ds->active() || ds->bookmark() != m_editorRecord
        || (ds->state() == DatasetState::Insert) != m_editorInserting;
}

void TVelDBGrid::refresh()
{
    // An editor belongs to the record it was opened on: the dataset's own
    // moves have it write first (onUpdateRecord); a record left otherwise
    // (deleted, its insert dropped) takes nothing from it. A placed control
    // is released (a memo writes only into the record it was loaded on).
    if (editorActive() && editorRecordLeft()) {
        if (open(m_external, this)) {
            releaseExternal(m_external->hasFocus());
        } else {
            const bool focused = (m_editor && m_editor->hasFocus())
                || (m_combo && m_combo->isAncestorOf(QApplication::focusWidget()));
            m_editedField = nullptr;
            if (m_editor)
                m_editor->hide();
            if (m_combo)
                m_combo->hide();
            if (focused)
                setFocus();
        }
    }
    followCurrent();
    updateScrollBars();
    placeExternal();
    viewport()->update();
    startReadingKeys();
}

bool TVelDBGrid::readingKeys() const
{
    return m_keyReader->isActive();
}

void TVelDBGrid::startReadingKeys()
{
    db::Dataset* ds = dataset();
    if (!m_keyReader->isActive() && ds && ds->readMoreKeys(0))
        m_keyReader->start();
}

// One step per shot of the idle timer. A failed read is reported once and
// ends the reading; the records reached later read their keys themselves.
void TVelDBGrid::readKeysWhileIdle()
{
    db::Dataset* ds = dataset();
    bool more = false;
    QElapsedTimer clock;
    clock.start();
    guarded([&] {
        do
            more = ds && ds->readMoreKeys(kIdleKeyChunk);
        while (more && clock.nsecsElapsed() < kIdleStepNs);
    });
    if (!more)
        m_keyReader->stop();
}

void TVelDBGrid::moveBy(int distance)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || distance == 0 || !commitEditor())
        return;
    if (ds->state() == DatasetState::Insert) {
        // From a record being inserted the move goes by the rows as drawn:
        // leaving it saves or drops it, which moves the records after it.
        const int stored = recordOfRow(std::clamp(ds->recNo() + distance, 1, rowCount()));
        if (stored > 0)
            ds->gotoBookmark(ds->bookmarkAt(stored));
    } else {
        ds->moveBy(distance);
    }
    refresh();
}

bool TVelDBGrid::canInsertByKey() const
{
    db::Dataset* ds = dataset();
    return ds && ds->active() && ds->canModify() && !m_model.ReadOnly && !m_model.EditOnly
        && m_model.hasOption(dgEditing);
}

void TVelDBGrid::clearSelectionByKey()
{
    if (m_model.ClearSelection)
        m_selection.Clear();
    m_selecting = false;
    viewport()->update();
}

void TVelDBGrid::moveRow(int direction, bool extend)
{
    db::Dataset* ds = dataset();
    if (ds->state() == DatasetState::Insert || !m_model.MultiSelect) {
        moveBy(direction);
        return;
    }
    if (!extend) {
        clearSelectionByKey();
        moveBy(direction);
        return;
    }
    const int anchor = m_selecting ? ds->recNoOf(m_anchor) : 0;
    if (anchor == 0) {
        // The first Shift move starts the selection at the current row.
        m_anchor = ds->bookmark();
        m_selecting = true;
        m_selection.SetCurrentRowSelected(true);
    } else {
        // Moving back towards the anchor leaves the row behind unselected.
        const int cur = ds->recNo();
        if ((direction > 0 && cur < anchor) || (direction < 0 && cur > anchor))
            m_selection.SetCurrentRowSelected(false);
    }
    moveBy(direction);
    if (ds->state() == DatasetState::Browse)
        m_selection.SetCurrentRowSelected(true);
    viewport()->update();
}

void TVelDBGrid::tabMove(bool forward)
{
    db::Dataset* ds = dataset();
    const std::vector<int> vis = m_model.visibleColumns();
    if (vis.empty())
        return;
    // Frozen columns are no tab stops.
    const int first = std::min<int>(m_model.FixedCols, static_cast<int>(vis.size()) - 1);
    const int last = static_cast<int>(vis.size()) - 1;
    const auto it = std::find(vis.begin(), vis.end(), m_selectedCol);
    const int k = it == vis.end() ? first : static_cast<int>(it - vis.begin());
    if (forward ? k < last : k > first) {
        selectColumn(vis[static_cast<std::size_t>(k + (forward ? 1 : -1))], false);
        return;
    }
    if (!commitEditor())
        return;
    if (m_model.MultiSelect)
        clearSelectionByKey();
    if (forward) {
        if (ds->state() == DatasetState::Insert && !ds->modified()) {
            // An untouched new record is dropped rather than posted; the
            // last one stays for typing into.
            if (ds->recNo() <= ds->recordCount())
                ds->cancel();
        } else if (ds->moveBy(1) == 0 && canInsertByKey()) {
            ds->append();
        }
    } else {
        ds->moveBy(-1);
    }
    refresh();
    selectColumn(vis[static_cast<std::size_t>(forward ? first : last)], false);
}

void TVelDBGrid::selectByMouse(Qt::KeyboardModifiers modifiers)
{
    db::Dataset* ds = dataset();
    m_selecting = false;
    if (modifiers & Qt::ControlModifier) {
        m_selection.SetCurrentRowSelected(!m_selection.CurrentRowSelected());
    } else if (modifiers & Qt::ShiftModifier) {
        const int last = m_selection.lastSelectedRecNo();
        const bool selected = !m_selection.CurrentRowSelected();
        m_selection.SetCurrentRowSelected(selected);
        if (selected && last > 0)
            m_selection.selectRange(last, ds->recNo());
    } else {
        m_selection.Clear();
        if (m_model.ClearSelection)
            m_selection.SetCurrentRowSelected(true);
    }
    viewport()->update();
}

bool TVelDBGrid::highlightCell(int col, int recNo, bool current, bool showSelection) const
{
    if (current && showSelection && (m_model.hasOption(dgRowSelect) || col == m_selectedCol)
        && !(editorActive() && col == m_selectedCol))
        return true;
    return m_model.MultiSelect && m_selection.isSelected(recNo);
}

bool TVelDBGrid::focusNextPrevChild(bool next)
{
    if (m_model.hasOption(dgTabs))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TVelDBGrid::onVerticalAction(int action)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return;
    m_scrolling = true;
    QScrollBar* v = verticalScrollBar();
    const int rows = visibleRowCount();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        moveBy(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        moveBy(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        moveBy(rows);
        break;
    case QAbstractSlider::SliderPageStepSub:
        moveBy(-rows);
        break;
    case QAbstractSlider::SliderToMinimum:
        if (commitEditor())
            ds->first();
        break;
    case QAbstractSlider::SliderToMaximum:
        if (commitEditor())
            ds->last();
        break;
    case QAbstractSlider::SliderMove: {
        // Thumb tracking: the thumb's position is a record number.
        if (!commitEditor())
            break;
        const int pos = v->sliderPosition();
        if (pos <= 1)
            ds->first();
        else if (pos >= ds->recordCount())
            ds->last();
        else
            ds->setRecNo(pos);
        followCurrent();
        viewport()->update();
        return;
    }
    default:
        break;
    }
    followCurrent();
    v->setSliderPosition(std::max(1, ds->recNo()));
    viewport()->update();
    if (!v->isSliderDown())
        endScroll();
}

void TVelDBGrid::endScroll()
{
    const bool was = m_scrolling;
    m_scrolling = false;
    updateScrollBars();
    if (was && OnEndScroll)
        OnEndScroll();
}

void TVelDBGrid::onHorizontalAction(int action)
{
    QScrollBar* h = horizontalScrollBar();
    m_leftCol = std::clamp(h->sliderPosition(), 0, lastLeftColumn());
    placeExternal();
    viewport()->update();
}

void TVelDBGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- commands ----------------------------------------------------------------------------

void TVelDBGrid::selectColumn(int col, bool focus)
{
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()) || !commitEditor())
        return;
    if (col != m_selectedCol)
        m_typeAhead.clear();
    m_selectedCol = col;
    // Keep the selected column in view.
    const std::vector<int> vis = m_model.visibleColumns();
    const int frozen = std::min<int>(m_model.FixedCols, vis.size());
    const auto it = std::find(vis.begin(), vis.end(), col);
    if (it != vis.end() && it - vis.begin() >= frozen) {
        const int k = static_cast<int>(it - vis.begin()) - frozen;
        if (k < m_leftCol)
            m_leftCol = k;
        else {
            const Layout l = computeLayout();
            const bool shown = std::any_of(l.cols.begin(), l.cols.end(),
                [&](const Layout::Col& c) { return c.index == col && c.right <= l.width; });
            if (!shown)
                m_leftCol = std::min(k, lastLeftColumn());
        }
    }
    if (focus && isVisible())
        setFocus();
    updateScrollBars();
    viewport()->update();
}

void TVelDBGrid::SetBackgroundPicture(const std::string& fileName)
{
    m_background->tile = QImage();
    m_background->picture = TTQImageView();
    m_model.backgroundPicture.clear();
    if (!fileName.empty()) {
        m_background->picture.LoadFromFile(fileName);
        if (m_background->picture.BadImage())
            m_background->picture = TTQImageView();
        else
            m_model.backgroundPicture = fileName;
    }
    viewport()->update();
}

void TVelDBGrid::SetScrollBarMode(int mode)
{
    m_model.scrollBarMode = mode;
    const bool vertical = mode == 1 || mode == 2;
    const bool horizontal = mode == 1 || mode == 3;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TVelDBGrid::DoTitleClick(int col, bool add)
{
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return;
    const TGridColumn& column = m_model.columns()[col];
    struct After {
        TVelDBGrid* g;
        int col;
        db::Field* field;
        ~After()
        {
            if (g->OnTitleBtnClick)
                g->OnTitleBtnClick(col, field);
        }
    } after { this, col, column.field };
    add = add && !m_model.sortList().empty() && m_model.MultiColSort;
    const TSortFields list = TitleClickSortList(m_model.sortList(), column.fieldName, add);
    if (OnSort)
        OnSort(list);
    else
        m_model.setSortList(list);
    refresh();
}

// ---- editing -----------------------------------------------------------------------------

bool TVelDBGrid::canWriteColumn(int col) const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || m_model.ReadOnly || !m_model.hasOption(dgEditing)
        || !ds->canModify() || col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return false;
    const TGridColumn& c = m_model.columns()[col];
    return c.field && !c.readOnly && !c.field->readOnly() && !c.field->isAutoIncrement();
}

bool TVelDBGrid::canEditColumn(int col) const
{
    return canWriteColumn(col)
        && (!IsNonEditableFieldType(m_model.columns()[col].field->type()) || externalOf(col));
}

QWidget* TVelDBGrid::externalOf(int col) const
{
    return EditControl ? EditControl(col) : nullptr;
}

bool TVelDBGrid::editorActive() const
{
    return open(m_editor.get(), this) || open(m_combo.get(), this) || open(m_external, this);
}

bool TVelDBGrid::releaseExternal(bool focusGrid, bool keepEdits)
{
    if (!open(m_external, this))
        return false;
    // A memo writes its text now, whether or not it has the focus that
    // hiding would take away (a failure keeps it open), or drops it when
    // the editing is cancelled; other controls write as they change, and a
    // date typed but not taken is dropped.
    if (auto* memo = dynamic_cast<TDBMemo*>(m_external.data())) {
        if (keepEdits)
            memo->UpdateRecord();
        else
            memo->DataChange();
    }
    auto* picker = dynamic_cast<TVelDBDateTimePicker*>(m_external.data());
    if (picker && (picker->typing() || !keepEdits))
        picker->DataChange();
    // Dropped, the picker leaves the record being edited: hiding it takes
    // its focus, which would post the row.
    const bool posts = picker && picker->PostOnExit;
    if (picker && !keepEdits)
        picker->PostOnExit = false;
    QWidget* control = m_external;
    m_external = nullptr;
    control->removeEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->removeEventFilter(this);
    control->hide();
    if (focusGrid)
        setFocus();
    if (picker)
        picker->PostOnExit = posts;
    return true;
}

void TVelDBGrid::startEditor(const std::string& initial, bool replace, bool typeOver)
{
    db::Dataset* ds = dataset();
    if (!canWriteColumn(m_selectedCol) || !ds)
        return;
    db::Field& f = *m_model.columns()[m_selectedCol].field;
    // An external control of the column comes first; fields it does not
    // edit may have a check box or the in-place editor.
    QWidget* external = externalOf(m_selectedCol);
    if (!external && isCheckBoxField(f)) {
        toggleBoolean(f);
        return;
    }
    if (!external && IsNonEditableFieldType(f.type()))
        return;
    if (!m_editor) {
        m_editor = std::make_unique<QLineEdit>(viewport());
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
        connect(m_editor.get(), &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded([&] { editorTextChanged(text); }); });
    }
    const QRect r = currentCellRect();
    if (r.isEmpty())
        return;
    // Escape puts back what the field held when its editor opened.
    m_editedField = &f;
    m_editorRecord = ds->bookmark();
    m_editorInserting = ds->state() == DatasetState::Insert;
    m_editedStart = std::make_unique<db::Value>(f.value());
    if (external) {
        if (external->parentWidget() != viewport())
            external->setParent(viewport());
        external->setFont(GridQFont(m_model.columns()[m_selectedCol].font));
        // Its keys come to the grid first, and the wheel over any part of
        // it.
        external->installEventFilter(this);
        for (QWidget* child : external->findChildren<QWidget*>())
            child->installEventFilter(this);
        m_external = external;
        external->show();
        placeExternal();
        external->raise();
        external->setFocus();
        if (auto* picker = dynamic_cast<TVelDBDateTimePicker*>(external)) {
            if (typeOver)
                picker->TypeOver();
            else
                picker->setSelectedSection(picker->sectionAt(0));
        } else if (auto* memo = dynamic_cast<TDBMemo*>(external); memo && typeOver) {
            memo->selectAll();
        }
        return;
    }
    const TGridColumn& column = m_model.columns()[m_selectedCol];
    m_mask = EditMask(EditMaskOf ? EditMaskOf(m_selectedCol) : std::string());
    // The field's text, against which the editor's text counts as changed
    // (also when a typed key replaced it).
    m_editorStart = EditText ? EditText(column, f.value()) : textOf(column, f.value());
    std::string text = replace ? initial : m_editorStart;
    // A masked text is typed over from its first position.
    if (typeOver && !m_mask.empty())
        text.clear();
    if (!m_mask.empty()) {
        text = m_mask.FormatText(text);
        m_editorStart = m_mask.FormatText(m_editorStart);
    }
    std::vector<std::string> items;
    m_comboKeys.clear();
    m_comboLookup = LookupList && LookupList(m_selectedCol, items, m_comboKeys);
    if (m_comboLookup || !column.pickList.empty()) {
        // A lookup list shows the display values and stores the key; a pick
        // list offers its items as texts for the field.
        if (!m_combo) {
            m_combo = std::make_unique<QComboBox>(viewport());
            m_combo->installEventFilter(this);
            connect(m_combo.get(), &QComboBox::editTextChanged, this, [this](const QString& text) {
                guarded([&] {
                    if (!m_comboLookup)
                        editorTextChanged(text);
                });
            });
        }
        m_combo->clear();
        m_typeAhead.clear();
        // Both lists drop down under the cell; a value list's text is only
        // chosen (typed ahead), never typed freely.
        m_combo->setEditable(true);
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        m_combo->setCompleter(nullptr); // the grid's own type-ahead completes
        QLineEdit* comboLine = m_combo->lineEdit();
        m_comboLine = comboLine;
        comboLine->setReadOnly(m_comboLookup);
        comboLine->installEventFilter(this);
        for (const auto& item : m_comboLookup ? items : column.pickList)
            m_combo->addItem(QString::fromStdString(item));
        m_combo->setMaxVisibleItems(std::max(1, column.dropDownRows));
        int current = -1;
        for (std::size_t i = 0; i < m_comboKeys.size(); ++i)
            if (m_comboKeys[i].asText() == f.value().asText())
                current = static_cast<int>(i);
        if (m_comboLookup)
            m_combo->setCurrentIndex(current);
        else
            m_combo->setEditText(QString::fromStdString(typeOver ? m_editorStart : text));
        m_combo->setFont(GridQFont(column.font));
        m_combo->setGeometry(r);
        // The text is selected, so that what is typed replaces it, from its
        // end back to its start, so that it shows from its start.
        const int length = static_cast<int>(m_combo->lineEdit()->text().size());
        m_combo->lineEdit()->setSelection(length, -length);
        // The list is as wide as its longest item, and never narrower
        // than the cell.
        m_combo->view()->setMinimumWidth(
            std::max(r.width(), m_combo->view()->sizeHintForColumn(0) + 4));
        m_combo->show();
        m_combo->setFocus();
        if (!m_comboLookup)
            editorTextChanged(m_combo->currentText());
        return;
    }
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, toQColor(m_model.EditColor));
    pal.setColor(QPalette::Text, toQColor(m_model.EditTextColor));
    m_editor->setPalette(pal);
    m_editor->setFont(GridQFont(column.font));
    m_editor->setGeometry(r);
    m_editor->setText(QString::fromStdString(text));
    m_editor->show();
    m_editor->setFocus();
    editorTextChanged(m_editor->text());
    if (!m_mask.empty())
        m_editor->setCursorPosition(0);
    else if (!replace)
        m_editor->selectAll();
}

void TVelDBGrid::typeOver(QKeyEvent* event)
{
    const bool backspace = event->key() == Qt::Key_Backspace;
    // A character the field does not take opens no editor (a value list
    // types the texts it shows, not the field's).
    std::vector<std::string> items;
    std::vector<db::Value> keys;
    const bool valueList = LookupList && LookupList(m_selectedCol, items, keys);
    if (!backspace && !valueList
        && !acceptsTyped(m_selectedCol, localDecimalText(m_selectedCol, event->text()))) {
        if (m_model.BeepOnError)
            QApplication::beep();
        return;
    }
    startEditor({}, false, true);
    if (QWidget* target = keyTarget()) {
        QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(target, &typed);
    }
}

QWidget* TVelDBGrid::keyTarget() const
{
    if (open(m_external, this))
        return m_external;
    if (open(m_combo.get(), this))
        return m_combo->lineEdit();
    if (open(m_editor.get(), this))
        return m_editor.get();
    return nullptr;
}

bool TVelDBGrid::acceptsTyped(int col, const QString& text) const
{
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return true;
    const db::Field* f = m_model.columns()[static_cast<std::size_t>(col)].field;
    if (!f)
        return true;
    const db::FieldType type = f->type();
    if (db::isIntegerType(type) || db::isFloatType(type)) {
        for (const QChar c : text) {
            const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('+') || c == QLatin1Char('-')
                || c == QLatin1Char(DefaultFormatSettings().DecimalSeparator)
                || c == QLatin1Char('E') || c == QLatin1Char('e');
            if (!ok)
                return false;
        }
    }
    return validCharsTake(col, text);
}

bool TVelDBGrid::validCharsTake(int col, const QString& text) const
{
    if (!AcceptsChar)
        return true;
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.begin(), points.end(),
        [&](uint c) { return AcceptsChar(col, static_cast<char32_t>(c)); });
}

void TVelDBGrid::editorTextChanged(const QString& text)
{
    db::Dataset* ds = dataset();
    if (!editorActive() || !ds || !ds->active() || ds->state() != DatasetState::Browse
        || text.toStdString() == m_editorStart)
        return;
    // As soon as the text differs the record is being edited, and the
    // indicator shows it.
    ds->edit();
    viewport()->update();
}

void TVelDBGrid::editorFocusLost(QObject* editor, QEvent* event)
{
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    // Once the focus has settled: a press on the grid commits by itself
    // (before it moves), anything outside the grid takes the text now.
    QMetaObject::invokeMethod(
        this,
        [this, watched = QPointer<QObject>(editor)] {
            QWidget* focus = QApplication::focusWidget();
            auto* w = qobject_cast<QWidget*>(watched.data());
            if (open(w, this) && focus != this && !isAncestorOf(focus))
                guarded([&] { commitEditor(false); });
        },
        Qt::QueuedConnection);
}

QRect TVelDBGrid::currentCellRect() const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return {};
    const Layout l = computeLayout();
    const int row = ds->recNo() - m_topRec;
    const auto it = std::find_if(l.cols.begin(), l.cols.end(),
        [&](const Layout::Col& c) { return c.index == m_selectedCol; });
    if (it == l.cols.end() || row < 0 || row >= l.rows)
        return {};
    return QRect(
        it->left, l.titleHeight + row * l.rowPitch, it->right - it->left, m_model.RowsHeight);
}

void TVelDBGrid::placeExternal()
{
    // Out of view the control keeps no area, as over an empty cell.
    if (!open(m_external, this))
        return;
    QRect r = currentCellRect();
    // A date picker shows its whole date and button while it is typed:
    // over a narrower cell it reaches into the next ones, within the view.
    if (!r.isEmpty() && dynamic_cast<TVelDBDateTimePicker*>(m_external.data())) {
        const int need = m_external->sizeHint().width();
        if (need > r.width()) {
            r.setWidth(need);
            if (r.right() >= viewport()->width())
                r.moveRight(std::max(viewport()->width() - 1, need - 1));
        }
    }
    m_external->setGeometry(r);
}

bool TVelDBGrid::commitEditor(bool focusGrid)
{
    if (!editorActive())
        return true;
    if (open(m_external, this)) {
        // A placed control has written its field as it changed; a date
        // typed into a picker is taken now, or refused.
        if (auto* picker = dynamic_cast<TVelDBDateTimePicker*>(m_external.data());
            picker && !picker->FinishTyping())
            return false;
        m_editedField = nullptr;
        releaseExternal(focusGrid);
        return true;
    }
    m_editedField = nullptr;
    db::Dataset* ds = dataset();
    const bool combo = open(m_combo.get(), this);
    if (combo && m_comboLookup) {
        m_combo->hide();
        const int i = m_combo->currentIndex();
        db::Field* f = m_selectedCol >= 0 ? m_model.columns()[m_selectedCol].field : nullptr;
        if (ds && ds->active() && f && i >= 0 && i < static_cast<int>(m_comboKeys.size())
            && m_comboKeys[static_cast<std::size_t>(i)].asText() != f->value().asText()) {
            if (ds->state() == DatasetState::Browse)
                ds->edit();
            f->setValue(m_comboKeys[static_cast<std::size_t>(i)]);
        }
        if (focusGrid)
            setFocus();
        return true;
    }
    std::string text = (combo ? m_combo->currentText() : m_editor->text()).toStdString();
    if (!combo && !m_mask.empty())
        CheckMaskedText(m_mask, *m_editor);
    const bool changed = text != m_editorStart;
    if (!combo && !m_mask.empty())
        text = m_mask.ValueOf(text);
    if (combo)
        m_combo->hide();
    if (ds && ds->active() && m_selectedCol >= 0
        && m_selectedCol < static_cast<int>(m_model.columns().size())) {
        db::Field* f = m_model.columns()[m_selectedCol].field;
        if (f && changed) {
            if (ds->state() == DatasetState::Browse)
                ds->edit();
            if (SetCellText)
                SetCellText(*f, text);
            else
                f->setAsString(text);
        }
    }
    if (m_editor)
        m_editor->hide();
    if (focusGrid)
        setFocus();
    return true;
}

void TVelDBGrid::restoreEditedField()
{
    db::Field* f = m_editedField;
    m_editedField = nullptr;
    db::Dataset* ds = dataset();
    if (!f || !m_editedStart || !ds || !ds->active() || ds->state() == DatasetState::Browse)
        return;
    // Only while the field is still the one of a column of the grid.
    const auto& cols = m_model.columns();
    if (std::none_of(cols.begin(), cols.end(), [&](const TGridColumn& c) { return c.field == f; }))
        return;
    if (!(f->value() == *m_editedStart))
        f->setValue(*m_editedStart);
    viewport()->update();
}

void TVelDBGrid::cancelEditor()
{
    if (!editorActive())
        return;
    // First the field's value, so that an editor that writes as it loses
    // the focus (a date picker posts) writes what the field held.
    restoreEditedField();
    if (!releaseExternal(true, false)) {
        if (m_editor)
            m_editor->hide();
        if (m_combo)
            m_combo->hide();
        setFocus();
    }
}

namespace
{

// A date typed but refused holds its row: the editor keeps it, and whoever
// would save or leave the record is refused, never going on with the row's
// other cells without it.
[[noreturn]] void refuseTypedDate(const QWidget* external)
{
    const auto* picker = dynamic_cast<const TVelDBDateTimePicker*>(external);
    const std::string typed = picker ? picker->text().toStdString() : std::string();
    throw std::runtime_error("'" + typed + "' is not a valid date");
}

} // namespace

void TVelDBGrid::leaveEditorMode()
{
    if (!commitEditor())
        refuseTypedDate(m_external.data());
}

void TVelDBGrid::toggleBoolean(db::Field& field)
{
    if (field.isNull() || field.type() == db::FieldType::Boolean) {
        setCheckBox(field, field.isNull() || !field.asBoolean());
        return;
    }
    // A whole number marked Boolean toggles to 1 - |value|.
    db::Dataset* ds = dataset();
    if (ds->state() == DatasetState::Browse)
        ds->edit();
    const std::int64_t v = field.asInteger();
    field.setValue(db::Value::integer(1 - (v < 0 ? -v : v)));
    viewport()->update();
}

std::string TVelDBGrid::textOf(const TGridColumn& column, const db::Value& value) const
{
    return CellText ? CellText(column, value) : value.asText();
}

// ---- input -------------------------------------------------------------------------------

void TVelDBGrid::externalFocusLost(QEvent* event)
{
    // The control lost the focus to something outside the grid: its
    // editing ends there (once the focus has settled).
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, control = QPointer<QWidget>(m_external)] {
            QWidget* focus = QApplication::focusWidget();
            if (control && control == m_external && focus != control
                && !control->isAncestorOf(focus))
                guarded([&] {
                    if (!commitEditor(false))
                        refuseTypedDate(control.data());
                });
        },
        Qt::QueuedConnection);
}

bool TVelDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool external
        = m_external && widget && (widget == m_external.data() || m_external->isAncestorOf(widget));
    const bool inPlace = watched == m_editor.get()
        || (m_combo && (watched == m_combo.get() || watched == m_comboLine.data()));
    // The wheel over any editor is the grid's: it drops the edit and
    // scrolls.
    if (event->type() == QEvent::Wheel && (external || inPlace)) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    // Text pasted or dropped by the mouse into a line editor is typed.
    if (auto* line = qobject_cast<QLineEdit*>(watched);
        line && inPlace && watched != m_combo.get()) {
        bool handled = false;
        guarded([&] { handled = lineEditorPaste(line, event); });
        if (handled)
            return true;
    }
    if (event->type() == QEvent::KeyPress
        && (inPlace || (external && watched == m_external.data()))) {
        bool handled = false;
        guarded([&] { handled = editorKeyPress(watched, static_cast<QKeyEvent*>(event)); });
        return handled;
    }
    if (event->type() == QEvent::FocusOut) {
        if (external && watched == m_external.data())
            guarded([&] { externalFocusLost(event); });
        else if (watched == m_editor.get() || watched == m_combo.get())
            editorFocusLost(watched, event);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TVelDBGrid::editorKeyPress(QObject* watched, QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool external = m_external && watched == m_external.data();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && plain) {
        // Tab ends the cell's editing and goes on to the next cell.
        if (commitEditor()) {
            QKeyEvent tab(QEvent::KeyPress, key, event->modifiers(), event->text());
            keyPressEvent(&tab);
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        cancelEditor();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        // A memo takes its line breaks, unless Enter posts.
        if (external && dynamic_cast<TDBMemo*>(m_external.data()) && !m_model.PostOnEnter)
            return false;
        QKeyEvent enter(QEvent::KeyPress, key, event->modifiers(), event->text());
        keyPressEvent(&enter);
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && plain && !external
        && watched != m_editor.get()) {
        // In a list's cell Up and Down move between rows, as in every cell;
        // the list opens with Alt+Down.
        QKeyEvent move(QEvent::KeyPress, key, event->modifiers(), event->text());
        keyPressEvent(&move);
        return true;
    }
    if (event->matches(QKeySequence::Paste)
        && !(external && dynamic_cast<TDBMemo*>(m_external.data()))) {
        // A memo takes the paste itself; a refused paste is reported and
        // still taken from the editor's own handling.
        guarded([&] { typePasted(watched, QApplication::clipboard()->text()); });
        return true;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed[0].unicode() >= 32 && plain;
    const bool valueList = !external && watched != m_editor.get() && m_comboLookup;
    if (printable && !valueList) {
        // "," and "." typed in a float field are its decimal separator.
        const QString local = localDecimalText(m_selectedCol, typed);
        if (!acceptsTyped(m_selectedCol, local)) {
            if (m_model.BeepOnError)
                QApplication::beep();
            return true;
        }
        if (local != typed) {
            QKeyEvent substitute(event->type(), key, event->modifiers(), local);
            QApplication::sendEvent(watched, &substitute);
            return true;
        }
    }
    if (watched == m_editor.get())
        return maskKey(event, printable);
    if (!external)
        return comboKey(event);
    return false; // the control types it
}

void TVelDBGrid::typePasted(QObject* editor, const QString& pasted)
{
    // A paste is one text: the line break that ends a copied cell is no
    // part of it.
    QString text = pasted;
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    auto* widget = qobject_cast<QWidget*>(editor);
    if (text.isEmpty() || !widget || !open(widget, this) || m_selectedCol < 0
        || m_selectedCol >= static_cast<int>(m_model.columns().size()))
        return;
    db::Field* field = m_model.columns()[static_cast<std::size_t>(m_selectedCol)].field;
    const std::string quoted = "'" + pasted.toStdString() + "'";
    const auto refuse = [&](const std::string& why) {
        throw std::runtime_error("Cannot paste " + quoted + ": " + why);
    };
    if (!validCharsTake(m_selectedCol, text))
        refuse("the field does not take every character of it");
    // A list's cell completes what is typed from its items (a value list
    // takes nothing else): the paste is typed ahead, a character (a whole
    // code point) at a time.
    const bool list = m_combo && widget != m_editor.get()
        && (widget == m_combo.get() || widget == m_comboLine.data());
    if (list) {
        for (const uint c : text.toUcs4()) {
            const char32_t point = c;
            QKeyEvent typedKey(
                QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&point, 1));
            QApplication::sendEvent(widget, &typedKey);
        }
        return;
    }
    if (auto* picker = dynamic_cast<TVelDBDateTimePicker*>(m_external.data());
        picker && widget == m_external.data()) {
        if (!picker->PasteText(text))
            throw std::runtime_error(quoted + " is not a valid date");
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(widget);
    if (!line) {
        // Another placed control takes the text as its own keys.
        for (const QChar c : text) {
            QKeyEvent typedKey(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &typedKey);
        }
        return;
    }
    if (line == m_editor.get() && !m_mask.empty()) {
        // A masked text is typed position by position; a character the mask
        // refuses refuses the whole paste.
        const QString before = line->text();
        const int caret = line->cursorPosition();
        for (const QChar c : text) {
            QKeyEvent typedKey(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            if (!acceptsTyped(m_selectedCol, QString(c))
                || TypeMaskedKey(m_mask, *line, typedKey, true) == MaskedKey::Refused) {
                line->setText(before);
                line->setCursorPosition(caret);
                refuse("it does not fit the field's edit mask");
            }
        }
        return;
    }
    // The editor's text as the paste leaves it, read whole as the field's
    // value before the editor takes it.
    QString result = line->text();
    int at = line->cursorPosition();
    if (line->hasSelectedText()) {
        at = line->selectionStart();
        result.remove(at, static_cast<int>(line->selectedText().size()));
    }
    result.insert(at, text);
    if (field && CheckCellText) {
        // The field's refusal names the text it read: the pasted one, or
        // with the editor's text around it, the paste too.
        if (result.toStdString() != m_editorStart) {
            try {
                CheckCellText(*field, result.toStdString());
            } catch (const std::exception& e) {
                if (result == text)
                    throw;
                refuse(e.what());
            }
        }
    } else if (!acceptsTyped(m_selectedCol, text)) {
        // Without the field's reader, a number field refuses what no
        // number is written with.
        refuse("it is no value of the field's kind");
    }
    line->setText(result);
    line->setCursorPosition(at + static_cast<int>(text.size()));
}

bool TVelDBGrid::lineEditorPaste(QLineEdit* line, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu: {
        // The menu's Paste types the clipboard as Ctrl+V does.
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
        const QPointer<QLineEdit> target(line);
        for (QAction* action : menu->actions())
            if (disconnect(action, SIGNAL(triggered()), line, SLOT(paste()))
                || disconnect(action, &QAction::triggered, line, &QLineEdit::paste))
                connect(action, &QAction::triggered, this, [this, target] {
                    guarded([&] { typePasted(target, QApplication::clipboard()->text()); });
                });
        menu->exec(menuEvent->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the X selection.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection())
            return false;
        guarded([&] { typePasted(line, QApplication::clipboard()->text(QClipboard::Selection)); });
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasText())
            return false;
        drop->setDropAction(Qt::CopyAction); // a text dragged within keeps its place
        drop->accept();
        guarded([&] { typePasted(line, drop->mimeData()->text()); });
        return true;
    }
    default:
        return false;
    }
}

bool TVelDBGrid::maskKey(QKeyEvent* event, bool printable)
{
    if (m_mask.empty())
        return false;
    switch (TypeMaskedKey(m_mask, *m_editor, *event, printable)) {
    case MaskedKey::Refused:
        if (m_model.BeepOnError)
            QApplication::beep();
        return true;
    case MaskedKey::Handled:
        return true;
    case MaskedKey::NotHandled:
        break;
    }
    return false;
}

std::string TVelDBGrid::CellHint(const QPoint& pos, int* timeoutMs) const
{
    if (timeoutMs)
        *timeoutMs = 0;
    if (!m_model.ShowTitleHint && !m_model.ShowCellHint)
        return {};
    const Hit h = hitTest(pos);
    if ((h.kind != Hit::Title && h.kind != Hit::Cell) || h.col < 0)
        return {};
    const TGridColumn& column = m_model.columns()[static_cast<std::size_t>(h.col)];
    const bool title = h.kind == Hit::Title;
    std::string hint;
    if (title && m_model.ShowTitleHint) {
        hint = column.fieldName;
    } else if (m_model.ShowCellHint) {
        bool wrap = title;
        std::string text;
        if (title) {
            text = column.caption;
        } else {
            db::Dataset* ds = dataset();
            const int row = m_topRec + h.row;
            if (!ds || !ds->active() || !column.field || row < 1 || row > rowCount())
                return {};
            const db::Field& f = *column.field;
            const int stored = recordOfRow(row);
            const db::Value value = stored == 0
                ? f.value()
                : ds->recordAt(stored)[static_cast<std::size_t>(f.index())];
            const db::FieldType t = f.type();
            const bool textual = t == db::FieldType::String || t == db::FieldType::FixedChar
                || t == db::FieldType::Memo || t == db::FieldType::FmtMemo;
            const bool booleanEdited = isCheckBoxField(f);
            if ((db::isBlobType(t) && !textual) || booleanEdited)
                return {};
            text = textual ? value.asText() : textOf(column, value);
            wrap = textual;
        }
        // A text that fits its cell needs no hint; measured as the cell
        // draws it.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter painter(&scratch);
        Canvas measure(painter);
        CanvasFont font;
        font.spec = title ? column.titleFont : column.font;
        measure.setFont(font);
        CanvasRect r { 0, 0, std::max(1, column.width - 4), 0 };
        measure.DrawText(text, r,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS
                | (wrap && m_model.WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        const int rowHeight = title ? m_model.TitleRowHeight : m_model.RowsHeight;
        if (r.height() + 2 < rowHeight && r.width() < column.width - 2)
            return {};
        hint = text;
    }
    if (timeoutMs)
        *timeoutMs = 250 * static_cast<int>(QString::fromStdString(hint).size());
    return hint;
}

bool TVelDBGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        guarded([&] {
            const auto* help = static_cast<QHelpEvent*>(event);
            int timeout = 0;
            const std::string hint = CellHint(help->pos(), &timeout);
            if (hint.empty()) {
                QToolTip::hideText();
                return;
            }
            // The hint belongs to the hovered cell.
            const Hit h = hitTest(help->pos());
            const Layout l = computeLayout();
            const int top = h.kind == Hit::Title ? 0 : l.titleHeight + h.row * l.rowPitch;
            const int height = h.kind == Hit::Title ? l.titleHeight : l.rowPitch;
            const QRect cell(h.colLeft, top, h.colRight - h.colLeft, height);
            QToolTip::showText(help->globalPos(), QString::fromStdString(hint), viewport(), cell,
                std::max(timeout, 2000));
        });
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TVelDBGrid::mousePressEvent(QMouseEvent* event)
{
    guarded([&] {
        setFocus();
        const QPoint pos = event->position().toPoint();
        const Hit h = hitTest(pos);
        db::Dataset* ds = dataset();
        if (m_movingCol >= 0 || titleArrowPress(event))
            return;
        if (event->button() == Qt::LeftButton) {
            if (const int row = sizingRowAt(pos); row >= 0) {
                const Layout l = computeLayout();
                m_sizingRow = row;
                m_sizingRowTop = l.titleHeight + row * l.rowPitch;
                return;
            }
        }
        const bool active = ds && ds->active();
        if (h.kind == Hit::Title && event->button() == Qt::LeftButton) {
            // Near a title's edge a column is sized.
            if (const int col = sizingColumnAt(pos); col >= 0) {
                m_sizingCol = col;
                m_sizingStartX = pos.x();
                m_sizingStartWidth = m_model.columns()[col].width;
                return;
            }
            m_lastTitleClicked = h.col;
            if (m_model.TitleButtons && active) {
                m_pressedTitle = h.col;
                m_pressedOver = true;
                viewport()->update();
            } else if (m_model.hasOption(dgColumnResize) && active) {
                startColumnMove(h.col, Qt::LeftButton);
            }
            return;
        }
        if (h.kind == Hit::Title && event->button() == Qt::RightButton) {
            // With title buttons the right button moves columns.
            if (m_model.TitleButtons && m_model.hasOption(dgColumnResize) && active)
                startColumnMove(h.col, Qt::RightButton);
            return;
        }
        if ((h.kind == Hit::Cell || h.kind == Hit::Indicator) && ds && ds->active()
            && !ds->isEmpty()) {
            // What was typed goes into the record it was typed in, before
            // the move (an editor that refuses its text keeps the grid
            // where it is).
            if (!commitEditor())
                return;
            const int row = m_topRec + h.row;
            const bool onRecord = row >= 1 && row <= rowCount();
            // A press on the current cell again toggles its check box.
            const bool again = h.col == m_selectedCol && row == ds->recNo();
            // The record drawn in the row, by its bookmark: leaving a record
            // being inserted saves or drops it, which moves the rows after it.
            if (onRecord && row != ds->recNo() && recordOfRow(row) > 0)
                ds->gotoBookmark(ds->bookmarkAt(recordOfRow(row)));
            if (onRecord && event->button() == Qt::LeftButton && m_model.MultiSelect)
                selectByMouse(event->modifiers());
            if (h.kind == Hit::Cell) {
                m_selectedCol = h.col;
                const db::Field* f = m_model.columns()[h.col].field;
                if (again && f && isCheckBoxField(*f) && canEditColumn(h.col))
                    toggleBoolean(*m_model.columns()[h.col].field);
            }
            refresh();
        }
    });
}

void TVelDBGrid::mouseMoveEvent(QMouseEvent* event)
{
    guarded([&] {
        const QPoint pos = event->position().toPoint();
        if (m_sizingCol >= 0) {
            auto& c = m_model.columns()[m_sizingCol];
            c.width = std::max(
                { 1, m_model.MinColumnWidth, m_sizingStartWidth + pos.x() - m_sizingStartX });
            viewport()->update();
            return;
        }
        if (m_sizingRow >= 0) {
            // All rows take the height the dragged one gets.
            m_model.RowsHeight = std::max(1, pos.y() - m_sizingRowTop);
            refresh();
            return;
        }
        if (m_movingCol >= 0)
            return;
        if (m_pressedTitle >= 0) {
            const Hit h = hitTest(pos);
            const bool over = h.kind == Hit::Title && h.col == m_pressedTitle;
            if (over != m_pressedOver) {
                m_pressedOver = over;
                viewport()->update();
            }
            return;
        }
        viewport()->setCursor(sizingColumnAt(pos) >= 0 ? Qt::SplitHCursor
                : sizingRowAt(pos) >= 0                ? Qt::SplitVCursor
                                                       : Qt::ArrowCursor);
    });
}

void TVelDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    guarded([&] {
        if (m_sizingCol >= 0) {
            const int col = m_sizingCol;
            m_sizingCol = -1;
            m_model.DoAutoSizeColumns(viewport()->width());
            updateScrollBars();
            if (OnColumnResized)
                OnColumnResized(col, m_model.columns()[col].width);
            return;
        }
        if (m_sizingRow >= 0) {
            m_sizingRow = -1;
            m_model.DoAutoSizeColumns(viewport()->width());
            refresh();
            if (OnRowResized)
                OnRowResized();
            return;
        }
        if (m_movingCol >= 0) {
            if (event->button() != m_movingButton)
                return;
            // The move ends; the release is still the grid's mouse-up.
            endColumnMove(event->position().toPoint());
        }
        if (m_pressedTitle >= 0) {
            const int col = m_pressedTitle;
            const bool over = m_pressedOver;
            m_pressedTitle = -1;
            m_pressedOver = false;
            viewport()->update();
            if (over) {
                m_lastTitleClicked = col;
                DoTitleClick(
                    col, (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0);
            }
            return;
        }
        if (OnMouseUp)
            OnMouseUp(event->button() == Qt::RightButton);
    });
}

void TVelDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    guarded([&] {
        const Hit h = hitTest(event->position().toPoint());
        if (h.kind == Hit::Title && event->button() == Qt::LeftButton) {
            // The title's own double click, in place of the plain one.
            if (m_lastTitleClicked >= 0 && OnTitleBtnDblClick) {
                const int col = m_lastTitleClicked;
                OnTitleBtnDblClick(col, m_model.columns()[static_cast<std::size_t>(col)].field);
            }
            return;
        }
        // Anywhere but the indicator column: a cell, below the rows, or
        // the empty area right of the last column.
        if ((h.kind == Hit::Cell || h.kind == Hit::None) && event->button() == Qt::LeftButton) {
            if (OnDblClick)
                OnDblClick();
            else if (h.kind == Hit::Cell && canEditColumn(h.col))
                startEditor({}, false);
        }
    });
}

void TVelDBGrid::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        db::Dataset* ds = dataset();
        if (!ds || !ds->active()) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        const std::vector<int> vis = m_model.visibleColumns();
        // Left and Right stop at the first scrollable column: frozen
        // columns are entered by the mouse only.
        const int firstScrollable
            = vis.empty() ? 0 : std::min<int>(m_model.FixedCols, vis.size() - 1);
        const auto moveColumn = [&](int step) {
            if (vis.empty() || m_model.hasOption(dgRowSelect))
                return;
            auto it = std::find(vis.begin(), vis.end(), m_selectedCol);
            const int at = it == vis.end() ? 0 : static_cast<int>(it - vis.begin());
            const int low = at >= firstScrollable ? firstScrollable : 0;
            selectColumn(vis[std::clamp(at + step, low, static_cast<int>(vis.size()) - 1)], false);
        };
        if (editorActive()) {
            if (event->key() == Qt::Key_Escape) {
                cancelEditor();
                return;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                if (!commitEditor())
                    return;
                if (m_model.PostOnEnter && ds->state() != DatasetState::Browse)
                    ds->post();
                viewport()->update();
                return;
            }
        }
        const int rows = visibleRowCount();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const bool rowSelect = m_model.hasOption(dgRowSelect);
        const int key = event->key();
        // Keys that end a multi-selection.
        const bool ctrlMove = ctrl
            && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End
                || key == Qt::Key_Home || key == Qt::Key_Up || key == Qt::Key_Down);
        if (ctrlMove || ((key == Qt::Key_Left || key == Qt::Key_Right) && rowSelect)
            || ((key == Qt::Key_Home || key == Qt::Key_End) && (vis.size() == 1 || rowSelect))
            || key == Qt::Key_Escape || key == Qt::Key_PageUp || key == Qt::Key_PageDown
            || (key == Qt::Key_Insert && !ctrl && canInsertByKey()))
            clearSelectionByKey();
        switch (key) {
        case Qt::Key_Up:
            moveRow(-1, shift && !ctrl);
            return;
        case Qt::Key_Down:
            if (ds->recNo() == ds->recordCount() && m_model.AutoAppend && canInsertByKey()
                && ds->state() != DatasetState::Insert) {
                if (!commitEditor())
                    return;
                if (!shift)
                    clearSelectionByKey();
                ds->append();
                refresh();
                return;
            }
            moveRow(1, shift && !ctrl);
            return;
        case Qt::Key_PageUp:
            moveBy(-rows);
            return;
        case Qt::Key_PageDown:
            moveBy(rows);
            return;
        case Qt::Key_Home:
            if (ctrl) {
                if (!commitEditor())
                    return;
                ds->first();
                refresh();
            } else if (!vis.empty()) {
                selectColumn(vis[std::min<int>(m_model.FixedCols, vis.size() - 1)], false);
            }
            return;
        case Qt::Key_End:
            if (ctrl) {
                if (!commitEditor())
                    return;
                ds->last();
                refresh();
            } else if (!vis.empty()) {
                selectColumn(vis.back(), false);
            }
            return;
        case Qt::Key_Left:
            if (ctrl && m_model.FixedCols > 0 && !vis.empty())
                selectColumn(vis[firstScrollable], false);
            else
                moveColumn(-1);
            return;
        case Qt::Key_Right:
            moveColumn(1);
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (event->modifiers() & Qt::AltModifier)
                break;
            tabMove(key == Qt::Key_Tab && !shift);
            return;
        case Qt::Key_Insert:
            if (canInsertByKey() && !ctrl && commitEditor()) {
                ds->insert();
                refresh();
            }
            return;
        case Qt::Key_Escape:
            if (ds->state() != DatasetState::Browse) {
                ds->cancel();
                refresh();
            }
            return;
        case Qt::Key_F2:
            startEditor({}, false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_model.PostOnEnter && ds->state() != DatasetState::Browse) {
                ds->post();
                refresh();
            }
            // Enter opens the current cell's editor (a second Enter closes
            // it); a check box has none to open.
            if (!m_model.hasOption(dgAlwaysShowEditor) && m_selectedCol >= 0
                && !(m_model.columns()[m_selectedCol].field
                    && isCheckBoxField(*m_model.columns()[m_selectedCol].field)
                    && !externalOf(m_selectedCol)))
                startEditor({}, false);
            return;
        default:
            break;
        }
        const QString text = event->text();
        db::Field* checkBox = m_selectedCol >= 0 && canEditColumn(m_selectedCol)
                && isCheckBoxField(*m_model.columns()[m_selectedCol].field)
                && !externalOf(m_selectedCol)
            ? m_model.columns()[m_selectedCol].field
            : nullptr;
        if (checkBox && key == Qt::Key_Backspace) {
            checkBoxKey(*checkBox, QChar('\b'));
            return;
        }
        // A character (or Backspace) typed on a cell opens its editor and
        // goes to it as typed into it.
        if (((!text.isEmpty() && text.at(0).isPrint()) || key == Qt::Key_Backspace) && !ctrl) {
            if (checkBox)
                checkBoxKey(*checkBox, text.at(0));
            else if (m_selectedCol >= 0 && canEditColumn(m_selectedCol) && !editorActive())
                typeOver(event);
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
    });
}

void TVelDBGrid::wheelEvent(QWheelEvent* event)
{
    guarded([&] {
        const int steps = event->angleDelta().y() / 120;
        if (steps == 0)
            return;
        // The wheel during an edit in a cell drops the edit (the editor's
        // text and the record's pending changes) before it scrolls.
        if (editorActive()) {
            cancelEditor();
            db::Dataset* ds = dataset();
            if (ds && ds->active() && ds->state() != DatasetState::Browse)
                ds->cancel();
        }
        setFocus();
        const bool page = event->modifiers() & Qt::ControlModifier;
        const int size = page ? std::max(1, visibleRowCount() - 1) : 1;
        moveBy(-steps * size);
    });
}

void TVelDBGrid::hideEvent(QHideEvent* event)
{
    // The grid's window or page closes: what was typed goes into the record.
    if (!event->spontaneous() && editorActive())
        guarded([&] {
            if (!commitEditor(false))
                releaseExternal(false, false); // a date that cannot be taken is dropped
        });
    QAbstractScrollArea::hideEvent(event);
}

void TVelDBGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    guarded([&] {
        m_model.DoAutoSizeColumns(viewport()->width());
        refresh();
    });
}

} // namespace omx::controls
