// Phone photos with an Exif orientation: read as they are shown (Qt's own reader, told to
// honour the orientation, is the measure), for all eight orientations in either byte order;
// a quarter turn turns the picture as it is shown and leaves it upright for any program,
// on the coefficients where that is perfect and losing nothing.

#include "PictureFixtures.h"

#include "library/PictureReader.h"
#include "library/PictureTurn.h"
#include "library/PreviewCache.h"
#include "library/Thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

// Stored as the sensor lay: 64 × 48, whole MCUs of 16 both ways.
constexpr QSize kStoredSize(64, 48);
constexpr int kNear = 24;

QImage ReadByQt(const QByteArray& bytes, bool honourOrientation)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(honourOrientation);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

bool SameCells(const QImage& actual, const QImage& expected, QString* mismatch)
{
    if (actual.size() != expected.size()) {
        *mismatch = QStringLiteral("%1 × %2, expected %3 × %4")
                        .arg(actual.width())
                        .arg(actual.height())
                        .arg(expected.width())
                        .arg(expected.height());
        return false;
    }
    for (int row = 0; row < kGridCells; ++row) {
        for (int column = 0; column < kGridCells; ++column) {
            const QPoint centre((2 * column + 1) * actual.width() / (2 * kGridCells),
                                (2 * row + 1) * actual.height() / (2 * kGridCells));
            const QColor a = actual.pixelColor(centre);
            const QColor e = expected.pixelColor(centre);
            if (qAbs(a.red() - e.red()) > kNear || qAbs(a.green() - e.green()) > kNear ||
                qAbs(a.blue() - e.blue()) > kNear) {
                *mismatch = QStringLiteral("cell %1,%2 is %3, expected %4")
                                .arg(column)
                                .arg(row)
                                .arg(a.name(), e.name());
                return false;
            }
        }
    }
    return true;
}

// A portrait photo as a phone stores it: the upright grid lying on its left side, tagged
// to be turned a quarter clockwise.
QByteArray PortraitPhoneJpeg(QSize upright)
{
    return WithExifOrientation(EncodeJpeg(ColourGrid(upright).transformed(QTransform().rotate(-90))), 6);
}

}  // namespace

class TestPictureOrientation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readAsShown_data();
    void readAsShown();
    void thumbnailAndPreviewAreUpright();
    void turnTurnsAsShownAndLeavesItUpright_data();
    void turnTurnsAsShownAndLeavesItUpright();
    void turnOfAPortraitPhotoLosesNothing();
    void meaninglessOrientationIsIgnored_data();
    void meaninglessOrientationIsIgnored();

private:
    QString Write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
};

QString TestPictureOrientation::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    if (!WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPictureOrientation::readAsShown_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bigEndian");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("%d, little-endian", orientation) << orientation << false;
        QTest::addRow("%d, big-endian", orientation) << orientation << true;
    }
}

void TestPictureOrientation::readAsShown()
{
    QFETCH(int, orientation);
    QFETCH(bool, bigEndian);
    const QByteArray jpeg = WithExifOrientation(EncodeJpeg(ColourGrid(kStoredSize)), orientation, bigEndian);
    const QImage shown = ReadByQt(jpeg, true);
    QVERIFY(!shown.isNull());
    const CPictureReader reader(Write(QStringLiteral("photo.jpg"), jpeg));
    QVERIFY(reader.IsPicture());
    QCOMPARE(reader.Size(), shown.size());
    QString mismatch;
    QVERIFY2(SameCells(reader.Read(), shown, &mismatch), qPrintable(mismatch));
    // At reduced size too: the decoder is asked for the stored picture's sides.
    const QImage half = reader.Read(shown.size() / 2);
    QCOMPARE(half.size(), shown.size() / 2);
    QVERIFY2(SameCells(half, shown.scaled(half.size()), &mismatch), qPrintable(mismatch));
}

void TestPictureOrientation::thumbnailAndPreviewAreUpright()
{
    // 2048 × 1536 upright, so that the preview is decoded at a quarter of the stored size.
    const QString path = Write(QStringLiteral("portrait.jpg"), PortraitPhoneJpeg(QSize(1536, 2048)));
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(MakeThumbnail(path), &mismatch), qPrintable(mismatch));
    CPreviewCache cache;
    const QImage preview = cache.Read(path, QSize(338, 230));
    QCOMPARE(preview.size(), QSize(384, 512));
    QVERIFY2(ShowsWholeColourGrid(preview, &mismatch), qPrintable(mismatch));
}

void TestPictureOrientation::turnTurnsAsShownAndLeavesItUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("clockwise");
    for (const int orientation : {6, 8, 3, 5, 2}) {
        QTest::addRow("%d, whole MCUs, right", orientation) << orientation << kStoredSize << true;
        QTest::addRow("%d, whole MCUs, left", orientation) << orientation << kStoredSize << false;
        // Partial MCUs on every edge: decoded, turned and written again.
        QTest::addRow("%d, partial MCUs, right", orientation) << orientation << QSize(60, 44) << true;
    }
}

void TestPictureOrientation::turnTurnsAsShownAndLeavesItUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, stored);
    QFETCH(bool, clockwise);
    const QByteArray jpeg = WithExifOrientation(EncodeJpeg(ColourGrid(stored)), orientation);
    const QImage expected = ReadByQt(jpeg, true).transformed(QTransform().rotate(clockwise ? 90 : -90));
    const QString path = Write(QStringLiteral("turned.jpg"), jpeg);
    QVERIFY(TurnPictureFile(path, clockwise ? EQuarterTurn::Clockwise : EQuarterTurn::CounterClockwise));

    const QByteArray turned = ReadFileBytes(path);
    QString mismatch;
    QVERIFY2(SameCells(CPictureReader(path).Read(), expected, &mismatch), qPrintable(mismatch));
    // Upright for every program: the stored pixels are the picture as shown, whether the
    // orientation is honoured or not.
    QVERIFY2(SameCells(ReadByQt(turned, false), expected, &mismatch), qPrintable(mismatch));
    QVERIFY2(SameCells(ReadByQt(turned, true), expected, &mismatch), qPrintable(mismatch));
}

void TestPictureOrientation::turnOfAPortraitPhotoLosesNothing()
{
    const QByteArray stored = EncodeJpeg(ColourGrid(QSize(48, 64)).transformed(QTransform().rotate(-90)));
    const QString path = Write(QStringLiteral("lossless.jpg"), WithExifOrientation(stored, 6));
    QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    // On the coefficients: the maker's Exif data is kept, only its orientation is upright now.
    QVERIFY(ReadFileBytes(path).contains(QByteArray("Phone\0", 6)));
    // Three quarter turns of the picture as shown lay it as it was stored: exactly the
    // stored pixels, now to be shown as they lie.
    QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    QCOMPARE(CPictureReader(path).Read(), CPictureReader(Write(QStringLiteral("stored.jpg"), stored)).Read());
}

void TestPictureOrientation::meaninglessOrientationIsIgnored_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("0") << 0;
    QTest::newRow("9") << 9;
    QTest::newRow("65535") << 65535;
}

void TestPictureOrientation::meaninglessOrientationIsIgnored()
{
    QFETCH(int, orientation);
    const QString path = Write(QStringLiteral("odd.jpg"),
                               WithExifOrientation(EncodeJpeg(ColourGrid(kStoredSize)), orientation));
    const CPictureReader reader(path);
    QCOMPARE(reader.Size(), kStoredSize);
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(reader.Read(), &mismatch), qPrintable(mismatch));
}

QTEST_GUILESS_MAIN(TestPictureOrientation)
#include "tst_PictureOrientation.moc"
