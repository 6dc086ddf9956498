#pragma once
// Every wait of a test has a deadline of its own, so a hang fails in seconds with a message
// saying what the test waited for, instead of running into CTest's limit.
//
// - WaitUntil: waits on the GUI thread, events processed, for a condition.
// - CWatchdog: guards a wait that blocks the GUI thread (a join, a blocking call): when
//   the guarded stretch outlasts its limit, the test program ends at once, naming it.
// - JoinWithin: a thread's join under a watchdog.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// Long enough for a loaded two-core machine, far below CTest's limit.
inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// Processes events until `done` holds. Once `limit` has passed without it, records a test
// failure naming `what` and answers false, so the caller can stop (QVERIFY the answer).
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& done, const QString& what,
                                    std::chrono::milliseconds limit = kWaitLimit)
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            const QString message =
                QStringLiteral("waited %1 ms for %2 in vain").arg(limit.count()).arg(what);
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Ends the test program, saying what it waited for, when the stretch of code this guard
// lives over takes longer than `limit`. For waits that can't process events, where a timer
// of the test itself would never fire.
class CWatchdog {
public:
    explicit CWatchdog(QString what, std::chrono::milliseconds limit = kWaitLimit)
        : m_what(std::move(what)),
          m_thread([this, limit] { Watch(limit); })
    {
    }
    ~CWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    void Watch(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_ended.wait_for(lock, limit, [this] { return m_over; }))
            return;
        std::fprintf(stderr, "FAIL! waited %lld ms for %s in vain; the test program ends here\n",
                     static_cast<long long>(limit.count()), qPrintable(m_what));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const QString m_what;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false;
    std::thread m_thread;
};

// Joins `thread`, which has to end within `limit`, or the test program ends naming `what`.
inline void JoinWithin(std::thread& thread, const QString& what, std::chrono::milliseconds limit = kWaitLimit)
{
    const CWatchdog watchdog(what, limit);
    thread.join();
}
