#pragma once
// Qt's accessibility bridge on X11 and Wayland connects to the desktop session's bus when
// the first control of the main window gets its caption, and the user-interface thread
// waits for it there; where the session names no bus, finding one (libdbus starts
// dbus-launch) takes milliseconds. Connecting first, on a thread of its own from the very
// start of the program, leaves the bridge the connection made. It is the same shared
// connection the bridge would have made, so nothing else changes.

#include <QByteArray>

// Whether the platform that `requestedPlatforms` (QT_QPA_PLATFORM's form: names tried in
// turn, separated by ";", each with its options after ":") names first brings the bridge.
// Known before the application object is made; should another of the list be taken, a
// connection made for nothing is all it costs.
bool AccessibilityUsesSessionBus(const QByteArray& requestedPlatforms);

// Connects to the session bus (Qt's shared connection). May run before the application
// object is made: the connection lives on a thread of Qt's own either way.
void ConnectSessionBus();
