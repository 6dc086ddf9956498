#include "FontWarmUp.h"
#include "ScannerApp.h"

#include <QApplication>

namespace {

CScannerApp theApp;

}  // namespace

int main(int argc, char* argv[])
{
    const CFontWarmUp fonts;
    // The single-instance rule looks for the running copy's window on the X display, so on
    // a Wayland session the program runs through XWayland as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.kelvora.DigitalScanner"));
    theApp.InitInstance();
    return theApp.ExitInstance();
}
