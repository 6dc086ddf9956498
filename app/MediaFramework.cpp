#include "MediaFramework.h"

#include "capture/module/CaptureModule.h"
#include "platform/ProgramModule.h"

#include <QLibrary>
#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>

namespace {

using Entry = void (*)();

struct CaptureSide {
    Entry start = nullptr;
    Entry stop = nullptr;
    Entry runVideoWindow = nullptr;
    bool Complete() const { return start && stop && runVideoWindow; }
};

// A process that holds the capture side itself (a test of the video window) uses it as it
// is, so there is only ever one of it in a process.
CaptureSide LinkedIn()
{
    return {reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, SCANNER_START_MEDIA_FRAMEWORK_SYMBOL)),
            reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, SCANNER_STOP_MEDIA_FRAMEWORK_SYMBOL)),
            reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, SCANNER_RUN_VIDEO_WINDOW_SYMBOL))};
}

// Loaded once, the first time the framework is set up, and kept for the life of the
// process. Every symbol is bound at load, so a module that doesn't fit the program fails
// here rather than in the middle of a Scan.
CaptureSide LoadCaptureSide()
{
    if (const CaptureSide linked = LinkedIn(); linked.Complete())
        return linked;
    QLibrary module(platform::ProgramModulePath(QStringLiteral(SCANNER_CAPTURE_MODULE_BUILD_PATH),
                                                QStringLiteral(SCANNER_CAPTURE_MODULE_FROM_PROGRAM)));
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const CaptureSide loaded{reinterpret_cast<Entry>(module.resolve(SCANNER_START_MEDIA_FRAMEWORK_SYMBOL)),
                             reinterpret_cast<Entry>(module.resolve(SCANNER_STOP_MEDIA_FRAMEWORK_SYMBOL)),
                             reinterpret_cast<Entry>(module.resolve(SCANNER_RUN_VIDEO_WINDOW_SYMBOL))};
    if (!loaded.Complete()) {
        qWarning("The camera can't be used: %s", qPrintable(module.errorString()));
        return {};
    }
    return loaded;
}

const CaptureSide& Capture()
{
    static const CaptureSide side = LoadCaptureSide();
    return side;
}

bool g_mediaFrameworkUp = false;

}  // namespace

void EnsureMediaFramework()
{
    if (g_mediaFrameworkUp || !Capture().start)
        return;
    Capture().start();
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
    Capture().stop();
    g_mediaFrameworkUp = false;
}

void RunVideoWindow()
{
    EnsureMediaFramework();
    if (g_mediaFrameworkUp)
        Capture().runVideoWindow();
}
