#pragma once
// Finding and showing the top-level windows of other processes on the X display, by their
// exact title. Without an X display (DISPLAY unset, or a non-X platform) nothing is found.

#include <QList>
#include <QString>

#include <memory>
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

// Serialises, among the copies of a program started on one X display, the search for a
// running copy and the making of the searching copy's own window: held from before the
// search until that window is mapped (or the copy ends), so whatever the timing, every
// copy but the first finds a window. Without an X display nothing is locked.
class CStartupLock {
public:
    ~CStartupLock();
    CStartupLock(const CStartupLock&) = delete;
    CStartupLock& operator=(const CStartupLock&) = delete;

    // Waits for the lock named `name` in the user's runtime directory. A holder that
    // doesn't let go within `patienceMs` (it hangs) is waited for no longer: then, as
    // without a display, the result holds no lock.
    static std::unique_ptr<CStartupLock> Acquire(const QString& name, int patienceMs = kDefaultPatienceMs);

    bool IsHeld() const { return m_fd >= 0; }

    static constexpr int kDefaultPatienceMs = 20000;

private:
    explicit CStartupLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace platform
