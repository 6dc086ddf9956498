/*
 * Passes a single frame between threads, with the frame, callback and told flag under one mutex.
 * Notified has to come before Latest: in the other order, a frame put between the two would go
 * untold.
 */
#include "capture/LatestFrame.h"

namespace capture {

void CLatestFrame::SetNotify(std::function<void()> notify)
{
    std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
}

void CLatestFrame::Put(QImage frame)
{
    m_nFramesPut.fetch_add(1, std::memory_order_relaxed);
    std::function<void()> notify;
    {
        std::lock_guard lock(m_mutex);
        // The frame it replaces is let go outside the lock, below.
        std::swap(m_frame, frame);
        if (!m_told && m_notify) {
            m_told = true;
            // Copied so that the call runs unlocked; a callback that used this object would
            // otherwise deadlock.
            notify = m_notify;
        }
    }
    if (notify)
        notify();
}

void CLatestFrame::Notified()
{
    std::lock_guard lock(m_mutex);
    m_told = false;
}

QImage CLatestFrame::Latest() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void CLatestFrame::Clear()
{
    QImage last;
    std::lock_guard lock(m_mutex);
    std::swap(last, m_frame);
    m_notify = nullptr;
    m_told = false;
}

}  // namespace capture
