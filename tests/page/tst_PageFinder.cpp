// The page finder on photos of a page on a desk: the page's corners where they truly lie,
// in order, on plain, dark and wood desks, turned and foreshortened; none where there is
// no whole page; none for pictures it can't use; the same answers from several threads at
// once, the first of which loads the module.

#include "PageScene.h"

#include "page/PageFinder.h"
#include "page/PageStraightener.h"

#include <QLineF>
#include <QtTest>

#include <thread>
#include <vector>

using pagetest::DeskKind;
using pagetest::Quad;

Q_DECLARE_METATYPE(pagetest::DeskKind)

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
    void answersNoneWithoutAWholePage_data();
    void answersNoneWithoutAWholePage();
    void answersNoneForPicturesItCantUse();
};

void TestPageFinder::findsThePageWhereItLies_data()
{
    QTest::addColumn<DeskKind>("desk");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("narrowing");
    QTest::newRow("plain desk, square") << DeskKind::Plain << 0.0 << 0.0;
    QTest::newRow("plain desk, turned 25° left, tilted") << DeskKind::Plain << -25.0 << 18.0;
    QTest::newRow("dark desk, turned 12°") << DeskKind::Dark << 12.0 << 0.0;
    QTest::newRow("wood desk, turned 25°, tilted") << DeskKind::Wood << 25.0 << 14.0;
    QTest::newRow("wood desk, turned 5° left") << DeskKind::Wood << -5.0 << 6.0;
}

void TestPageFinder::findsThePageWhereItLies()
{
    QFETCH(DeskKind, desk);
    QFETCH(double, degrees);
    QFETCH(double, narrowing);
    const Quad truth = pagetest::PlacedPage(kPage, kCentre, 0.6, degrees, narrowing);
    const std::optional<page::PageCorners> found = page::FindPageIn(Photo(desk, truth));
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
