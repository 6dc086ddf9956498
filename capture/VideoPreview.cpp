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

void CVideoPreview::SetPageOutline(std::optional<PageOutline> outline)
{
    // A moved outline waits for the next frame, which comes within one frame interval; a
    // repaint of its own for each would draw every frame twice.
    const bool comesOrGoes = m_outline.has_value() != outline.has_value();
    m_outline = std::move(outline);
    if (comesOrGoes)
        update();
}

QImage CVideoPreview::ShownFrame() const
{
    // Frames come bottom row first; the control shows them the right way up.
    const QImage frame = m_frames ? m_frames->Latest() : QImage();
    return frame.isNull() ? frame : frame.mirrored(false, true);
}

void CVideoPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect client = contentsRect();
    const QImage frame = m_frames ? m_frames->Latest() : QImage();
    if (frame.isNull()) {
        painter.fillRect(client, Qt::black);
    } else {
        // Turned upright while drawing: the frame's first row is the picture's bottom.
        painter.save();
        painter.translate(client.left(), client.top() + client.height());
        painter.scale(1.0, -1.0);
        painter.drawImage(QRect(0, 0, client.width(), client.height()), frame);
        painter.restore();
        if (m_outline)
            DrawPageOutline(painter, client, frame.size(), *m_outline);
        ++m_nFramesDrawn;
        if (frame.cacheKey() != m_lastFrameKey) {
            m_lastFrameKey = frame.cacheKey();
            ++m_nFramesShown;
        }
    }
    painter.end();
    QFrame::paintEvent(event);
}

}  // namespace capture
