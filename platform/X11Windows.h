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

}  // namespace platform
