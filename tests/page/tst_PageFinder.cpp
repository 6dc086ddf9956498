// The page finder on photos of a page on a desk: the page's corners where they truly lie,
// in order, on plain, dark and wood desks, turned and foreshortened, with a pen across it, a
// sheet under it or a card against it; none where there is no whole page (a desk with
// things on it, something page-like that no page's corners make, a page cut by the frame);
// none for pictures it can't use; the same answers from several threads at once, the first
// of which loads the module.

#include "PageScene.h"

#include "page/PageFinder.h"
#include "page/PageStraightener.h"

#include <QLineF>
#include <QPainter>
#include <QtTest>

#include <thread>
#include <vector>

using pagetest::DeskKind;
using pagetest::Quad;

// What else lies on the desk with the page.
enum class Clutter { None, PenAcross, SheetUnder, CardBeside, CardAtCorner };

Q_DECLARE_METATYPE(pagetest::DeskKind)
Q_DECLARE_METATYPE(Clutter)

namespace {

const QSize kFrame(640, 480);
const QSizeF kPage(420, 594);
const QPointF kCentre(320, 240);
// Corners are found to within a pixel or two; the drawn page's antialiased edge and the
// lens blur take the rest.
constexpr double kCornerTolerance = 3.0;

QImage Photo(DeskKind desk, const Quad& corners)
{
    return pagetest::PhotoOfPage(pagetest::Desk(kFrame, desk), pagetest::FlatPage(kPage.toSize()), corners);
}

// Side `side` of the page (from corner `side` to the next, clockwise): a point `t` of the way
// along it, and its outward normal.
QPointF OnSide(const Quad& page, int side, double t, QPointF& outward)
{
    const QPointF from = page[side], to = page[(side + 1) % 4];
    const QLineF along(from, to);
    outward = QPointF(along.dy(), -along.dx()) / along.length();
    return from + (to - from) * t;
}

// A card of `size` whose one side lies along the page's side `side` from `t0` to `t1` of
// its length, just outside it.
Quad CardAgainst(const Quad& page, int side, double t0, double t1, double depth)
{
    QPointF outward;
    const QPointF a = OnSide(page, side, t0, outward);
    const QPointF b = OnSide(page, side, t1, outward);
    return {a, a + outward * depth, b + outward * depth, b};
}

QImage ClutteredPhoto(DeskKind desk, const Quad& page, Clutter clutter)
{
    QImage photo = pagetest::Desk(kFrame, desk);
    if (clutter == Clutter::SheetUnder) {
        // A greyer sheet, turned otherwise, sticking out below and to the right.
        pagetest::DrawQuad(photo, pagetest::PlacedPage(kPage, kCentre + QPointF(60, 45), 0.6, -9),
                           QColor(196, 198, 200));
    }
    photo = pagetest::PageOnDesk(photo, pagetest::FlatPage(kPage.toSize()), page);
    QPointF outward;
    switch (clutter) {
        case Clutter::PenAcross: {
            // Across the left side, a third of the way down, well into the page and out on the desk.
            const QPointF at = OnSide(page, 3, 0.65, outward);
            const QPointF along = QPointF(-outward.y(), outward.x());
            pagetest::DrawPen(photo, QLineF(at + outward * 60 + along * 25, at - outward * 70 - along * 30),
                              9, QColor(25, 30, 60));
            break;
        }
        case Clutter::CardBeside:
            // Against the middle of the right side.
            pagetest::DrawQuad(photo, CardAgainst(page, 1, 0.3, 0.7, 55), QColor(200, 40, 50));
            break;
        case Clutter::CardAtCorner:
            // Along the bottom side from its right corner: outline and card make one
            // quadrilateral, with a side across the bare desk.
            pagetest::DrawQuad(photo, CardAgainst(page, 2, 0.0, 0.55, 60), QColor(40, 150, 60));
            break;
        case Clutter::None:
        case Clutter::SheetUnder:
            break;
    }
    return pagetest::ThroughLens(photo);
}

// A page cut off by the right edge of the frame, a thick frame printed on it around a blank
// box: the box is paper with a clear dark step all round it, as a page on a dark desk is.
QImage FramedBoxOnCutPage()
{
    QImage page(kPage.toSize(), QImage::Format_RGB32);
    page.fill(QColor(246, 244, 238));
    {
        QPainter painter(&page);
        painter.setPen(QPen(QColor(30, 30, 36), 26, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(50, 90, 260, 300));
    }
    return pagetest::PhotoOfPage(pagetest::Desk(kFrame, DeskKind::Dark), page,
                                 pagetest::PlacedPage(kPage, QPointF(520, 250), 0.72, 6));
}

// A white quadrilateral whose corners are 75°, 75°, 135° and 75°: no page looks like that
// however the camera is tilted.
QImage ObtuseQuadrilateral()
{
    QImage photo = pagetest::Desk(kFrame, DeskKind::Dark);
    pagetest::DrawQuad(photo,
                       {QPointF(210, 70), QPointF(418, 70), QPointF(344.9, 342.8), QPointF(291.4, 373.7)},
                       QColor(246, 244, 238));
    return pagetest::ThroughLens(photo);
}

// A book on a dark desk, on its cover a coloured picture in a pale grey frame: the frame is
// as bright and grey as a page's margin, but what it frames is no paper.
QImage FramedPictureOnABook()
{
    QImage photo = pagetest::Desk(kFrame, DeskKind::Dark);
    pagetest::DrawQuad(photo, pagetest::PlacedPage(QSizeF(300, 380), kCentre, 1.0, 8), QColor(30, 50, 120));
    pagetest::DrawQuad(photo, pagetest::PlacedPage(QSizeF(300, 380), kCentre, 0.7, 8), QColor(206, 206, 200));
    pagetest::DrawQuad(photo, pagetest::PlacedPage(QSizeF(300, 380), kCentre, 0.6, 8), QColor(230, 120, 40));
    return pagetest::ThroughLens(photo);
}

// A plain desk and what lies on it, no page: three dark books around a bare patch of the
// desk, a light ruler closing it on the fourth side. The patch is a quadrilateral as bright
// and grey as paper, with a step down to the books on three sides, but none to the ruler.
QImage DeskWithThings()
{
    QImage photo = pagetest::Desk(kFrame, DeskKind::Plain);
    const QColor book(50, 36, 90), ruler(222, 218, 200);
    const auto box = [&](double left, double top, double right, double bottom, const QColor& colour) {
        pagetest::DrawQuad(
            photo, {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)},
            colour);
    };
    box(40, 40, 150, 440, book);
    box(150, 40, 560, 110, book);
    box(150, 350, 600, 440, book);
    box(520, 110, 548, 350, ruler);
    return pagetest::ThroughLens(photo);
}

double WorstCornerError(const page::PageCorners& found, const Quad& truth)
{
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, QLineF(found[i], truth[i]).length());
    return worst;
}

QString Describe(const page::PageCorners& corners)
{
    QStringList points;
    for (const QPointF& p : corners)
        points << QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
    return points.join(QLatin1Char(' '));
}

}  // namespace

class TestPageFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First, so that its threads race to load the module.
    void threadsFindTheSamePageAtOnce();
    void findsThePageWhereItLies_data();
    void findsThePageWhereItLies();
    void findsAPageWhoseCornerNearlyTouchesTheFrame_data();
    void findsAPageWhoseCornerNearlyTouchesTheFrame();
    void answersNoneWithoutAWholePage_data();
    void answersNoneWithoutAWholePage();
    void answersNoneForPicturesItCantUse();
};

void TestPageFinder::findsThePageWhereItLies_data()
{
    QTest::addColumn<DeskKind>("desk");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("narrowing");
    QTest::addColumn<Clutter>("clutter");
    QTest::newRow("plain desk, square") << DeskKind::Plain << 0.0 << 0.0 << Clutter::None;
    QTest::newRow("plain desk, turned 25° left, tilted") << DeskKind::Plain << -25.0 << 18.0 << Clutter::None;
    QTest::newRow("dark desk, turned 12°") << DeskKind::Dark << 12.0 << 0.0 << Clutter::None;
    QTest::newRow("wood desk, turned 25°, tilted") << DeskKind::Wood << 25.0 << 14.0 << Clutter::None;
    QTest::newRow("wood desk, turned 5° left") << DeskKind::Wood << -5.0 << 6.0 << Clutter::None;
    QTest::newRow("wood desk, a pen across the left edge")
        << DeskKind::Wood << 8.0 << 6.0 << Clutter::PenAcross;
    QTest::newRow("dark desk, a pen across the left edge")
        << DeskKind::Dark << -14.0 << 0.0 << Clutter::PenAcross;
    QTest::newRow("wood desk, a greyer sheet under it")
        << DeskKind::Wood << 4.0 << 8.0 << Clutter::SheetUnder;
    QTest::newRow("dark desk, a card against its side")
        << DeskKind::Dark << 10.0 << 0.0 << Clutter::CardBeside;
    QTest::newRow("plain desk, a card along it from a corner")
        << DeskKind::Plain << -6.0 << 0.0 << Clutter::CardAtCorner;
}

void TestPageFinder::findsThePageWhereItLies()
{
    QFETCH(DeskKind, desk);
    QFETCH(double, degrees);
    QFETCH(double, narrowing);
    QFETCH(Clutter, clutter);
    const Quad truth = pagetest::PlacedPage(kPage, kCentre, 0.6, degrees, narrowing);
    const std::optional<page::PageCorners> found = page::FindPageIn(ClutteredPhoto(desk, truth, clutter));
    QVERIFY2(found, "no page found");
    const double error = WorstCornerError(*found, truth);
    QVERIFY2(
        error <= kCornerTolerance,
        qPrintable(QStringLiteral("corners %1 stray %2 px from the truth").arg(Describe(*found)).arg(error)));
}

void TestPageFinder::findsAPageWhoseCornerNearlyTouchesTheFrame_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QPointF>("towards");
    QTest::addColumn<double>("gap");
    // The page turned so that one corner, not a side, comes near the edge.
    QTest::newRow("left corner 2 px from the left edge") << 20.0 << QPointF(-1, 0) << 2.0;
    QTest::newRow("top corner 1 px from the top edge") << -15.0 << QPointF(0, -1) << 1.0;
    QTest::newRow("right corner 3 px from the right edge") << 12.0 << QPointF(1, 0) << 3.0;
}

// A corner a few pixels from the frame's edge is the page's own corner, not a cut.
void TestPageFinder::findsAPageWhoseCornerNearlyTouchesTheFrame()
{
    QFETCH(double, degrees);
    QFETCH(QPointF, towards);
    QFETCH(double, gap);
    const Quad placed = pagetest::PlacedPage(kPage, kCentre, 0.7, degrees);
    // How far the page's furthest corner lies from the edge it is moved towards.
    double room = 1e9;
    for (const QPointF& corner : placed) {
        const double left = towards.x() < 0   ? corner.x()
                            : towards.x() > 0 ? kFrame.width() - 1 - corner.x()
                                              : 1e9;
        const double up = towards.y() < 0 ? corner.y() : 1e9;
        room = std::min({room, left, up});
    }
    const QPointF shift = towards * (room - gap);
    const Quad truth = pagetest::PlacedPage(kPage, kCentre + shift, 0.7, degrees);
    const std::optional<page::PageCorners> found = page::FindPageIn(Photo(DeskKind::Dark, truth));
    QVERIFY2(found, "no page found");
    const double error = WorstCornerError(*found, truth);
    QVERIFY2(
        error <= kCornerTolerance,
        qPrintable(QStringLiteral("corners %1 stray %2 px from the truth").arg(Describe(*found)).arg(error)));
}

void TestPageFinder::answersNoneWithoutAWholePage_data()
{
    QTest::addColumn<QImage>("photo");
    QTest::newRow("a blank desk") << pagetest::Desk(kFrame, DeskKind::Plain);
    QTest::newRow("a wood desk") << pagetest::Desk(kFrame, DeskKind::Wood);
    // Its dark block and its picture are quadrilaterals of their own, well inside the frame.
    QTest::newRow("a page cut by the right edge")
        << Photo(DeskKind::Dark, pagetest::PlacedPage(kPage, QPointF(560, 240), 0.65, 8));
    QTest::newRow("a page cut by the top and left edges")
        << Photo(DeskKind::Plain, pagetest::PlacedPage(kPage, QPointF(110, 120), 0.75, -10));
    QTest::newRow("a card too small to be a page")
        << Photo(DeskKind::Dark, pagetest::PlacedPage(kPage, kCentre, 0.15, 10));
    QTest::newRow("books and a ruler around a bare patch of desk") << DeskWithThings();
    QTest::newRow("a framed picture on a book") << FramedPictureOnABook();
    QTest::newRow("a quadrilateral with an obtuse corner") << ObtuseQuadrilateral();
    QTest::newRow("a framed box on a page cut by the frame") << FramedBoxOnCutPage();
}

void TestPageFinder::answersNoneWithoutAWholePage()
{
    QFETCH(QImage, photo);
    const std::optional<page::PageCorners> found = page::FindPageIn(photo);
    QVERIFY2(!found,
             qPrintable(QStringLiteral("found a page at %1").arg(found ? Describe(*found) : QString())));
}

void TestPageFinder::answersNoneForPicturesItCantUse()
{
    const QImage photo = Photo(DeskKind::Dark, pagetest::PlacedPage(kPage, kCentre, 0.6, 0))
                             .convertToFormat(QImage::Format_BGR888);
    const int width = photo.width(), height = photo.height(), stride = int(photo.bytesPerLine());
    QVERIFY(page::FindPage(photo.constBits(), width, height, stride));
    QVERIFY(!page::FindPage(nullptr, width, height, stride));
    QVERIFY(!page::FindPage(photo.constBits(), 0, height, stride));
    QVERIFY(!page::FindPage(photo.constBits(), width, -1, stride));
    QVERIFY(!page::FindPage(photo.constBits(), width, height, width * 3 - 1));
    QVERIFY(!page::FindPageIn(QImage()));
}

void TestPageFinder::threadsFindTheSamePageAtOnce()
{
    const Quad truth = pagetest::PlacedPage(kPage, kCentre, 0.6, 15, 10);
    const QImage photo = Photo(DeskKind::Wood, truth).convertToFormat(QImage::Format_BGR888);
    constexpr int kThreads = 4;
    std::vector<std::optional<page::PageCorners>> found(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                found[i] = page::FindPage(photo.constBits(), photo.width(), photo.height(),
                                          int(photo.bytesPerLine()));
            });
        }
    }
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY2(found[i], qPrintable(QStringLiteral("thread %1 found no page").arg(i)));
        QCOMPARE(*found[i], *found[0]);
        QVERIFY(WorstCornerError(*found[i], truth) <= kCornerTolerance);
    }
}

QTEST_GUILESS_MAIN(TestPageFinder)
#include "tst_PageFinder.moc"
