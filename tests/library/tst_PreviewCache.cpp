// The kept preview: decoded once, shown again while its file is unchanged, and read anew as
// soon as the file is rewritten or replaced in any way a user's other programs do it.

#include "PictureFixtures.h"

#include "library/PictureReader.h"
#include "library/PreviewCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The tests put files in a fresh folder, read them through a CPreviewCache and read again, with or
// without a change in between. Whether a read decoded anew is told by QImage::cacheKey(), which
// copies of one image share, or by the colour at the centre when the contents changed. A read by
// CPictureReader, which has no part in the cache, gives the image to expect.
const QSize kPreviewSize(450, 306);
const QSize kStill(640, 480);

// One colour throughout, so that a single pixel tells which contents were decoded, at whatever
// scale.
QByteArray FilledBmp(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return EncodeBmp(image);
}

QColor Centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Ordered by how little they leave to notice: SameSizeAndTime keeps length and modification time,
// so that of the file's times the change time is what moves, and ReplacedByRename puts another
// inode under the same path.
enum class EChange { OtherSize, SameSizeLater, SameSizeAndTime, ReplacedByRename, Deleted };

}  // namespace

// Lets QFETCH and addColumn carry the enum. It stands outside the unnamed namespace because the
// macro specialises a template of Qt's.
Q_DECLARE_METATYPE(EChange)

class TestPreviewCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void repeatedReadKeepsFirstDecode();
    void readsAgainWhenFileChanges_data();
    void readsAgainWhenFileChanges();
    void readsAgainForOtherSizePathOrAfterDrop();
    void keepsNothingOfFileWithoutPicture();

private:
    QString Place(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreviewCache::init()
{
    // Runs before each data row too; the assignment destroys the previous folder with its files,
    // so no row sees another's.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPreviewCache::Place(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    // QVERIFY can't be used in a function that returns a value, hence the end of the whole program
    // here.
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestPreviewCache::repeatedReadKeepsFirstDecode()
{
    const QString path = Place(QStringLiteral("photo.jpg"), EncodeJpeg(ColourGrid(QSize(2400, 1800))));
    CPreviewCache cache;
    const QImage first = cache.Read(path, kPreviewSize);

    // The first read is the reader's own decode at that size.
    QCOMPARE(first, CPictureReader(path).Read(kPreviewSize));
    // The answer covers the size asked for and need not equal it: 600 × 450 is 2/8 of 2400 × 1800,
    // while 1/8 would give 300 × 225, less than 450 × 306.
    QCOMPARE(first.size(), QSize(600, 450));
    // Later reads hand back that very image: nothing is decoded again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cache.Read(path, kPreviewSize).cacheKey(), first.cacheKey());
}

void TestPreviewCache::readsAgainWhenFileChanges_data()
{
    QTest::addColumn<EChange>("change");
    QTest::newRow("rewritten at another size") << EChange::OtherSize;
    QTest::newRow("rewritten at the same size") << EChange::SameSizeLater;
    QTest::newRow("same size, modification time put back") << EChange::SameSizeAndTime;
    QTest::newRow("replaced by a rename, time put back") << EChange::ReplacedByRename;
    QTest::newRow("deleted") << EChange::Deleted;
}

void TestPreviewCache::readsAgainWhenFileChanges()
{
    QFETCH(EChange, change);
    const QString path = Place(QStringLiteral("page.bmp"), FilledBmp(kStill, Qt::red));
    // Taken before the file is touched, to be put back in the rows that hide the change.
    const timespec modified = ModifiedTime(path);
    CPreviewCache cache;
    // Makes the cache hold the red picture; without this read, blue afterwards would prove
    // nothing.
    QCOMPARE(Centre(cache.Read(path, kPreviewSize)), QColor(Qt::red));

    const QByteArray blue = FilledBmp(kStill, Qt::blue);
    switch (change) {
        case EChange::OtherSize:
            QVERIFY(WriteFile(path, FilledBmp(kStill / 2, Qt::blue)));
            break;
        case EChange::SameSizeLater:
            QVERIFY(WriteFile(path, blue));
            break;
        case EChange::SameSizeAndTime:
            QVERIFY(WriteFile(path, blue));
            QVERIFY(SetModifiedTime(path, modified));
            break;
        case EChange::ReplacedByRename: {
            const QString other = Place(QStringLiteral("other.bmp"), blue);
            // Set before the rename, which carries the modification time along to the new name.
            QVERIFY(SetModifiedTime(other, modified));
            // The system's rename replaces an existing target in one step; QFile::rename() would
            // refuse to.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
            break;
        }
        case EChange::Deleted:
            QVERIFY(QFile::remove(path));
            break;
    }

    const QImage after = cache.Read(path, kPreviewSize);
    if (change == EChange::Deleted) {
        // The red picture was in the cache, but must not outlive its file.
        QVERIFY(after.isNull());
        return;
    }
    QCOMPARE(Centre(after), QColor(Qt::blue));
    QCOMPARE(after, CPictureReader(path).Read(kPreviewSize));
}

void TestPreviewCache::readsAgainForOtherSizePathOrAfterDrop()
{
    const QString photo = Place(QStringLiteral("photo.jpg"), EncodeJpeg(ColourGrid(QSize(2400, 1800))));
    const QString other = Place(QStringLiteral("other.bmp"), FilledBmp(kStill, Qt::green));
    CPreviewCache cache;
    const qint64 first = cache.Read(photo, kPreviewSize).cacheKey();

    // A larger preview (another screen's pixel ratio) needs a larger decode.
    QCOMPARE(cache.Read(photo, kPreviewSize * 2).size(), QSize(900, 675));
    QCOMPARE(Centre(cache.Read(other, kPreviewSize)), QColor(Qt::green));
    // Same path and size as the first read, yet a new decode: the two reads in between have
    // displaced the first preview.
    const QImage again = cache.Read(photo, kPreviewSize);
    QVERIFY(again.cacheKey() != first);
    QCOMPARE(again.size(), QSize(600, 450));

    // Path, size and file stay as they were, so a new key after this can come from Drop() alone.
    cache.Drop();
    QVERIFY(cache.Read(photo, kPreviewSize).cacheKey() != again.cacheKey());
}

void TestPreviewCache::keepsNothingOfFileWithoutPicture()
{
    const QString path = Place(QStringLiteral("page.jpg"), EncodeJpeg(ColourGrid(kStill)));
    CPreviewCache cache;
    QVERIFY(!cache.Read(path, kPreviewSize).isNull());

    // Cut short by another program: no picture, and none kept.
    QVERIFY(WriteFile(path, NoisyJpeg(kStill).left(5000)));
    QVERIFY(cache.Read(path, kPreviewSize).isNull());
    // Asked a second time, since the first failed read must not leave the earlier good preview to
    // be found again.
    QVERIFY(cache.Read(path, kPreviewSize).isNull());

    // Written to its end after all: shown from the next read on.
    QVERIFY(WriteFile(path, FilledBmp(kStill, Qt::blue)));
    // The bytes are a BMP's under a .jpg name: the contents decide how the file is read.
    QCOMPARE(Centre(cache.Read(path, kPreviewSize)), QColor(Qt::blue));
}

QTEST_GUILESS_MAIN(TestPreviewCache)
#include "tst_PreviewCache.moc"
