/*
 * Keeps a table object's grid settings and columns in a grid model and, once a QApplication
 * exists, builds the table window with the grid above a navigator panel. Settings are stored in
 * members and in the model first, and each setter pushes them into the widgets only when `w`
 * exists, so calls made with no display only record state and `createWindow` applies them later.
 * `createWindow` wires the grid's callbacks back to the table object: cell text through field
 * properties, sorting, the record-change, double-click and right-click subroutines, value lists
 * and the in-cell pickers and memos. The host object talks to the window through
 * `HostObjectEvent`, which `TableWindowWidget::event` passes to `hostObjectMessage`.
 * `GridWindowOf` attaches one instance to a table on first use.
 */
#include "plugin/ui/database/table_grid_window.h"

#include "base/text.h"
#include "controls/db_date_picker.h"
#include "controls/db_memo.h"
#include "controls/list_printer.h"
#include "controls/vel_db_grid.h"
#include "db/dataset.h"
#include "gui/guard.h"
#include "gui/qt_color.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/ui.h"
#include "plugin/ui/host_object_event.h"
#include "plugin/ui/vel_db_navigator.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <map>

using namespace omx::controls;
using namespace omx::gui;

namespace omx::plugin
{

namespace
{

// The table window: the grid above the navigator bar. Answers the host
// object's custom event.
class TableWindowWidget : public QWidget
{
public:
    // The widget lives inside the owner's `Widgets`, so the owner reference stays valid for the
    // widget's whole life.
    TableWindowWidget(TableGridWindow& owner)
        : m_owner(owner)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        // Host object events are consumed here and never reach `QWidget::event`; the value
        // returned by `hostObjectMessage` is stored in the event's `result`.
        if (e->type() == HostObjectEvent::kType) {
            auto* h = static_cast<HostObjectEvent*>(e);
            guarded([&] { h->result = m_owner.hostObjectMessage(h->code, h->image); });
            return true;
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // `layoutHook` stays empty until `createWindow` sets it, so a resize before then gets only
        // the base handling.
        if (layoutHook)
            guarded(layoutHook);
    }

public:
    std::function<void()> layoutHook;

private:
    TableGridWindow& m_owner;
};

// Height of the strip below the grid; the navigator placed in it is 25 high at y 2.
constexpr int kNavPanelHeight = 27;

} // namespace

// Exists only after `createWindow` has run; a null `w` means the widgets were never made, and
// every method that touches them checks for this first.
struct TableGridWindow::Widgets {
    std::unique_ptr<TableWindowWidget> window;
    TVelDBGrid* grid = nullptr; // owned by window
    QWidget* navPanel = nullptr;
    TVelDBNavigator* navigator = nullptr;
    // Date and time pickers by field name; the grid's viewport owns them
    // once they were placed.
    std::map<std::string, QPointer<TVelDBDateTimePicker>> pickers;
    // Memo editors by field name, owned the same way.
    std::map<std::string, QPointer<TDBMemo>> memos;
};

// The model is bound only to an active dataset; an inactive one leaves the model unbound until
// `datasetReopened` or `setBound` binds it.
TableGridWindow::TableGridWindow(TADOTableForm& table)
    : m_table(table)
{
    // The table window's grid settings.
    FontSpec arial;
    arial.name = "Arial";
    arial.size = 9;
    m_model.font = arial;
    m_model.titleFont = arial;
    m_model.titleFont.color = clBtnText;
    m_model.SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines
        | dgTabs | dgAlwaysShowSelection | dgConfirmDelete);
    m_model.AutoAppend = false;
    m_model.AutoSort = false;
    m_model.TitleButtons = true;
    m_model.BeepOnError = false;
    m_model.ShowCellHint = true;
    m_model.AutoSizeRows = false;
    m_model.RowsHeight = 19;
    m_model.TitleRowHeight = 19;
    m_model.WordWrap = true;
    m_model.SortWith = TSortWith::swFields;
    if (table.dataset().active())
        m_model.bind(&table.dataset());
}

TableGridWindow::~TableGridWindow()
{
    // Detaches the dataset from the grid in the body, before the `w` member and its widgets are
    // destroyed.
    if (w && w->grid)
        w->grid->setDataset(nullptr);
}

TVelDBGrid* TableGridWindow::grid() const
{
    return w ? w->grid : nullptr;
}

QWidget* TableGridWindow::window()
{
    // The window is made only when the core application is a QApplication; otherwise this returns
    // null and the setters go on working on the model alone.
    if (!w && qobject_cast<QApplication*>(QCoreApplication::instance()))
        createWindow();
    return w ? w->window.get() : nullptr;
}

void TableGridWindow::createWindow()
{
    // The window is created hidden; `fitToParent` shows it once it has a parent.
    w = std::make_unique<Widgets>();
    w->window = std::make_unique<TableWindowWidget>(*this);
    w->window->setAutoFillBackground(true);
    w->window->hide();
    w->grid = new TVelDBGrid(m_model, w->window.get());
    w->navPanel = new QWidget(w->window.get());
    w->navigator = new TVelDBNavigator(m_table, w->navPanel);
    // Hints, confirm-delete and the buttons are copied from the stored members here, because
    // setters called earlier only recorded them.
    navigatorHintsChanged();
    w->navigator->ConfirmDelete = m_confirmDelete;
    TVelDBGrid& g = *w->grid;
    // Columns without a field show the value's plain text; field columns are formatted for display
    // with their field properties.
    g.CellText = [this](const TGridColumn& column, const db::Value& value) {
        return column.field ? FieldValueText(*column.field, value, FieldTextKind::Display,
                   m_table.FieldProps(column.fieldName, false))
                            : value.asText();
    };
    g.EditText = [this](const TGridColumn& column, const db::Value& value) {
        return column.field ? FieldValueText(*column.field, value, FieldTextKind::Edit,
                   m_table.FieldProps(column.fieldName, false))
                            : value.asText();
    };
    g.EditMaskOf = [this](int col) {
        const TFieldPropsRec* p = m_table.FieldProps(m_model.columns()[col].fieldName, false);
        return p ? p->editMask : std::string();
    };
    // A field with no properties accepts every character.
    g.AcceptsChar = [this](int col, char32_t c) {
        const TFieldPropsRec* p = m_table.FieldProps(m_model.columns()[col].fieldName, false);
        return !p || p->acceptsChar(c);
    };
    // A cell's text is read as the cell showed it (in the display format).
    g.SetCellText = [this](db::Field& field, const std::string& text) {
        field.setValue(
            FieldValueFromShownText(field, text, m_table.FieldProps(field.name(), false)));
    };
    // Runs the same conversion as `SetCellText` but throws the result away, so the field's value
    // is not changed.
    g.CheckCellText = [this](const db::Field& field, const std::string& text) {
        (void)FieldValueFromShownText(field, text, m_table.FieldProps(field.name(), false));
    };
    // Builds the table's sort text; for example, Name ascending and Age descending give
    // `"Name"=ASC;"Age"=DESC`. Any order other than 1 is written as DESC.
    g.OnSort = [this](const TSortFields& list) {
        std::string text;
        for (const auto& s : list) {
            if (!text.empty())
                text += ';';
            text += '"' + s.Name + "\"=" + (s.Order == 1 ? "ASC" : "DESC");
        }
        m_table.Sort(text);
    };
    g.OnTitleBtnClick = [this](int, db::Field*) { m_table.RunRecordChangeSub(); };
    g.OnEndScroll = [this] {
        // The record-change subroutine runs once the scroll has been handled.
        QMetaObject::invokeMethod(
            w->window.get(), [this] { guarded([&] { m_table.RunRecordChangeSub(); }); },
            Qt::QueuedConnection);
    };
    g.OnDblClick = [this] { m_table.RunDoubleClickSub(); };
    g.OnTitleBtnDblClick = [this](int col, db::Field*) {
        // With title buttons a title click sorts; without, a title's double
        // click selects its column and is the grid's double click.
        if (m_model.TitleButtons)
            return;
        w->grid->selectColumn(col, false);
        m_table.RunDoubleClickSub();
    };
    g.OnMouseUp = [this](bool right) {
        if (right)
            m_table.RunRightClickSub();
    };
    g.EditControl = [this](int col) { return cellControl(col); };
    g.LookupList = [this](int col, std::vector<std::string>& items, std::vector<db::Value>& keys) {
        return valueList(col, items, keys);
    };
    // The new width is written into the field properties, which are created if needed, so
    // `applyColumnProps` keeps it when it copies `width` back to the column.
    g.OnColumnResized = [this](int col, int) {
        const TGridColumn& c = m_model.columns()[static_cast<std::size_t>(col)];
        if (TFieldPropsRec* p = m_table.FieldProps(c.fieldName, true))
            p->width = c.width;
    };
    w->window->layoutHook = [this] { layoutWindow(); };
    InstallExceptionHandler();
    // The grid gets the dataset only while it is active, as in the constructor.
    g.setDataset(m_table.dataset().active() ? &m_table.dataset() : nullptr);
    setNavigatorButtons(m_navigatorButtons, m_navigatorWidth);
    // `settingsChanged` runs last, so the model's pending look reaches the new widgets.
    settingsChanged();
}

// Example: a 400×300 window with the navigator shown gives a 400×273 grid, a panel at y 273 that
// is 27 high, and a 240-wide navigator at x 80. With the navigator hidden, the grid takes the full
// height. The `max` stops the grid height going negative when the window is shorter than the
// panel.
void TableGridWindow::layoutWindow()
{
    if (!w)
        return;
    const QSize size = w->window->size();
    const int nav = m_navigatorVisible ? kNavPanelHeight : 0;
    w->navPanel->setVisible(m_navigatorVisible);
    w->grid->setGeometry(0, 0, size.width(), std::max(0, size.height() - nav));
    w->navPanel->setGeometry(0, size.height() - nav, size.width(), nav);
    w->navigator->setGeometry(size.width() / 2 - m_navigatorWidth / 2, 2, m_navigatorWidth, 25);
}

void TableGridWindow::setNavigatorVisible(bool on)
{
    m_navigatorVisible = on;
    layoutWindow();
}

void TableGridWindow::setConfirmDelete(bool on)
{
    m_confirmDelete = on;
    if (w)
        w->navigator->ConfirmDelete = on;
}

void TableGridWindow::setNavigatorButtons(unsigned buttons, int width)
{
    // Stored even when there is no widget, so `createWindow` can apply the values later.
    m_navigatorButtons = buttons;
    m_navigatorWidth = width;
    if (!w)
        return;
    w->navigator->SetVisibleButtons(buttons);
    layoutWindow();
}

// Returns false when there is no parent or the geometry already matches. The first real fit also
// shows the window, which `createWindow` left hidden.
bool TableGridWindow::fitToParent()
{
    if (!w || !w->window->parentWidget())
        return false;
    const QRect target = w->window->parentWidget()->rect();
    if (w->window->geometry() == target)
        return false;
    w->window->setGeometry(target);
    w->window->show();
    layoutWindow();
    return true;
}

// Only codes 1, 2, 4 and 5 do anything, and the answer is 0 for every code.
int TableGridWindow::hostObjectMessage(int code, QImage* image)
{
    switch (code) {
    case 1:
        // The host saves before it goes on; a refusal was reported.
        static_cast<void>(m_table.SaveEdits(false));
        break;
    case 2:
    case 4:
        fitToParent();
        break;
    case 5:
        // Painting needs both a target image and an existing window; if either is missing, the
        // image is left untouched.
        if (image && w) {
            QPainter p(image);
            w->window->render(&p);
        }
        break;
    default:
        break;
    }
    return 0;
}

// The model copies the grid's look onto its columns even when there is no widget. With a widget,
// the window colour, the scroll bars and the column layout follow the model.
void TableGridWindow::settingsChanged()
{
    m_model.applyGridLooksToColumns();
    if (!w)
        return;
    QPalette pal = w->window->palette();
    pal.setColor(QPalette::Window, gui::toQColor(m_model.color));
    w->window->setPalette(pal);
    w->grid->SetScrollBarMode(m_model.scrollBarMode);
    w->grid->layoutColumns();
    layoutWindow();
}

void TableGridWindow::setBackgroundPicture(const std::string& fileName)
{
    // Calling `window()` can create the window as a side effect. When that works, the picture goes
    // to the grid; with no display, it is only stored in the model.
    if (window())
        w->grid->SetBackgroundPicture(fileName);
    else
        m_model.backgroundPicture = fileName;
}

// ---- TableGridView -------------------------------------------------------------------------

std::vector<TableColumn> TableGridWindow::columns() const
{
    // One entry per model column, in model order, hidden columns included.
    std::vector<TableColumn> cols;
    for (const auto& c : m_model.columns())
        cols.push_back(TableColumn { c.field, c.caption, c.visible });
    return cols;
}

bool TableGridWindow::editorActive() const
{
    return w && w->grid->editorActive();
}

void TableGridWindow::leaveEditorMode()
{
    if (w)
        w->grid->leaveEditorMode();
}

void TableGridWindow::cancelEditorMode()
{
    if (w)
        w->grid->cancelEditorMode();
}

bool TableGridWindow::scrolling() const
{
    return w && w->grid->scrolling();
}

bool TableGridWindow::shown() const
{
    // The window counts as shown only while it has a parent widget, which it gets from the host
    // object.
    return w && w->window->parentWidget() != nullptr;
}

void TableGridWindow::selectColumn(int column, bool focus)
{
    m_selectedCol = column;
    if (w)
        w->grid->selectColumn(column, focus);
}

// Example: visible columns 0, 2, 3 and 5 with `FixedCols` 1 give column 2. A `FixedCols` of 10 is
// clamped to the last one, column 5, and a negative value counts as 0. With no visible column the
// result is -1.
int TableGridWindow::selectedColumn() const
{
    if (w)
        return w->grid->selectedColumn();
    // Before the grid is first shown its column is the one the grid selects
    // when it takes the table: the first scrollable column shown.
    const auto& columns = m_model.columns();
    if (m_selectedCol >= 0 && m_selectedCol < static_cast<int>(columns.size())
        && columns[static_cast<std::size_t>(m_selectedCol)].visible)
        return m_selectedCol;
    const std::vector<int> vis = m_model.visibleColumns();
    return vis.empty()
        ? -1
        : vis[std::min<std::size_t>(
            static_cast<std::size_t>(std::max(0, m_model.FixedCols)), vis.size() - 1)];
}

bool TableGridWindow::rowSelect() const
{
    return m_model.hasOption(dgRowSelect);
}

int TableGridWindow::currentRow() const
{
    // Row 0 is reported whenever the window is not shown.
    return shown() ? w->grid->currentRow() : 0;
}

void TableGridWindow::showCurrentOnRow(int row)
{
    if (shown())
        w->grid->showCurrentOnRow(row);
}

bool TableGridWindow::hasFocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    // True only when the focused widget lies inside the table window; with no focus, or no window,
    // the answer is false.
    return w && focus && w->window->isAncestorOf(focus);
}

// The model is rebound to the current dataset first, then each property is copied onto its field's
// column. Properties whose field has no column are skipped. An empty title falls back to the field
// name, and a missing pick list clears the column's list.
void TableGridWindow::applyColumnProps(const std::vector<TFieldPropsRec>& props)
{
    db::Dataset& ds = m_table.dataset();
    m_model.bind(ds.active() ? &ds : nullptr);
    for (const auto& p : props) {
        const int i = m_model.columnOfField(p.fieldName);
        if (i < 0)
            continue;
        TGridColumn& c = m_model.columns()[static_cast<std::size_t>(i)];
        c.alignment = p.alignment;
        c.titleAlignment = p.titleAlignment;
        c.caption = p.title.empty() ? c.fieldName : p.title;
        c.dropDownRows = p.dropDownRows;
        c.width = p.width;
        c.visible = p.visible;
        c.readOnly = p.readOnly;
        c.pickList = p.pickList.value_or(std::vector<std::string> {});
    }
    // The saved order runs after the loop, so its visibility choices override the `visible` flags
    // just copied.
    if (!m_columnOrder.empty())
        applyColumnOrder(m_columnOrder);
    if (w)
        w->grid->refresh();
}

// Example: with columns A,B,C,D and "C;A;X", every column is hidden first. C is rotated from index
// 2 to 0, giving C,A,B,D; A is already at 1; X matches nothing. C and A are shown unless their
// properties hide them. Names are trimmed, unquoted and compared with `sameText`, and each search
// starts after the columns already placed.
void TableGridWindow::applyColumnOrder(const std::string& fields)
{
    auto& cols = m_model.columns();
    m_model.setCustomized(true);
    for (auto& c : cols)
        c.visible = false;
    std::size_t next = 0;
    std::size_t pos = 0;
    std::string token;
    // Stops once every column has been placed, even if names remain.
    while (next < cols.size() && NextToken(fields, pos, ';', false, token)) {
        const std::string name = UnquoteText(trim(token), '"');
        for (std::size_t i = next; i < cols.size(); ++i)
            if (sameText(cols[i].fieldName, name)) {
                const TFieldPropsRec* p = m_table.FieldProps(cols[i].fieldName, false);
                cols[i].visible = !(p && p->hidden);
                std::rotate(cols.begin() + static_cast<std::ptrdiff_t>(next),
                    cols.begin() + static_cast<std::ptrdiff_t>(i),
                    cols.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                ++next;
                break;
            }
    }
    if (w)
        w->grid->refresh();
}

void TableGridWindow::navigatorHintsChanged()
{
    if (!w || !w->navigator)
        return;
    std::vector<std::string> hints;
    // The table's hints are a comma-separated list whose items may be quoted.
    SplitQuotedList(m_table.navigatorHints(), ',', hints);
    w->navigator->SetHints(hints);
}

void TableGridWindow::sortChanged()
{
    TSortFields list;
    for (const auto& s : m_table.SortList())
        list.push_back(TSortField { s.name, static_cast<std::uint8_t>(s.ascending ? 1 : 0) });
    m_model.setSortList(list);
    if (w)
        w->grid->refresh();
}

void TableGridWindow::datasetDataChanged(db::Field*)
{
    if (w)
        w->grid->refresh();
}

void TableGridWindow::datasetStateChanged()
{
    if (w)
        w->grid->refresh();
}

// With a widget, the dataset is set on the grid; without one, the model is bound directly, and
// only to an active dataset.
void TableGridWindow::datasetReopened()
{
    db::Dataset& ds = m_table.dataset();
    if (w)
        w->grid->setDataset(ds.active() ? &ds : nullptr);
    else
        m_model.bind(ds.active() ? &ds : nullptr);
}

void TableGridWindow::setBound(bool bound)
{
    db::Dataset& ds = m_table.dataset();
    // The view is unbound when binding is switched off or the dataset is not active.
    db::Dataset* target = bound && ds.active() ? &ds : nullptr;
    if (w)
        w->grid->setDataset(target);
    else
        m_model.bind(target);
}

void TableGridWindow::defineValueList(const std::string& field, const std::string& lookupTableId,
    const std::string& keyField, const std::string& displayField)
{
    // Any list for the same field, matched with `sameText`, is dropped before the new one is
    // added.
    std::erase_if(m_valueLists, [&](const ValueList& v) { return sameText(v.field, field); });
    m_valueLists.push_back(ValueList { field, lookupTableId, keyField, displayField });
}

// Only the first list whose field matches decides the result. A closed or missing lookup table, or
// a missing key or display field, returns false without trying other lists. Records 1 to n are
// appended to the caller's vectors, with each key at the same position as its item.
bool TableGridWindow::valueList(
    int col, std::vector<std::string>& items, std::vector<db::Value>& keys)
{
    if (col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return false;
    const std::string& field = m_model.columns()[static_cast<std::size_t>(col)].fieldName;
    for (const auto& v : m_valueLists) {
        if (!sameText(v.field, field))
            continue;
        TADOTableForm* lookup = m_table.owner().GetTable(v.lookupTableId, false);
        if (!lookup || !lookup->dataset().active())
            return false;
        db::Dataset& ds = lookup->dataset();
        const db::Field* key = ds.findField(v.keyField);
        const db::Field* shown = ds.findField(v.displayField);
        if (!key || !shown)
            return false;
        const int n = ds.recordCount();
        for (int r = 1; r <= n; ++r) {
            const db::RecordView row = ds.recordAt(r);
            keys.push_back(row[static_cast<std::size_t>(key->index())]);
            items.push_back(FieldValueText(*shown, row[static_cast<std::size_t>(shown->index())],
                FieldTextKind::Display, lookup->FieldProps(shown->name(), false)));
        }
        return true;
    }
    return false;
}

// Example: "DD/MM/YYYY" holds only date letters and gives Date, and "HH:NN" gives Time. "C" counts
// as both, and an empty format as neither, so both keep DateTime.
db::FieldType DateTimeEditorKind(
    db::DatabaseKind databaseKind, const std::string& displayFormat, db::FieldType type)
{
    // Access and Excel keep dates and times in date-time columns: their
    // display format tells which one a column holds.
    if (type != db::FieldType::DateTime
        || (databaseKind != db::DatabaseKind::Access && databaseKind != db::DatabaseKind::Excel))
        return type;
    const std::string f = upperCase(displayFormat);
    const bool date = f.find_first_of("CDMY") != std::string::npos;
    const bool time = f.find_first_of("CHNST") != std::string::npos;
    if (date && !time)
        return db::FieldType::Date;
    if (time && !date)
        return db::FieldType::Time;
    return type;
}

// Pickers are cached under the lower-cased field name. The `QPointer` becomes null if the widget
// was deleted, and a new picker is then made.
QWidget* TableGridWindow::cellControl(int col)
{
    if (!w || col < 0 || col >= static_cast<int>(m_model.columns().size()))
        return nullptr;
    const TGridColumn& c = m_model.columns()[static_cast<std::size_t>(col)];
    if (!c.field)
        return nullptr;
    if (c.field->type() == db::FieldType::Memo)
        return cellMemo(c);
    // Dates get a date picker and times a time picker; date-and-time
    // fields are edited as text.
    db::FieldType type = c.field->type();
    if (type == db::FieldType::DateTime) {
        const TFieldPropsRec* p = m_table.FieldProps(c.fieldName, false);
        type = DateTimeEditorKind(
            m_table.databaseKind(), p ? p->displayFormat : std::string(), type);
    }
    if (type != db::FieldType::Date && type != db::FieldType::Time)
        return nullptr;
    QPointer<TVelDBDateTimePicker>& picker = w->pickers[lowerCase(c.fieldName)];
    if (!picker) {
        picker = new TVelDBDateTimePicker(w->window.get());
        picker->setObjectName(QString::fromStdString("_" + c.fieldName));
        picker->hide();
    }
    // A picker being typed into keeps what is typed.
    if (picker->isVisible())
        return picker.data();
    picker->setKind(type == db::FieldType::Time ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate);
    picker->setDataSource(&m_table.dataset());
    picker->setDataField(c.fieldName);
    picker->ReadOnly = c.readOnly || m_model.ReadOnly;
    picker->BeepOnError = m_model.BeepOnError;
    picker->DataChange();
    return picker.data();
}

// Unlike a picker, the memo's data source, field and character filter are set again on every call.
// Read-only state and the refresh from the field are applied only while the memo is hidden.
QWidget* TableGridWindow::cellMemo(const TGridColumn& c)
{
    QPointer<TDBMemo>& memo = w->memos[lowerCase(c.fieldName)];
    if (!memo) {
        memo = new TDBMemo(w->window.get());
        memo->setObjectName(QString::fromStdString("_" + c.fieldName));
        memo->hide();
    }
    memo->setDataSource(&m_table.dataset());
    memo->setDataField(c.fieldName);
    memo->BeepOnError = m_model.BeepOnError;
    memo->AcceptsChar = [this, name = c.fieldName](char32_t ch) {
        const TFieldPropsRec* p = m_table.FieldProps(name, false);
        return !p || p->acceptsChar(ch);
    };
    // A memo being typed into keeps its text; a hidden one shows the field.
    if (!memo->isVisible()) {
        memo->setReadOnlyLink(c.readOnly || m_model.ReadOnly);
        memo->DataChange();
    }
    return memo.data();
}

// Made on the first call and kept for the life of this object.
TPrintReport& TableGridWindow::listPrinter()
{
    if (!m_listPrinter)
        m_listPrinter = std::make_unique<TPrintReport>();
    return *m_listPrinter;
}

// Reuses the table's view when it is already a `TableGridWindow`. Otherwise a new one is handed to
// the table, and only then are the field properties applied, so they reach this view. The returned
// reference points into the object the table now owns.
TableGridWindow& GridWindowOf(TADOTableForm& table)
{
    if (auto* existing = dynamic_cast<TableGridWindow*>(table.view()))
        return *existing;
    auto window = std::make_unique<TableGridWindow>(table);
    TableGridWindow& ref = *window;
    table.AdoptView(std::move(window));
    table.ApplyFieldProperties();
    return ref;
}

} // namespace omx::plugin
