// A page straightened out of an A4 or a Letter sheet keeps its size: its picture (and the
// scan look made of it) carries the density that makes the PDF's page the sheet's own
// size; a page of any other shape, and the photo itself, keep the size they had.

#include "PageScene.h"
#include "PdfTestPages.h"
#include "PictureFixtures.h"

#include "jpeg/JfifDensity.h"
#include "ocr/OcrRun.h"
#include "page/PageEnhancer.h"
#include "page/PageStraightener.h"
#include "page/PaperSize.h"
#include "pdf/PageImage.h"
#include "pdf/PdfExport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTesseract = QStringLiteral("/usr/bin/tesseract");
const QSizeF kA4Points(595.28, 841.89);
const QSizeF kLetterPoints(612, 792);
constexpr double kSizeSlack = 0.01;
constexpr double kPointsPerInch = 72.0;
constexpr double kMetresPerInch = 0.0254;

bool Near(double value, double wanted, double slack)
{
    return qAbs(value - wanted) <= slack * wanted;
}

// A photo of a `page` sheet of paper lying turned on a dark desk of `frame`.
QImage PhotoOfSheet(QSize frame, QSizeF page, double degrees)
{
    return pagetest::PhotoOfPage(
        pagetest::Desk(frame, pagetest::DeskKind::Dark), pagetest::FlatPage(page.toSize()),
        pagetest::PlacedPage(page, QPointF(frame.width() / 2.0, frame.height() / 2.0), 1.0, degrees));
}

// The size in points that a picture of `pixels` is given without a density of its own from
// the page commands: the one Qt's writer puts in every JPEG it writes.
QSizeF WriterDefaultPoints(QSize pixels)
{
    const QImage any(1, 1, QImage::Format_RGB888);
    const double across = qRound(any.dotsPerMeterX() * kMetresPerInch);
    const double down = qRound(any.dotsPerMeterY() * kMetresPerInch);
    return QSizeF(pixels.width() * kPointsPerInch / across, pixels.height() * kPointsPerInch / down);
}

// `jpeg` as the camera's still writer writes it: a JFIF header that gives no units.
QByteArray AsCameraStill(QByteArray jpeg)
{
    constexpr int kJfifUnits = 13;
    jpeg[kJfifUnits] = 0;
    return jpeg;
}

}  // namespace

class TestPagePaperSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void densityIsReadFromTheJfifHeader_data();
    void densityIsReadFromTheJfifHeader();
    void sheetsAreToldByTheirProportions_data();
    void sheetsAreToldByTheirProportions();
    void straightenedSheetsKeepTheirSizeInThePdf();
};

void TestPagePaperSize::densityIsReadFromTheJfifHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("dotsPerInch");  // empty: none
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::white);
    page::SetDotsPerInch(picture, QSizeF(150, 120));
    const QByteArray perInch = EncodeJpeg(picture);
    constexpr int kUnits = 13;
    QByteArray perCentimetre = perInch;
    perCentimetre[kUnits] = 2;
    perCentimetre[14] = 0, perCentimetre[15] = 59, perCentimetre[16] = 0, perCentimetre[17] = 59;
    QByteArray aspectOnly = perInch;
    aspectOnly[kUnits] = 0;
    QByteArray zero = perInch;
    zero[14] = 0, zero[15] = 0;
    QTest::newRow("per inch, unequal") << perInch << QSizeF(150, 120);
    QTest::newRow("per centimetre") << perCentimetre << QSizeF(59 * 2.54, 59 * 2.54);
    QTest::newRow("aspect ratio only") << aspectOnly << QSizeF();
    QTest::newRow("zero across") << zero << QSizeF();
    QTest::newRow("cut short") << perInch.left(12) << QSizeF();
    static constexpr char kExifOnly[] =
        "\xFF\xD8\xFF\xE1\x00\x10"
        "Exif\x00\x00 padding";
    QTest::newRow("no JFIF header") << QByteArray(kExifOnly, sizeof kExifOnly - 1) << QSizeF();
}

void TestPagePaperSize::densityIsReadFromTheJfifHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, dotsPerInch);
    const std::optional<QSizeF> read = jpegwriter::JfifDotsPerInch(bytes);
    QCOMPARE(read.has_value(), !dotsPerInch.isEmpty());
    if (read) {
        QVERIFY2(Near(read->width(), dotsPerInch.width(), 0.001), qPrintable(QString::number(read->width())));
        QVERIFY2(Near(read->height(), dotsPerInch.height(), 0.001),
                 qPrintable(QString::number(read->height())));
    }
}

void TestPagePaperSize::sheetsAreToldByTheirProportions_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("dotsPerInch");  // empty: no sheet
    QTest::newRow("A4 at 150 dpi") << QSize(1240, 1754) << QSizeF(1240 / 8.2677, 1754 / 11.6929);
    QTest::newRow("A4 lying, 3 % long") << QSize(1800, 1230) << QSizeF(1800 / 11.6929, 1230 / 8.2677);
    QTest::newRow("Letter at 120 dpi") << QSize(1020, 1320) << QSizeF(120, 120);
    QTest::newRow("a square card") << QSize(900, 900) << QSizeF();
    QTest::newRow("between A4 and Letter") << QSize(1000, 1354) << QSizeF();
    QTest::newRow("A4 of 300 px: too few for a real density") << QSize(300, 424) << QSizeF();
    QTest::newRow("nothing") << QSize() << QSizeF();
}

void TestPagePaperSize::sheetsAreToldByTheirProportions()
{
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, dotsPerInch);
    const std::optional<QSizeF> found = page::PaperDotsPerInch(pixels);
    QCOMPARE(found.has_value(), !dotsPerInch.isEmpty());
    if (found) {
        QVERIFY2(Near(found->width(), dotsPerInch.width(), 0.001),
                 qPrintable(QString::number(found->width())));
        QVERIFY2(Near(found->height(), dotsPerInch.height(), 0.001),
                 qPrintable(QString::number(found->height())));
    }
}

// Through the export, as a user makes a PDF of the strip: the A4 sheet's page, its scan look
// and the Letter sheet lying are their sheets' size; a square card straightened keeps the
// size such a page has always had, and the camera's photo its fixed density's.
void TestPagePaperSize::straightenedSheetsKeepTheirSizeInThePdf()
{
    QTemporaryDir folder;
    struct Case {
        QString name;
        QImage photo;
        QSizeF wanted;  // empty: the writer's default
    };
    const QSize frame(2000, 1700);
    const Case cases[] = {
        {QStringLiteral("a4.jpg"), PhotoOfSheet(frame, QSizeF(900, 1273), 6), kA4Points},
        {QStringLiteral("letter.jpg"), PhotoOfSheet(frame, QSizeF(1300, 1005), -4),
         kLetterPoints.transposed()},
        {QStringLiteral("card.jpg"), PhotoOfSheet(frame, QSizeF(1000, 1000), 5), QSizeF()},
    };
    QStringList pictures;
    QList<QSizeF> wanted;
    for (const Case& sheet : cases) {
        const QString photo = folder.filePath(sheet.name);
        QVERIFY(WriteFile(photo, AsCameraStill(EncodeJpeg(sheet.photo))));
        const page::StraightenOutcome straightened = page::StraightenPictureFile(photo);
        QCOMPARE(straightened.result, page::EStraightenResult::Written);
        const QSize pixels = QImage(straightened.path).size();
        pictures << straightened.path;
        wanted << (sheet.wanted.isEmpty() ? WriterDefaultPoints(pixels) : sheet.wanted);
        if (sheet.name == QStringLiteral("a4.jpg")) {
            const page::EnhanceOutcome enhanced = page::EnhancePictureFile(straightened.path);
            QCOMPARE(enhanced.result, page::EEnhanceResult::Written);
            pictures << enhanced.path << photo;
            wanted << kA4Points
                   << QSizeF(frame.width() * kPointsPerInch / kFixedDotsPerInch,
                             frame.height() * kPointsPerInch / kFixedDotsPerInch);
        }
    }

    CPdfExportRequest request;
    request.program = kTesseract;
    request.pictures = pictures;
    request.language = kEnglish;
    request.target = folder.filePath(QStringLiteral("sheets.pdf"));
    const std::atomic<bool> stop{false};
    QCOMPARE(ExportSearchablePdf(request, stop).status, EPdfExportStatus::Saved);
    const QList<CPdfPageText> pages = PdfWords(request.target);
    QCOMPARE(pages.size(), pictures.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QSizeF size = pages[i].size;
        QVERIFY2(Near(size.width(), wanted[i].width(), kSizeSlack) &&
                     Near(size.height(), wanted[i].height(), kSizeSlack),
                 qPrintable(QStringLiteral("%1: %2 x %3 pt, wanted %4 x %5")
                                .arg(QFileInfo(pictures[i]).fileName())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(wanted[i].width())
                                .arg(wanted[i].height())));
    }
}

QTEST_GUILESS_MAIN(TestPagePaperSize)
#include "tst_PagePaperSize.moc"
