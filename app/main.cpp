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

namespace {

CScannerApp theApp;

}  // namespace

int main(int argc, char* argv[])
{
    // X first, where the window placement and the window search of older copies work as
    // they always have (on a Wayland session through XWayland); Wayland itself where there
    // is no X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // Both begin before the application object, alongside its own start, and the first
    // control, the text box and the first paint then find them done (SessionBus.h,
    // FontWarmUp.h). The font configuration is released after the application object.
    CFontConfiguration fontConfiguration;
    CWarmUpThread sessionBus([] {
        if (AccessibilityUsesSessionBus(qgetenv("QT_QPA_PLATFORM")))
            ConnectSessionBus();
    });
    QApplication application(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.kelvora.DigitalScanner"));
    // Made alongside the main window, whose first paint would decode its background
    // (res/Background.h).
    const CWarmUpThread background([] { res::BackgroundBitmap(); });
    const platform::DialogTemplate* mainWindow = res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG);
    fontConfiguration.Continue([mainWindow] {
        if (mainWindow)
            LoadFontList(*mainWindow);
    });
    // Both use Qt (the font list, Qt's bus connection): they end before the application
    // object does, even in a copy that hands over and ends at once.
    const auto warmedUp = qScopeGuard([&fontConfiguration, &sessionBus] {
        fontConfiguration.Join();
        sessionBus.Join();
    });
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
