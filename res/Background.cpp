#include "Background.h"

#include "ResourceIds.h"
#include "Resources.h"

#include <QPainter>

namespace res {

const QImage& BackgroundBitmap()
{
    // Read once, as a window is painted often.
    static const QImage background = LoadBitmap(IDB_BACKGROUND);
    return background;
}

void DrawBackground(QPainter& painter, const QRect& clientArea)
{
    const QImage& background = BackgroundBitmap();
    if (background.isNull() || clientArea.isEmpty())
        return;
    // A repaint of a small part (a button's hover) then costs only that part.
    const QRectF whole = clientArea;
    const QRectF part = painter.hasClipping() ? painter.clipBoundingRect() & whole : whole;
    const qreal sx = background.width() / whole.width(), sy = background.height() / whole.height();
    painter.drawImage(part, background,
                      QRectF((part.x() - whole.x()) * sx, (part.y() - whole.y()) * sy, part.width() * sx,
                             part.height() * sy));
}

}  // namespace res
