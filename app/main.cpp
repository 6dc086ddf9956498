#include "FontWarmUp.h"
#include "ScannerApp.h"
#include "SessionBus.h"
#include "WarmUpThread.h"
#include "res/Background.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

CScannerApp theApp;

}  // namespace

int main(int argc, char* argv[])
{
    // Released after the application object (FontWarmUp.h); read once that object is made.
    std::optional<CFontConfiguration> fontConfiguration;
    // X first, where the window placement and the window search of older copies work as
    // they always have (on a Wayland session through XWayland); Wayland itself where there
    // is no X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QApplication application(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.kelvora.DigitalScanner"));
    // Made alongside the main window, whose first control would wait for the session bus
    // (SessionBus.h) and for the dialog font (FontWarmUp.h), and whose first paint would
    // decode its background (res/Background.h).
    const bool bridge = AccessibilityUsesSessionBus();
    const CWarmUpThread sessionBusAndBackground([bridge] {
        if (bridge)
            ConnectSessionBus();
        res::BackgroundBitmap();
    });
    const platform::DialogTemplate* mainWindow = res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG);
    fontConfiguration.emplace([mainWindow] {
        if (mainWindow)
            ResolveDialogFont(*mainWindow);
    });
    // The warm-up uses Qt's font list: it ends before the application object does.
    const auto warmedUp = qScopeGuard([&fontConfiguration] { fontConfiguration->Join(); });
    theApp.InitInstance();
    const int code = theApp.ExitInstance();
    // Qt 6.4's Wayland client can hang for good in its teardown (the display waits for its
    // event thread, which waits to read the display), most often in a second copy ending
    // right after its start. Everything of the program's own has ended by now; so on
    // Wayland it ends without that teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
