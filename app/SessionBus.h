#pragma once
// Qt's accessibility bridge on X11 and Wayland connects to the desktop session's bus when
// the first control of the main window gets its caption, and the user-interface thread
// waits for it there; where the session names no bus, finding one (libdbus starts
// dbus-launch) takes milliseconds. Connecting first, on a thread of its own while the
// window is built, leaves the bridge the connection made, or only what is left of making
// it. It is the same shared connection the bridge would have made, so nothing else changes.

// Whether Qt's integration on this platform brings the bridge. Needs the QGuiApplication.
bool AccessibilityUsesSessionBus();

// Connects to the session bus (Qt's shared connection). Needs the QGuiApplication.
void ConnectSessionBus();
