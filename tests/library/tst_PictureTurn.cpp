// Quarter turns of pictures and of their files, checked against independent oracles:
// jpegtran's perfect lossless rotation, and the decoded original turned by Qt.

#include "FullDisk.h"
#include "LibjpegFixtures.h"
#include "PictureFixtures.h"

#include "library/JpegCompleteness.h"
#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "library/PictureTurn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

const QSize kStill(640, 480);
const QSize kNotWholeMcus(650, 487);
// Whole MCUs of 8 (4:4:4) but not of 16 (4:2:0) both ways.
const QSize kWholeBlocks(648, 488);
// Mean difference per channel that a re-encoded picture may keep from its original.
constexpr double kMostMeanDifference = 6.0;
// The edge strip a transform on the coefficients leaves garbled when its MCUs are partial.
constexpr int kEdgeStrip = 16;
// How long jpegtran may take on a loaded machine.
constexpr int kToolDeadlineMs = 120'000;

QImage Decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

double MeanDifference(const QImage& a, const QImage& b, QRect within = QRect())
{
    if (within.isNull())
        within = a.rect();
    qint64 sum = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * within.width() * within.height());
}

// The worst mean difference over the four edge strips, each kEdgeStrip wide.
double WorstEdgeDifference(const QImage& a, const QImage& b)
{
    const int w = a.width();
    const int h = a.height();
    double worst = 0;
    for (const QRect strip : {QRect(0, 0, kEdgeStrip, h), QRect(w - kEdgeStrip, 0, kEdgeStrip, h),
                              QRect(0, 0, w, kEdgeStrip), QRect(0, h - kEdgeStrip, w, kEdgeStrip)})
        worst = std::max(worst, MeanDifference(a, b, strip));
    return worst;
}

// Waves across and down the picture, smooth enough for JPEG to keep: a block moved to the
// wrong place or left unturned shows anywhere in it, unlike in a cell of one colour.
QImage Waves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const auto wave = [](int at, double period) { return int(128 + 100 * std::sin(2 * M_PI * at / period)); };
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(wave(x, 61), wave(y, 47), wave(x + 2 * y, 89));
    }
    return image;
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
    void photoThatTurnsLosslesslyIsNeverReencoded_data();
    void photoThatTurnsLosslesslyIsNeverReencoded();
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
    QTest::addColumn<QSize>("size");
    const QByteArray still = NoisyJpeg(kStill);
    const QByteArray progressive = EncodeJpeg(ColourGrid(kStill), true);
    // Blocks of 8 that are no MCUs of 16: a 4:4:4 picture turns on them both ways.
    const QByteArray blocks = EncodeWithLibjpeg(ColourGrid(kWholeBlocks), EJpegLayout::Ycc444, false);
    QTest::newRow("right") << int(EQuarterTurn::Clockwise) << "90" << still << kStill;
    QTest::newRow("left") << int(EQuarterTurn::CounterClockwise) << "270" << still << kStill;
    QTest::newRow("progressive, right") << int(EQuarterTurn::Clockwise) << "90" << progressive << kStill;
    QTest::newRow("4:4:4 of whole blocks, right")
        << int(EQuarterTurn::Clockwise) << "90" << blocks << kWholeBlocks;
    QTest::newRow("4:4:4 of whole blocks, left")
        << int(EQuarterTurn::CounterClockwise) << "270" << blocks << kWholeBlocks;
}

void TestPictureTurn::stillTurnsExactlyAsJpegtranPerfect()
{
    QFETCH(int, turn);
    QFETCH(QString, degrees);
    QFETCH(QByteArray, original);
    QFETCH(QSize, size);
    const QString path = Place(QStringLiteral("still.jpg"), original);
    // The oracle writes a file of its own: its answer never passes through a pipe, and
    // either side cut short is named before any pixel is compared.
    const QString oraclePath = m_dir->filePath(QStringLiteral("jpegtran.jpg"));

    QProcess jpegtran;
    jpegtran.setStandardInputFile(QProcess::nullDevice());
    jpegtran.start(QStringLiteral("jpegtran"),
                   {QStringLiteral("-rotate"), degrees, QStringLiteral("-perfect"),
                    QStringLiteral("-outfile"), oraclePath, path});
    QVERIFY(jpegtran.waitForFinished(kToolDeadlineMs));
    QCOMPARE(jpegtran.exitCode(), 0);
    const QByteArray oracle = ReadFileBytes(oraclePath);
    QVERIFY2(IsCompleteJpeg(oracle), "jpegtran's turn is cut short");
    const QImage expected = Decoded(oracle);
    QCOMPARE(expected.size(), size.transposed());

    QVERIFY(TurnPictureFile(path, EQuarterTurn(turn)));
    const QByteArray turned = ReadFileBytes(path);
    QVERIFY2(IsCompleteJpeg(turned), "the turned file is cut short");
    QCOMPARE(Decoded(turned), expected);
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
    QTest::addColumn<int>("turn");
    QTest::newRow("baseline, right") << false << int(EQuarterTurn::Clockwise);
    QTest::newRow("baseline, left") << false << int(EQuarterTurn::CounterClockwise);
    QTest::newRow("progressive, right") << true << int(EQuarterTurn::Clockwise);
}

void TestPictureTurn::jpegOfPartialMcusIsTurnedByDecoding()
{
    QFETCH(bool, progressive);
    QFETCH(int, turn);
    const QByteArray original = EncodeJpeg(Waves(kNotWholeMcus), progressive);
    const QString path = Place(QStringLiteral("odd.jpg"), original);

    QVERIFY(TurnPictureFile(path, EQuarterTurn(turn)));
    const QImage once = Decoded(ReadFileBytes(path));
    const QImage expected = QtTurned(Decoded(original), EQuarterTurn(turn));
    QCOMPARE(once.size(), expected.size());
    QVERIFY(MeanDifference(once, expected) < kMostMeanDifference);
    // A transform on the coefficients that is not perfect shifts the picture by the partial
    // MCU's pixels and garbles the partial MCUs it moves to an edge, which waves show and
    // cells of one colour would hide: every edge strip must match as well as the whole.
    QVERIFY2(WorstEdgeDifference(once, expected) < kMostMeanDifference,
             qPrintable(QString::number(WorstEdgeDifference(once, expected))));

    for (int i = 0; i < 3; ++i)
        QVERIFY(TurnPictureFile(path, EQuarterTurn(turn)));
    const QImage back = Decoded(ReadFileBytes(path));
    QCOMPARE(back.size(), kNotWholeMcus);
    QVERIFY(MeanDifference(back, Decoded(original)) < kMostMeanDifference);
    QVERIFY(WorstEdgeDifference(back, Decoded(original)) < kMostMeanDifference);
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

void TestPictureTurn::photoThatTurnsLosslesslyIsNeverReencoded_data()
{
    // 36 MP in 4:4:4 of whole blocks both ways: its coefficients (216 MB) are past the
    // budget that a file this small earns, while its decoded pixels (144 MB) are not.
    const QByteArray photo = EncodeWithLibjpeg(ColourGrid(QSize(6000, 6000)), EJpegLayout::Ycc444, false);
    QTest::addColumn<int>("turn");
    QTest::addColumn<QByteArray>("original");
    QTest::newRow("right") << int(EQuarterTurn::Clockwise) << photo;
    QTest::newRow("left") << int(EQuarterTurn::CounterClockwise) << photo;
}

void TestPictureTurn::photoThatTurnsLosslesslyIsNeverReencoded()
{
    // A perfect turn can't be made within the budget, and decoding and encoding the photo
    // again would lose in silence what a perfect turn keeps: the file stays as it was.
    QFETCH(int, turn);
    QFETCH(QByteArray, original);
    const QString path = Place(QStringLiteral("photo.jpg"), original);
    const CPictureReader reader(path);
    QVERIFY(reader.CoefficientBytes() > TurnBudgetBytes(original.size()));
    QVERIFY(qint64(reader.Size().width()) * reader.Size().height() * 4 < TurnBudgetBytes(original.size()));

    QVERIFY(CanTurnLosslessly(reader, EQuarterTurn(turn)));
    QVERIFY(!TurnPictureFile(path, EQuarterTurn(turn)));
    QCOMPARE(ReadFileBytes(path), original);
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
