#include "FlatButton.h"

#include "FocusFrame.h"

#include <QPainter>

namespace platform {

CFlatButton::CFlatButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setFlat(true);
}

void CFlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette colours = palette();
    const QRect all = rect();
    const bool pressed = isDown();
    painter.fillRect(all, colours.color(QPalette::Button));
    const QColor light = colours.color(QPalette::Active, QPalette::Light);
    const QColor dark = colours.color(QPalette::Active, QPalette::Dark);
    const int w = all.width(), h = all.height();
    // A frame in the shadow colour; inside it a light top-left edge at rest, a shadowed one
    // while pressed (sunken), when the caption also moves one pixel on.
    painter.fillRect(0, 0, w, 1, dark);
    painter.fillRect(0, 0, 1, h, dark);
    painter.fillRect(w - 1, 0, 1, h, dark);
    painter.fillRect(0, h - 1, w, 1, dark);
    const QColor inner = pressed ? dark : light;
    painter.fillRect(1, 1, w - 2, 1, inner);
    painter.fillRect(1, 1, 1, h - 2, inner);
    const QRect caption = pressed ? all.translated(1, 1) : all;
    painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus())
        DrawFocusFrame(painter, all, colours.color(QPalette::Active, QPalette::ButtonText));
}

void ShowModeButtons(const QList<QAbstractButton*>& buttons, QAbstractButton* on)
{
    const auto check = [buttons](QAbstractButton* chosen) {
        for (QAbstractButton* button : buttons)
            button->setChecked(button == chosen);
    };
    for (QAbstractButton* button : buttons) {
        if (!button)
            return;
        button->setCheckable(true);
        // A click on the mode that is on leaves it on: Qt's own toggle is put right.
        QObject::connect(button, &QAbstractButton::clicked, button, [check, button] { check(button); });
    }
    check(on);
}

}  // namespace platform
