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
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_GUILESS_MAIN(TestPictureTurn)
#include "tst_PictureTurn.moc"
