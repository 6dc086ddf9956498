#pragma once
// How long the GUI thread's event loop went without turning: a precise timer ticking on the
// thread that makes the meter, and the longest gap between two of its ticks. A window that
// keeps its event loop turning shows gaps of about the interval; work done on the GUI
// thread shows as a longer gap.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class CGuiStallMeter {
public:
    // `onTick` runs at every tick after the gap is taken (a benchmark answering a dialog,
    // or ending its event loop, as a user would between two turns).
    explicit CGuiStallMeter(int intervalMs, std::function<void()> onTick = {});

    // Measures from now on: the first gap starts here.
    void Start();
    // Counts the stretch since the last tick as a gap too, and stops ticking.
    void Stop();

    // The longest gap between ticks (the first from Start), interval included.
    double LongestGapMs() const { return m_longestGapMs; }
    // When the longest gap ended, from Start.
    double LongestGapAtMs() const { return m_longestGapAtMs; }
    // The longest gap beyond the interval itself: no stall reads 0.
    double LongestStallMs() const;

private:
    void TakeGap();

    int m_intervalMs;
    std::function<void()> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    double m_longestGapMs = 0;
    double m_longestGapAtMs = 0;
};
