// Thumbnails read with the real decoders from real files.

#include "PictureFixtures.h"

#include "library/Thumbnail.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What refusing a lying header may cost at most; decoding what it claims would cost 225 MB.
constexpr long kMostKilobytesToRefuse = 4 * 1024;
// A BMP opens with a file header of 14 bytes; the next header starts right behind it with its own
// size, in four bytes.
constexpr int kBmpHeaderSizeOffset = 14;
// Counted on from offset 14: header size, width and height take four bytes each and the plane
// count two, so 14 + 12 + 2 = 28.
constexpr int kBmpBitDepthOffset = 28;

// Shapes of 1:4 and 12:1: with pictures this far from each other in shape, cropping one or keeping
// its proportions can't pass for stretching it.
const QSize kPortrait(360, 1440);
const QSize kPanorama(2880, 240);
const QSize kStill(640, 480);
const QSize kPhotoOver8MB(2048, 1536);  // 12 MB when decoded whole

}  // namespace

class TestThumbnail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void stretchesWholePictureToThumbnail_data();
    void stretchesWholePictureToThumbnail();
    void acceptsHeadersOfRealPhotoSizes_data();
    void acceptsHeadersOfRealPhotoSizes();
    void isNullForWhatIsNoCompletePicture_data();
    void isNullForWhatIsNoCompletePicture();
    void refusesHugeClaimedSizeWithinFewMegabytes();
    void leavesWholePictureReadingAsItWas();
    void readsPathsOfAnySpelling_data();
    void readsPathsOfAnySpelling();

private:
    QString Place(const QString& name, const QByteArray& bytes);

    // Replaced by init() for every test and every data row, so no row finds a file that another
    // one placed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestThumbnail::init()
{
    // Assigning the new folder destroys the earlier QTemporaryDir, which removes its folder with
    // all the files in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns the absolute path of the new file. The name may contain folders, which are made first:
// "拍摄图片/扫描 第一页.jpg" needs one before it can be written.
QString TestThumbnail::Place(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QVERIFY can't be used here: on failure it returns without a value, and this method has to
    // return a path. Ending the program also keeps a missing fixture from passing as a refused
    // picture.
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestThumbnail::stretchesWholePictureToThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // These same bytes go under three names (.jpg, .bmp and no ending), so a row that fails alone
    // fails because of the name.
    const QByteArray portraitJpeg = EncodeJpeg(ColourGrid(kPortrait));
    QTest::newRow("tall portrait JPEG") << "portrait.jpg" << portraitJpeg;
    QTest::newRow("wide panorama JPEG") << "panorama.jpg" << EncodeJpeg(ColourGrid(kPanorama));
    QTest::newRow("tall portrait BMP") << "portrait.bmp" << EncodeBmp(ColourGrid(kPortrait));
    QTest::newRow("wide panorama BMP") << "panorama.bmp" << EncodeBmp(ColourGrid(kPanorama));
    QTest::newRow("progressive JPEG, several scans")
        << "progressive.jpg" << EncodeJpeg(ColourGrid(kStill), true);
    QTest::newRow("JPEG named .bmp") << "disguised.bmp" << portraitJpeg;
    QTest::newRow("JPEG without an ending") << "no-ending" << portraitJpeg;
    QTest::newRow("BMP named .jpg") << "disguised.jpg" << EncodeBmp(ColourGrid(kStill));
    QTest::newRow("JPEG with a preview that has its own end marker")
        << "with-preview.jpg"
        << WithEmbeddedPreview(EncodeJpeg(ColourGrid(kStill)), NoisyJpeg(QSize(64, 48)));
    QTest::newRow("JPEG with data appended after its end")
        << "appended.jpg" << EncodeJpeg(ColourGrid(kStill)) + NoisyJpeg(QSize(32, 32));
}

void TestThumbnail::stretchesWholePictureToThumbnail()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    const QImage thumbnail = MakeThumbnail(Place(name, bytes));

    QVERIFY(!thumbnail.isNull());
    // One size for all shapes: 360 × 1440 and 2880 × 240 must both fill the whole thumbnail, with
    // no border and no kept proportions.
    QCOMPARE(thumbnail.size(), QSize(kThumbnailWidth, kThumbnailHeight));
    QCOMPARE(thumbnail.format(), QImage::Format_RGB32);
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(thumbnail, &mismatch), qPrintable(mismatch));
}

void TestThumbnail::acceptsHeadersOfRealPhotoSizes_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::newRow("8000 × 6000 landscape") << QSize(8000, 6000);
    QTest::newRow("6000 × 8000 portrait") << QSize(6000, 8000);
    // 11648 × 8736 is 101,756,928 pixels, or about 407 MB if decoded whole at four bytes a pixel.
    QTest::newRow("100 megapixels, 11648 × 8736") << QSize(11648, 8736);
}

// Only the header tells the size: the memory limit acts before any data is decoded, and
// the decoder fills what the little data leaves out with grey.
void TestThumbnail::acceptsHeadersOfRealPhotoSizes()
{
    QFETCH(QSize, claimed);
    const QByteArray jpeg =
        WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), claimed.width(), claimed.height());

    const QImage thumbnail = MakeThumbnail(Place(QStringLiteral("large.jpg"), jpeg));

    // The colour grid isn't looked for here, since nearly all of the picture is the decoder's
    // filling.
    QVERIFY(!thumbnail.isNull());
    QCOMPARE(thumbnail.size(), QSize(kThumbnailWidth, kThumbnailHeight));
}

void TestThumbnail::isNullForWhatIsNoCompletePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: no file at all
    const QByteArray jpeg = NoisyJpeg(kStill);
    const QByteArray bmp = EncodeBmp(ColourGrid(kStill));

    QTest::newRow("no such file") << "missing.jpg" << QByteArray();
    // QByteArray("") is empty but not null, so this row does get a file, of zero bytes; the null
    // array above leaves the name without one.
    QTest::newRow("zero bytes") << "empty.jpg" << QByteArray("");
    QTest::newRow("JPEG cut inside its header") << "cut-header.jpg" << jpeg.left(300);
    QTest::newRow("JPEG cut inside its data") << "cut-data.jpg" << jpeg.left(jpeg.size() / 2);
    // A JPEG's end marker is its last two bytes, so all the picture data is still there and only
    // the marker tells that the file is incomplete.
    QTest::newRow("JPEG lacking only its end marker") << "cut-end.jpg" << jpeg.left(jpeg.size() - 2);
    // The cut is measured on the picture without its preview. What is left contains an end marker,
    // but it is the preview's and must not count as the picture's.
    QTest::newRow("cut JPEG whose preview is complete")
        << "cut-preview.jpg" << WithEmbeddedPreview(jpeg, NoisyJpeg(QSize(64, 48))).left(jpeg.size() / 2);
    QTest::newRow("text named .jpg") << "notes.jpg"
                                     << QStringLiteral("这不是图片\nnot a picture either\n").toUtf8();
    QTest::newRow("JPEG header claiming 60000 × 60000")
        << "huge.jpg" << WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), 60000, 60000);
    QTest::newRow("BMP with a wrong header size")
        << "bad-header.bmp" << WithBmpField(bmp, kBmpHeaderSizeOffset, 4, 7);
    // BMP knows depths such as 1, 4, 8, 16, 24 and 32 bits; 13 is none of them.
    QTest::newRow("BMP with an impossible bit depth")
        << "bad-depth.bmp" << WithBmpField(bmp, kBmpBitDepthOffset, 2, 13);
}

void TestThumbnail::isNullForWhatIsNoCompletePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = bytes.isNull() ? m_dir->filePath(name) : Place(name, bytes);

    QVERIFY(MakeThumbnail(path).isNull());
}

void TestThumbnail::refusesHugeClaimedSizeWithinFewMegabytes()
{
    const QString warmUp = Place(QStringLiteral("warm-up.jpg"), EncodeJpeg(ColourGrid(kStill)));
    // Even at an eighth of its size this claim is 7500 × 7500 pixels, which at four bytes each
    // makes the 225 MB named at the limit above.
    const QString huge = Place(QStringLiteral("huge.jpg"),
                               WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), 60000, 60000));

    // A process's peak memory never falls again, so it is measured in a separate process, where
    // the pictures decoded by other tests haven't raised it already.
    QProcess probe;
    probe.start(QStringLiteral(PICTURE_MEMORY_PROBE), {warmUp, huge, QStringLiteral("thumbnail")});
    QVERIFY(probe.waitForFinished());
    // The exit code means something only after a normal exit, so both are asked; what the probe
    // wrote to its error output becomes the failure message.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             probe.readAllStandardError().constData());
    // The probe answers with two words parted by one space, the outcome and then the growth in kB,
    // as in "null 512".
    const QList<QByteArray> answer = probe.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(answer.size(), 2);

    const long grownKilobytes = answer.at(1).toLong();
    QVERIFY2(grownKilobytes <= kMostKilobytesToRefuse,
             qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(grownKilobytes)));
    QCOMPARE(answer.at(0), QByteArray("null"));
}

// Qt's allocation limit holds for the whole process: making thumbnails, refused or not,
// leaves it as it was for every other reader.
void TestThumbnail::leavesWholePictureReadingAsItWas()
{
    const int limitBefore = QImageReader::allocationLimit();
    const QString huge = Place(QStringLiteral("huge.jpg"),
                               WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), 60000, 60000));
    const QString photo = Place(QStringLiteral("photo.jpg"), EncodeJpeg(ColourGrid(kPhotoOver8MB)));
    // One refused and one finished thumbnail, so that both ways out of MakeThumbnail have to put
    // the limit back.
    QVERIFY(MakeThumbnail(huge).isNull());
    QVERIFY(!MakeThumbnail(photo).isNull());

    QCOMPARE(QImageReader::allocationLimit(), limitBefore);
    // Reading the whole 12 MB picture shows the limit at work: under a smaller one left behind,
    // read() would give a null image, whose size isn't kPhotoOver8MB.
    QCOMPARE(QImageReader(photo).read().size(), kPhotoOver8MB);
}

void TestThumbnail::readsPathsOfAnySpelling_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "page one  two .jpg";
    QTest::newRow("quotes") << "it's \"page\" `1`.jpg";
    QTest::newRow("Chinese folder and name") << "拍摄图片/扫描 第一页.jpg";
    QTest::newRow("shell characters") << "$HOME;&|*?[a].jpg";
    QTest::newRow("leading dash") << "-page.jpg";
}

void TestThumbnail::readsPathsOfAnySpelling()
{
    QFETCH(QString, name);

    // The picture is the same in every row, so only the spelling of the path can make a
    // difference.
    const QImage thumbnail = MakeThumbnail(Place(name, EncodeJpeg(ColourGrid(kStill))));

    QVERIFY(!thumbnail.isNull());
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(thumbnail, &mismatch), qPrintable(mismatch));
}

QTEST_GUILESS_MAIN(TestThumbnail)
#include "tst_Thumbnail.moc"
