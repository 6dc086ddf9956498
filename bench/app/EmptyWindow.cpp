// The floor of the start-up benchmark: the least a Qt Widgets program does to show a window
// over the screen in the main window's background colour. Its title is its own, so a copy
// of the program left running can't be taken for it.

#include "FloorWindow.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QWidget window;
    ShowAsFloor(window, QStringLiteral("启动测量：空窗口"));
    return application.exec();
}
