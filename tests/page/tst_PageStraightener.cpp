// Straightening a picture's page: the new file's name beside the picture, the page's own
// proportions at no fewer pixels than it has in the picture, the page upright with its
// print where it was, and the picture itself never written. A page command killed while
// it writes (straightening, the scan look) leaves no file behind.

#include "BookPhoto.h"
#include "PageScene.h"
#include "PictureFixtures.h"

#include "page/PageEnhancer.h"
#include "page/PageStraightener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

const QSize kFrame(640, 480);
const QSizeF kPage(420, 594);

// The mean grey of a share of `image`.
int MeanGrey(const QImage& image, const QRectF& share)
{
    const QRect area(int(share.x() * image.width()), int(share.y() * image.height()),
                     int(share.width() * image.width()), int(share.height() * image.height()));
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return int(sum / (qint64(area.width()) * area.height()));
}

// A large photo, so that writing its page takes a while.
QImage LargePhotoOfPage()
{
    const QSizeF page(1400, 1980);
    return pagetest::PhotoOfPage(pagetest::Desk(QSize(3600, 2700), pagetest::DeskKind::Dark),
                                 pagetest::FlatPage(page.toSize()),
                                 pagetest::PlacedPage(page, QPointF(1800, 1350), 1.0, 8));
}

// Whether process `pid` has a file open in `folder` other than `except`: one it writes.
bool WritesIn(qint64 pid, const QString& folder, const QString& except)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        if (target.startsWith(folder + QLatin1Char('/')) && target != except)
            return true;
    }
    return false;
}

bool IsWholeJpeg(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9");
}

// The mean grey of the line of pixels `inset` pixels in from side `side` (0 top, 1 right,
// 2 bottom, 3 left), over the middle half of that side.
double SideGrey(const QImage& image, int side, int inset)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const bool across = side % 2 == 0;
    const int length = across ? grey.width() : grey.height();
    const int line = side == 0 || side == 3 ? inset : (across ? grey.height() : grey.width()) - 1 - inset;
    qint64 sum = 0;
    for (int i = length / 4; i < 3 * length / 4; ++i)
        sum += across ? grey.constScanLine(line)[i] : grey.constScanLine(i)[line];
    return double(sum) / (3 * length / 4 - length / 4);
}

// An outer line of the page's pictures may be this much darker than the paper just inside.
constexpr double kEdgeDarkeningLimit = 12.0;
constexpr int kPaperInset = 5;

constexpr int kCommandDeadlineMs = 120000;
constexpr int kKillAttempts = 5;

}  // namespace

class TestPageStraightener : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameIsThePicturesWithPageBeforeTheEnding_data();
    void nameIsThePicturesWithPageBeforeTheEnding();
    void sizeKeepsTheLongerOfEachPairOfSides();
    void straightenedPageIsUprightAndWholeBesideTheUntouchedPicture();
    void clashingNamesAreNumberedAndNothingIsReplaced();
    void noDarkLineAlongTheSidesOfThePageOrItsScanLook_data();
    void noDarkLineAlongTheSidesOfThePageOrItsScanLook();
    void withoutAPageOrAPictureNothingIsWritten();
    void killedWhileWritingLeavesNoFile_data();
    void killedWhileWritingLeavesNoFile();

private:
    QTemporaryDir m_folder;
};

void TestPageStraightener::nameIsThePicturesWithPageBeforeTheEnding_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("name");
    QTest::newRow("still") << "/p/09050706152011.jpg"
                           << "/p/09050706152011-页面.jpg";
    QTest::newRow("capital ending") << "/p/scan.JPG"
                                    << "/p/scan-页面.jpg";
    QTest::newRow("bitmap: the page is a JPEG") << "/p/scan.bmp"
                                                << "/p/scan-页面.jpg";
    QTest::newRow("dots in the name") << "/p/a.b.jpg"
                                      << "/p/a.b-页面.jpg";
    QTest::newRow("no ending") << "/p/scan"
                               << "/p/scan-页面.jpg";
    QTest::newRow("hidden file") << "/p/.jpg"
                                 << "/p/.jpg-页面.jpg";
}

void TestPageStraightener::nameIsThePicturesWithPageBeforeTheEnding()
{
    QFETCH(QString, picture);
    QFETCH(QString, name);
    QCOMPARE(page::StraightenedPageName(picture), name);
}

void TestPageStraightener::sizeKeepsTheLongerOfEachPairOfSides()
{
    // Top 300 long, bottom 320; left 400, right 410 (up to rounding).
    const page::PageCorners corners = {QPointF(10, 10), QPointF(310, 10), QPointF(330, 410),
                                       QPointF(10, 410)};
    QCOMPARE(page::StraightenedSize(corners), QSize(320, 400));
}

void TestPageStraightener::straightenedPageIsUprightAndWholeBesideTheUntouchedPicture()
{
    const pagetest::Quad corners = pagetest::PlacedPage(kPage, QPointF(320, 240), 0.65, -18, 12);
    const QImage photo = pagetest::PhotoOfPage(pagetest::Desk(kFrame, pagetest::DeskKind::Wood),
                                               pagetest::FlatPage(kPage.toSize()), corners);
    const QString picture = m_folder.filePath(QStringLiteral("upright.jpg"));
    const QByteArray bytes = EncodeJpeg(photo);
    QVERIFY(WriteFile(picture, bytes));

    const page::StraightenOutcome outcome = page::StraightenPictureFile(picture);
    QCOMPARE(outcome.result, page::EStraightenResult::Written);
    QCOMPARE(outcome.path, m_folder.filePath(QStringLiteral("upright-页面.jpg")));
    QCOMPARE(ReadFileBytes(picture), bytes);

    const QImage straightened(outcome.path, "JPEG");
    QVERIFY(!straightened.isNull());
    // The page's own proportions, and its longer side no shorter than in the picture.
    const double ratio = double(straightened.width()) / straightened.height();
    QVERIFY2(qAbs(ratio - kPage.width() / kPage.height()) < 0.03, qPrintable(QString::number(ratio)));
    QVERIFY(straightened.height() >= qRound(QLineF(corners[1], corners[2]).length()) - 2);
    // Upright: the dark block is at the top left, the paper around it is light.
    QVERIFY2(MeanGrey(straightened, pagetest::DarkBlockShare()) < 80,
             qPrintable(QString::number(MeanGrey(straightened, pagetest::DarkBlockShare()))));
    QVERIFY(MeanGrey(straightened, QRectF(0.6, 0.06, 0.3, 0.1)) > 200);
    QVERIFY(MeanGrey(straightened, QRectF(0.1, 0.9, 0.8, 0.07)) > 200);
}

void TestPageStraightener::clashingNamesAreNumberedAndNothingIsReplaced()
{
    const QImage photo = pagetest::PhotoOfPage(pagetest::Desk(kFrame, pagetest::DeskKind::Dark),
                                               pagetest::FlatPage(kPage.toSize()),
                                               pagetest::PlacedPage(kPage, QPointF(320, 240), 0.6, 7));
    const QString picture = m_folder.filePath(QStringLiteral("clash.jpg"));
    QVERIFY(WriteFile(picture, EncodeJpeg(photo)));
    const QString taken = m_folder.filePath(QStringLiteral("clash-页面.jpg"));
    QVERIFY(WriteFile(taken, QByteArray("someone else's")));

    const page::StraightenOutcome second = page::StraightenPictureFile(picture);
    QCOMPARE(second.path, m_folder.filePath(QStringLiteral("clash-页面-2.jpg")));
    const page::StraightenOutcome third = page::StraightenPictureFile(picture);
    QCOMPARE(third.path, m_folder.filePath(QStringLiteral("clash-页面-3.jpg")));
    QCOMPARE(ReadFileBytes(taken), QByteArray("someone else's"));
    QVERIFY(!QImage(third.path).isNull());
}

void TestPageStraightener::noDarkLineAlongTheSidesOfThePageOrItsScanLook_data()
{
    QTest::addColumn<int>("desk");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("narrowing");
    QTest::newRow("dark desk, upright") << int(pagetest::DeskKind::Dark) << 0.7 << 0.0 << 0.0;
    QTest::newRow("wooden desk, turned") << int(pagetest::DeskKind::Wood) << 0.65 << -12.0 << 8.0;
    QTest::newRow("plain desk, turned the other way") << int(pagetest::DeskKind::Plain) << 0.6 << 9.0 << 0.0;
}

// The page's outer pixels are paper, not the lens's blend of paper and desk along its edge:
// no dark line down the left side (nor along any other) of the straightened page, nor of
// the scan look made of it, which whitens the paper beside such a line and so shows it.
void TestPageStraightener::noDarkLineAlongTheSidesOfThePageOrItsScanLook()
{
    QFETCH(int, desk);
    QFETCH(double, scale);
    QFETCH(double, degrees);
    QFETCH(double, narrowing);
    QTemporaryDir folder;
    const QImage photo = pagetest::PhotoOfPage(
        pagetest::Desk(kFrame, pagetest::DeskKind(desk)), pagetest::FlatPage(kPage.toSize()),
        pagetest::PlacedPage(kPage, QPointF(320, 240), scale, degrees, narrowing));
    const QString picture = folder.filePath(QStringLiteral("edges.jpg"));
    QVERIFY(WriteFile(picture, EncodeJpeg(photo)));
    const page::StraightenOutcome straightened = page::StraightenPictureFile(picture);
    QCOMPARE(straightened.result, page::EStraightenResult::Written);
    const page::EnhanceOutcome enhanced = page::EnhancePictureFile(straightened.path);
    QCOMPARE(enhanced.result, page::EEnhanceResult::Written);

    for (const QString& path : {straightened.path, enhanced.path}) {
        const QImage written(path, "JPEG");
        QVERIFY(!written.isNull());
        for (int side = 0; side < 4; ++side) {
            const double outer = SideGrey(written, side, 0);
            const double paper = SideGrey(written, side, kPaperInset);
            QVERIFY2(paper - outer <= kEdgeDarkeningLimit,
                     qPrintable(QStringLiteral("%1, side %2: outer line %3, paper %4")
                                    .arg(QFileInfo(path).fileName())
                                    .arg(side)
                                    .arg(outer)
                                    .arg(paper)));
        }
    }
}

void TestPageStraightener::withoutAPageOrAPictureNothingIsWritten()
{
    QTemporaryDir folder;
    const QString desk = folder.filePath(QStringLiteral("desk.jpg"));
    QVERIFY(WriteFile(desk, EncodeJpeg(pagetest::Desk(kFrame, pagetest::DeskKind::Plain))));
    const QString text = folder.filePath(QStringLiteral("notes.jpg"));
    QVERIFY(WriteFile(text, QByteArray("not a picture")));

    QCOMPARE(page::StraightenPictureFile(desk).result, page::EStraightenResult::NoPage);
    QCOMPARE(page::StraightenPictureFile(text).result, page::EStraightenResult::NoPicture);
    QCOMPARE(page::StraightenPictureFile(folder.filePath(QStringLiteral("gone.jpg"))).result,
             page::EStraightenResult::NoPicture);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("desk.jpg"), QStringLiteral("notes.jpg")}));
}

void TestPageStraightener::killedWhileWritingLeavesNoFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("photo");
    const QByteArray page = EncodeJpeg(LargePhotoOfPage());
    QTest::newRow("拉直裁切") << QStringLiteral("straighten") << page;
    QTest::newRow("文档增强") << QStringLiteral("enhance") << page;
    booktest::BookRecipe book;
    book.dpi = 250;
    book.curl = 0.1;
    QTest::newRow("书页拆分") << QStringLiteral("split") << booktest::MakeBookPhoto(book).jpeg;
}

// The command runs in a program of its own, killed the moment it is seen holding a new
// file open in the folder: what it left there is either nothing or a whole JPEG under its
// final name, never an empty picture or a temporary file.
void TestPageStraightener::killedWhileWritingLeavesNoFile()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, photo);
    QTemporaryDir temporary;
    const QString folder = QFileInfo(temporary.path()).canonicalFilePath();
    const QString picture = folder + QStringLiteral("/large.jpg");
    QVERIFY(WriteFile(picture, photo));

    // A run that ends before it is seen writing (a busy machine can hold this process back
    // that long) shows nothing: it is tried again, with its file taken away.
    bool seen = false;
    for (int attempt = 0; attempt < kKillAttempts && !seen; ++attempt) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name != QStringLiteral("large.jpg"))
                QFile::remove(folder + QLatin1Char('/') + name);
        QProcess child;
        child.start(QStringLiteral(PAGE_COMMAND), {command, picture});
        QVERIFY2(child.waitForReadyRead(kCommandDeadlineMs), "the command never started");
        const QDeadlineTimer deadline(kCommandDeadlineMs);
        while (!seen && child.state() == QProcess::Running && !deadline.hasExpired()) {
            seen = WritesIn(child.processId(), folder, picture);
            if (seen)
                ::kill(pid_t(child.processId()), SIGKILL);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QVERIFY(child.waitForFinished(kCommandDeadlineMs));
    }
    QVERIFY2(seen, "the command was never seen writing its file");

    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left) {
        if (name == QStringLiteral("large.jpg"))
            continue;
        QVERIFY2(!name.startsWith(QLatin1Char('~')) && !name.endsWith(QStringLiteral(".tmp")),
                 qPrintable(QStringLiteral("a temporary file was left: ") + name));
        QVERIFY2(IsWholeJpeg(ReadFileBytes(folder + QLatin1Char('/') + name)),
                 qPrintable(QStringLiteral("a picture was left that is not whole: ") + name));
    }
}

QTEST_MAIN(TestPageStraightener)
#include "tst_PageStraightener.moc"
