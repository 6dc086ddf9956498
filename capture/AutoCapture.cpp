#include "capture/AutoCapture.h"

#include <QThread>

namespace capture {

CAutoCapture::CAutoCapture(PageFinder finder, Report report)
    : m_finder(std::move(finder)),
      m_report(std::move(report))
{
}

CAutoCapture::~CAutoCapture()
{
    Stop();
}

void CAutoCapture::SetEnabled(bool enabled)
{
    if (enabled && !m_enabled.load())
        m_restart.store(true);
    m_enabled.store(enabled);
    if (!enabled) {
        std::lock_guard lock(m_mutex);
        m_pending.reset();
        return;
    }
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { Run(); }));
        m_thread->setObjectName(QStringLiteral("auto-capture"));
        m_thread->start();
    }
}

void CAutoCapture::Offer(const QImage& bgrFrame, Clock::time_point arrived)
{
    if (!m_enabled.load(std::memory_order_relaxed) || bgrFrame.isNull())
        return;
    // A copy of its own: the camera's buffer goes back to the pool as soon as this returns.
    Pending next{bgrFrame.copy(), arrived};
    // The replaced frame is let go outside the lock.
    std::optional<Pending> replaced;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        replaced.swap(m_pending);
        m_pending = std::move(next);
    }
    if (replaced)
        ++m_dropped;
    m_wake.notify_one();
}

void CAutoCapture::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
    }
    m_wake.notify_all();
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

bool CAutoCapture::WaitForFrame(Pending& next)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || m_pending; });
    if (m_stopping)
        return false;
    next = std::move(*m_pending);
    m_pending.reset();
    return true;
}

void CAutoCapture::Run()
{
    Pending next;
    while (WaitForFrame(next)) {
        LookAt(next);
        ++m_looked;
    }
}

void CAutoCapture::Tell(const AutoCaptureReport& report) const
{
    if (m_report)
        m_report(report);
}

void CAutoCapture::LookAt(const Pending& next)
{
    if (!m_start)
        m_start = next.arrived;
    // Not by the time between frames looked at: a slow finder makes that long too.
    if (m_restart.exchange(false)) {
        m_trigger.Restart();
        m_lastPage.reset();
    }
    if (m_stillTaken.exchange(false))
        m_trigger.StillTaken();

    const QImage& upright = next.frame;
    const double seconds = std::chrono::duration<double>(next.arrived - *m_start).count();
    const CStillnessTrigger::Step step =
        m_trigger.Feed(MakeThumbnail(upright), seconds, m_lastPage.has_value());
    AutoCaptureReport report{m_lastPage, step.countdown, step.takeStill, next.arrived};
    // A still that is due is told before the page is looked for again: nothing has moved
    // for a second, so the page lies where the frame before showed it, and the still comes
    // a finder's time sooner.
    if (report.takeStill) {
        Tell(report);
        report.takeStill = false;
    }
    m_lastPage = m_finder ? m_finder(upright.constBits(), upright.width(), upright.height(),
                                     int(upright.bytesPerLine()))
                          : std::nullopt;
    report.page = m_lastPage;
    Tell(report);
}

}  // namespace capture
