/*
 * Keeps one guarded pointer for the whole program, which reads as null once the widget is
 * destroyed.
 */
#include "MainWindow.h"

#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

QPointer<QWidget>& Recorded()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void SetMainWindow(QWidget* window)
{
    Recorded() = window;
}

QWidget* MainWindow()
{
    return Recorded().data();
}

}  // namespace platform
