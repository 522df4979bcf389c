#pragma once

// Popups placed over a page without a dialog frame: a value list and a
// month calendar. A popup runs its own event loop until the user chooses
// (Return, a click on a row or a day), cancels (Escape, a click outside the
// popup, switching to another application, the application quitting) or
// its caller cancels it (CancelPopup). It never takes the keyboard focus:
// while it is shown every key goes to its list or calendar.

#include <QCalendarWidget>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QEventLoop;
class QStringListModel;

namespace omx::gui
{
class TCustomHook;
struct THookMsg;
} // namespace omx::gui

namespace omx::controls
{

// Modal results of a popup.
constexpr int mrPopupNone = 0;
constexpr int mrPopupOk = 1;
constexpr int mrPopupCancel = 2;

// The top-left corner of a popup of `size` asked at `point`, kept inside
// `workArea`: moved left when it would pass the right edge and up when it
// would pass the bottom edge, but never past the left or top edge.
QPoint PlacePopup(const QRect& workArea, QPoint point, QSize size);

// The work area (available geometry) of the screen nearest to `point`;
// an empty rectangle when there is no screen.
QRect WorkAreaNear(QPoint point);

// The loop, placement and window behaviour the popups share.
class TPopupForm : public QWidget
{
public:
    explicit TPopupForm(QWidget* parent = nullptr);
    ~TPopupForm() override;

    // Shows the popup at the screen point (x, y), moved into the work area,
    // and runs its event loop. Answers mrPopupOk or mrPopupCancel.
    int Popup(int x, int y);
    // Ends the running loop with `result` (nothing while none runs or for
    // mrPopupNone).
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }
    bool PoppedUp() const { return m_loop != nullptr; }
    // Asks an open popup to end with cancel; safe to call from code the
    // popup's own loop runs (a timer, a script).
    void CancelPopup();

protected:
    // Sizes the form to its content before it is placed.
    virtual void PrepareSize() = 0;
    // The control every key goes to while the popup is shown.
    virtual QWidget* KeyTarget() const = 0;

    bool event(QEvent* e) override;

private:
    class LoopFilter;
    void ClickTest(gui::TCustomHook& hook, gui::THookMsg& msg);
    bool FilterLoopEvent(QObject* receiver, QEvent* e);
    void EndPopup();

    int m_modalResult = mrPopupNone;
    QEventLoop* m_loop = nullptr;
};

// The value list's list box: one row per item, a given number of rows high.
class TPopupListBox : public QListView
{
public:
    explicit TPopupListBox(QWidget* parent = nullptr);
    void SetItems(const std::vector<std::string>& items);
    int ItemCount() const;
    // The selected row (0-based), -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    int RowCount() const { return m_rowCount; }
    // Sets the height to `rows` rows plus the frame.
    void SetRowCount(int rows);
    // Called when a mouse button is released over the rows.
    std::function<void()> OnMouseUp;

protected:
    bool viewportEvent(QEvent* e) override;

private:
    QStringListModel* m_model;
    int m_rowCount = 1;
};

// A list of values to choose one from: the form is as wide as asked and as
// high as its list.
class TPopupValueListForm : public TPopupForm
{
public:
    explicit TPopupValueListForm(QWidget* parent = nullptr);
    TPopupListBox* DBListBox;

protected:
    void PrepareSize() override;
    QWidget* KeyTarget() const override;
};

// The popup's month calendar: a day chosen with the mouse fires OnSelect.
class TPopupCalendar : public QCalendarWidget
{
public:
    explicit TPopupCalendar(QWidget* parent = nullptr);
    std::function<void()> OnSelect;
};

// A month calendar to choose a date from: the form takes the calendar's
// natural size.
class TPopupDatePickerForm : public TPopupForm
{
public:
    explicit TPopupDatePickerForm(QWidget* parent = nullptr);
    TPopupCalendar* Calendar;

protected:
    void PrepareSize() override;
    QWidget* KeyTarget() const override;
    // A frame line around the calendar, which has none of its own.
    void paintEvent(QPaintEvent* e) override;
};

} // namespace omx::controls
