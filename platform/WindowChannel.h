#pragma once
// The one way another thread reaches a window: a channel that the window opens when it is
// made and closes as the first step of closing. A call sent through it runs on the GUI
// thread with the window; once the channel is closed (or the window destroyed), every call,
// waiting or new, answers Gone and never runs. So a thread that a closing window waits for
// is never itself left waiting for that window, and the two can't deadlock.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

enum class WindowCall {
    Delivered,  // the call ran on the GUI thread
    Gone,       // the window was closing or destroyed: the caller no longer waits for it
};

class CCallWaiter;

class CWindowChannel : public std::enable_shared_from_this<CWindowChannel> {
public:
    // GUI thread. The channel of `window`, open from the start; workers keep a copy of the
    // shared pointer, never the window itself.
    static std::shared_ptr<CWindowChannel> Open(QWidget* window);

    // GUI thread. The open or closed channel of `window` or of its nearest ancestor that
    // has one; null when none has.
    static std::shared_ptr<CWindowChannel> Of(QWidget* window);

    ~CWindowChannel();
    CWindowChannel(const CWindowChannel&) = delete;
    CWindowChannel& operator=(const CWindowChannel&) = delete;

    // Any thread. Runs `call` on the GUI thread with the window and waits until it has run.
    // Answers Gone without running it when the channel is closed before the call starts,
    // and also when it is closed while the call runs (a call that opens a modal box whose
    // owner is closed): the caller then goes on at once and the call finishes by itself. So
    // a call owns what it uses (captures by value), never the caller's stack. On the GUI
    // thread the call runs directly.
    WindowCall Send(std::function<void(QWidget&)> call);

    // Any thread. Queues `call` for the GUI thread and returns at once; Gone when the
    // channel is already closed. A posted call that finds the channel closed is dropped.
    WindowCall Post(std::function<void(QWidget&)> call);

    // GUI thread. From now on every call answers Gone, and callers waiting in Send are
    // released at once. Idempotent.
    void Close();

    // Any thread.
    bool IsOpen() const;

    // Any thread. Ties `waiter` to this channel: closing it releases the waiter as Gone.
    // False (and the waiter released) when the channel is already closed.
    bool Attach(const std::shared_ptr<CCallWaiter>& waiter);

private:
    explicit CWindowChannel(QWidget* window);
    void Deliver(const std::shared_ptr<CCallWaiter>& waiter, const std::function<void(QWidget&)>& call);

    QPointer<QWidget> m_window;  // dereferenced on the GUI thread only
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::vector<std::shared_ptr<CCallWaiter>> m_waiters;
};

// Any thread, for as long as it lives: the calling thread works for the window of
// `channel` (null: for none). Calls it sends with SendToWindowOf or SendToActiveWindow then
// also answer Gone once that channel closes, even before the GUI thread has picked their
// window: the closing window may be blocking the GUI thread while it waits for this thread
// (a pipeline stopping), and then nothing would ever be picked.
class CWorkingFor {
public:
    explicit CWorkingFor(std::shared_ptr<CWindowChannel> channel);
    ~CWorkingFor();
    CWorkingFor(const CWorkingFor&) = delete;
    CWorkingFor& operator=(const CWorkingFor&) = delete;

private:
    std::shared_ptr<CWindowChannel> m_previous;
};

// Any thread. Runs `call` on the GUI thread with the window that `pickWindow` names there
// (null: none) and waits for it. When that window, or an ancestor, has a channel and it
// closes while the call runs, the caller is released at once with Gone.
WindowCall SendToWindowOf(std::function<QWidget*()> pickWindow, std::function<void(QWidget*)> call);

// Any thread. Runs `call` on the GUI thread with the application's active window at that
// moment (null when there is none) and waits for it. When that window, or an ancestor,
// has a channel and it closes while the call runs, the caller is released at once with
// Gone. For callers without a window of their own, such as a streaming thread's error box.
WindowCall SendToActiveWindow(std::function<void(QWidget*)> call);

}  // namespace platform
