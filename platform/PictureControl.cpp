#include "PictureControl.h"

#include <QPainter>

namespace platform {

CPictureControl::CPictureControl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
}

void CPictureControl::SetPicture(const QImage& picture)
{
    // Showing nothing again changes nothing on the screen: no repaint, so that a window
    // that shows its preview from its own paint can't set off one paint after another.
    if (picture.isNull() && m_picture.isNull())
        return;
    m_picture = picture;
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull());
    update();
}

QSize CPictureControl::PixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CPictureControl::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull()) {
        QFrame::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Smoothed as the original's default drawing was (bilinear).
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

}  // namespace platform
