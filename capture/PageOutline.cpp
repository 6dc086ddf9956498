/*
 * Maps the outline's corners from picture pixels into the target rectangle and paints them as one
 * polygon, leaving the painter's state as it was.
 */
#include "capture/PageOutline.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace capture {

void DrawPageOutline(QPainter& painter, const QRect& target, const QSize& pictureSize,
                     const PageOutline& outline)
{
    if (pictureSize.isEmpty() || target.isEmpty())
        return;
    // Each axis has its own scale: a 640-wide picture on a 320-wide target gives 0.5, so x 100
    // lands 50 from the left.
    const double sx = double(target.width()) / pictureSize.width();
    const double sy = double(target.height()) / pictureSize.height();
    QPolygonF shape;
    for (const QPointF& corner : outline.corners)
        shape << QPointF(target.left() + corner.x() * sx, target.top() + corner.y() * sy);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kOutlineColour;
    // A countdown of 0.5 gives alpha 55.
    fill.setAlpha(int(kOutlineFullAlpha * std::clamp(outline.countdown, 0.0, 1.0)));
    painter.setBrush(outline.countdown > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(kOutlineColour, kOutlinePenWidth));
    painter.drawPolygon(shape);
    painter.restore();
}

}  // namespace capture
