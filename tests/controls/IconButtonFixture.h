#pragma once
// A window of one plain colour with icon buttons on it, and the looks at the pictures the
// buttons render of themselves.

#include "controls/IconButton.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

// Paints itself in one colour and counts its paints, so a test sees when a button reads it.
class CPaintedParent : public QWidget {
public:
    CPaintedParent()
    {
        resize(300, 200);
        move(0, 0);
    }
    void SetColour(QColor colour)
    {
        m_colour = colour;
        update();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), m_colour);
    }

private:
    QColor m_colour = QColor(128, 176, 216);
};

// Counts its own paints.
class CCountingButton : public CIconButton {
public:
    using CIconButton::CIconButton;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CIconButton::paintEvent(event);
    }
};

inline QImage SolidIcon(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A palette colour as the pixels of a shot hold it.
inline QColor Pixel(QColor colour)
{
    return QColor(colour.rgb());
}

inline QImage Shot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of `colour`; null when there is none.
inline QRect Find(const QImage& image, QColor colour)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}
