#include "capture/VideoPreview.h"

#include "capture/LatestFrame.h"

#include <QPainter>

namespace capture {

CVideoPreview::CVideoPreview(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVideoPreview::~CVideoPreview() = default;

void CVideoPreview::SetFrameSource(std::shared_ptr<CLatestFrame> frames)
{
    m_frames = std::move(frames);
    update();
}

QImage CVideoPreview::ShownFrame() const
{
    return m_frames ? m_frames->Latest() : QImage();
}

void CVideoPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect client = contentsRect();
    const QImage frame = ShownFrame();
    if (frame.isNull()) {
        painter.fillRect(client, Qt::black);
    } else {
        // The frames come upright: drawn stretched as they are, with no turn to pay for.
        painter.drawImage(client, frame);
        ++m_nFramesDrawn;
    }
    painter.end();
    QFrame::paintEvent(event);
}

}  // namespace capture
