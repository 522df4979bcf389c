/*
 * Runs a frameless palette as a modal popup: Popup places and shows it, then waits in a nested
 * event loop until a result is set. While waiting, the palette is an application-wide event
 * filter; input for other windows is classified by PopupFilterInput, which depends only on the
 * input and the remembered pointer box and tells eventFilter whether to cancel, confirm, forward a
 * key or let the input through. close records the first result and quits the loop; the timer,
 * application deactivation, quitting and hiding also end it. m_loop marks that Popup is waiting,
 * and m_result starts each run at None.
 */
#include "designer/widgets/pop_up_palette.h"

#include "gui/guard.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace omx::designer
{

// mouseBox and mouseBoxKnown are kept by the caller across calls, so each move is judged against
// the previous one.
PopupInputAnswer PopupFilterInput(PopupInputKind kind, int key, QPoint globalPos,
    bool closeOnAnyInput, QRect& mouseBox, bool& mouseBoxKnown)
{
    PopupInputAnswer a;
    switch (kind) {
    case PopupInputKind::MouseMove:
        a.handled = true;
        a.mouseMoveOutside = true;
        // With the previous pointer at (100, 100) the box covers x and y 99 to 100, so a move to
        // (101, 100) cancels and is passed on; the first move after opening only sets the box.
        if (closeOnAnyInput && mouseBoxKnown && !mouseBox.contains(globalPos)) {
            a.result = TPopUpPalette::Cancel;
            a.passOn = true;
        }
        mouseBox = QRect(globalPos.x() - 1, globalPos.y() - 1, 2, 2);
        mouseBoxKnown = true;
        break;
    case PopupInputKind::LeftButtonDown:
    case PopupInputKind::RightButtonDown:
    case PopupInputKind::NonClientButtonDown:
        a.handled = true;
        a.result = TPopUpPalette::Cancel;
        // Any click cancels, but it only reaches its target when every input closes the popup;
        // otherwise it is swallowed.
        a.passOn = closeOnAnyInput;
        break;
    case PopupInputKind::KeyDown:
        a.handled = true;
        if (closeOnAnyInput) {
            a.result = TPopUpPalette::Cancel;
            a.passOn = true;
        } else if (key == Qt::Key_Escape) {
            a.result = TPopUpPalette::Cancel;
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            a.result = TPopUpPalette::OK;
        } else if (key == Qt::Key_Pause) {
            a.passOn = true;
        } else {
            // Without CloseOnAnyInput, keys other than Escape, Return, Enter and Pause are
            // consumed and resent to the popup.
            a.sendKeyToPopup = true;
        }
        break;
    case PopupInputKind::Other:
        break;
    }
    return a;
}

TPopUpPalette::TPopUpPalette(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_timer(new QTimer(this))
{
    resize(155, 155);
    setMinimumSize(25, 25);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { close(Cancel); });
}

TPopUpPalette::~TPopUpPalette()
{
    // Destroyed while Popup still waits, the palette removes its application filter itself.
    if (m_loop)
        qApp->removeEventFilter(this);
}

int TPopUpPalette::Popup(int x, int y)
{
    // A second Popup while shown works as a toggle: it closes the palette and answers Cancel.
    if (isVisible()) {
        close(Cancel);
        return Cancel;
    }
    if (OnPopup)
        OnPopup();
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        // Clamped into the work area: in a 0 to 1023 area a 155-wide palette asked at x 1000 moves
        // to 869; the later max keeps the left edge visible when the palette is larger than the
        // area.
        x = std::min(x, std::max(work.left(), work.right() + 1 - width()));
        y = std::min(y, std::max(work.top(), work.bottom() + 1 - height()));
        x = std::max(x, work.left());
        y = std::max(y, work.top());
    }
    // Not activated by showing or by a click unless asked to be: the window
    // the author works in keeps the keyboard, and keys reach the popup
    // through its filter.
    setAttribute(Qt::WA_ShowWithoutActivating, !ActivateOnShow);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !ActivateOnShow);
    move(x, y);
    m_result = None;
    setAutoFillBackground(EraseBackground);
    show();
    if (ActivateOnShow)
        activateWindow();
    // A DisplayTime of -1 only shows the palette long enough to process pending events and answers
    // OK without waiting.
    if (DisplayTime == -1) {
        QCoreApplication::processEvents();
        m_result = OK;
        hide();
        return m_result;
    }
    m_mouseBoxKnown = false;
    qApp->installEventFilter(this);
    const auto stateWatch = connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && !keepOpen)
                close(Cancel);
        });
    const auto quitWatch
        = connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(Cancel); });
    if (DisplayTime > 0)
        m_timer->start(DisplayTime);
    // The mouse is grabbed only when some widget already holds the grab, so the popup takes it
    // over.
    const bool grab = QWidget::mouseGrabber() != nullptr;
    if (grab)
        grabMouse();
    QEventLoop loop;
    m_loop = &loop;
    // If a result is already set or the palette is already hidden, the loop is skipped.
    if (m_result == None && isVisible())
        loop.exec();
    m_loop = nullptr;
    if (grab && QWidget::mouseGrabber() == this)
        releaseMouse();
    m_timer->stop();
    disconnect(stateWatch);
    disconnect(quitWatch);
    qApp->removeEventFilter(this);
    if (m_result == None)
        m_result = Cancel;
    hide();
    return m_result;
}

void TPopUpPalette::close(int result)
{
    // The first result wins; later calls only quit the loop and hide.
    if (m_result == None)
        m_result = result;
    if (m_loop)
        m_loop->quit();
    hide();
}

bool TPopUpPalette::insidePopup(QObject* object) const
{
    if (object == windowHandle())
        return true;
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && (widget == this || isAncestorOf(widget));
}

bool TPopUpPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches the program through its windows first: the popup
    // decides there, once per input, for every window but its own.
    if (!m_loop || keepOpen || !qobject_cast<QWindow*>(watched) || insidePopup(watched))
        return QWidget::eventFilter(watched, event);
    PopupInputKind kind = PopupInputKind::Other;
    int key = 0;
    QPoint global;
    switch (event->type()) {
    case QEvent::MouseMove:
        kind = PopupInputKind::MouseMove;
        global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            kind = PopupInputKind::LeftButtonDown;
        else if (mouse->button() == Qt::RightButton)
            kind = PopupInputKind::RightButtonDown;
        break;
    }
    case QEvent::NonClientAreaMouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            kind = PopupInputKind::NonClientButtonDown;
        break;
    case QEvent::KeyPress:
        kind = PopupInputKind::KeyDown;
        key = static_cast<QKeyEvent*>(event)->key();
        break;
    default:
        break;
    }
    const PopupInputAnswer a
        = PopupFilterInput(kind, key, global, CloseOnAnyInput, m_mouseBox, m_mouseBoxKnown);
    if (a.mouseMoveOutside && OnMouseMoveOutside)
        gui::guarded([&] { OnMouseMoveOutside(global); });
    if (a.sendKeyToPopup) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // The copy goes synchronously to the popup's keyPressEvent, while the original is
        // swallowed.
        QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
        QCoreApplication::sendEvent(this, &copy);
    }
    if (a.result != None)
        close(a.result);
    return a.handled && !a.passOn;
}

void TPopUpPalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close(Cancel);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close(OK);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TPopUpPalette::hideEvent(QHideEvent* event)
{
    // Hidden by a click outside (Qt closes popups itself): Cancel.
    if (m_result == None && !keepOpen)
        m_result = Cancel;
    // Hidden by anything other than close, the loop still ends here; with keepOpen it keeps
    // running.
    if (m_loop && !keepOpen)
        m_loop->quit();
    QWidget::hideEvent(event);
}

} // namespace omx::designer
