#pragma once
// The main window's first control and its first paint need the dialog font: the desktop's
// font configuration (dozens of configuration files and the font caches), Qt's list of the
// fonts made from it, and the font's match and fallbacks. Done in turn on the user-interface
// thread, that is the longest step of the start; these do the shareable parts on threads
// of their own (CWarmUpThread) while the program starts. Font configuration and Qt's font
// list may be used from several threads at once, so the window later finds them done, or
// finishes them alongside; only the font engines and glyphs, which Qt keeps per thread,
// are still made by the window itself.

namespace platform {
struct DialogTemplate;
}

// Reads the font configuration and matches the dialog font's family in it. Needs no Qt.
void ReadFontConfiguration();

// Fills Qt's font list and resolves `dialog`'s font and the fallbacks of its captions.
// Needs the QGuiApplication.
void ResolveDialogFont(const platform::DialogTemplate& dialog);
