#pragma once
// The video window's preview control: a black, sunken rectangle until the pipeline hands
// it frames, then the latest frame, upright and stretched over its whole client area.

#include "capture/PageOutline.h"

#include <QFrame>
#include <QImage>

#include <memory>
#include <optional>

namespace capture {

class CLatestFrame;

class CVideoPreview : public QFrame {
    Q_OBJECT
public:
    explicit CVideoPreview(QWidget* parent = nullptr);
    ~CVideoPreview() override;

    // GUI thread. Shows the frames of `frames` from now on; null goes back to black.
    void SetFrameSource(std::shared_ptr<CLatestFrame> frames);
    const std::shared_ptr<CLatestFrame>& FrameSource() const { return m_frames; }

    // The frame the control shows, as it stands upright (null while black).
    QImage ShownFrame() const;

    // GUI thread. The page outline drawn over the frames, from the next frame drawn on (at
    // once when it comes or goes); none to draw none.
    void SetPageOutline(std::optional<PageOutline> outline);
    const std::optional<PageOutline>& ShownPageOutline() const { return m_outline; }

    // How many times a frame has been drawn, and how many different frames were.
    int FramesDrawn() const { return m_nFramesDrawn; }
    int FramesShown() const { return m_nFramesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawStretched(QPainter& painter, const QRect& client, const QImage& frame);

    std::shared_ptr<CLatestFrame> m_frames;
    QImage m_stretched;  // the frame last drawn, at the control's size
    std::optional<PageOutline> m_outline;
    int m_nFramesDrawn = 0;
    int m_nFramesShown = 0;
    qint64 m_lastFrameKey = 0;
};

}  // namespace capture
