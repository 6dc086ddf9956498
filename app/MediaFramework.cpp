#include "MediaFramework.h"

#include <QMetaObject>
#include <QObject>

#include <gst/gst.h>

namespace {

bool g_mediaFrameworkUp = false;

}  // namespace

void EnsureMediaFramework()
{
    if (g_mediaFrameworkUp)
        return;
    gst_init(nullptr, nullptr);
    g_mediaFrameworkUp = true;
}

void StartMediaFrameworkSoon(QObject* context)
{
    QMetaObject::invokeMethod(context, &EnsureMediaFramework, Qt::QueuedConnection);
}

void ShutDownMediaFramework()
{
    if (!g_mediaFrameworkUp)
        return;
    gst_deinit();
    g_mediaFrameworkUp = false;
}
