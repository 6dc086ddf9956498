#pragma once
// Photos of a page lying on a desk, drawn for the tests: a flat page of lines of "print"
// with a dark block at its top left (so that its orientation shows), mapped onto any four
// corners of a desk picture.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QSize>

#include <array>

namespace pagetest {

using Quad = std::array<QPointF, 4>;  // top-left, top-right, bottom-right, bottom-left

// The flat page: white paper, grey lines of print, a dark block in its top-left quarter,
// and a coloured picture in its lower half.
QImage FlatPage(QSize size = QSize(420, 594));

// Where the dark block lies on the flat page, as shares of its width and height.
QRectF DarkBlockShare();

enum class DeskKind { Plain, Dark, Wood };

// A desk of `size`, lit evenly.
QImage Desk(QSize size, DeskKind kind);

// `page` mapped onto `corners` of `desk` (which may run off it), smoothed as a lens does.
QImage PhotoOfPage(const QImage& desk, const QImage& page, const Quad& corners);

// The steps of PhotoOfPage, for scenes with more on the desk: the page laid on the desk
// unsmoothed; things drawn under or over it; the lens's smoothing last.
QImage PageOnDesk(const QImage& desk, const QImage& page, const Quad& corners);
void DrawQuad(QImage& photo, const Quad& corners, const QColor& colour);
void DrawPen(QImage& photo, const QLineF& line, double width, const QColor& colour);
QImage ThroughLens(const QImage& photo);

// The corners of a `pageSize` page scaled by `scale`, turned by `degrees` about `centre`,
// with its far edge `narrowing` pixels shorter at each end, as a tilted camera sees it.
Quad PlacedPage(QSizeF pageSize, QPointF centre, double scale, double degrees, double narrowing = 0);

}  // namespace pagetest
