#include "SessionBus.h"

#include <QDBusConnection>
#include <QGuiApplication>

bool AccessibilityUsesSessionBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
}

void ConnectSessionBus()
{
    QDBusConnection::sessionBus();
}
