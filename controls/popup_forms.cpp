/*
 * Places popups on the work area of the nearest screen and runs each one in a nested event loop
 * until a result is set. While a popup runs, a mouse hook cancels it on a press outside its frame.
 * An application-wide filter turns Enter and Escape into OK and Cancel, forwards other keys to the
 * control the subclass names, and cancels when the application deactivates or quits. The
 * value-list and date-picker forms supply that control and size themselves before placement.
 */
#include "controls/popup_forms.h"

#include "gui/guard.h"
#include "gui/mouse_hook.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStringListModel>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <memory>

using namespace omx::gui;

namespace omx::controls
{

// Shifts the popup left or up only when it overflows, ending it at the far edge but never before
// the near edge; e.g. work area x 0 width 1920, point x 1800, width 200: 2000 > 1920 so x = max(0,
// 1720) = 1720.
QPoint PlacePopup(const QRect& workArea, QPoint point, QSize size)
{
    // QRect's right() and bottom() are the last pixels inside.
    const int right = workArea.x() + workArea.width();
    // These edges are exclusive, one past the last pixel, so they compare directly with x + width.
    const int bottom = workArea.y() + workArea.height();
    int x = point.x();
    int y = point.y();
    if (x + size.width() > right)
        x = std::max(workArea.x(), right - size.width());
    if (y + size.height() > bottom)
        y = std::max(workArea.y(), bottom - size.height());
    return { x, y };
}

// Scores each screen by squared distance from the point to its rectangle, zero when inside, and
// keeps the first screen with the lowest score; with no screens the result is empty and Popup uses
// the asked point unchanged.
QRect WorkAreaNear(QPoint point)
{
    QScreen* nearest = nullptr;
    long best = LONG_MAX;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const long dx = point.x() < g.left() ? g.left() - point.x()
            : point.x() > g.right()          ? point.x() - g.right()
                                             : 0;
        const long dy = point.y() < g.top() ? g.top() - point.y()
            : point.y() > g.bottom()        ? point.y() - g.bottom()
                                            : 0;
        const long d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = s;
        }
    }
    return nearest ? nearest->availableGeometry() : QRect();
}

// ---- TPopupForm --------------------------------------------------------------------

// While the popup runs: keys go to the popup's control, and leaving the
// application or quitting it cancels.
class TPopupForm::LoopFilter : public QObject
{
public:
    // Installed on the application object, so it sees every object's events while it exists; Popup
    // keeps it on the stack, which limits filtering to one popup run.
    explicit LoopFilter(TPopupForm& form)
        : m_form(form)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~LoopFilter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        bool consumed = false;
        guarded([&] { consumed = m_form.FilterLoopEvent(watched, e); });
        return consumed;
    }

private:
    TPopupForm& m_form;
};

// A tool-tip window that is shown without activation and takes no focus, so the window that opened
// it keeps the keyboard; keys reach the popup through LoopFilter instead.
TPopupForm::TPopupForm(QWidget* parent)
    : QWidget(parent,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

TPopupForm::~TPopupForm() = default;

// mrPopupNone is ignored so it can never end the loop; any other result is stored, and quits the
// loop only while Popup is running.
void TPopupForm::SetModalResult(int result)
{
    if (result == mrPopupNone)
        return;
    m_modalResult = result;
    if (m_loop)
        m_loop->quit();
}

void TPopupForm::CancelPopup()
{
    if (m_loop)
        SetModalResult(mrPopupCancel);
}

// PrepareSize must run before size() is read for placement, or the popup would be placed with a
// stale size and could overflow the screen.
int TPopupForm::Popup(int x, int y)
{
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    PrepareSize();
    const QPoint asked(x, y);
    const QRect workArea = WorkAreaNear(asked);
    const QPoint at = workArea.isEmpty() ? asked : PlacePopup(workArea, asked, size());

    // Releases an existing mouse grab so presses reach the hook and the popup rather than the
    // grabbing widget.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // create() makes the native window now so its transient parent can be set before show().
    if (!parentWidget() && foreground) {
        // Owned by the active window, as a popup without a parent is.
        create();
        if (QWindow* w = windowHandle())
            w->setTransientParent(foreground->windowHandle());
    }

    // The hook and key filter are local, so their destructors end both when Popup returns.
    TMouseHook hook;
    hook.OnPreExecute = [this](TCustomHook& h, THookMsg& msg) { ClickTest(h, msg); };
    hook.SetActive(true);
    LoopFilter keys(*this);

    QEventLoop loop;
    m_modalResult = mrPopupNone;
    m_loop = &loop;
    // Declared after the loop, so it is destroyed first: m_loop is cleared and the popup hidden on
    // every exit, and later SetModalResult calls never quit a destroyed loop.
    struct Ending {
        TPopupForm& form;
        ~Ending() { form.EndPopup(); }
    } ending { *this };
    move(at);
    show();
    raise();
    // A result set while showing skips the loop entirely.
    if (m_modalResult == mrPopupNone)
        loop.exec();
    // The loop also ends when the application exits.
    if (m_modalResult == mrPopupNone)
        m_modalResult = mrPopupCancel;
    // The QPointer is null if the earlier active window was deleted, so activation is handed back
    // only to a window that still exists.
    if (foreground && QApplication::activeWindow() != foreground)
        foreground->activateWindow();
    return m_modalResult;
}

void TPopupForm::EndPopup()
{
    m_loop = nullptr;
    hide();
}

// Only presses and double clicks of the left, right or middle button count; a press outside the
// frame cancels.
void TPopupForm::ClickTest(TCustomHook&, THookMsg& msg)
{
    switch (msg.Code) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        break;
    default:
        return;
    }
    const auto* me = static_cast<const QMouseEvent*>(msg.Event);
    const Qt::MouseButton b = me->button();
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton)
        return;
    if (!frameGeometry().contains(me->globalPosition().toPoint()))
        SetModalResult(mrPopupCancel);
    // The click goes on to whatever was clicked.
}

// Returns true to swallow the event; quitting or leaving the active state cancels but still lets
// that event through.
bool TPopupForm::FilterLoopEvent(QObject* receiver, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Quit:
    case QEvent::ApplicationDeactivate:
        SetModalResult(mrPopupCancel);
        return false;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(e)->applicationState()
            != Qt::ApplicationActive)
            SetModalResult(mrPopupCancel);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    auto* ke = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyPress) {
        if (ke->key() == Qt::Key_Escape)
            SetModalResult(mrPopupCancel);
        else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            SetModalResult(mrPopupOk);
    }
    // Once a result is set, the Enter or Escape press is swallowed.
    if (m_modalResult != mrPopupNone)
        return true; // the loop ends; the key is not passed on
    // Keys for the popup itself (the copies sent to its control, and what
    // the control leaves to its parents) take their usual way.
    QWidget* target = KeyTarget();
    auto* w = qobject_cast<QWidget*>(receiver);
    // Events already addressed to the popup, its children or its window go on unchanged; otherwise
    // the copies sent below would be caught again and resent without end.
    if (!target || (w && (w == this || isAncestorOf(w))) || receiver == windowHandle())
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        // No shortcut of another window fires while the popup is shown.
        e->accept();
        return true;
    }
    // The clone is delivered synchronously and freed afterwards; the original is swallowed so the
    // focused window never sees the key.
    std::unique_ptr<QEvent> copy(e->clone());
    QCoreApplication::sendEvent(target, copy.get());
    return true;
}

bool TPopupForm::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Activation changes nothing for a popup.
        return true;
    default:
        return QWidget::event(e);
    }
}

// ---- value list --------------------------------------------------------------------

TPopupListBox::TPopupListBox(QWidget* parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    // A read-only single-selection list without focus; it gets keys only as copies forwarded by
    // the form.
    setModel(m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
}

void TPopupListBox::SetItems(const std::vector<std::string>& items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& s : items)
        list.append(QString::fromStdString(s));
    m_model->setStringList(list);
    // Reapplies the row count because the height may have been estimated from the font before any
    // items existed.
    SetRowCount(m_rowCount);
}

int TPopupListBox::ItemCount() const
{
    return m_model->rowCount();
}

// -1 when there is no current row or the current row is not selected.
int TPopupListBox::ItemIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

// An out-of-range index clears both selection and current row; a valid one becomes current and is
// scrolled to the top.
void TPopupListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= ItemCount()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex i = m_model->index(index);
    setCurrentIndex(i);
    scrollTo(i, QAbstractItemView::PositionAtTop);
}

// At least one row; e.g. 8 rows of 18 pixels with a 1-pixel frame give 8 * 18 + 2 = 146.
void TPopupListBox::SetRowCount(int rows)
{
    m_rowCount = std::max(1, rows);
    const int rowHeight
        = ItemCount() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2 * spacing() + 2;
    setFixedHeight(m_rowCount * rowHeight + 2 * frameWidth());
}

// OnMouseUp runs after the view has handled the release, so the clicked row is already current
// when the form ends with OK.
bool TPopupListBox::viewportEvent(QEvent* e)
{
    const bool result = QListView::viewportEvent(e);
    if (e->type() == QEvent::MouseButtonRelease && OnMouseUp)
        guarded(OnMouseUp);
    return result;
}

TPopupValueListForm::TPopupValueListForm(QWidget* parent)
    : TPopupForm(parent)
    , DBListBox(new TPopupListBox(this))
{
    // Starting sizes only; PrepareSize fits the height to the list before each popup.
    resize(182, 193);
    DBListBox->setGeometry(0, 0, 182, 154);
    DBListBox->OnMouseUp = [this] { SetModalResult(mrPopupOk); };
}

// Keeps the form's width and makes its height match the list's height for the current row count.
void TPopupValueListForm::PrepareSize()
{
    DBListBox->SetRowCount(DBListBox->RowCount());
    resize(width(), DBListBox->height());
    DBListBox->setGeometry(0, 0, width(), DBListBox->height());
}

QWidget* TPopupValueListForm::KeyTarget() const
{
    return DBListBox;
}

// ---- date picker -------------------------------------------------------------------

TPopupCalendar::TPopupCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setFocusPolicy(Qt::NoFocus);
    // Only a mouse click on a date ends the popup here; Enter is turned into OK by the key filter.
    connect(this, &QCalendarWidget::clicked, this, [this](QDate) {
        if (OnSelect)
            guarded(OnSelect);
    });
}

TPopupDatePickerForm::TPopupDatePickerForm(QWidget* parent)
    : TPopupForm(parent)
    , Calendar(new TPopupCalendar(this))
{
    Calendar->move(1, 1);
    Calendar->OnSelect = [this] { SetModalResult(mrPopupOk); };
}

// The 1-pixel margin leaves room for the border that paintEvent draws.
void TPopupDatePickerForm::PrepareSize()
{
    const QSize natural = Calendar->sizeHint();
    Calendar->setGeometry(1, 1, natural.width(), natural.height());
    resize(natural + QSize(2, 2));
}

void TPopupDatePickerForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Keys go to the calendar's focus proxy when it has one, since that widget handles its key input.
QWidget* TPopupDatePickerForm::KeyTarget() const
{
    QWidget* proxy = Calendar->focusProxy();
    return proxy ? proxy : Calendar;
}

} // namespace omx::controls
