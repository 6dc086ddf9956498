#pragma once
// The keyboard focus of a push button that paints itself: a dotted frame inside its edge,
// as desktop push buttons draw it.

#include <QColor>
#include <QRect>

class QPainter;

namespace platform {

// How far the focus frame stays inside the button's edge, clear of its border.
constexpr int kFocusFrameInset = 3;

// Draws every other pixel along the edge of `button` shrunk by kFocusFrameInset, in `ink`.
void DrawFocusFrame(QPainter& painter, const QRect& button, const QColor& ink);

}  // namespace platform
