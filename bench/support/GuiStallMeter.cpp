/*
 * Times each turn of a repeating timer with a clock restarted at every tick, keeping just the
 * largest reading and when it ended.
 */
#include "GuiStallMeter.h"

#include <algorithm>

namespace {

double Milliseconds(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

CGuiStallMeter::CGuiStallMeter(int intervalMs, std::function<void()> onTick)
    : m_intervalMs(intervalMs),
      m_onTick(std::move(onTick))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Taken first, which restarts the clock, so time spent in the callback counts toward the
        // next gap.
        TakeGap();
        if (m_onTick)
            m_onTick();
    });
}

void CGuiStallMeter::Start()
{
    m_longestGapMs = 0;
    m_longestGapAtMs = 0;
    m_sinceStart.start();
    m_sinceTick.start();
    m_timer.start();
}

void CGuiStallMeter::Stop()
{
    m_timer.stop();
    // A stall still open here would otherwise get no tick to record it.
    TakeGap();
}

double CGuiStallMeter::LongestStallMs() const
{
    // With an interval of 1 and a longest gap of 0.6, the difference of -0.4 reads 0.
    return std::max(0.0, m_longestGapMs - m_intervalMs);
}

void CGuiStallMeter::TakeGap()
{
    const double gap = Milliseconds(m_sinceTick);
    // Of equal gaps the earliest keeps its time.
    if (gap > m_longestGapMs) {
        m_longestGapMs = gap;
        m_longestGapAtMs = Milliseconds(m_sinceStart);
    }
    m_sinceTick.restart();
}
