#pragma once
// What both floors of the start-up benchmark do as the main window does: a window over the
// screen less 20 pixels, filled with the background colour, under a title of its own.

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

inline void ShowAsFloor(QWidget& window, const QString& title)
{
    window.setWindowTitle(title);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(128, 176, 216));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(0, 0, screen.width(), screen.height() - 20);
    window.show();
}
