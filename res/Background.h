#pragma once
// The background picture that the main window, the video window and the language dialog
// paint under their controls.

class QImage;
class QPainter;
class QRect;

namespace res {

// Bitmap 132, read at the first call; it is compiled in, so it never changes. Any thread may
// ask first: the program has it read on a thread of its own while its main window is built,
// as decoding it is a good part of that window's first paint.
const QImage& BackgroundBitmap();

// Draws bitmap 132 stretched over `clientArea`; only the part inside
// the painter's clip is drawn, from the part of the bitmap the stretch puts there. Without
// the bitmap nothing is drawn and the window still works.
void DrawBackground(QPainter& painter, const QRect& clientArea);

}  // namespace res
