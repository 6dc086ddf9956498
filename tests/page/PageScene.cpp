/*
 * Paints a flat page, maps it onto four corners of a desk picture with a perspective transform,
 * then softens the result by scaling it down and up. PhotoOfPage runs these steps in one call; a
 * scene with more on the desk calls PageOnDesk, DrawQuad and DrawPen itself and ThroughLens last,
 * so that all edges are blurred alike. Nothing is random and no state is kept between calls.
 */
#include "PageScene.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace pagetest {

namespace {

const QColor kPaper(246, 244, 238);
const QColor kPrint(70, 70, 76);
const QColor kBlock(30, 30, 36);

// The first corner is not repeated at the end: QTransform::quadToQuad takes only polygons of
// exactly four points.
QPolygonF Polygon(const Quad& quad)
{
    return QPolygonF({quad[0], quad[1], quad[2], quad[3]});
}

}  // namespace

QRectF DarkBlockShare()
{
    return QRectF(0.1, 0.08, 0.3, 0.12);
}

QImage FlatPage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(kPaper);
    QPainter painter(&page);
    const QRectF block = DarkBlockShare();
    painter.fillRect(QRectF(block.x() * size.width(), block.y() * size.height(), block.width() * size.width(),
                            block.height() * size.height()),
                     kBlock);
    const int margin = size.width() / 10;
    // Stepping by 14 makes y % 3 cycle, so the right ends are ragged: at 420 x 594 the lines start
    // at y = 148, 162, 176 and are 316, 336 and 296 pixels wide.
    for (int y = int(0.25 * size.height()); y < int(0.55 * size.height()); y += 14)
        painter.fillRect(QRect(margin, y, size.width() - 2 * margin - (y % 3) * 20, 5), kPrint);
    painter.fillRect(
        QRect(margin, int(0.62 * size.height()), size.width() - 2 * margin, int(0.25 * size.height())),
        QColor(70, 130, 190));
    painter.setBrush(QColor(220, 180, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() / 2.0, 0.74 * size.height()), 0.1 * size.width(),
                        0.1 * size.width());
    return page;
}

QImage Desk(QSize size, DeskKind kind)
{
    QImage desk(size, QImage::Format_RGB32);
    switch (kind) {
        case DeskKind::Plain:
            desk.fill(QColor(120, 128, 140));
            break;
        case DeskKind::Dark:
            desk.fill(QColor(28, 26, 30));
            break;
        case DeskKind::Wood:
            for (int y = 0; y < size.height(); ++y) {
                // The grain runs from 0.6 to 1.0 and depends on y alone, giving horizontal bands;
                // the inner sine shifts the phase so that they are unevenly spaced.
                const double grain = 0.8 + 0.2 * std::sin(y * 0.25 + 3 * std::sin(y * 0.02));
                const QRgb colour = qRgb(int(170 * grain), int(110 * grain), int(60 * grain));
                auto* row = reinterpret_cast<QRgb*>(desk.scanLine(y));
                std::fill(row, row + size.width(), colour);
            }
            break;
    }
    return desk;
}

QImage PageOnDesk(const QImage& desk, const QImage& page, const Quad& corners)
{
    QImage photo = desk.convertToFormat(QImage::Format_RGB32);
    QTransform onto;
    const Quad flat = {QPointF(0, 0), QPointF(page.width(), 0), QPointF(page.width(), page.height()),
                       QPointF(0, page.height())};
    // Corners that no perspective can map the page onto give a null image, which callers must
    // expect.
    if (!QTransform::quadToQuad(Polygon(flat), Polygon(corners), onto))
        return QImage();
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(onto);
    painter.drawImage(QPointF(0, 0), page);
    return photo;
}

void DrawQuad(QImage& photo, const Quad& corners, const QColor& colour)
{
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(Polygon(corners));
}

void DrawPen(QImage& photo, const QLineF& line, double width, const QColor& colour)
{
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line);
}

QImage ThroughLens(const QImage& photo)
{
    // A lens never draws a step a single pixel wide: a light blur, by halving and doubling.
    const QImage half = photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling back to the photo's own size, not to twice the half, keeps odd sizes exact.
    return half.scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage PhotoOfPage(const QImage& desk, const QImage& page, const Quad& corners)
{
    const QImage photo = PageOnDesk(desk, page, corners);
    return photo.isNull() ? photo : ThroughLens(photo);
}

Quad PlacedPage(QSizeF pageSize, QPointF centre, double scale, double degrees, double narrowing)
{
    const double w = pageSize.width() * scale / 2, h = pageSize.height() * scale / 2;
    // Corners about the origin, in Quad's order, so that the turn leaves the centre in place. Only
    // the top side is narrowed, in pixels after scaling: 420 x 594 at 0.6 with a narrowing of 18
    // has a top from -108 to 108 and a bottom from -126 to 126.
    const QPointF flat[4] = {{-w + narrowing, -h}, {w - narrowing, -h}, {w, h}, {-w, h}};
    const QTransform turn = QTransform().rotate(degrees);
    Quad quad;
    for (int i = 0; i < 4; ++i)
        quad[i] = centre + turn.map(flat[i]);
    return quad;
}

}  // namespace pagetest
