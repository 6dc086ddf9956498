#pragma once
// The main window's first control and its first paint need the dialog font: the desktop's
// font configuration (dozens of configuration files and the font caches), Qt's list of the
// fonts made from it, then the font's engines and glyphs. Done in turn on the user-interface
// thread, that is the longest step of the start; the configuration and the list, which all
// threads share, are made here on a thread of their own (CWarmUpThread) while the program
// starts, so the window later finds them done. The engines and glyphs Qt keeps per thread:
// the window makes its own (made here as well, they only held up the window's, which wait
// for the same lock of Qt's font list).

#include "WarmUpThread.h"

#include <functional>
#include <future>

namespace platform {
struct DialogTemplate;
}

// Reads the font configuration and matches the dialog font's family in it on a thread of
// its own, from the very start of the program, then waits on that thread for the step that
// needs the application object (Continue), and releases the configuration at the end: ended
// after the application object, as Qt shares the configuration while it runs. Fontconfig
// links the patterns of its configuration by offsets, not pointers, so a configuration
// left behind looks unreachable to a leak checker: every copy that ended holding it (a
// second copy that hands over before Qt has used a font above all) would seem to leak it.
//
// The reading (some 3 ms of parsing dozens of files) runs alongside the application
// object's own start, which it slows by half a millisecond; read after that start
// instead, it was the longest step before the first paint.
class CFontConfiguration {
public:
    CFontConfiguration();
    // Waits for the reading and for what was handed to Continue, then releases the
    // configuration.
    ~CFontConfiguration();
    // Has `next` done on the reading's thread once the reading is done; called once. Without
    // a call the thread ends after the reading.
    void Continue(std::function<void()> next);
    // Waits for the reading and what came after it.
    void Join();
    CFontConfiguration(const CFontConfiguration&) = delete;
    CFontConfiguration& operator=(const CFontConfiguration&) = delete;

private:
    std::promise<std::function<void()>> m_next;
    bool m_continued = false;
    CWarmUpThread m_reading;
};

// Fills Qt's font list, which all threads share, and looks for the families of `dialog`'s
// font in it. Needs the QGuiApplication.
void LoadFontList(const platform::DialogTemplate& dialog);
