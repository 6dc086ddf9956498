/*
 * Carries calls from worker threads to the GUI thread and makes sure that a closing window
 * releases whoever waits for it. Send ties a waiter to the channel, queues the call and blocks;
 * the GUI thread runs the call and settles the waiter, unless Close settles it first.
 * SendToWindowOf picks its window only on the GUI thread, so its waiter may be tied to two
 * channels: the calling thread's and the picked window's. Where both locks are needed, a channel's
 * mutex is taken before a waiter's, never the other way round.
 */
#include "WindowChannel.h"

#include <QApplication>
#include <QHash>
#include <QThread>

#include <condition_variable>
#include <optional>

namespace platform {

// One waiting caller: pending until the call has run (Delivered) or the window went (Gone),
// whichever comes first; later settlements are ignored.
class CCallWaiter {
public:
    void Settle(WindowCall outcome)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_outcome)
                return;
            m_outcome = outcome;
        }
        m_settled.notify_all();
    }

    bool IsPending() const
    {
        std::lock_guard lock(m_mutex);
        return !m_outcome;
    }

    WindowCall Wait()
    {
        std::unique_lock lock(m_mutex);
        m_settled.wait(lock, [this] { return m_outcome.has_value(); });
        return *m_outcome;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    std::optional<WindowCall> m_outcome;
};

namespace {

// Which window has which channel. GUI thread only.
QHash<const QWidget*, std::weak_ptr<CWindowChannel>>& Registry()
{
    static QHash<const QWidget*, std::weak_ptr<CWindowChannel>> registry;
    return registry;
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the caller counts as
    // the GUI thread and runs its call directly.
    return !app || QThread::currentThread() == app->thread();
}

// The channel of the window this thread works for (CWorkingFor), if any.
std::shared_ptr<CWindowChannel>& WorkingFor()
{
    thread_local std::shared_ptr<CWindowChannel> channel;
    return channel;
}

// Runs `work` on the GUI thread later; dropped, like any queued call, if the application
// object is gone by then.
void Queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

CWindowChannel::CWindowChannel(QWidget* window) : m_window(window) {}

CWindowChannel::~CWindowChannel() = default;

std::shared_ptr<CWindowChannel> CWindowChannel::Open(QWidget* window)
{
    std::shared_ptr<CWindowChannel> channel(new CWindowChannel(window));
    Registry().insert(window, channel);
    // A window destroyed without closing its channel still ends every call.
    QObject::connect(window, &QObject::destroyed, [weak = std::weak_ptr(channel), window] {
        if (const auto channel = weak.lock())
            channel->Close();
        // A later window may get the same address and must not find this channel.
        Registry().remove(window);
    });
    return channel;
}

std::shared_ptr<CWindowChannel> CWindowChannel::Of(QWidget* window)
{
    for (; window; window = window->parentWidget()) {
        if (auto channel = Registry().value(window).lock())
            return channel;
    }
    return nullptr;
}

bool CWindowChannel::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return !m_closed;
}

bool CWindowChannel::Attach(const std::shared_ptr<CCallWaiter>& waiter)
{
    {
        // The check and the insertion share one lock: Close either finds the waiter in the list or
        // has set m_closed before, so none is left unreleased.
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            // Settled waiters need no release any more.
            std::erase_if(m_waiters, [](const auto& w) { return !w->IsPending(); });
            m_waiters.push_back(waiter);
            return true;
        }
    }
    waiter->Settle(WindowCall::Gone);
    return false;
}

void CWindowChannel::Close()
{
    std::vector<std::shared_ptr<CCallWaiter>> waiting;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        waiting.swap(m_waiters);
    }
    for (const auto& waiter : waiting)
        waiter->Settle(WindowCall::Gone);
}

void CWindowChannel::Deliver(const std::shared_ptr<CCallWaiter>& waiter,
                             const std::function<void(QWidget&)>& call)
{
    QWidget* window = m_window.data();
    if (!IsOpen() || !window) {
        waiter->Settle(WindowCall::Gone);
        return;
    }
    // The call may run an event loop in which the channel closes; an attached waiter is then
    // already Gone and the Delivered below is ignored.
    call(*window);
    waiter->Settle(WindowCall::Delivered);
}

WindowCall CWindowChannel::Send(std::function<void(QWidget&)> call)
{
    auto waiter = std::make_shared<CCallWaiter>();
    if (OnGuiThread()) {
        Deliver(waiter, call);
        return waiter->Wait();
    }
    // Attached before queueing: a Close that comes before the GUI thread reaches the call still
    // releases this thread.
    if (!Attach(waiter))
        return WindowCall::Gone;
    Queue([self = shared_from_this(), waiter, call = std::move(call)] { self->Deliver(waiter, call); });
    return waiter->Wait();
}

WindowCall CWindowChannel::Post(std::function<void(QWidget&)> call)
{
    if (!IsOpen())
        return WindowCall::Gone;
    Queue([self = shared_from_this(), call = std::move(call)] {
        self->Deliver(std::make_shared<CCallWaiter>(), call);
    });
    // Means only that the call was queued; its outcome goes to a waiter nobody waits on.
    return WindowCall::Delivered;
}

WindowCall SendToWindowOf(std::function<QWidget*()> pickWindow, std::function<void(QWidget*)> call)
{
    if (OnGuiThread()) {
        call(pickWindow());
        return WindowCall::Delivered;
    }
    auto waiter = std::make_shared<CCallWaiter>();
    // Tied first to the calling thread's own channel, since the queued part below may not get to
    // run while that window is closing.
    if (const std::shared_ptr<CWindowChannel>& bound = WorkingFor(); bound && !bound->Attach(waiter))
        return WindowCall::Gone;
    Queue([waiter, pickWindow = std::move(pickWindow), call = std::move(call)] {
        if (!waiter->IsPending())
            return;  // the caller was released and has gone on: nothing to show it
        QWidget* window = pickWindow();
        // From here either channel's closing releases the caller; a failed Attach has already
        // settled the waiter.
        if (const auto channel = CWindowChannel::Of(window); channel && !channel->Attach(waiter))
            return;
        call(window);
        waiter->Settle(WindowCall::Delivered);
    });
    return waiter->Wait();
}

CWorkingFor::CWorkingFor(std::shared_ptr<CWindowChannel> channel) : m_previous(std::move(WorkingFor()))
{
    WorkingFor() = std::move(channel);
}

CWorkingFor::~CWorkingFor()
{
    // The slot is per thread, so the object must end on the thread that made it, and nested ones
    // in reverse order.
    WorkingFor() = std::move(m_previous);
}

WindowCall SendToActiveWindow(std::function<void(QWidget*)> call)
{
    return SendToWindowOf([] { return QApplication::activeWindow(); }, std::move(call));
}

}  // namespace platform
