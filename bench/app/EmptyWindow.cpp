// The floor of the start-up benchmark: the least a Qt Widgets program does to show a window
// over the screen in the main window's background colour. Its title is its own, so a copy
// of the program left running can't be taken for it.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("启动测量：空窗口"));
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(128, 176, 216));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(0, 0, screen.width(), screen.height() - 20);
    window.show();
    return application.exec();
}
