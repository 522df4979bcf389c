#include "controls/vel_db_grid.h"

#include "controls/grid_draw_p.h"
#include "controls/masked_typing.h"
#include "db/dataset.h"
#include "db/field.h"
#include "gui/guard.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx::controls
{

using db::DatasetState;

// Where everything is, for one paint or one mouse event.
struct TVelDBGrid::Layout {
    int width = 0;
    int height = 0;
    int indicator = 0; // width of the indicator column with its line
    int titleHeight = 0; // title row height with its line, 0 without titles
    int rowPitch = 1; // row height plus line
    int rows = 0; // data rows drawn (the last may be cut)
    struct Col {
        int index; // into the model's columns
        int left;
        int right; // excluded; the line follows
    };
    std::vector<Col> cols; // frozen, then scrollable from m_leftCol
    int dataRight = 0; // right edge of the last drawn column's line
};

struct TVelDBGrid::Hit {
    enum Kind { None, Corner, Title, Indicator, Cell } kind = None;
    int col = -1; // model column
    int row = -1; // data row
    int colLeft = 0;
    int colRight = 0;
};

struct TVelDBGrid::Background {
    TTQImageView picture;
    QImage tile;
};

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
}

TVelDBGrid::~TVelDBGrid() = default;

void TVelDBGrid::setDataset(db::Dataset* dataset)
{
    cancelEditor();
    m_model.bind(dataset);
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
    l.rows = (space + l.rowPitch - 1) / l.rowPitch;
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
    if (!inTitle)
        h.row = (pos.y() - l.titleHeight) / l.rowPitch;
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

void TVelDBGrid::followCurrent()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || ds->isEmpty()) {
        m_topRec = 0;
        return;
    }
    const int count = ds->recordCount();
    const int rows = visibleRowCount();
    int cur = ds->recNo();
    if (ds->state() == DatasetState::Insert)
        cur = std::min(cur, count);
    cur = std::clamp(cur, 1, std::max(1, count));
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
    const int frozen = std::min<int>(m_model.FixedCols, m_model.visibleColumns().size());
    const int scrollable = static_cast<int>(m_model.visibleColumns().size()) - frozen;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, scrollable - 1));
    h->setPageStep(1);
    h->setValue(m_leftCol);
}

void TVelDBGrid::refresh()
{
    followCurrent();
    updateScrollBars();
    viewport()->update();
}

void TVelDBGrid::moveBy(int distance)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || distance == 0)
        return;
    commitEditor();
    ds->moveBy(distance);
    refresh();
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
        commitEditor();
        ds->first();
        break;
    case QAbstractSlider::SliderToMaximum:
        commitEditor();
        ds->last();
        break;
    case QAbstractSlider::SliderMove: {
        // Thumb tracking: the thumb's position is a record number.
        commitEditor();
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
    m_leftCol = std::clamp(h->sliderPosition(), 0, h->maximum());
    viewport()->update();
}

void TVelDBGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- commands ----------------------------------------------------------------------------

void TVelDBGrid::selectColumn(int col, bool focus)
{
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return;
    commitEditor();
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
                m_leftCol = k;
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

bool TVelDBGrid::canEditColumn(int col) const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || m_model.ReadOnly || !m_model.hasOption(dgEditing)
        || !ds->canModify() || col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return false;
    const TGridColumn& c = m_model.columns()[col];
    return c.field && !c.readOnly && !c.field->readOnly()
        && !IsNonEditableFieldType(c.field->type()) && !c.field->isAutoIncrement();
}

bool TVelDBGrid::editorActive() const
{
    return (m_editor && m_editor->isVisible()) || (m_combo && m_combo->isVisible())
        || (m_external && m_external->isVisible());
}

bool TVelDBGrid::releaseExternal()
{
    if (!m_external || !m_external->isVisible())
        return false;
    // Hiding takes the focus away: the control finishes its edit there.
    m_external->hide();
    m_external = nullptr;
    setFocus();
    return true;
}

void TVelDBGrid::startEditor(const std::string& initial, bool replace)
{
    db::Dataset* ds = dataset();
    if (!canEditColumn(m_selectedCol) || !ds)
        return;
    db::Field& f = *m_model.columns()[m_selectedCol].field;
    if (f.type() == db::FieldType::Boolean && m_model.BooleanEditor) {
        toggleBoolean(f);
        return;
    }
    if (!m_editor) {
        m_editor = std::make_unique<QLineEdit>(viewport());
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
    }
    const Layout l = computeLayout();
    const int row = ds->recNo() - m_topRec;
    const auto it = std::find_if(l.cols.begin(), l.cols.end(),
        [&](const Layout::Col& c) { return c.index == m_selectedCol; });
    if (it == l.cols.end() || row < 0 || row >= l.rows)
        return;
    const QRect r(
        it->left, l.titleHeight + row * l.rowPitch, it->right - it->left, m_model.RowsHeight);
    if (QWidget* external = EditControl ? EditControl(m_selectedCol) : nullptr) {
        if (external->parentWidget() != viewport())
            external->setParent(viewport());
        external->setFont(GridQFont(m_model.columns()[m_selectedCol].font));
        external->setGeometry(r);
        external->show();
        external->setFocus();
        m_external = external;
        return;
    }
    const TGridColumn& column = m_model.columns()[m_selectedCol];
    m_mask = EditMask(EditMaskOf ? EditMaskOf(m_selectedCol) : std::string());
    std::string text = replace ? initial
        : EditText             ? EditText(column, f.value())
                               : textOf(column, f.value());
    if (!m_mask.empty())
        text = m_mask.FormatText(text);
    m_editorStart = text;
    std::vector<std::string> items;
    m_comboKeys.clear();
    m_comboLookup = LookupList && LookupList(m_selectedCol, items, m_comboKeys);
    if (m_comboLookup || !column.pickList.empty()) {
        // A lookup list shows the display values and stores the key; a pick
        // list offers its items as texts for the field.
        if (!m_combo)
            m_combo = std::make_unique<QComboBox>(viewport());
        m_combo->clear();
        m_combo->setEditable(!m_comboLookup);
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
            m_combo->setEditText(QString::fromStdString(text));
        m_combo->setFont(GridQFont(column.font));
        m_combo->setGeometry(r);
        m_combo->show();
        m_combo->setFocus();
        return;
    }
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, GridQColor(m_model.EditColor));
    pal.setColor(QPalette::Text, GridQColor(m_model.EditTextColor));
    m_editor->setPalette(pal);
    m_editor->setFont(GridQFont(column.font));
    m_editor->setGeometry(r);
    m_editor->setText(QString::fromStdString(text));
    m_editor->show();
    m_editor->setFocus();
    if (!m_mask.empty())
        m_editor->setCursorPosition(0);
    else if (!replace)
        m_editor->selectAll();
}

void TVelDBGrid::commitEditor()
{
    if (!editorActive() || releaseExternal())
        return;
    db::Dataset* ds = dataset();
    const bool combo = m_combo && m_combo->isVisible();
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
        setFocus();
        return;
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
    setFocus();
}

void TVelDBGrid::cancelEditor()
{
    if (editorActive()) {
        if (releaseExternal())
            return;
        if (m_editor)
            m_editor->hide();
        if (m_combo)
            m_combo->hide();
        setFocus();
    }
}

void TVelDBGrid::leaveEditorMode()
{
    commitEditor();
}

void TVelDBGrid::toggleBoolean(db::Field& field)
{
    db::Dataset* ds = dataset();
    if (ds->state() == DatasetState::Browse)
        ds->edit();
    field.setValue(db::Value::boolean(field.isNull() ? true : !field.asBoolean()));
    viewport()->update();
}

std::string TVelDBGrid::textOf(const TGridColumn& column, const db::Value& value) const
{
    return CellText ? CellText(column, value) : value.asText();
}

// ---- input -------------------------------------------------------------------------------

bool TVelDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor.get() && event->type() == QEvent::KeyPress) {
        bool handled = false;
        guarded([&] { handled = editorKey(static_cast<QKeyEvent*>(event)); });
        return handled;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TVelDBGrid::editorKey(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed[0].unicode() >= 32
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const auto refuse = [&] {
        if (m_model.BeepOnError)
            QApplication::beep();
        return true;
    };
    if (printable && AcceptsChar) {
        const QByteArray bytes = typed.toUtf8();
        for (const char c : bytes)
            if (!AcceptsChar(m_selectedCol, static_cast<unsigned char>(c)))
                return refuse();
    }
    if (m_mask.empty())
        return false;
    switch (TypeMaskedKey(m_mask, *m_editor, *event, printable)) {
    case MaskedKey::Refused:
        return refuse();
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
            const int recNo = m_topRec + h.row;
            if (!ds || !ds->active() || !column.field || recNo < 1 || recNo > ds->recordCount())
                return {};
            const db::Field& f = *column.field;
            const db::Value value = ds->recordAt(recNo)[static_cast<std::size_t>(f.index())];
            const db::FieldType t = f.type();
            const bool textual = t == db::FieldType::String || t == db::FieldType::FixedChar
                || t == db::FieldType::Memo || t == db::FieldType::FmtMemo;
            const bool booleanEdited = t == db::FieldType::Boolean && m_model.BooleanEditor;
            if ((db::isBlobType(t) && !textual) || booleanEdited)
                return {};
            text = textual ? value.asText() : textOf(column, value);
            wrap = textual;
        }
        // A text that fits its cell needs no hint.
        const QFontMetrics fm(GridQFont(title ? column.titleFont : column.font));
        const int width = column.width - 4;
        const int rowHeight = title ? m_model.TitleRowHeight : m_model.RowsHeight;
        const QString qtext = QString::fromStdString(text);
        const QRect r = wrap && m_model.WordWrap
            ? fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, qtext)
            : QRect(0, 0, fm.horizontalAdvance(qtext), fm.height());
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
        if (h.kind == Hit::Title && event->button() == Qt::LeftButton) {
            // Within 5 pixels of a title's edge the column is sized.
            if (m_model.hasOption(dgColumnResize)) {
                if (pos.x() >= h.colRight - 5) {
                    m_sizingCol = h.col;
                    m_sizingStartX = pos.x();
                    m_sizingStartWidth = m_model.columns()[h.col].width;
                    return;
                }
            }
            if (m_model.TitleButtons && ds && ds->active()) {
                m_pressedTitle = h.col;
                m_pressedOver = true;
                viewport()->update();
            }
            return;
        }
        if ((h.kind == Hit::Cell || h.kind == Hit::Indicator) && ds && ds->active()
            && !ds->isEmpty()) {
            commitEditor();
            const int rec = m_topRec + h.row;
            if (rec >= 1 && rec <= ds->recordCount() && rec != ds->recNo())
                ds->setRecNo(rec);
            if (h.kind == Hit::Cell) {
                const bool again = h.col == m_selectedCol && rec == ds->recNo();
                m_selectedCol = h.col;
                const db::Field* f = m_model.columns()[h.col].field;
                if (again && f && f->type() == db::FieldType::Boolean && m_model.BooleanEditor
                    && canEditColumn(h.col))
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
        if (m_pressedTitle >= 0) {
            const Hit h = hitTest(pos);
            const bool over = h.kind == Hit::Title && h.col == m_pressedTitle;
            if (over != m_pressedOver) {
                m_pressedOver = over;
                viewport()->update();
            }
            return;
        }
        const Hit h = hitTest(pos);
        const bool edge = h.kind == Hit::Title && m_model.hasOption(dgColumnResize)
            && pos.x() >= h.colRight - 5;
        viewport()->setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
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
        if (h.kind == Hit::Cell && event->button() == Qt::LeftButton) {
            if (OnDblClick)
                OnDblClick();
            else if (canEditColumn(h.col))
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
        const auto moveColumn = [&](int step) {
            if (vis.empty() || m_model.hasOption(dgRowSelect))
                return;
            auto it = std::find(vis.begin(), vis.end(), m_selectedCol);
            int k = it == vis.end() ? 0 : static_cast<int>(it - vis.begin()) + step;
            k = std::clamp(k, 0, static_cast<int>(vis.size()) - 1);
            selectColumn(vis[k], false);
        };
        if (editorActive()) {
            if (event->key() == Qt::Key_Escape) {
                cancelEditor();
                return;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                commitEditor();
                if (m_model.PostOnEnter && ds->state() != DatasetState::Browse)
                    ds->post();
                viewport()->update();
                return;
            }
        }
        const int rows = visibleRowCount();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        switch (event->key()) {
        case Qt::Key_Up:
            moveBy(-1);
            return;
        case Qt::Key_Down:
            if (ds->recNo() == ds->recordCount() && m_model.AutoAppend && !m_model.ReadOnly
                && !m_model.EditOnly && ds->canModify() && m_model.hasOption(dgEditing)
                && ds->state() != DatasetState::Insert) {
                commitEditor();
                ds->append();
                refresh();
                return;
            }
            moveBy(1);
            return;
        case Qt::Key_PageUp:
            moveBy(-rows);
            return;
        case Qt::Key_PageDown:
            moveBy(rows);
            return;
        case Qt::Key_Home:
            if (ctrl) {
                commitEditor();
                ds->first();
                refresh();
            } else if (!vis.empty()) {
                selectColumn(vis[std::min<int>(m_model.FixedCols, vis.size() - 1)], false);
            }
            return;
        case Qt::Key_End:
            if (ctrl) {
                commitEditor();
                ds->last();
                refresh();
            } else if (!vis.empty()) {
                selectColumn(vis.back(), false);
            }
            return;
        case Qt::Key_Left:
            moveColumn(-1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Tab:
            moveColumn(1);
            return;
        case Qt::Key_Backtab:
            moveColumn(-1);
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
            return;
        default:
            break;
        }
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !ctrl) {
            if (m_selectedCol >= 0 && canEditColumn(m_selectedCol)) {
                const db::Field* f = m_model.columns()[m_selectedCol].field;
                if (f->type() == db::FieldType::Boolean && m_model.BooleanEditor) {
                    const QChar ch = text.at(0);
                    auto& field = *m_model.columns()[m_selectedCol].field;
                    if (ch == ' ') {
                        toggleBoolean(field);
                    } else if (ch == '-' || ch == '0' || ch == '+' || ch == '1') {
                        if (ds->state() == DatasetState::Browse)
                            ds->edit();
                        field.setValue(
                            db::Value::boolean(ch == QLatin1Char('+') || ch == QLatin1Char('1')));
                        viewport()->update();
                    }
                    return;
                }
                startEditor(text.toStdString(), true);
            }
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
        setFocus();
        const bool page = event->modifiers() & Qt::ControlModifier;
        const int size = page ? std::max(1, visibleRowCount() - 1) : 1;
        moveBy(-steps * size);
    });
}

void TVelDBGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    guarded([&] {
        m_model.DoAutoSizeColumns(viewport()->width());
        refresh();
    });
}

// ---- painting ----------------------------------------------------------------------------

void TVelDBGrid::paintEvent(QPaintEvent*)
{
    guarded([&] {
        // Painted off-screen first so the many fills of one paint do not flicker.
        QImage buffer(viewport()->size(), QImage::Format_RGB32);
        {
            QPainter p(&buffer);
            paintGrid(p);
        }
        QPainter screen(viewport());
        screen.drawImage(0, 0, buffer);
    });
}

void TVelDBGrid::fillCell(QPainter& p, const QRect& r, Color top, Color bottom, bool highlighted)
{
    if (r.isEmpty())
        return;
    if (top != bottom) {
        GridFillGradient(p, r, top, bottom);
    } else if (!m_background->picture.IsEmpty() && !highlighted) {
        if (m_background->tile.size() != viewport()->size()) {
            m_background->tile = QImage(viewport()->size(), QImage::Format_RGB32);
            m_background->tile.fill(GridQColor(m_model.color));
            QPainter tp(&m_background->tile);
            const int w = std::max(1, m_background->picture.ImageWidth());
            const int h = std::max(1, m_background->picture.ImageHeight());
            for (int y = 0; y < viewport()->height(); y += h)
                for (int x = 0; x < viewport()->width(); x += w)
                    Draw(m_background->picture, tp, x, y, 255);
        }
        p.drawImage(r.topLeft(), m_background->tile, r);
    } else {
        p.fillRect(r, GridQColor(top));
    }
}

void TVelDBGrid::paintGrid(QPainter& p)
{
    const Layout l = computeLayout();
    p.fillRect(QRect(0, 0, l.width, l.height), GridQColor(m_model.color));
    paintLines(p, l);
    paintTitles(p, l);
    paintRows(p, l);
}

void TVelDBGrid::paintLines(QPainter& p, const Layout& l)
{
    const int lw = m_model.GridLineWidth;
    const QColor lineColor = GridQColor(m_model.GridLineColor);
    const int bottom = l.titleHeight + l.rows * l.rowPitch;
    db::Dataset* ds = dataset();
    const int records = ds && ds->active() && m_topRec > 0 ? ds->recordCount() - m_topRec + 1 : 0;
    const int rowsUsed = std::min(l.rows, std::max(0, records));
    const int rowsBottom = l.titleHeight + rowsUsed * l.rowPitch;
    // Vertical lines after each column and the indicator.
    if (m_model.hasOption(dgColLines)) {
        if (l.indicator > 0)
            p.fillRect(QRect(l.indicator - lw, 0, lw, std::min(bottom, l.height)), lineColor);
        for (const auto& c : l.cols)
            p.fillRect(QRect(c.right, 0, lw, rowsBottom), lineColor);
    }
    if (m_model.hasOption(dgRowLines)) {
        if (l.titleHeight > 0)
            p.fillRect(QRect(0, l.titleHeight - lw, l.dataRight, lw), lineColor);
        for (int r = 1; r <= rowsUsed; ++r)
            p.fillRect(QRect(0, l.titleHeight + r * l.rowPitch - lw, l.dataRight, lw), lineColor);
    }
}

void TVelDBGrid::paintTitles(QPainter& p, const Layout& l)
{
    if (l.titleHeight == 0)
        return;
    const int h = m_model.TitleRowHeight;
    const auto edges = [&](const QRect& r, bool down) {
        if (m_model.Titles3D)
            GridDrawEdge(p, r, down);
    };
    if (l.indicator > 0) {
        const QRect corner(0, 0, l.indicator - m_model.colLineWidth(), h);
        fillCell(p, corner, m_model.FixedColor, m_model.FixedColor2, false);
        edges(corner, false);
    }
    for (const auto& c : l.cols) {
        const TGridColumn& col = m_model.columns()[c.index];
        QRect r(c.left, 0, c.right - c.left, h);
        const bool down = m_pressedTitle == c.index && m_pressedOver;
        fillCell(p, r, col.titleColor == m_model.FixedColor ? m_model.FixedColor : col.titleColor,
            col.titleColor == m_model.FixedColor ? m_model.FixedColor2 : col.titleColor, false);
        edges(r, down);
        QRect text = r;
        if (m_model.Titles3D && m_model.hasOption(dgColLines) && m_model.hasOption(dgRowLines))
            text.adjust(1, 1, -1, -1);
        if (down)
            text.translate(1, 1);
        int marker = -1;
        if (m_model.TitleButtons && m_model.IsSortedField(col.fieldName))
            marker = m_model.SortMarker == TSortMarker::smDown ? 7
                : m_model.SortMarker == TSortMarker::smUp      ? 8
                                                               : -1;
        if (marker >= 0) {
            const QRect glyph(r.right() - 3 - kGlyphSize, r.top() + (r.height() - kGlyphSize) / 2,
                kGlyphSize, kGlyphSize);
            if (glyph.left() > r.left())
                GridDrawGlyph(p, glyph, marker, GridQColor(col.titleFont.color));
            text.setRight(text.right() - (kGlyphSize + 4));
        }
        p.setFont(GridQFont(col.titleFont));
        p.setPen(GridQColor(col.titleFont.color));
        GridDrawTitleText(p, text, col.caption, col.alignment, m_model.WordWrap);
    }
}

void TVelDBGrid::paintRows(QPainter& p, const Layout& l)
{
    m_recordsRead = 0;
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || ds->isEmpty() || m_topRec < 1)
        return;
    const int count = ds->recordCount();
    const int cur = ds->recNo();
    const bool editing = ds->state() != DatasetState::Browse;
    const bool showSelection = hasFocus() || m_model.hasOption(dgAlwaysShowSelection);
    std::vector<db::Value> values;
    for (int row = 0; row < l.rows; ++row) {
        const int rec = m_topRec + row;
        if (rec > count)
            break;
        const int top = l.titleHeight + row * l.rowPitch;
        const int gridRow = row + m_model.titleRows();
        const bool current = rec == cur;
        values.clear();
        if (current && editing) {
            for (int i = 0; i < ds->fieldCount(); ++i)
                values.push_back(ds->field(i).value());
        } else {
            // Read in place over the dataset's pages; copied so that drawing
            // may call back into the dataset.
            const db::RecordView view = ds->recordAt(rec);
            values.assign(view.begin(), view.end());
            ++m_recordsRead;
        }
        if (l.indicator > 0) {
            const QRect ir(0, top, l.indicator - m_model.colLineWidth(), m_model.RowsHeight);
            const Color fill = m_model.FixedColor2 != m_model.FixedColor ? m_model.FixedColor2
                                                                         : m_model.FixedColor;
            p.fillRect(ir, GridQColor(fill));
            if (m_model.Titles3D)
                GridDrawEdge(p, ir, false);
            if (current)
                GridDrawIndicator(p, ir,
                    ds->state() == DatasetState::Insert     ? 2
                        : ds->state() == DatasetState::Edit ? 1
                                                            : 0);
        }
        for (const auto& c : l.cols) {
            const TGridColumn& col = m_model.columns()[c.index];
            const QRect r(c.left, top, c.right - c.left, m_model.RowsHeight);
            const bool highlighted = current && showSelection
                && (m_model.hasOption(dgRowSelect) || c.index == m_selectedCol)
                && !(editorActive() && c.index == m_selectedCol);
            static const db::Value null;
            const db::Value& v = col.field && col.field->index() < static_cast<int>(values.size())
                ? values[static_cast<std::size_t>(col.field->index())]
                : null;
            paintCell(p, r, c.index, gridRow, v, highlighted);
        }
    }
}

void TVelDBGrid::paintCell(
    QPainter& p, const QRect& r, int col, int gridRow, const db::Value& v, bool highlighted)
{
    const TGridColumn& column = m_model.columns()[col];
    const CellColors colors = m_model.GetCellParams(col, gridRow, highlighted);
    fillCell(p, r, colors.background, colors.second, highlighted);
    if (!m_model.DefaultDrawing || !column.field)
        return;
    const db::FieldType type = column.field->type();
    const bool textual = db::isTextType(type)
        || ((type == db::FieldType::Memo || type == db::FieldType::FmtMemo) && m_model.ShowMemos);
    int glyph = -1;
    if (!textual && m_model.ShowGlyphs) {
        const bool truthy = !v.isNull() && v.toFloat().value_or(0) != 0;
        glyph = FieldGlyphIndex(type, m_model.BooleanEditor, m_model.ShowMemos, false, v.isNull(),
            type == db::FieldType::Boolean ? truthy : truthy);
    }
    const QColor fontColor = GridQColor(colors.font);
    if (glyph >= 0) {
        const QRect g(r.left() + (r.width() - kGlyphSize) / 2,
            r.top() + (r.height() - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
        GridDrawGlyph(p, g, glyph, fontColor);
        return;
    }
    p.setFont(GridQFont(column.font));
    p.setPen(fontColor);
    GridDrawCellText(p, r, textOf(column, v), column.alignment, m_model.WordWrap);
}

} // namespace omx::controls
