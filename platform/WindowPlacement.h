#pragma once
// Placing a top-level window by its outer frame (caption and borders included), which the
// window manager adds around the client area after the window is shown.

#include <QRect>

class QWidget;

namespace platform {

// The window's outer rectangle in its own client coordinates: its left and top lie at or
// before 0, its right and bottom beyond the client area by the frame's thickness.
// Right and bottom are exclusive, as the original platform's rectangles are.
struct OuterRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
OuterRect OuterRectInClientCoordinates(const QWidget* window);

// Moves and sizes `window` so that its outer frame covers `outer` (screen coordinates).
// The frame's thickness is known only once the window manager has framed the window, so
// the placement is made again, once, when it first is.
void PlaceOuterFrame(QWidget* window, const QRect& outer);

}  // namespace platform
