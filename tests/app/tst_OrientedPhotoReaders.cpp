// A phone's portrait photo of a page (stored sideways, its Exif orientation 6 saying to
// turn it a quarter clockwise) is handed upright to every reader beyond the thumbnail and
// the preview: recognition's black-and-white image, 拉直裁切, 文档增强 and the PDF's page.

#include "PageScene.h"
#include "PictureFixtures.h"

#include "library/PictureReader.h"
#include "ocr/RecognitionImage.h"
#include "page/PageEnhancer.h"
#include "page/PageStraightener.h"
#include "pdf/PageImage.h"

#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

// The photo as it is shown: a page upright on a dark desk, taken in portrait.
constexpr QSize kShown(480, 640);
constexpr QSizeF kPage(420, 594);
constexpr QPointF kPageCentre(240, 320);
constexpr double kPageScale = 0.7;
constexpr double kPageDegrees = -6;
// Grey levels the page's dark block stays below the paper beside it, also in the scan look
// (which lightens everything but ink).
constexpr double kBlockContrast = 30;

double MeanGrey(const QImage& image, const QRectF& area)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    int count = 0;
    for (int y = int(area.top()); y < int(area.bottom()); ++y) {
        for (int x = int(area.left()); x < int(area.right()); ++x) {
            sum += grey.constScanLine(y)[x];
            ++count;
        }
    }
    return count > 0 ? sum / count : -1;
}

QRectF Scaled(const QRectF& share, QSizeF size)
{
    return QRectF(share.x() * size.width(), share.y() * size.height(), share.width() * size.width(),
                  share.height() * size.height());
}

// Upright: the page's dark block is dark where it belongs, and the same place mirrored
// (where a sideways or upside-down page would put it) is paper.
void VerifyBlockAtTopLeft(const QImage& image, const QRectF& page, const char* what)
{
    const QRectF block = Scaled(pagetest::DarkBlockShare(), page.size()).translated(page.topLeft());
    const QRectF mirrored(page.right() - (block.right() - page.left()), block.top(), block.width(),
                          block.height());
    const double dark = MeanGrey(image, block);
    const double paper = MeanGrey(image, mirrored);
    QVERIFY2(
        paper - dark > kBlockContrast,
        qPrintable(
            QStringLiteral("%1: the block %2, its mirror %3").arg(QLatin1String(what)).arg(dark).arg(paper)));
}

// Where the page lies in the shown photo, roughly (its turn is small).
QRectF PageInShownPhoto()
{
    const QSizeF size = kPage * kPageScale;
    return QRectF(kPageCentre - QPointF(size.width() / 2, size.height() / 2), size);
}

}  // namespace

class TestOrientedPhotoReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void recognitionImageIsUpright();
    void straightenedPageIsUpright();
    void enhancedPictureIsUpright();
    void pdfPageIsUpright_data();
    void pdfPageIsUpright();

private:
    QTemporaryDir m_dir;
    QString m_photo;
};

void TestOrientedPhotoReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QImage shown = pagetest::PhotoOfPage(
        pagetest::Desk(kShown, pagetest::DeskKind::Dark), pagetest::FlatPage(kPage.toSize()),
        pagetest::PlacedPage(kPage, kPageCentre, kPageScale, kPageDegrees));
    const QImage stored = shown.transformed(QTransform().rotate(-90));
    m_photo = m_dir.filePath(QStringLiteral("phone.jpg"));
    QVERIFY(WriteFile(m_photo, WithExifOrientation(EncodeJpeg(stored), 6)));
}

void TestOrientedPhotoReaders::recognitionImageIsUpright()
{
    const QString image = m_dir.filePath(QStringLiteral("temp.jpg"));
    QCOMPARE(MakeRecognitionImage(m_photo, image), RecognitionImageResult::Written);
    const QImage blackWhite(image);
    QCOMPARE(blackWhite.size(), kShown);
    VerifyBlockAtTopLeft(blackWhite, PageInShownPhoto(), "recognition's image");
}

void TestOrientedPhotoReaders::straightenedPageIsUpright()
{
    const page::StraightenOutcome outcome = page::StraightenPictureFile(m_photo);
    QCOMPARE(outcome.result, page::EStraightenResult::Written);
    const QImage straightened(outcome.path);
    QVERIFY(straightened.height() > straightened.width());
    VerifyBlockAtTopLeft(straightened, QRectF(QPointF(0, 0), straightened.size()), "拉直裁切");
}

void TestOrientedPhotoReaders::enhancedPictureIsUpright()
{
    const page::EnhanceOutcome outcome = page::EnhancePictureFile(m_photo);
    QCOMPARE(outcome.result, page::EEnhanceResult::Written);
    const QImage enhanced(outcome.path);
    QCOMPARE(enhanced.size(), kShown);
    VerifyBlockAtTopLeft(enhanced, PageInShownPhoto(), "文档增强");
}

void TestOrientedPhotoReaders::pdfPageIsUpright_data()
{
    QTest::addColumn<bool>("wholeMcus");
    // 640 × 480 stored: turned on its coefficients, the JPEG's own data upright.
    QTest::newRow("whole MCUs: the JPEG turned losslessly") << true;
    // 632 × 472 stored: no perfect turn, the page carries the upright samples.
    QTest::newRow("partial MCUs: the picture decoded") << false;
}

void TestOrientedPhotoReaders::pdfPageIsUpright()
{
    QFETCH(bool, wholeMcus);
    QString photo = m_photo;
    QSize shown = kShown;
    if (!wholeMcus) {
        shown = kShown - QSize(8, 8);
        photo = m_dir.filePath(QStringLiteral("phone-cut.jpg"));
        const QImage stored = QImage(m_photo).copy(QRect(QPoint(0, 0), shown.transposed()));
        QVERIFY(WriteFile(photo, WithExifOrientation(EncodeJpeg(stored), 6)));
    }
    const CPictureReader reader(photo);
    QByteArray data;
    const std::optional<CPageImage> image = PageImageOf(reader, data);
    QVERIFY(image);
    QCOMPARE(image->size, shown);
    QImage page;
    if (wholeMcus) {
        QCOMPARE(image->encoding, CPageImage::EEncoding::Dct);
        // Drawn as a viewer draws it: the data as stored, no orientation applied.
        page = QImage::fromData(data, "JPEG");
        // And says so, for a viewer that would honour the orientation.
        QCOMPARE(ExifOrientationTransform(data), EPictureTransform::None);
        QVERIFY(data.contains(QByteArray("Phone\0", 6)));
    } else {
        QCOMPARE(image->encoding, CPageImage::EEncoding::Samples);
        QCOMPARE(image->components, 3);
        QCOMPARE(data.size(), qsizetype(shown.width()) * shown.height() * 3);
        page = QImage(reinterpret_cast<const uchar*>(data.constData()), shown.width(), shown.height(),
                      shown.width() * 3, QImage::Format_RGB888)
                   .copy();
    }
    QCOMPARE(page.size(), shown);
    // The page lies where it lay in the shown photo, less what was cut off its right and
    // bottom (the stored picture's bottom and left).
    VerifyBlockAtTopLeft(page, PageInShownPhoto().translated(wholeMcus ? QPointF() : QPointF(-8, 0)),
                         "the PDF's page");
    const QSizeF points = PageSizeInPoints(reader);
    QVERIFY(points.height() > points.width());
}

QTEST_GUILESS_MAIN(TestOrientedPhotoReaders)
#include "tst_OrientedPhotoReaders.moc"
