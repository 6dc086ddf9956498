#include "capture/VideoPreview.h"

#include "capture/FrameHandoff.h"
#include "capture/LatestFrame.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace capture {
namespace {

// `frame` (three bytes a pixel, blue first) stretched over `size` by nearest neighbour, as
// the painter stretches a picture, into `stretched`, which keeps its memory from one
// frame to the next. One pass, with none of the painter's conversion of the whole frame
// before it scales.
void StretchFrame(const QImage& frame, const QSize& size, QImage* stretched)
{
    if (stretched->size() != size || stretched->format() != QImage::Format_RGB32)
        *stretched = QImage(size, QImage::Format_RGB32);
    const int width = size.width();
    const int height = size.height();
    constexpr int kBytesPerPixel = 3;
    std::vector<int> columns(std::size_t(std::max(width, 0)));
    // The source pixel under the centre of each target pixel.
    const auto source = [](int index, int target, int from) {
        return int((qint64(index) * 2 + 1) * from / (qint64(target) * 2));
    };
    for (int x = 0; x < width; ++x)
        columns[std::size_t(x)] = source(x, width, frame.width()) * kBytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const int row = source(y, height, frame.height());
        const uchar* line = frame.constScanLine(row);
        auto* out = reinterpret_cast<QRgb*>(stretched->scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar* pixel = line + columns[std::size_t(x)];
            out[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
}

}  // namespace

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
    return m_frames ? m_frames->Latest() : QImage();
}

// The pipeline's frames come upright; stretched here, at the screen's own pixel density and
// in its pixel format, so the painter only copies them.
void CVideoPreview::DrawStretched(QPainter& painter, const QRect& client, const QImage& frame)
{
    const qreal density = devicePixelRatioF();
    const QSize pixels = (QSizeF(client.size()) * density).toSize();
    if (pixels.isEmpty())
        return;
    StretchFrame(frame, pixels, &m_stretched);
    FrameMemoryReleased(const_cast<uchar*>(frame.constBits()));
    m_stretched.setDevicePixelRatio(density);
    painter.drawImage(client.topLeft(), m_stretched);
}

void CVideoPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect client = contentsRect();
    const QImage frame = ShownFrame();
    if (frame.isNull()) {
        painter.fillRect(client, Qt::black);
    } else {
        if (frame.format() == QImage::Format_BGR888)
            DrawStretched(painter, client, frame);
        else
            painter.drawImage(client, frame);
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
