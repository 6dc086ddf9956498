#include "capture/AutoCapture.h"

#include <QThread>

#include <algorithm>
#include <vector>

namespace capture {
namespace {

// The frame the page finder and the trigger were made for; larger frames are reduced by
// the whole factor that brings them nearest this size without either side falling short of
// it on both: a wide frame comes out as wide, less high.
constexpr int kLookAtWidth = 640;
constexpr int kLookAtHeight = 480;

int ReductionOf(const QImage& frame)
{
    return std::max(1, std::max(frame.width() / kLookAtWidth, frame.height() / kLookAtHeight));
}

// Each pixel the mean of a `factor` × `factor` square of packed BGR pixels.
QImage Reduced(const QImage& frame, int factor)
{
    QImage reduced(frame.width() / factor, frame.height() / factor, QImage::Format_BGR888);
    constexpr int kChannels = 3;
    const int area = factor * factor;
    std::vector<int> sums(std::size_t(reduced.width()) * kChannels);
    for (int y = 0; y < reduced.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = 0; dy < factor; ++dy) {
            const uchar* in = frame.constScanLine(y * factor + dy);
            for (int x = 0; x < reduced.width(); ++x)
                for (int dx = 0; dx < factor; ++dx, in += kChannels)
                    for (int c = 0; c < kChannels; ++c)
                        sums[std::size_t(x) * kChannels + std::size_t(c)] += in[c];
        }
        uchar* out = reduced.scanLine(y);
        for (std::size_t i = 0; i < sums.size(); ++i)
            out[i] = uchar((sums[i] + area / 2) / area);
    }
    return reduced;
}

PageCorners Enlarged(PageCorners corners, int factor)
{
    for (QPointF& corner : corners)
        corner *= factor;
    return corners;
}

}  // namespace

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
    const int reduction = bgrFrame.format() == QImage::Format_BGR888 ? ReductionOf(bgrFrame) : 1;
    Pending next{reduction > 1 ? Reduced(bgrFrame, reduction) : bgrFrame.copy(), arrived, reduction};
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
    if (m_lastPage)
        m_lastPage = Enlarged(*m_lastPage, next.reduction);
    report.page = m_lastPage;
    Tell(report);
}

}  // namespace capture
