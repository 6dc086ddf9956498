#pragma once
// Reads the desktop's font configuration on a thread of its own while the program starts:
// the main window's first paint needs it for its captions, and reading it (dozens of
// configuration files and the font caches) would otherwise come after everything else the
// start-up does. Font configuration may be used from several threads at once, so Qt's own
// set-up later simply finds it done, or does it alongside.

#include <thread>

class CFontWarmUp {
public:
    CFontWarmUp();
    // Waits for the thread, then releases the configuration: made before the application
    // object and ended after it, as Qt shares the configuration while it runs.
    ~CFontWarmUp();
    CFontWarmUp(const CFontWarmUp&) = delete;
    CFontWarmUp& operator=(const CFontWarmUp&) = delete;

private:
    std::thread m_thread;
};
