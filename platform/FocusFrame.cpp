#include "FocusFrame.h"

#include <QPainter>
#include <QPolygon>

namespace platform {

void DrawFocusFrame(QPainter& painter, const QRect& button, const QColor& ink)
{
    const QRect frame =
        button.adjusted(kFocusFrameInset, kFocusFrameInset, -kFocusFrameInset, -kFocusFrameInset);
    if (frame.width() < 1 || frame.height() < 1)
        return;
    // Every other pixel of the edge, counted from the top-left corner across and down, so
    // the dots keep their rhythm round the corners.
    QPolygon dots;
    const auto dotAt = [&](int x, int y) {
        if ((x - frame.left() + y - frame.top()) % 2 == 0)
            dots << QPoint(x, y);
    };
    for (int x = frame.left(); x <= frame.right(); ++x) {
        dotAt(x, frame.top());
        if (frame.bottom() != frame.top())
            dotAt(x, frame.bottom());
    }
    for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
        dotAt(frame.left(), y);
        if (frame.right() != frame.left())
            dotAt(frame.right(), y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ink, 0));
    painter.drawPoints(dots);
    painter.restore();
}

}  // namespace platform
