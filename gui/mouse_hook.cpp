/*
 * Event hooks built on application event filters. TCustomHook remembers a thread and, when
 * activated, asks CreateHook for a filter object whose handler is HookProc. HookProc wraps each
 * event in a THookMsg and lets OnPreExecute set Result to swallow it. Otherwise it calls
 * OnPostExecute and passes the event on. TMouseHook's filter passes only mouse and wheel events to
 * the handler, and is made only when the hook's thread, the calling thread and the application's
 * thread are the same.
 */
#include "gui/mouse_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <stdexcept>

namespace omx::gui
{
namespace
{

// The application event filter behind one hook. Installed on the
// application object; removed when destroyed.
class HookFilter : public QObject
{
public:
    HookFilter(std::function<bool(QObject*, QEvent*)> handler, std::function<bool(int)> accepts)
        : m_handler(std::move(handler))
        , m_accepts(std::move(accepts))
    {
        // Active as soon as it is built; no separate start step exists.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~HookFilter() override
    {
        // At shutdown the application may already be gone, and then there is nothing to remove.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events the accepts function rejects go on untouched without reaching the handler.
        if (!m_accepts(event->type()))
            return false;
        return m_handler(watched, event);
    }

private:
    std::function<bool(QObject*, QEvent*)> m_handler;
    std::function<bool(int)> m_accepts;
};

} // namespace

TCustomHook::TCustomHook()
    : m_thread(QThread::currentThread())
{
}

TCustomHook::~TCustomHook()
{
    // Removes the filter here, while the hook its handler captures still exists.
    m_filter.reset();
}

void TCustomHook::SetActive(bool active)
{
    // Activating twice keeps one filter rather than installing a second.
    if (active == Active())
        return;
    if (!active) {
        m_filter.reset();
        return;
    }
    m_filter = CreateHook(
        [this](QObject* receiver, QEvent* event) { return HookProc(receiver, event); });
    // A null filter throws and leaves the hook inactive, for example for TMouseHook off the
    // application's thread or with no application.
    if (!m_filter)
        throw std::runtime_error(ClassName() + " CREATION FAILED!");
}

void TCustomHook::SetThreadId(QThread* thread)
{
    if (thread == m_thread)
        return;
    // Reactivating builds a new filter checked against the new thread; if that fails, SetActive
    // throws and the hook stays inactive with the new thread.
    const bool wasActive = Active();
    SetActive(false);
    m_thread = thread;
    SetActive(wasActive);
}

bool TCustomHook::PreExecute(THookMsg& msg)
{
    if (OnPreExecute)
        OnPreExecute(*this, msg);
    // Any non-zero Result left by OnPreExecute swallows the event.
    return msg.Result != 0;
}

void TCustomHook::PostExecute(THookMsg& msg)
{
    if (OnPostExecute)
        OnPostExecute(*this, msg);
}

bool TCustomHook::HookProc(QObject* receiver, QEvent* event)
{
    THookMsg msg;
    msg.Code = static_cast<int>(event->type());
    msg.Receiver = receiver;
    msg.Event = event;
    if (PreExecute(msg))
        return true;
    // The event goes on to the next filter and its receiver.
    PostExecute(msg);
    return false;
}

bool TMouseHook::IsMouseEvent(int type)
{
    switch (static_cast<QEvent::Type>(type)) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<QObject> TMouseHook::CreateHook(std::function<bool(QObject*, QEvent*)> handler)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Application filters see the events of the application's thread only,
    // and only that thread may install them.
    if (!app || ThreadId() != app->thread() || QThread::currentThread() != app->thread())
        return nullptr;
    // IsMouseEvent limits the handler to button, double-click, move (client and non-client) and
    // wheel events.
    return std::make_unique<HookFilter>(std::move(handler), &TMouseHook::IsMouseEvent);
}

} // namespace omx::gui
