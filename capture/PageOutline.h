#pragma once
// The page auto-capture found, drawn over the live picture: its outline, filling in as the
// second before the still runs out. A piece of its own, so that however the preview comes
// to paint its frames it only has to call DrawPageOutline after them.

#include "capture/AutoCapture.h"

#include <QColor>

class QPainter;
class QRect;
class QSize;

namespace capture {

struct PageOutline {
    PageCorners corners;   // pixels of the upright picture
    double countdown = 0;  // 0–1
};

// The outline's colour; its fill grows from nothing to kOutlineFullAlpha with the countdown.
inline const QColor kOutlineColour{40, 220, 90};
constexpr int kOutlineFullAlpha = 110;
constexpr int kOutlinePenWidth = 2;

// Draws `outline` over a picture of `pictureSize` that is shown stretched over `target`.
void DrawPageOutline(QPainter& painter, const QRect& target, const QSize& pictureSize,
                     const PageOutline& outline);

}  // namespace capture
