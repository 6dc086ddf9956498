#pragma once
// Finding and showing the top-level windows of other processes on the X display, by their
// exact title. Without an X display (DISPLAY unset, or a non-X platform) nothing is found.

#include <QList>
#include <QString>

#include <optional>

namespace platform {

using NativeWindowId = unsigned long;

// The top-level windows whose title is exactly `title`: the window manager's client list,
// or the root window's children where no window manager keeps one.
QList<NativeWindowId> FindTopLevelWindows(const QString& title);
std::optional<NativeWindowId> FindTopLevelWindow(const QString& title);

// Shows the window in its normal state: maps it and clears a minimised state, without
// raising or activating it. False when there is no display or the window has gone.
bool ShowWindowNormal(NativeWindowId window);

// Asks the window manager to activate (focus and raise) the window, as the desktop
// standard says: with the launch's time when there is one, else as a pager would, for the
// user. Without a window manager it has the input focus set on it instead. False when there
// is no display or the window has gone.
bool ActivateWindow(NativeWindowId window, unsigned long launchTime = 0);

}  // namespace platform
