#pragma once
// The background picture that the main window, the video window and the language dialog
// paint under their controls.

class QPainter;
class QRect;

namespace res {

// Draws bitmap 132 (read at the first call) stretched over `clientArea`; only the part inside
// the painter's clip is drawn, from the part of the bitmap the stretch puts there. Without
// the bitmap nothing is drawn and the window still works.
void DrawBackground(QPainter& painter, const QRect& clientArea);

}  // namespace res
