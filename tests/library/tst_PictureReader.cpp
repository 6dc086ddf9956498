// The one reader of picture files, with real encoders' files and with what a user's
// folder can hold besides: FIFOs, links to devices, sparse giants, lying headers, endless
// scans, cut-short files.

#include "LibjpegFixtures.h"
#include "PictureFixtures.h"

#include "library/JpegDecoder.h"
#include "library/PictureReader.h"
#include "library/PictureTurn.h"
#include "library/Thumbnail.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

// What refusing a lying header may cost at most, in a process of its own.
constexpr long kMostKilobytesToRefuse = 4 * 1024;
const QSize kStill(640, 480);
const QSize kPreview(338, 230);
// The cast comes before the shift because 3 << 30 doesn't fit a 32-bit int; the result is
// 3221225472 bytes.
constexpr qint64 kSparseBytes = qint64(3) << 30;

QByteArray EncodeWithQt(const QImage& image, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // qFatal() ends the whole run. QVERIFY can't stand here: on failure it returns without a
    // value, and this function has to return one.
    if (!QImageWriter(&buffer, format).write(image))
        qFatal("cannot encode a %s fixture", format.constData());
    return bytes;
}

// RGBA64 holds 16 bits a channel, so the PNG is written with 16 bits too.
QByteArray Png16(QSize size)
{
    return EncodeWithQt(ColourGrid(size).convertToFormat(QImage::Format_RGBA64), "png");
}

// Few real pixels keep the file small, whatever size its header is later made to claim.
QByteArray SmallJpeg(EJpegLayout layout, bool progressive)
{
    return EncodeWithLibjpeg(ColourGrid(QSize(16, 16)), layout, progressive);
}

// The lying headers: a few hundred bytes each claiming a picture whose decoding would hold
// hundreds of megabytes, most of it the coefficient store.
struct Liar {
    const char* name;
    QByteArray bytes;
};

// Progressive decoding keeps every coefficient, at two bytes each, until the scans are through. At
// 11000 × 11000 that is 726 MB for three full components and 968 MB for four; 11648 × 8736 in
// 4:2:0 has 1.5 samples a pixel, about 305 MB. The last entry tells the truth about its size and
// is to be refused for its number of scans.
QList<Liar> Liars()
{
    return {
        {"progressive 4:4:4 claiming 11000 × 11000",
         WithClaimedFrameSize(SmallJpeg(EJpegLayout::Ycc444, true), QSize(11000, 11000))},
        {"progressive CMYK claiming 11000 × 11000",
         WithClaimedFrameSize(SmallJpeg(EJpegLayout::Cmyk, true), QSize(11000, 11000))},
        {"progressive 4:2:0 claiming 11648 × 8736",
         WithClaimedFrameSize(SmallJpeg(EJpegLayout::Ycc420, true), QSize(11648, 8736))},
        {"baseline claiming 60000 × 60000",
         WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), 60000, 60000)},
        {"last scan repeated to 1000 scans",
         WithLastScanRepeated(EncodeJpeg(ColourGrid(QSize(512, 512)), true), 1000)},
    };
}

// The BMP stored top row first, as its negative height says: the same picture in the
// other row order that the format allows.
QByteArray TopDownBmp(const QByteArray& bmp)
{
    // BMP numbers are stored low byte first. The offsets read below are those of the pixel data's
    // start, the width, the height and the bits per pixel. The height has to come in positive,
    // since it also counts the rows to copy.
    const auto field = [&bmp](int offset) { return qFromLittleEndian<qint32>(bmp.constData() + offset); };
    const int pixels = field(10);
    const int width = field(18);
    const int height = field(22);
    const int bitDepth = qFromLittleEndian<quint16>(bmp.constData() + 28);
    // Rows are padded to a multiple of 4 bytes. For three pixels of 24 bits, (72 + 31) / 32 = 3,
    // and 3 * 4 = 12 bytes hold the 9 of the pixels.
    const int rowBytes = (width * bitDepth + 31) / 32 * 4;
    // A height of 480 becomes -480, stored as 0xFFFFFE20. The rows are then read from bmp and not
    // from the new array, where a row could be overwritten before it was copied.
    QByteArray topDown = WithBmpField(bmp, 22, 4, quint32(-height));
    for (int row = 0; row < height; ++row)
        std::memcpy(topDown.data() + pixels + qsizetype(row) * rowBytes,
                    bmp.constData() + pixels + qsizetype(height - 1 - row) * rowBytes, size_t(rowBytes));
    return topDown;
}

}  // namespace

// Fixtures go into a folder made fresh for each row and are put to the uses a picture has: read
// whole, read for a given size, made into a thumbnail, turned. Good pictures are judged by their
// colour grid, so one decoded only in part fails though its size is right. Bad ones must be
// refused in every use, and what refusing costs in memory is measured in a separate process.
class TestPictureReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void readsEveryKindWhole_data();
    void readsEveryKindWhole();
    void decodesJpegNoSmallerThanAsked_data();
    void decodesJpegNoSmallerThanAsked();
    void fiftyMegapixelProgressivePhotoStillOpens();
    void refusesWhatIsNoPictureForEveryUse_data();
    void refusesWhatIsNoPictureForEveryUse();
    void lyingHeadersCostFewMegabytesInEveryUse_data();
    void lyingHeadersCostFewMegabytesInEveryUse();
    void scanCapIsExact();

private:
    QString Place(const QString& name, const QByteArray& bytes);
    QString MakeSpecial(const QString& kind);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPictureReader::init()
{
    // Assigning destroys the previous QTemporaryDir, which deletes its folder, so the fixtures of
    // one row are gone before the next row starts.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPictureReader::Place(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Files that are no regular picture file at all.
QString TestPictureReader::MakeSpecial(const QString& kind)
{
    if (kind == QLatin1String("fifo")) {
        const QString path = m_dir->filePath(QStringLiteral("x.jpg"));
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        return path;
    }
    // /dev/zero never ends, so reading through this link to the end of the file would never
    // finish.
    if (kind == QLatin1String("zero")) {
        const QString path = m_dir->filePath(QStringLiteral("z.jpg"));
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            qFatal("cannot link to /dev/zero");
        return path;
    }
    if (kind == QLatin1String("sparse")) {
        // A real picture at its start, then nothing but a hole up to 3 GB.
        QFile file(Place(QStringLiteral("sparse.jpg"), EncodeJpeg(ColourGrid(kStill))));
        // Growing the file writes no data, so where the file system keeps holes the 3 GB take up
        // hardly any space. The file isn't open; resize() works on it by name.
        if (!file.resize(kSparseBytes))
            qFatal("cannot make a sparse file");
        return file.fileName();
    }
    // Reached for "folder", and equally for any kind not named above.
    const QString folder = m_dir->filePath(QStringLiteral("folder.jpg"));
    QDir().mkpath(folder);
    return folder;
}

void TestPictureReader::readsEveryKindWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    const QImage grid = ColourGrid(kStill);
    const auto jpeg = int(EPictureFormat::Jpeg);
    QTest::newRow("baseline JPEG 4:2:0") << EncodeJpeg(grid) << kStill << jpeg;
    QTest::newRow("progressive JPEG 4:2:0") << EncodeJpeg(grid, true) << kStill << jpeg;
    QTest::newRow("progressive JPEG 4:4:4")
        << EncodeWithLibjpeg(grid, EJpegLayout::Ycc444, true) << kStill << jpeg;
    QTest::newRow("CMYK JPEG") << EncodeWithLibjpeg(grid, EJpegLayout::Cmyk, false) << kStill << jpeg;
    QTest::newRow("progressive CMYK JPEG")
        << EncodeWithLibjpeg(grid, EJpegLayout::Cmyk, true) << kStill << jpeg;
    QTest::newRow("BMP") << EncodeBmp(grid) << kStill << int(EPictureFormat::Bmp);
    // The negative height must still come out as 480 rows, and the colour grid would show a
    // picture standing on its head.
    QTest::newRow("top-down BMP") << TopDownBmp(EncodeBmp(grid)) << kStill << int(EPictureFormat::Bmp);
    QTest::newRow("16-bit PNG 1200 × 900")
        << Png16(QSize(1200, 900)) << QSize(1200, 900) << int(EPictureFormat::Other);
    QTest::newRow("PNG 4000 × 3000") << EncodeWithQt(ColourGrid(QSize(4000, 3000)), "png")
                                     << QSize(4000, 3000) << int(EPictureFormat::Other);
}

// Every kind opens for the preview and the thumbnail alike: a picture that shows in the
// preview also gets its thumbnail.
void TestPictureReader::readsEveryKindWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(int, format);
    // The name has no extension, so the format compared below can't come from it.
    const QString path = Place(QStringLiteral("picture"), bytes);

    const CPictureReader reader(path);
    QCOMPARE(int(reader.Format()), format);
    QCOMPARE(reader.Size(), size);
    QString mismatch;
    const QImage whole = reader.Read();
    QCOMPARE(whole.size(), size);
    QVERIFY2(ShowsWholeColourGrid(whole, &mismatch), qPrintable(mismatch));
    // Its size isn't compared, since a picture may be decoded larger than asked;
    // decodesJpegNoSmallerThanAsked() checks the sizes.
    const QImage preview = reader.Read(kPreview);
    QVERIFY2(ShowsWholeColourGrid(preview, &mismatch), qPrintable(mismatch));
    const QImage thumbnail = MakeThumbnail(path);
    QCOMPARE(thumbnail.size(), kThumbnailSize);
    QVERIFY2(ShowsWholeColourGrid(thumbnail, &mismatch), qPrintable(mismatch));
}

void TestPictureReader::decodesJpegNoSmallerThanAsked_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("decoded");
    // A JPEG can be decoded at eighths of its size, and the smallest step that still covers what
    // was asked is expected: 6000 / 8 = 750 and 4000 / 8 = 500 cover 338 × 230.
    QTest::newRow("6000 × 4000 for the preview: an eighth")
        << QSize(6000, 4000) << kPreview << QSize(750, 500);
    // One eighth, 200 × 150, would be too small.
    QTest::newRow("1600 × 1200 for the preview: two eighths")
        << QSize(1600, 1200) << kPreview << QSize(400, 300);
    // Four eighths, 320 × 240, would be high enough but narrower than 338.
    QTest::newRow("still for the preview: five eighths") << kStill << kPreview << QSize(400, 300);
    QTest::newRow("smaller than asked: whole") << QSize(300, 200) << kPreview << QSize(300, 200);
    QTest::newRow("nothing asked: whole") << QSize(1600, 1200) << QSize() << QSize(1600, 1200);
    QTest::newRow("portrait for a thumbnail") << QSize(360, 1440) << kThumbnailSize << QSize(45, 180);
}

void TestPictureReader::decodesJpegNoSmallerThanAsked()
{
    QFETCH(QSize, full);
    QFETCH(QSize, asked);
    QFETCH(QSize, decoded);
    const CPictureReader reader(Place(QStringLiteral("photo.jpg"), EncodeJpeg(ColourGrid(full))));

    const QImage picture = reader.Read(asked);

    QCOMPARE(picture.size(), decoded);
    QString mismatch;
    QVERIFY2(ShowsWholeColourGrid(picture, &mismatch), qPrintable(mismatch));
}

// 8192 × 6144 progressive 4:2:0 holds 144 MiB of coefficients: within the budget. Only the
// header claims it; the decoder fills what the little data leaves out.
void TestPictureReader::fiftyMegapixelProgressivePhotoStillOpens()
{
    // 8192 × 6144 pixels, 1.5 samples each, 2 bytes a sample: 150994944 bytes, which is the 144
    // MiB.
    const QByteArray jpeg = WithClaimedFrameSize(SmallJpeg(EJpegLayout::Ycc420, true), QSize(8192, 6144));
    const QString path = Place(QStringLiteral("fifty.jpg"), jpeg);
    const std::optional<JpegLayout> layout = ReadJpegLayout(jpeg);
    // Without this check the budget comparison could pass for a picture that needs no coefficient
    // store at all.
    QVERIFY(layout && layout->holdsAllCoefficients);
    QVERIFY(layout->coefficientBytes <= kDecodeBudgetBytes);

    // An eighth of the claimed size.
    QCOMPARE(CPictureReader(path).Read(kPreview).size(), QSize(1024, 768));
    QVERIFY(!MakeThumbnail(path).isNull());
}

void TestPictureReader::refusesWhatIsNoPictureForEveryUse_data()
{
    QTest::addColumn<QString>("special");  // a file that is made, not written
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = NoisyJpeg(kStill);
    const QByteArray bmp = EncodeBmp(ColourGrid(kStill));

    // No writer ever opens this FIFO, so a reader that simply opened it would wait for good.
    QTest::newRow("FIFO named x.jpg") << "fifo" << QByteArray();
    QTest::newRow("link to /dev/zero named z.jpg") << "zero" << QByteArray();
    QTest::newRow("sparse 3 GB file") << "sparse" << QByteArray();
    QTest::newRow("folder named folder.jpg") << "folder" << QByteArray();
    QTest::newRow("JPEG cut short") << QString() << jpeg.left(jpeg.size() / 2);
    QTest::newRow("BMP cut in half") << QString() << bmp.left(bmp.size() / 2);
    // One row of 640 pixels at 4 bytes each: the file ends 2560 bytes early and is otherwise
    // whole.
    QTest::newRow("BMP lacking its last row") << QString() << bmp.left(bmp.size() - 640 * 4);
    QTest::newRow("BMP claiming 60000 pixels a row") << QString() << WithBmpField(bmp, 18, 4, 60000);
    // 2147483647 rows of 2560 bytes are far more than 32 bits can count, so a size worked out in
    // an int would overflow.
    QTest::newRow("BMP claiming 2^31 - 1 rows") << QString() << WithBmpField(bmp, 22, 4, 0x7FFFFFFF);
    QTest::newRow("text named .jpg") << QString() << QByteArray("not a picture\n");
    for (const Liar& liar : Liars())
        QTest::newRow(liar.name) << QString() << liar.bytes;
}

void TestPictureReader::refusesWhatIsNoPictureForEveryUse()
{
    QFETCH(QString, special);
    QFETCH(QByteArray, bytes);
    // A row has either a special kind or bytes to write; an empty kind means the bytes. They are
    // always named .jpg, the BMPs and the text too.
    const QString path = special.isEmpty() ? Place(QStringLiteral("bad.jpg"), bytes) : MakeSpecial(special);

    const CPictureReader reader(path);
    QVERIFY(reader.Read().isNull());
    QVERIFY(reader.Read(kPreview).isNull());
    QVERIFY(MakeThumbnail(path).isNull());
    QVERIFY(!TurnPictureFile(path, EQuarterTurn::Clockwise));
    // Only written fixtures are read back, as a FIFO would block here and /dev/zero never end.
    // Equal bytes show that the refused turn left the file alone.
    if (special.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

void TestPictureReader::lyingHeadersCostFewMegabytesInEveryUse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("use");
    for (const Liar& liar : Liars()) {
        for (const char* use : {"thumbnail", "preview", "turn"})
            QTest::addRow("%s, %s", liar.name, use) << liar.bytes << QString::fromLatin1(use);
    }
}

void TestPictureReader::lyingHeadersCostFewMegabytesInEveryUse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, use);
    const QString warmUp = Place(QStringLiteral("warm-up.jpg"), EncodeJpeg(ColourGrid(kStill)));
    const QString liar = Place(QStringLiteral("liar.jpg"), bytes);

    // A process's peak memory never falls. Measured in the test itself it would already include
    // earlier decodes, which could hide what a refusal costs; a process for each row starts
    // afresh.
    QProcess probe;
    probe.start(QStringLiteral(PICTURE_MEMORY_PROBE), {warmUp, liar, use});
    QVERIFY(probe.waitForFinished());
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             probe.readAllStandardError().constData());
    // Two words are expected, such as "null 812": the outcome, then the growth in kB.
    const QList<QByteArray> answer = probe.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(answer.size(), 2);
    // A turn yields no image that could be null, so its refusal has a word of its own.
    QCOMPARE(answer.at(0), QByteArray(use == QLatin1String("turn") ? "unturned" : "null"));
    const long grownKilobytes = answer.at(1).toLong();
    QVERIFY2(grownKilobytes <= kMostKilobytesToRefuse,
             qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(grownKilobytes)));
}

void TestPictureReader::scanCapIsExact()
{
    const QByteArray progressive = EncodeJpeg(ColourGrid(QSize(64, 64)), true);
    const QByteArray atCap = WithLastScanRepeated(progressive, kMaxJpegScans);
    const QByteArray pastCap = WithLastScanRepeated(progressive, kMaxJpegScans + 1);
    // The fixtures are checked first: unless they stand exactly at the cap and one scan past it,
    // the two checks below say nothing about where the limit lies.
    QCOMPARE(CountScans(atCap), kMaxJpegScans);
    QCOMPARE(CountScans(pastCap), kMaxJpegScans + 1);

    QVERIFY(!CPictureReader(Place(QStringLiteral("at.jpg"), atCap)).Read().isNull());
    // One scan too many and the file no longer counts as a picture, before Read() is even called.
    QVERIFY(!CPictureReader(Place(QStringLiteral("past.jpg"), pastCap)).IsPicture());
}

QTEST_GUILESS_MAIN(TestPictureReader)
#include "tst_PictureReader.moc"
