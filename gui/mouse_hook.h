#pragma once

// Hooks: objects that see the events of one thread before they reach their
// receivers, whichever window they are for. The popups use a mouse hook to
// notice clicks outside themselves while they run their own event loop.
//
// A hook is an application event filter of its own (several hooks may be
// active at once; the one activated last sees an event first). Only the
// application's thread delivers events through application filters, so a
// hook can target that thread alone.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QEvent;
class QThread;

namespace omx::gui
{

// One event as a hook sees it. A pre-execute handler that leaves a non-zero
// `Result` marks the event handled: it is consumed and reaches neither the
// later hooks nor its receiver.
struct THookMsg {
    int Code = 0; // the event's type
    QObject* Receiver = nullptr;
    QEvent* Event = nullptr;
    long Result = 0;
};

class TCustomHook;
using THookNotify = std::function<void(TCustomHook& hook, THookMsg& msg)>;

class TCustomHook
{
public:
    // Inactive, targeting the current thread.
    TCustomHook();
    // Deactivates.
    virtual ~TCustomHook();
    TCustomHook(const TCustomHook&) = delete;
    TCustomHook& operator=(const TCustomHook&) = delete;

    bool Active() const { return m_filter != nullptr; }
    // Installs or removes the hook (only when the value changes). A hook
    // that cannot be installed stays inactive and raises std::runtime_error
    // "<class name> CREATION FAILED!".
    void SetActive(bool active);
    QThread* ThreadId() const { return m_thread; }
    // An active hook is removed and installed again for the new thread.
    void SetThreadId(QThread* thread);

    THookNotify OnPreExecute;
    THookNotify OnPostExecute;

    // The class name used in error texts.
    virtual std::string ClassName() const { return "TCustomHook"; }

protected:
    // Fires OnPreExecute; true when the handler left a non-zero result.
    virtual bool PreExecute(THookMsg& msg);
    // Fires OnPostExecute.
    virtual void PostExecute(THookMsg& msg);
    // Installs the system's side of the hook for ThreadId() and answers it;
    // null when it cannot be installed. `handler` is the hook's handler.
    virtual std::unique_ptr<QObject> CreateHook(std::function<bool(QObject*, QEvent*)> handler) = 0;

private:
    // The hook handler: pre-execute, then (unless handled) post-execute;
    // true consumes the event.
    bool HookProc(QObject* receiver, QEvent* event);

    std::unique_ptr<QObject> m_filter;
    QThread* m_thread = nullptr;
};

// A hook with its settings in reach of its users.
class THook : public TCustomHook
{
public:
    std::string ClassName() const override { return "THook"; }
};

// Sees the mouse events (moves, button presses, releases and double clicks,
// inside and outside client areas, and the wheel) of the target thread.
class TMouseHook : public THook
{
public:
    std::string ClassName() const override { return "TMouseHook"; }
    // True for the event types this hook sees.
    static bool IsMouseEvent(int type);

protected:
    std::unique_ptr<QObject> CreateHook(std::function<bool(QObject*, QEvent*)> handler) override;
};

} // namespace omx::gui
