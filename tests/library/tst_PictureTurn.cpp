// Quarter turns of pictures and of their files, checked against independent oracles:
// jpegtran's perfect lossless rotation, and the decoded original turned by Qt.

#include "FullDisk.h"
#include "PictureFixtures.h"

#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "library/PictureTurn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <limits>
#include <memory>

namespace {

const QSize kStill(640, 480);
const QSize kNotWholeMcus(650, 487);
// Mean difference per channel that a re-encoded picture may keep from its original.
constexpr double kMostMeanDifference = 6.0;

QImage Decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

double MeanDifference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

QImage QtTurned(const QImage& image, EQuarterTurn turn)
{
    return image.transformed(QTransform().rotate(turn == EQuarterTurn::Clockwise ? 90 : 270));
}

}  // namespace

class TestPictureTurn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void stillTurnsExactlyAsJpegtranPerfect_data();
    void stillTurnsExactlyAsJpegtranPerfect();
    void fourTurnsOfStillGiveItsPixelsBack();
    void jpegOfPartialMcusIsTurnedByDecoding_data();
    void jpegOfPartialMcusIsTurnedByDecoding();
    void bmpStaysBmpAndLosesNothing();
    void failedRewriteLeavesFileAsItWas_data();
    void failedRewriteLeavesFileAsItWas();
    void turnBudgetGrowsWithTheFileNotWithItsHeader_data();
    void turnBudgetGrowsWithTheFileNotWithItsHeader();
    void photoOf64MegapixelsTurnsBothWays();
    void pictureNamedNearTheLongestNameTurns_data();
    void pictureNamedNearTheLongestNameTurns();

private:
    QString Place(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPictureTurn::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPictureTurn::Place(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestPictureTurn::stillTurnsExactlyAsJpegtranPerfect_data()
{
    QTest::addColumn<int>("turn");
    QTest::addColumn<QString>("degrees");
    QTest::addColumn<QByteArray>("original");
    const QByteArray still = NoisyJpeg(kStill);
    const QByteArray progressive = EncodeJpeg(ColourGrid(kStill), true);
    QTest::newRow("right") << int(EQuarterTurn::Clockwise) << "90" << still;
    QTest::newRow("left") << int(EQuarterTurn::CounterClockwise) << "270" << still;
    QTest::newRow("progressive, right") << int(EQuarterTurn::Clockwise) << "90" << progressive;
}

void TestPictureTurn::stillTurnsExactlyAsJpegtranPerfect()
{
    QFETCH(int, turn);
    QFETCH(QString, degrees);
    QFETCH(QByteArray, original);
    const QString path = Place(QStringLiteral("still.jpg"), original);

    QProcess jpegtran;
    jpegtran.start(QStringLiteral("jpegtran"),
                   {QStringLiteral("-rotate"), degrees, QStringLiteral("-perfect"), path});
    QVERIFY(jpegtran.waitForFinished());
    QCOMPARE(jpegtran.exitCode(), 0);
    const QImage expected = Decoded(jpegtran.readAllStandardOutput());
    QCOMPARE(expected.size(), kStill.transposed());

    QVERIFY(TurnPictureFile(path, EQuarterTurn(turn)));
    QCOMPARE(Decoded(ReadFileBytes(path)), expected);
}

void TestPictureTurn::fourTurnsOfStillGiveItsPixelsBack()
{
    const QByteArray original = NoisyJpeg(kStill);
    const QString path = Place(QStringLiteral("still.jpg"), original);

    for (int i = 0; i < 4; ++i)
        QVERIFY(TurnPictureFile(path, EQuarterTurn::CounterClockwise));

    QCOMPARE(Decoded(ReadFileBytes(path)), Decoded(original));
}

void TestPictureTurn::jpegOfPartialMcusIsTurnedByDecoding_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::newRow("baseline") << false;
    QTest::newRow("progressive") << true;
}

void TestPictureTurn::jpegOfPartialMcusIsTurnedByDecoding()
{
    QFETCH(bool, progressive);
    const QByteArray original = EncodeJpeg(ColourGrid(kNotWholeMcus), progressive);
    const QString path = Place(QStringLiteral("odd.jpg"), original);

    QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    const QImage once = Decoded(ReadFileBytes(path));
    const QImage expected = QtTurned(Decoded(original), EQuarterTurn::Clockwise);
    QCOMPARE(once.size(), expected.size());
    QVERIFY(MeanDifference(once, expected) < kMostMeanDifference);

    for (int i = 0; i < 3; ++i)
        QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    const QImage back = Decoded(ReadFileBytes(path));
    QCOMPARE(back.size(), kNotWholeMcus);
    QVERIFY(MeanDifference(back, Decoded(original)) < kMostMeanDifference);
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(back, &mismatch), qPrintable(mismatch));
}

void TestPictureTurn::bmpStaysBmpAndLosesNothing()
{
    const QImage original = ColourGrid(QSize(321, 203));
    const QString path = Place(QStringLiteral("scan.bmp"), EncodeBmp(original));

    QVERIFY(TurnPictureFile(path, EQuarterTurn::CounterClockwise));

    const QByteArray turned = ReadFileBytes(path);
    QVERIFY(turned.startsWith("BM"));
    QCOMPARE(CPictureReader(path).Format(), EPictureFormat::Bmp);
    QCOMPARE(Decoded(turned), QtTurned(original, EQuarterTurn::CounterClockwise));
}

void TestPictureTurn::failedRewriteLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("name");
    for (const char* obstacle : {"read-only file", "full disk"}) {
        QTest::addRow("%s, still", obstacle) << obstacle << "still.jpg";
        QTest::addRow("%s, re-encoded JPEG", obstacle) << obstacle << "odd.jpg";
        QTest::addRow("%s, BMP", obstacle) << obstacle << "scan.bmp";
    }
}

void TestPictureTurn::failedRewriteLeavesFileAsItWas()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, name);
    const QByteArray original = name == QLatin1String("still.jpg")     ? NoisyJpeg(kStill)
                                : name.endsWith(QLatin1String(".bmp")) ? EncodeBmp(ColourGrid(kStill))
                                                                       : NoisyJpeg(kNotWholeMcus);
    const QString path = Place(name, original);

    bool turned = true;
    if (obstacle == QLatin1String("read-only file")) {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        turned = TurnPictureFile(path, EQuarterTurn::Clockwise);
    } else {
        const CScopedFullDisk fullDisk(original.size() / 2);
        turned = TurnPictureFile(path, EQuarterTurn::Clockwise);
    }

    QVERIFY(!turned);
    QCOMPARE(ReadFileBytes(path), original);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{name});
}

void TestPictureTurn::turnBudgetGrowsWithTheFileNotWithItsHeader_data()
{
    constexpr qint64 kMiB = qint64(1) << 20;
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<qint64>("needed");  // what the turn holds at once, for source or result
    QTest::addColumn<bool>("fits");
    // 9248 × 6936 decoded whole at 4 bytes a pixel, and 11648 × 8736 (100 MP) likewise, with
    // its coefficients too when it is progressive.
    const qint64 photo64 = qint64(9248) * 6936 * 4;
    const qint64 photo100 = qint64(11648) * 8736 * 4;
    const qint64 progressive100 = photo100 + qint64(11648) * 8736 * 3;
    QTest::newRow("64 MP photo of 8 MB") << 8 * kMiB << photo64 << true;
    QTest::newRow("64 MP photo of 2 MB (a page, mostly white)") << 2 * kMiB << photo64 << true;
    QTest::newRow("100 MP photo of 12 MB") << 12 * kMiB << photo100 << true;
    QTest::newRow("100 MP progressive photo of 12 MB") << 12 * kMiB << progressive100 << true;
    QTest::newRow("any file within the reader's own budget") << qint64(600) << 200 * kMiB << true;
    QTest::newRow("600-byte header claiming 64 MP") << qint64(600) << photo64 << false;
    QTest::newRow("600-byte header claiming 30000 × 30000")
        << qint64(600) << qint64(30000) * 30000 * 4 << false;
    QTest::newRow("256 MiB file claiming 30000 × 30000") << 256 * kMiB << qint64(30000) * 30000 * 4 << false;
    QTest::newRow("largest file size: no overflow")
        << std::numeric_limits<qint64>::max() << 768 * kMiB << true;
}

void TestPictureTurn::turnBudgetGrowsWithTheFileNotWithItsHeader()
{
    QFETCH(qint64, fileBytes);
    QFETCH(qint64, needed);
    QFETCH(bool, fits);
    QCOMPARE(needed <= TurnBudgetBytes(fileBytes), fits);
    QVERIFY(TurnBudgetBytes(fileBytes) <= kMaxTurnBudgetBytes);
}

void TestPictureTurn::photoOf64MegapixelsTurnsBothWays()
{
    // 6936 rows are not whole MCUs of 16: the right turn can't be lossless and decodes the
    // photo whole (245 MiB), past the reader's own budget. Rows of noise repeated, so that
    // it compresses as a detailed photo does and costs little to make.
    const QSize size(9248, 6936);
    constexpr int kNoisyRows = 61;
    QImage noise(size.width(), kNoisyRows, QImage::Format_RGB32);
    QRandomGenerator random(9248);
    for (int y = 0; y < kNoisyRows; ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        random.fillRange(line, size.width());
        for (int x = 0; x < size.width(); ++x)
            line[x] = (line[x] & 0x3F3F3Fu) + 0xFF404040u;  // the grain of a real photo's detail
    }
    QImage photo(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(photo.scanLine(y), noise.constScanLine(y % kNoisyRows), size_t(photo.bytesPerLine()));
    const QByteArray original = EncodeJpeg(photo);
    photo = QImage();
    QVERIFY2(original.size() < 64 << 20, "the fixture is larger than a real photo");

    // Right, by decoding; then left from the photo as it was, on its coefficients.
    const QString path = Place(QStringLiteral("photo.jpg"), original);
    QVERIFY(TurnPictureFile(path, EQuarterTurn::Clockwise));
    QCOMPARE(CPictureReader(path).Size(), size.transposed());
    Place(QStringLiteral("photo.jpg"), original);
    QVERIFY(TurnPictureFile(path, EQuarterTurn::CounterClockwise));
    QCOMPARE(CPictureReader(path).Size(), size.transposed());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("photo.jpg")});
}

void TestPictureTurn::pictureNamedNearTheLongestNameTurns_data()
{
    QTest::addColumn<int>("nameBytes");
    for (const int bytes : {249, 252, 255})
        QTest::addRow("%d bytes", bytes) << bytes;
}

void TestPictureTurn::pictureNamedNearTheLongestNameTurns()
{
    QFETCH(int, nameBytes);
    // Three-byte characters as far as they go, so that the name is counted in bytes.
    const QString ending = QStringLiteral(".jpg");
    const int wide = (nameBytes - int(ending.size())) / 3;
    const QString name =
        QString(wide, QChar(0x56FE)) + QString(nameBytes - 4 - 3 * wide, QLatin1Char('a')) + ending;
    QCOMPARE(QFile::encodeName(name).size(), nameBytes);
    const QString still = Place(name, NoisyJpeg(kStill));
    const QString odd = Place(QStringLiteral("b") + name.mid(1), NoisyJpeg(kNotWholeMcus));

    QVERIFY(TurnPictureFile(still, EQuarterTurn::Clockwise));
    QVERIFY(TurnPictureFile(odd, EQuarterTurn::CounterClockwise));

    QCOMPARE(CPictureReader(still).Size(), kStill.transposed());
    QCOMPARE(CPictureReader(odd).Size(), kNotWholeMcus.transposed());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

QTEST_GUILESS_MAIN(TestPictureTurn)
#include "tst_PictureTurn.moc"
