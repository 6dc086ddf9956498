/*
 * Tests the first platform name requested, and opens the session bus.
 */
#include "SessionBus.h"

#include <QDBusConnection>

bool AccessibilityUsesSessionBus(const QByteArray& requestedPlatforms)
{
    // Splitting an empty value still gives one empty item, so constFirst() is valid.
    const QByteArray first = requestedPlatforms.split(';').constFirst().split(':').constFirst().trimmed();
    return first == "xcb" || first.startsWith("wayland");
}

void ConnectSessionBus()
{
    QDBusConnection::sessionBus();
}
