#pragma once
// The main window's first control and its first paint need the dialog font: the desktop's
// font configuration (dozens of configuration files and the font caches), Qt's list of the
// fonts made from it, and the font's match and fallbacks. Done in turn on the user-interface
// thread, that is the longest step of the start; these do the shareable parts on threads
// of their own (CWarmUpThread) while the program starts. Font configuration and Qt's font
// list may be used from several threads at once, so the window later finds them done, or
// finishes them alongside; only the font engines and glyphs, which Qt keeps per thread,
// are still made by the window itself.

#include "WarmUpThread.h"

#include <functional>

namespace platform {
struct DialogTemplate;
}

// Reads the font configuration and matches the dialog font's family in it on a thread of
// its own, then does `afterwards` on that thread, and releases the configuration at the
// end: ended after the application object, as Qt shares the configuration while it runs.
// Fontconfig links the patterns of its configuration by offsets, not pointers, so a
// configuration left behind looks unreachable to a leak checker: every copy that ended
// holding it (a second copy that hands over before Qt has used a font above all) would
// seem to leak it.
//
// The program makes it once the application object is made, not before: reading alongside
// Qt's own start slowed that start by 2-3 ms (both map and fault in libraries and files,
// and the process's threads wait for each other's changes of the address space), more than
// the reading ahead saved later.
class CFontConfiguration {
public:
    explicit CFontConfiguration(std::function<void()> afterwards = {});
    ~CFontConfiguration();  // waits for the reading, then releases the configuration
    // Waits for the reading and what came after it.
    void Join() { m_reading.Join(); }
    CFontConfiguration(const CFontConfiguration&) = delete;
    CFontConfiguration& operator=(const CFontConfiguration&) = delete;

private:
    CWarmUpThread m_reading;
};

// Fills Qt's font list and resolves `dialog`'s font and the fallbacks of its captions.
// Needs the QGuiApplication.
void ResolveDialogFont(const platform::DialogTemplate& dialog);
