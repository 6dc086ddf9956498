#pragma once
// Auto-capture's frame worker: the streaming thread offers each frame, a worker thread of
// its own finds the page in the latest one and decides when a still is due, and reports
// what it found. Frames it can't keep up with are dropped, never queued, so the streaming
// thread never waits for detection. Free of widgets; the video window drives it.

#include "capture/StillnessTrigger.h"

#include <QImage>
#include <QPointF>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace capture {

// The page's corners, top-left, top-right, bottom-right, bottom-left, in pixels of the
// upright picture.
using PageCorners = std::array<QPointF, 4>;

// Finds the page in a packed 8-bit BGR picture, `stride` bytes a row, top row first; none
// if there is none. Called on the worker thread.
using PageFinder =
    std::function<std::optional<PageCorners>(const unsigned char* bgr, int width, int height, int stride)>;

// What one frame came to.
struct AutoCaptureReport {
    std::optional<PageCorners> page;
    double countdown = 0;  // 0–1 through the second before a still
    bool takeStill = false;
    std::chrono::steady_clock::time_point frameTime;  // when the frame was offered
};

class CAutoCapture {
public:
    using Clock = std::chrono::steady_clock;
    // Called on the worker thread for every frame it looks at, and once more, before,
    // for a frame at which a still falls due.
    using Report = std::function<void(const AutoCaptureReport&)>;

    CAutoCapture(PageFinder finder, Report report);
    ~CAutoCapture();  // Stop
    CAutoCapture(const CAutoCapture&) = delete;
    CAutoCapture& operator=(const CAutoCapture&) = delete;

    // The thread that made it. Off, offered frames are dropped at once; on, the worker
    // starts if need be, and the second of stillness starts afresh (what the last still
    // showed is kept).
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Streaming thread. Keeps a copy of `bgrFrame` (packed BGR, top row first, as the
    // pipeline hands frames on) as the next frame to look at, replacing one not yet looked at. The copy (a fraction
    // of a millisecond) gives the camera's buffer back at once, however slow the worker.
    // A frame twice as wide as 640 or twice as high as 480 or more is copied reduced by a
    // whole factor, each pixel the mean of a square of them, so the finder looks at about
    // the frame it was made for; the corners it reports are in the frame's own pixels.
    void Offer(const QImage& bgrFrame, Clock::time_point arrived = Clock::now());

    // Any thread. A still was taken (by hand, say): the scene must change before the next.
    void NoteStillTaken() { m_stillTaken.store(true); }

    // Ends the worker and waits for it. Safe to call again.
    void Stop();

    // Counts, for tests and benchmarks.
    int FramesLookedAt() const { return m_looked.load(); }
    int FramesDropped() const { return m_dropped.load(); }

private:
    struct Pending {
        QImage frame;  // upright, the worker's own, reduced from a large frame
        Clock::time_point arrived;
        int reduction = 1;  // frame pixels a side for each pixel of `frame`
    };

    void Run();
    bool WaitForFrame(Pending& next);
    void LookAt(const Pending& next);
    void Tell(const AutoCaptureReport& report) const;

    PageFinder m_finder;
    Report m_report;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_stillTaken{false};
    std::atomic<bool> m_restart{false};
    std::atomic<int> m_looked{0};
    std::atomic<int> m_dropped{0};

    std::mutex m_mutex;  // guards the three below
    std::condition_variable m_wake;
    std::optional<Pending> m_pending;
    bool m_stopping = false;

    std::unique_ptr<QThread> m_thread;  // made on the first SetEnabled(true); GUI thread only

    // The worker's own.
    CStillnessTrigger m_trigger;
    std::optional<PageCorners> m_lastPage;  // in the frame looked at last
    std::optional<Clock::time_point> m_start;
};

}  // namespace capture
