// The main window on a dense screen, as its screenshot shows it: every icon button's icon
// as crisp as its drawing made at the screen's density, and no seam along the buttons'
// edges. The same program runs at several scale factors (see CMakeLists.txt); each run
// compares the window with the icons' drawings rendered from their SVGs at the scaled size.

#include "ModalRun.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "res/ResourceIds.h"

#include <QBackingStore>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// How far apart two colours are: their greatest difference in one channel.
int Distance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

// A pixel that differs by more than this from the drawing does not show it.
constexpr int kMismatch = 24;

// The icon's SVG drawn at `pixels` × `pixels`.
QImage RenderedSvg(int icon, int pixels)
{
    QSvgRenderer renderer(QStringLiteral("%1/%2.svg").arg(QStringLiteral(ICONS_DIR)).arg(icon));
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// The share of the drawing's opaque pixels that `shot` doesn't show with its top-left at
// `at`.
double MismatchAt(const QImage& shot, const QImage& drawing, QPoint at)
{
    int opaque = 0, wrong = 0;
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width(); ++x) {
            const QRgb want = drawing.pixel(x, y);
            if (qAlpha(want) != 255)
                continue;
            ++opaque;
            const QPoint p = at + QPoint(x, y);
            if (!shot.rect().contains(p) || Distance(shot.pixel(p), want) > kMismatch)
                ++wrong;
        }
    }
    return opaque ? double(wrong) / opaque : 1.0;
}

// The button's place in the window's device pixels.
QRectF DevicePlace(const CScannerDlg& dialog, int id, qreal ratio)
{
    const QWidget* button = dialog.control(id);
    return QRectF(QPointF(button->mapTo(&dialog, QPoint(0, 0))) * ratio, QSizeF(button->size()) * ratio);
}

// The columns (or, `acrossRows`, the rows) near `edge` where a line one pixel wide stands
// out from both its neighbours in more than a quarter of the lines crossing it. `from` to
// `to` are the lines that cross the edge.
QList<int> SeamsNear(const QImage& shot, int edge, int from, int to, bool acrossRows)
{
    const auto at = [&](int along, int across) {
        return acrossRows ? shot.pixel(across, along) : shot.pixel(along, across);
    };
    QList<int> seams;
    for (int line = edge - 2; line <= edge + 2; ++line) {
        int standsOut = 0;
        for (int across = from; across <= to; ++across) {
            const QRgb p = at(line, across);
            if (std::min(Distance(p, at(line - 1, across)), Distance(p, at(line + 1, across))) > kMismatch)
                ++standsOut;
        }
        if (standsOut * 4 > to - from + 1)
            seams << line;
    }
    return seams;
}

}  // namespace

class TestHighDpi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void iconsAreTheirDrawingsAtTheScreensDensity_data();
    void iconsAreTheirDrawingsAtTheScreensDensity();
    void buttonsShowNoSeamAtTheirEdges_data();
    void buttonsShowNoSeamAtTheirEdges();
    void cleanupTestCase();

private:
    std::unique_ptr<RecordingModalSeam> m_user;
    std::unique_ptr<CScannerDlg> m_dialog;
    QImage m_shot;
    qreal m_ratio = 1;
};

void TestHighDpi::initTestCase()
{
    m_user = std::make_unique<RecordingModalSeam>();
    m_dialog = std::make_unique<CScannerDlg>();
    RunModal(*m_dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_ratio = m_dialog->devicePixelRatioF();
        // The window's own pixels, as its backing store holds them for the screen: the
        // offscreen screen's grab would cut them to the window's size in scaled pixels.
        const QPaintDevice* pixels = m_dialog->backingStore()->paintDevice();
        QCOMPARE(pixels->devType(), int(QInternal::Image));
        m_shot = static_cast<const QImage*>(pixels)->convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_shot.size(), (QSizeF(m_dialog->size()) * m_ratio).toSize());
        if (const QString keep = qEnvironmentVariable("HIGH_DPI_SHOT"); !keep.isEmpty())
            m_shot.save(keep);
    });
    QVERIFY(!m_shot.isNull());
    QCOMPARE(m_ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
}

void TestHighDpi::cleanupTestCase()
{
    m_dialog.reset();
    m_user.reset();
}

void TestHighDpi::iconsAreTheirDrawingsAtTheScreensDensity_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("captioned");
    QTest::newRow("扫描") << int(res::IDC_SCAN) << int(res::IDI_SCAN) << 48 << true;
    QTest::newRow("识别") << int(res::IDC_RECOGNIZE) << int(res::IDI_RECOGNIZE) << 48 << true;
    QTest::newRow("左转") << int(res::IDC_ROTATE_LEFT) << int(res::IDI_ROTATE_LEFT) << 24 << false;
    QTest::newRow("右转") << int(res::IDC_ROTATE_RIGHT) << int(res::IDI_ROTATE_RIGHT) << 24 << false;
    QTest::newRow("清空") << int(res::IDC_CLEAR_TEXT) << int(res::IDI_CLEAR_TEXT) << 24 << false;
    QTest::newRow("另存为") << int(res::IDC_SAVE_TEXT) << int(res::IDI_SAVE_TEXT) << 24 << false;
}

void TestHighDpi::iconsAreTheirDrawingsAtTheScreensDensity()
{
    QFETCH(int, button);
    QFETCH(int, icon);
    QFETCH(int, size);
    QFETCH(bool, captioned);
    const QImage drawing = RenderedSvg(icon, qRound(size * m_ratio));
    // Centred across the button; three pixels from its top above a caption, else centred
    // down it too. The icon may sit up to a device pixel or two off that place.
    const QRectF place = DevicePlace(*m_dialog, button, m_ratio);
    const QPointF expected(
        place.center().x() - drawing.width() / 2.0,
        captioned ? place.top() + 3 * m_ratio : place.center().y() - drawing.height() / 2.0);
    double best = 1.0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::min(best, MismatchAt(m_shot, drawing, expected.toPoint() + QPoint(dx, dy)));
    // A blurred or blocky enlargement of the plain icon misses the drawing along every edge
    // inside it; the drawing made for the density shows it all.
    QVERIFY2(best < 0.01,
             qPrintable(QStringLiteral("%1 % of the drawing's pixels differ").arg(best * 100, 0, 'f', 1)));
}

void TestHighDpi::buttonsShowNoSeamAtTheirEdges_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("fullHeight");  // its icon reaches its top and bottom edges
    QTest::newRow("扫描") << int(res::IDC_SCAN) << false;
    QTest::newRow("识别") << int(res::IDC_RECOGNIZE) << false;
    QTest::newRow("文件") << int(res::IDC_FILE_MENU) << false;
    QTest::newRow("编辑") << int(res::IDC_EDIT_MENU) << false;
    QTest::newRow("说明") << int(res::IDC_ABOUT) << false;
    QTest::newRow("左转") << int(res::IDC_ROTATE_LEFT) << true;
    QTest::newRow("清空") << int(res::IDC_CLEAR_TEXT) << true;
    QTest::newRow("另存为") << int(res::IDC_SAVE_TEXT) << true;
}

void TestHighDpi::buttonsShowNoSeamAtTheirEdges()
{
    QFETCH(int, button);
    QFETCH(bool, fullHeight);
    // The buttons show the window's background under them: at rest, nothing but their
    // content (well inside) tells where they begin and end.
    const QRect place = DevicePlace(*m_dialog, button, m_ratio).toAlignedRect();
    const int top = place.top() + 2, bottom = place.bottom() - 2;
    const int left = place.left() + 2, right = place.right() - 2;
    QList<int> seams = SeamsNear(m_shot, place.left(), top, bottom, false) +
                       SeamsNear(m_shot, place.right(), top, bottom, false);
    if (!fullHeight)
        seams += SeamsNear(m_shot, place.top(), left, right, true) +
                 SeamsNear(m_shot, place.bottom(), left, right, true);
    if (!seams.isEmpty())
        QFAIL(qPrintable(QStringLiteral("a line at %1 along the edges of %2,%3 %4×%5")
                             .arg(seams.constFirst())
                             .arg(place.x())
                             .arg(place.y())
                             .arg(place.width())
                             .arg(place.height())));
}

QTEST_MAIN(TestHighDpi)
#include "tst_HighDpi.moc"
