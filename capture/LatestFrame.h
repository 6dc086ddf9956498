#pragma once
// The one frame that waits for the preview: the renderer puts each new frame here,
// replacing the one before, and tells the window at most once until the window has
// looked. So frames never pile up, however slowly the window repaints.

#include <QImage>

#include <atomic>
#include <functional>
#include <mutex>

namespace capture {

class CLatestFrame {
public:
    // Any thread. Called when a frame arrives and the window has not been told yet.
    void SetNotify(std::function<void()> notify);

    // Streaming thread. Keeps `frame` as the latest and tells the window unless it has
    // been told already and not yet looked.
    void Put(QImage frame);

    // GUI thread. The window has been told and is about to look: the next frame tells it
    // again.
    void Notified();

    // GUI thread. The latest frame (null before the first one and after Clear).
    QImage Latest() const;

    // Forgets the frame and stops telling anyone.
    void Clear();

    // Any thread. How many frames have been put: the camera's own count of time, for waits
    // that must not depend on how fast a loaded machine runs.
    quint64 FramesPut() const { return m_nFramesPut.load(std::memory_order_relaxed); }

private:
    mutable std::mutex m_mutex;
    QImage m_frame;
    bool m_told = false;
    std::function<void()> m_notify;
    std::atomic<quint64> m_nFramesPut{0};
};

}  // namespace capture
