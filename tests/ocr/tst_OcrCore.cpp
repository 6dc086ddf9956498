// The recognition core without windows: the run's command line and result path, the
// black-and-white image, reading the result file and copying it.

#include "FsyncSpy.h"
#include "FullDisk.h"
#include "LibjpegFixtures.h"
#include "PictureFixtures.h"

#include "library/FileStamp.h"
#include "library/PictureReader.h"
#include "ocr/OcrRun.h"
#include "ocr/RecognitionImage.h"
#include "ocr/RecognitionThreads.h"
#include "ocr/ResultFileCopy.h"
#include "ocr/ResultPlacement.h"
#include "ocr/ResultRecord.h"
#include "ocr/TextBoxFill.h"
#include "ocr/Utf8TextFile.h"

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace {

// An unreadable file gives a text of its own instead of nothing, so a comparison with empty or
// expected content fails and shows why.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Left half grey 100, right half grey 200, with a band of 128 and one of 129 between:
// the threshold lies between those two.
// A page lit unevenly, as a lamp leaves it: paper of 230 on the left, of 110 on the right.
// On the bright side a dark stroke, a light grey one (what a camera's blur leaves of a
// thin stroke) and a mid-grey one (the shaded inside of a blurred stroke), on the dim side
// a stroke as dark as the dim light makes ink.
constexpr int kBrightPaper = 230;
constexpr int kDimPaper = 110;
constexpr int kDarkStroke = 60;
constexpr int kLightStroke = 170;
constexpr int kShadedStroke = 100;
constexpr int kDimStroke = 30;
const QSize kLitPageSize(320, 80);
// Where each lies, sampled half-way down, away from the edges where JPEG's blocks blur
// black into white and the light's change from bright to dim.
const QList<int> kInkColumns{30, 210};
constexpr int kLightStrokeColumn = 63;
// The light stroke stays a stroke: clearly darker than the paper, grey as its edges are.
constexpr int kLightStrokeAtMost = 200;
// The mid-grey stroke keeps a shade: not made as black as ink, nor paper.
constexpr int kShadedStrokeColumn = 130;
constexpr int kShadedStrokeAtLeast = 30;
constexpr int kShadedStrokeAtMost = 150;
const QList<int> kPaperColumns{10, 100, 270, 305};

QImage UnevenlyLitPage()
{
    QImage image(kLitPageSize, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        const bool stroke = y >= 15 && y < 65;
        for (int x = 0; x < image.width(); ++x) {
            int level = x < 160 ? kBrightPaper : kDimPaper;
            if (stroke && x >= 20 && x < 40)
                level = kDarkStroke;
            if (stroke && x >= 60 && x < 66)
                level = kLightStroke;
            if (stroke && x >= 120 && x < 140)
                level = kShadedStroke;
            if (stroke && x >= 200 && x < 220)
                level = kDimStroke;
            row[x] = uchar(level);
        }
    }
    return image;
}

// How long a refused picture may take at most before the image maker counts as hung.
constexpr auto kImageDeadline = std::chrono::seconds(10);

// MakeRecognitionImage on a thread of its own, waited for with a deadline: a maker that
// blocks on a FIFO or decodes gigabytes fails the test in seconds, not by CTest's limit.
RecognitionImageResult MakeImageWithin(const QString& picture, const QString& temp)
{
    // The thread and this function share the promise, so it outlives whichever ends first. A
    // future taken from a promise doesn't wait in its destructor, as one from std::async would,
    // and so the deadline holds.
    auto made = std::make_shared<std::promise<RecognitionImageResult>>();
    std::future<RecognitionImageResult> result = made->get_future();
    // The thread is detached because one stuck in a blocking call can't be joined, and destroying
    // a joinable std::thread ends the program. It captures the paths by value, so it never refers
    // to the caller's strings.
    std::thread([made, picture, temp] { made->set_value(MakeRecognitionImage(picture, temp)); }).detach();
    if (result.wait_for(kImageDeadline) != std::future_status::ready)
        qFatal("MakeRecognitionImage(%s) did not return within 10 s", qPrintable(picture));
    return result.get();
}

// The progressive JPEG with the size in its frame header replaced.
QByteArray WithClaimedProgressiveSize(QByteArray jpeg, int width, int height)
{
    // FF C2 is the marker that starts a progressive frame. A baseline JPEG has FF C0 there
    // instead, so it ends in the qFatal below instead of being returned unchanged.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0)
        qFatal("the JPEG fixture has no progressive frame header");
    // Marker, length, precision, then height and width, big-endian.
    const qsizetype size = frame + 5;
    // Each size takes two bytes, high byte first: 30000 is 0x7530 and is stored as 75 30. The
    // largest that fits is 65535.
    jpeg[size] = char(height >> 8);
    jpeg[size + 1] = char(height);
    jpeg[size + 2] = char(width >> 8);
    jpeg[size + 3] = char(width);
    return jpeg;
}

// Opening a FIFO for reading normally blocks until somebody opens it for writing, which no test
// here does. Code that may open one as a picture is therefore called through MakeImageWithin.
bool MakeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// symlink() doesn't ask whether the target exists, which is how the tests get dangling links. It
// fails when the link's own name is taken, so whatever lies there has to be removed first.
bool MakeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Writes the same number of other bytes in place and gives the file back its time: only
// its change time tells.
bool RewriteKeepingSizeAndTime(const QString& path, const QByteArray& bytes)
{
    // The time is read before the write, which moves it. The bytes given must be as many as the
    // file holds, as with "notes" and "NOTES", or the size would give the change away.
    const timespec modified = ModifiedTime(path);
    // The change time moves on the kernel's clock tick; make sure one has passed.
    QTest::qWait(20);
    QFile file(path);
    // ReadWrite opens the file without emptying it, so the bytes are overwritten in the same file
    // and its inode stays.
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes what QFile still buffers. Flushed after the time was set, those bytes would
    // move the modification time again.
    file.close();
    return SetModifiedTime(path, modified);
}

QStringList FilesIn(const QString& folder)
{
    // Hidden and System are needed to see names that begin with a dot, dangling links and FIFOs;
    // without them a leftover of that kind would go unnoticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class TestOcrCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheRunForEachLanguage_data();
    void buildsTheRunForEachLanguage();
    void outputBaseDropsTheLastFourCharacters_data();
    void outputBaseDropsTheLastFourCharacters();

    void makesABlackAndWhiteJpeg_data();
    void makesABlackAndWhiteJpeg();
    void neverLeavesAnEarlierImage_data();
    void neverLeavesAnEarlierImage();
    void refusesWhatThePictureReaderRefuses_data();
    void refusesWhatThePictureReaderRefuses();
    void removesAnImageCutShortByAFullDisk();
    void countsTheCoefficientsADecodeHolds_data();
    void countsTheCoefficientsADecodeHolds();
    void givesTheProgramThreadsOnlyForIdleCores_data();
    void givesTheProgramThreadsOnlyForIdleCores();
    void keepsTheUsersThreadCount();

    void readsResultFiles_data();
    void readsResultFiles();
    void readsAFiveMegabyteResult();
    void missingResultFileFails();

    void recordKnowsOnlyUntouchedResultsOfThePicture();
    void recordKeepsTheLanguageEachPictureWasReadIn();
    void recordKeepsTheFormOfStoredRecords();
    void examinesWhatLiesAtTheResultsName();
    void ownFilesReplaceALinkNeverWhatItNames_data();
    void ownFilesReplaceALinkNeverWhatItNames();
    void placesTheResultWhole_data();
    void placesTheResultWhole();
    void failedPlacementLeavesTheTargetAsItWas_data();
    void failedPlacementLeavesTheTargetAsItWas();
    void breaksOnlyLinesTooLongToShow_data();
    void breaksOnlyLinesTooLongToShow();

    void copiesTheResultByteForByte_data();
    void copiesTheResultByteForByte();
    void failedCopyLeavesTheTargetAsItWas_data();
    void failedCopyLeavesTheTargetAsItWas();

private:
    // Shared by the tests that don't make a folder of their own, and kept until the test object
    // goes. Files written here stay for later rows and tests, so "none.txt", which
    // missingResultFileFails expects to be absent, must not be created in it.
    QTemporaryDir m_dir;
};

void TestOcrCore::buildsTheRunForEachLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("extra");
    // Every run asks for the text and the word list the reading order is judged from.
    // The pictures' resolution is given, which they do not carry.
    const QStringList outputs{QStringLiteral("txt"), QStringLiteral("tsv")};
    const QStringList resolution{QStringLiteral("--dpi"), QStringLiteral("300")};
    QTest::newRow("Simplified Chinese")
        << int(kSimplifiedChinese) << QStringLiteral(" -l chi_sim --dpi 300")
        << QStringList{QStringLiteral("-l"), QStringLiteral("chi_sim")} + resolution + outputs;
    QTest::newRow("Traditional Chinese")
        << int(kTraditionalChinese) << QStringLiteral(" -l chi_tra --dpi 300")
        << QStringList{QStringLiteral("-l"), QStringLiteral("chi_tra")} + resolution + outputs;
    QTest::newRow("English") << int(kEnglish) << QStringLiteral(" --dpi 300") << resolution + outputs;
}

void TestOcrCore::buildsTheRunForEachLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, option);
    QFETCH(QStringList, extra);
    const QString temp = QStringLiteral("/home/u/Kelvora数码扫描仪/temp.jpg");
    const QString picture = QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011.jpg");
    const QString work = QStringLiteral("/tmp/digital-scanner-recognition-a1b2c3/result");
    const COcrRun run = BuildOcrRun(picture, temp, work, language);
    const QString base = QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011");
    QCOMPARE(run.picture, picture);
    QCOMPARE(run.parameters, u'"' + temp + QStringLiteral("\" \"") + work + u'"' + option);
    QCOMPARE(run.resultPath, base + QStringLiteral(".txt"));
    QCOMPARE(run.programResultPath, work + QStringLiteral(".txt"));
    QCOMPARE(run.programWordListPath, work + QStringLiteral(".tsv"));
    QCOMPARE(run.arguments, QStringList({temp, work}) + extra);
}

void TestOcrCore::outputBaseDropsTheLastFourCharacters_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("base");
    QTest::newRow(".jpg") << QStringLiteral("/p/a.jpg") << QStringLiteral("/p/a");
    // Four characters go whatever they are, and no dot is looked for. Of ".jpeg" the dot stays,
    // and a name without an extension loses part of itself.
    QTest::newRow(".jpeg") << QStringLiteral("/p/photo.jpeg") << QStringLiteral("/p/photo.");
    QTest::newRow(".BMP") << QStringLiteral("/p/扫描.BMP") << QStringLiteral("/p/扫描");
    QTest::newRow("no extension") << QStringLiteral("/p/picture") << QStringLiteral("/p/pic");
    // Three characters are fewer than the four to drop; the base is then empty and the result path
    // is just ".txt".
    QTest::newRow("shorter than four") << QStringLiteral("a.b") << QString();
}

void TestOcrCore::outputBaseDropsTheLastFourCharacters()
{
    QFETCH(QString, picture);
    QFETCH(QString, base);
    QCOMPARE(OcrOutputBase(picture), base);
    // The run has to use the same base: /p/photo.jpeg gives "/p/photo." and so the result path
    // "/p/photo..txt", with two dots.
    const COcrRun run = BuildOcrRun(picture, QStringLiteral("/t.jpg"), QStringLiteral("/w/result"), kEnglish);
    QCOMPARE(run.resultPath, base + QStringLiteral(".txt"));
}

void TestOcrCore::makesABlackAndWhiteJpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage steps = UnevenlyLitPage();
    QTest::newRow("colour JPEG") << QStringLiteral("steps.jpg")
                                 << EncodeJpeg(steps.convertToFormat(QImage::Format_RGB32));
    QTest::newRow("BMP") << QStringLiteral("steps.bmp")
                         << EncodeBmp(steps.convertToFormat(QImage::Format_RGB32));
    QTest::newRow("JPEG named .txt") << QStringLiteral("steps.txt")
                                     << EncodeJpeg(steps.convertToFormat(QImage::Format_RGB32));
}

void TestOcrCore::makesABlackAndWhiteJpeg()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString picture = m_dir.filePath(name);
    QVERIFY(WriteFile(picture, bytes));
    const QString temp = m_dir.filePath(QStringLiteral("临时 temp.jpg"));

    QCOMPARE(MakeRecognitionImage(picture, temp), RecognitionImageResult::Written);
    QImageReader reader(temp);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), kLitPageSize);
    QVERIFY(written.isGrayscale());
    // The threshold follows the paper: the strokes black, the light one kept, the shaded
    // one grey, and the paper white on its dim side as on its bright one.
    const int y = kLitPageSize.height() / 2;
    for (const int x : kInkColumns)
        QVERIFY2(qGray(written.pixel(x, y)) < 30, qPrintable(QString::number(x)));
    for (const int x : kPaperColumns)
        QVERIFY2(qGray(written.pixel(x, y)) > 225, qPrintable(QString::number(x)));
    QVERIFY2(qGray(written.pixel(kLightStrokeColumn, y)) <= kLightStrokeAtMost,
             qPrintable(QString::number(qGray(written.pixel(kLightStrokeColumn, y)))));
    const int shaded = qGray(written.pixel(kShadedStrokeColumn, y));
    QVERIFY2(shaded >= kShadedStrokeAtLeast && shaded <= kShadedStrokeAtMost,
             qPrintable(QString::number(shaded)));
}

void TestOcrCore::neverLeavesAnEarlierImage_data()
{
    QTest::addColumn<QString>("picture");  // written as "not a picture" unless missing
    QTest::addColumn<bool>("tempFolderMissing");
    QTest::addColumn<int>("result");
    QTest::newRow("text named .jpg") << QStringLiteral("text.jpg") << false
                                     << int(RecognitionImageResult::PictureUnreadable);
    QTest::newRow("no such picture") << QStringLiteral("missing.jpg") << false
                                     << int(RecognitionImageResult::PictureUnreadable);
    // The empty name stands for a readable picture, so the only thing that can fail in this row is
    // writing the image.
    QTest::newRow("image can't be written") << QString() << true << int(RecognitionImageResult::NotWritten);
}

void TestOcrCore::neverLeavesAnEarlierImage()
{
    QFETCH(QString, picture);
    QFETCH(bool, tempFolderMissing);
    QFETCH(int, result);
    QTemporaryDir dir;
    QString source;
    if (picture.isEmpty()) {
        source = dir.filePath(QStringLiteral("good.jpg"));
        QVERIFY(WriteFile(source, EncodeJpeg(UnevenlyLitPage().convertToFormat(QImage::Format_RGB32))));
    } else {
        source = dir.filePath(picture);
        if (!picture.startsWith(QLatin1String("missing")))
            QVERIFY(WriteFile(source, "not a picture\n"));
    }
    // An earlier run's image: where the folder is to be missing, a file stands in its place.
    QString temp = dir.filePath(QStringLiteral("temp.jpg"));
    QVERIFY(WriteFile(temp, EncodeJpeg(UnevenlyLitPage())));
    if (tempFolderMissing)
        temp = dir.filePath(QStringLiteral("gone/temp.jpg"));

    QCOMPARE(int(MakeRecognitionImage(source, temp)), result);
    QVERIFY(!QFile::exists(temp));
    if (!tempFolderMissing)
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp.jpg"))));
}

void TestOcrCore::refusesWhatThePictureReaderRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("FIFO named x.jpg")
        << QStringLiteral("fifo") << int(RecognitionImageResult::PictureUnreadable);
    // A few hundred bytes whose header claims 30000 × 30000: gigabytes once decoded.
    QTest::newRow("tiny progressive JPEG claiming 30000 x 30000")
        << QStringLiteral("progressive") << int(RecognitionImageResult::PictureUnreadable);
    QTest::newRow("tiny baseline JPEG claiming 30000 x 30000")
        << QStringLiteral("baseline") << int(RecognitionImageResult::PictureUnreadable);
    // The same small picture with its true size. That it is accepted shows that the two rows above
    // are refused for the size they claim.
    QTest::newRow("tiny baseline JPEG") << QStringLiteral("small") << int(RecognitionImageResult::Written);
    QTest::newRow("picture cut short")
        << QStringLiteral("cut") << int(RecognitionImageResult::PictureUnreadable);
}

void TestOcrCore::refusesWhatThePictureReaderRefuses()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("x.jpg"));
    const QImage small = UnevenlyLitPage().convertToFormat(QImage::Format_RGB32);
    if (kind == QLatin1String("fifo"))
        QVERIFY(MakeFifo(picture));
    else if (kind == QLatin1String("progressive"))
        QVERIFY(WriteFile(picture, WithClaimedProgressiveSize(EncodeJpeg(small, true), 30000, 30000)));
    else if (kind == QLatin1String("baseline"))
        QVERIFY(WriteFile(picture, WithClaimedJpegSize(EncodeJpeg(small), 30000, 30000)));
    else if (kind == QLatin1String("cut"))
        QVERIFY(WriteFile(picture, NoisyJpeg(QSize(200, 100)).chopped(600)));
    else
        QVERIFY(WriteFile(picture, EncodeJpeg(small)));
    const QString temp = dir.filePath(QStringLiteral("temp.jpg"));

    QCOMPARE(int(MakeImageWithin(picture, temp)), result);
    if (result == int(RecognitionImageResult::Written))
        QCOMPARE(QImageReader(temp).size(), small.size());
    else
        QVERIFY(!QFile::exists(temp));
}

// Pictures whose pixels fit the decode budget, some of which don't once the coefficients a
// progressive decode keeps for the whole picture are counted: those are refused before any
// of them is decoded.
void TestOcrCore::countsTheCoefficientsADecodeHolds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("atLeast");  // bytes the decode holds, at least
    QTest::addColumn<bool>("fits");
    const QImage grid = ColourGrid(QSize(16, 16));
    // Encodes only 16 × 16 pixels and then writes the claimed size into the frame header, so a
    // picture of many megapixels costs the test a tiny file.
    const auto claiming = [&](EJpegLayout layout, bool progressive, int width, int height) {
        return WithClaimedFrameSize(EncodeWithLibjpeg(grid, layout, progressive), QSize(width, height));
    };
    // Pixel counts that also serve as byte counts, at one byte a pixel. Coefficients are added
    // below at two bytes each, so 1.5, 3 and 4 of them a pixel make factors of 3, 6 and 8.
    const qint64 mp64 = qint64(8000) * 8000;
    const qint64 mp36 = qint64(6000) * 6000;
    const qint64 mp25 = qint64(5000) * 5000;
    QTest::newRow("baseline 4:2:0, 144 MP: one pass, pixels only")
        << claiming(EJpegLayout::Ycc420, false, 12000, 12000) << qint64(12000) * 12000 << true;
    // One byte for the pixel and three for its coefficients: 12,000,000 × 4 = 48,000,000 bytes. A
    // progressive picture is not refused for being progressive.
    QTest::newRow("progressive 4:2:0, 12 MP")
        << claiming(EJpegLayout::Ycc420, true, 4000, 3000) << qint64(4000) * 3000 * 4 << true;
    // 64,000,000 for the pixels and 192,000,000 for the coefficients make 256,000,000 bytes,
    // although the pixels alone are fewer than those of the 144 MP baseline row, which fits.
    QTest::newRow("progressive 4:2:0, 64 MP: 1.5 coefficients a pixel")
        << claiming(EJpegLayout::Ycc420, true, 8000, 8000) << mp64 + mp64 * 3 << false;
    // Without subsampling all three components have full size: 36,000,000 + 216,000,000 =
    // 252,000,000 bytes.
    QTest::newRow("progressive 4:4:4, 36 MP: 3 coefficients a pixel")
        << claiming(EJpegLayout::Ycc444, true, 6000, 6000) << mp36 + mp36 * 6 << false;
    // Four full components make 25,000,000 + 200,000,000 = 225,000,000 bytes, from the fewest
    // pixels of the three refused rows.
    QTest::newRow("progressive CMYK, 25 MP: 4 coefficients a pixel")
        << claiming(EJpegLayout::Cmyk, true, 5000, 5000) << mp25 + mp25 * 8 << false;
}

void TestOcrCore::countsTheCoefficientsADecodeHolds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, atLeast);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("claims.jpg"));
    QVERIFY(WriteFile(picture, bytes));
    const CPictureReader reader(picture);
    QVERIFY(reader.IsPicture());
    // By its pixels alone every one of them would be decoded.
    QVERIFY(qint64(reader.Size().width()) * reader.Size().height() <= kDecodeBudgetBytes);
    // The expected number is a lower bound: the count may include more than pixels and
    // coefficients, but a lower one would let a decode exceed the budget.
    const qint64 holds = RecognitionDecodeBytes(reader);
    QVERIFY2(holds >= atLeast, qPrintable(QStringLiteral("%1 < %2").arg(holds).arg(atLeast)));
    QCOMPARE(holds <= kDecodeBudgetBytes, fits);
    // For the refused rows the count isn't enough: MakeRecognitionImage itself must turn the
    // picture down and leave no file behind.
    if (!fits) {
        const QString temp = dir.filePath(QStringLiteral("temp.jpg"));
        QCOMPARE(MakeImageWithin(picture, temp), RecognitionImageResult::PictureUnreadable);
        QVERIFY(!QFile::exists(temp));
    }
}

// `cores` are those the program may use, `online` those of the machine, and `load` is the load of
// the whole machine. The expected counts agree with cores × (1 − load / online), kept between 1
// and 4.
void TestOcrCore::givesTheProgramThreadsOnlyForIdleCores_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("online");
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("threads");
    QTest::newRow("2 idle cores") << 2 << 2 << 0.0 << 2;
    QTest::newRow("8 idle cores: the program splits four ways at most") << 8 << 16 << 0.0 << 4;
    QTest::newRow("1 core") << 1 << 1 << 0.0 << 1;
    QTest::newRow("2 cores, loaded") << 2 << 2 << 2.0 << 1;
    // Half the machine is idle, so of two cores one counts as free: 2 × (1 − 8/16) = 1.
    QTest::newRow("2 of 16 cores, half the machine busy") << 2 << 16 << 8.0 << 1;
    QTest::newRow("8 of 16 cores, half the machine busy") << 8 << 16 << 8.0 << 4;
    // 8 × (1 − 12/16) = 2. With load 8, in the row above, the same cores still give 4.
    QTest::newRow("8 of 16 cores, three quarters busy") << 8 << 16 << 12.0 << 2;
    // The load exceeds the number of cores, so the idle share is negative; one thread is still
    // given, because the program can't run with none.
    QTest::newRow("8 of 15 cores, overloaded") << 8 << 15 << 28.0 << 1;
}

void TestOcrCore::givesTheProgramThreadsOnlyForIdleCores()
{
    QFETCH(int, cores);
    QFETCH(int, online);
    QFETCH(double, load);
    QFETCH(int, threads);
    QCOMPARE(RecognitionThreadCount(cores, online, load), threads);
}

void TestOcrCore::keepsTheUsersThreadCount()
{
    QProcessEnvironment chosen;
    chosen.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("3"));
    // A limit already in the environment must come through unchanged, whatever count the idle
    // cores would suggest.
    QCOMPARE(RecognitionEnvironment(chosen).value(QStringLiteral("OMP_THREAD_LIMIT")), QStringLiteral("3"));
    // Without a limit in the environment the computed one is put in.
    const QProcessEnvironment given = RecognitionEnvironment(QProcessEnvironment());
    QCOMPARE(given.value(QStringLiteral("OMP_THREAD_LIMIT")).toInt(), RecognitionThreadCount());
    QVERIFY(RecognitionThreadCount() >= 1 && RecognitionThreadCount() <= kMostRecognitionThreads);
}

void TestOcrCore::removesAnImageCutShortByAFullDisk()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("noise.jpg"));
    // Noise stays noise in black and white: its image is far larger than the room left.
    QVERIFY(WriteFile(picture, NoisyJpeg(QSize(400, 300))));
    const QString temp = dir.filePath(QStringLiteral("temp.jpg"));
    // Starts as the result that must not come, so the comparison below can pass only on what the
    // call returned.
    RecognitionImageResult made = RecognitionImageResult::Written;
    {
        // The limit holds only inside this block. It ends before the checks and before the second
        // attempt, which needs room to write.
        const CScopedFullDisk full(4 * 1024);
        made = MakeRecognitionImage(picture, temp);
    }
    QCOMPARE(made, RecognitionImageResult::NotWritten);
    QVERIFY(!QFile::exists(temp));
    // With room again the same picture gives its image.
    QCOMPARE(MakeRecognitionImage(picture, temp), RecognitionImageResult::Written);
    // The finished image is larger than the 4096 bytes allowed before, so the first attempt can't
    // have had room for all of it.
    QVERIFY(QFileInfo(temp).size() > 4 * 1024);
}

void TestOcrCore::readsResultFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray mark("\xEF\xBB\xBF");
    // Holds a CR LF and a bare LF: the reader must hand on both as they are.
    const QByteArray words = QStringLiteral("数码扫描仪\r\nline two\n").toUtf8();
    QTest::newRow("with byte-order mark") << mark + words << QString::fromUtf8(words);
    QTest::newRow("without byte-order mark") << words << QString::fromUtf8(words);
    QTest::newRow("mark only") << mark << QString();
    // Only one mark is dropped. QString::fromUtf8 skips a leading mark by itself, so a reader that
    // cut one off and then called it would lose both.
    QTest::newRow("two marks: the second stays") << mark + mark + "x" << QStringLiteral("\uFEFFx");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("mark in the middle stays") << QByteArray("a") + mark + "b" << QStringLiteral("a\uFEFFb");
    // Each bad byte becomes one U+FFFD: FF and FE can't occur in UTF-8, and the last C3 begins a
    // character whose second byte never comes.
    QTest::newRow("invalid UTF-8") << QByteArray("ok \xFF\xFE end \xC3")
                                   << QStringLiteral("ok \uFFFD\uFFFD end \uFFFD");
    // The length is given because the constructor would otherwise stop at the NUL: 6 + 1 + 5 = 12
    // bytes. The text ends before the NUL, and reading still succeeds.
    QTest::newRow("cut at a NUL") << QByteArray("before\0after", 12) << QStringLiteral("before");
    // Each of the two characters takes four bytes in UTF-8 and a surrogate pair in a QString.
    QTest::newRow("characters outside the BMP") << QStringLiteral("𠀀𪚥").toUtf8() << QStringLiteral("𠀀𪚥");
}

void TestOcrCore::readsResultFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("result.txt"));
    QVERIFY(WriteFile(path, bytes));
    // Filled beforehand, so that a reader which appends to the text, or leaves it alone for an
    // empty file, is found out.
    QString read = QStringLiteral("left over");
    QVERIFY(ReadUtf8TextFile(path, read));
    QCOMPARE(read, text);
}

void TestOcrCore::readsAFiveMegabyteResult()
{
    // The number makes every line different, so a piece that is lost, doubled or out of order
    // changes the text.
    const QByteArray line = QStringLiteral("第%1行 recognised text of a long page\n").toUtf8();
    QByteArray bytes("\xEF\xBB\xBF");
    for (int i = 0; bytes.size() < 5 * 1024 * 1024; ++i)
        bytes += QString::fromUtf8(line).arg(i).toUtf8();
    const QString path = m_dir.filePath(QStringLiteral("long.txt"));
    QVERIFY(WriteFile(path, bytes));
    QString read;
    QVERIFY(ReadUtf8TextFile(path, read));
    // The expected text starts behind the mark's three bytes.
    QCOMPARE(read, QString::fromUtf8(bytes.mid(3)));
}

void TestOcrCore::missingResultFileFails()
{
    QString read = QStringLiteral("left over");
    QVERIFY(!ReadUtf8TextFile(m_dir.filePath(QStringLiteral("none.txt")), read));
    // A failed read empties the text, so a caller can't go on with the words of an earlier result.
    QVERIFY(read.isEmpty());
    QVERIFY(!ReadUtf8TextFile(m_dir.path(), read));  // a folder
}

// The PDF export reads a page in the language it was recognised in; a record written before
// languages were kept still reads, and its entries only name no language.
void TestOcrCore::recordKeepsTheLanguageEachPictureWasReadIn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.json"));
    const CResultRecord record(path);
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString bmp = dir.filePath(QStringLiteral("photo.bmp"));
    const QString result = dir.filePath(QStringLiteral("photo.txt"));
    const QString other = dir.filePath(QStringLiteral("other.jpg"));
    const QString otherResult = dir.filePath(QStringLiteral("other.txt"));
    QVERIFY(WriteFile(result, "text"));
    QVERIFY(WriteFile(otherResult, "text"));
    QCOMPARE(record.LanguageOf(jpeg), std::nullopt);

    QVERIFY(record.Remember(result, jpeg, kTraditionalChinese));
    QVERIFY(record.Remember(otherResult, other, kEnglish));
    QCOMPARE(record.LanguageOf(jpeg), std::optional<int>(kTraditionalChinese));
    QCOMPARE(record.LanguageOf(other), std::optional<int>(kEnglish));
    // Read again in another language: the latest one counts.
    QVERIFY(record.Remember(result, jpeg, kSimplifiedChinese));
    QCOMPARE(record.LanguageOf(jpeg), std::optional<int>(kSimplifiedChinese));
    // photo.bmp's result takes the name photo.txt: photo.jpg's result is no longer known.
    QVERIFY(record.Remember(result, bmp, kTraditionalChinese));
    QCOMPARE(record.LanguageOf(jpeg), std::nullopt);
    QCOMPARE(record.LanguageOf(bmp), std::optional<int>(kTraditionalChinese));

    // An earlier version's record: no language, and its results still ours.
    QJsonArray entries = QJsonDocument::fromJson(ReadFileBytes(path)).array();
    QJsonArray older;
    for (const QJsonValue& entry : entries) {
        QJsonObject object = entry.toObject();
        object.remove(QStringLiteral("language"));
        older.append(object);
    }
    QVERIFY(WriteFile(path, QJsonDocument(older).toJson()));
    QCOMPARE(record.LanguageOf(bmp), std::nullopt);
    QVERIFY(record.IsEarlierResult(result, bmp));
    // A language this version does not know counts as none; a known one beside it reads.
    QJsonObject known = older.first().toObject();
    QJsonObject unknown = older.last().toObject();
    known.insert(QStringLiteral("language"), QStringLiteral("chi_tra"));
    unknown.insert(QStringLiteral("language"), QStringLiteral("kor"));
    QVERIFY(WriteFile(path, QJsonDocument(QJsonArray{known, unknown}).toJson()));
    QCOMPARE(record.LanguageOf(other), std::optional<int>(kTraditionalChinese));
    QCOMPARE(record.LanguageOf(bmp), std::nullopt);
}

void TestOcrCore::recordKnowsOnlyUntouchedResultsOfThePicture()
{
    QTemporaryDir dir;
    const CResultRecord record(dir.filePath(QStringLiteral("record.json")));
    const QString picture = dir.filePath(QStringLiteral("receipt one.jpg"));
    const QString result = dir.filePath(QStringLiteral("receipt one.txt"));
    QVERIFY(WriteFile(result, "the user's notes"));
    QVERIFY(!record.IsEarlierResult(result, picture));

    QVERIFY(record.Remember(result, picture, kSimplifiedChinese));
    QVERIFY(record.IsEarlierResult(result, picture));
    // The same name is the result of another picture too (receipt one.bmp).
    QVERIFY(!record.IsEarlierResult(result, dir.filePath(QStringLiteral("receipt one.bmp"))));

    // Edited by the user, even with the size and time given back.
    QVERIFY(RewriteKeepingSizeAndTime(result, "the user's NOTES"));
    QVERIFY(!record.IsEarlierResult(result, picture));

    // Replaced by another file of the same content.
    QVERIFY(record.Remember(result, picture, kSimplifiedChinese));
    QVERIFY(QFile::remove(result));
    QVERIFY(WriteFile(result, "the user's NOTES"));
    QVERIFY(!record.IsEarlierResult(result, picture));

    // A record that is no JSON, or that is gone, knows nothing and is started afresh.
    QVERIFY(record.Remember(result, picture, kSimplifiedChinese));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("record.json")), "\xFF not a record"));
    QVERIFY(!record.IsEarlierResult(result, picture));
    QVERIFY(record.Remember(result, picture, kSimplifiedChinese));
    QVERIFY(record.IsEarlierResult(result, picture));
}

void TestOcrCore::recordKeepsTheFormOfStoredRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.json"));
    const CResultRecord record(path);
    const QString picture = dir.filePath(QStringLiteral("receipt one.jpg"));
    const QString result = dir.filePath(QStringLiteral("receipt one.txt"));
    QVERIFY(WriteFile(result, "recognised words"));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(result).constData(), &status), 0);
    const auto ns = [](const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    // Byte for byte what earlier runs wrote, and what the record of a user's home holds;
    // this one adds the language the picture was read in.
    const QString form =
        QStringLiteral(R"([{%8"picture":"%1","result":"%2","stamp":{"changedNs":"%3","device":"%4",)"
                       R"("exists":true,"inode":"%5","modifiedNs":"%6","size":"%7"}}])");
    const auto storedWith = [&](const QString& language) {
        return form.arg(picture, result)
            .arg(ns(status.st_ctim))
            .arg(quint64(status.st_dev))
            .arg(quint64(status.st_ino))
            .arg(ns(status.st_mtim))
            .arg(qint64(status.st_size))
            .arg(language)
            .toUtf8();
    };
    const QByteArray earlier = storedWith(QString());

    QVERIFY(record.Remember(result, picture, kTraditionalChinese));
    QCOMPARE(ReadAll(path), storedWith(QStringLiteral(R"("language":"chi_tra",)")));

    // A record written so before is read as this run's own, without a language.
    QVERIFY(QFile::remove(path));
    QVERIFY(WriteFile(path, earlier));
    QVERIFY(record.IsEarlierResult(result, picture));
    QCOMPARE(record.LanguageOf(picture), std::nullopt);
}

void TestOcrCore::examinesWhatLiesAtTheResultsName()
{
    QTemporaryDir dir;
    const CResultRecord record(dir.filePath(QStringLiteral("record.json")));
    const QString picture = dir.filePath(QStringLiteral("p.jpg"));
    const QString result = dir.filePath(QStringLiteral("p.txt"));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::Free);
    QVERIFY(WriteFile(result, "notes"));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::OtherFile);
    QVERIFY(record.Remember(result, picture, kSimplifiedChinese));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::EarlierResult);
    QVERIFY(QFile::remove(result));
    // A link is looked at as the link, whether its target exists or not.
    QVERIFY(MakeLink(dir.filePath(QStringLiteral("elsewhere.txt")), result));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::NotRegularFile);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("elsewhere.txt")), "someone's file"));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::NotRegularFile);
    QVERIFY(QFile::remove(result));
    QVERIFY(MakeFifo(result));
    QCOMPARE(ExamineResultTarget(result, picture, record), EResultTarget::NotRegularFile);
}

void TestOcrCore::ownFilesReplaceALinkNeverWhatItNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("link");
    // Two files and three kinds of link give six rows, with names such as "record, a link to
    // nowhere".
    for (const char* file : {"record", "temp image"})
        for (const char* link : {"to a file", "to nowhere", "to a folder"})
            QTest::addRow("%s, a link %s", file, link) << file << link;
}

// The program's own folder may hold a link planted under the name of one of its files
// (to a system file, for a program run as root): the file is written under its own name,
// which the link gives up, and what the link names is neither written nor removed.
void TestOcrCore::ownFilesReplaceALinkNeverWhatItNames()
{
    QFETCH(QString, file);
    QFETCH(QString, link);
    QTemporaryDir dir;
    const bool record = file == QLatin1String("record");
    const QString own = dir.filePath(record ? QStringLiteral("record.json") : QStringLiteral("temp.jpg"));
    const QString named = dir.filePath(QStringLiteral("system file"));
    const QByteArray precious("[\"precious\"]");
    if (link == QLatin1String("to a file"))
        QVERIFY(WriteFile(named, precious));
    else if (link == QLatin1String("to a folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("system file")));
    QVERIFY(MakeLink(named, own));

    if (record) {
        const QString result = dir.filePath(QStringLiteral("p.txt"));
        QVERIFY(WriteFile(result, "words"));
        QVERIFY(
            CResultRecord(own).Remember(result, dir.filePath(QStringLiteral("p.jpg")), kSimplifiedChinese));
        QVERIFY(CResultRecord(own).IsEarlierResult(result, dir.filePath(QStringLiteral("p.jpg"))));
    } else {
        const QString picture = dir.filePath(QStringLiteral("p.jpg"));
        QVERIFY(WriteFile(picture, EncodeJpeg(UnevenlyLitPage())));
        QCOMPARE(MakeRecognitionImage(picture, own), RecognitionImageResult::Written);
        QCOMPARE(QImageReader(own).size(), UnevenlyLitPage().size());
    }

    QVERIFY(!QFileInfo(own).isSymLink());
    QVERIFY(QFileInfo(own).isFile());
    if (link == QLatin1String("to a file"))
        QCOMPARE(ReadAll(named), precious);
    else if (link == QLatin1String("to a folder"))
        QVERIFY(QDir(named).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    else
        QVERIFY(!QFileInfo::exists(named));
}

void TestOcrCore::placesTheResultWhole_data()
{
    QTest::addColumn<QString>("lying");  // what lies at the name before
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("placed");
    QTest::newRow("nothing") << QString() << false << int(EResultPlaced::Placed);
    QTest::newRow("a file, replaced") << QStringLiteral("file") << true << int(EResultPlaced::Placed);
    // Without leave to replace, a regular file gives TargetTaken. Whatever isn't a regular file
    // gives NotRegularFile with or without that leave.
    QTest::newRow("a file, not to be replaced")
        << QStringLiteral("file") << false << int(EResultPlaced::TargetTaken);
    QTest::newRow("a link") << QStringLiteral("link") << true << int(EResultPlaced::NotRegularFile);
    QTest::newRow("a link, not to be replaced")
        << QStringLiteral("link") << false << int(EResultPlaced::NotRegularFile);
    QTest::newRow("a dangling link") << QStringLiteral("dangling") << true
                                     << int(EResultPlaced::NotRegularFile);
    QTest::newRow("a folder") << QStringLiteral("folder") << true << int(EResultPlaced::NotRegularFile);
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << true << int(EResultPlaced::NotRegularFile);
}

void TestOcrCore::placesTheResultWhole()
{
    QFETCH(QString, lying);
    QFETCH(bool, replace);
    QFETCH(int, placed);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("work/result.txt"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    // More than 200 KB, beginning with characters of several bytes, so that a result placed only
    // in part would differ from this one.
    const QByteArray result = QStringLiteral("识别的文字\n").toUtf8() + QByteArray(200 * 1024, 'r');
    QVERIFY(WriteFile(from, result));
    // Where a planted link points: nothing may ever be written there.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    const QString target = dir.filePath(QStringLiteral("pictures/receipt one.txt"));
    // The user's private notes: replaced, they stay as private as they were.
    constexpr mode_t kPrivate = 0600;
    if (lying == QLatin1String("file")) {
        QVERIFY(WriteFile(target, "kept"));
        // Set explicitly, because the mode WriteFile leaves depends on the umask of whoever runs
        // the test.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), kPrivate), 0);
    }
    if (lying == QLatin1String("link"))
        QVERIFY(WriteFile(elsewhere, "kept"));
    if (lying == QLatin1String("link") || lying == QLatin1String("dangling"))
        QVERIFY(MakeLink(elsewhere, target));
    if (lying == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));
    if (lying == QLatin1String("fifo"))
        QVERIFY(MakeFifo(target));
    // Taken once everything is prepared, since the chmod above also moves the change time.
    // Compared later, it shows whether a refused target was touched at all.
    const CFileStamp before = CFileStamp::OfEntry(target);

    // Forgets the syncs seen so far, so that only one made by this placement can satisfy
    // WasSynced.
    fsyncspy::Reset();
    QCOMPARE(int(PlaceResultFile(from, target, replace)), placed);
    if (placed == int(EResultPlaced::Placed)) {
        QCOMPARE(ReadAll(target), result);
        // A new result gets what the user's umask gives any new file.
        const mode_t umask = ::umask(0);
        ::umask(umask);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        // 07777 leaves the permission bits and drops the file type. With the common umask 022 a
        // new result gets 0666 & ~022 = 0644, while a replaced file keeps its 0600.
        QCOMPARE(status.st_mode & 07777, lying.isEmpty() ? 0666 & ~umask : kPrivate);
        QVERIFY2(fsyncspy::WasSynced(QFile::encodeName(target).constData()),
                 "the result got its name without being taken to the disk");
    } else
        QCOMPARE(CFileStamp::OfEntry(target), before);
    if (lying == QLatin1String("link"))
        QCOMPARE(ReadAll(elsewhere), QByteArray("kept"));
    if (lying == QLatin1String("dangling"))
        QVERIFY(!QFile::exists(elsewhere));
    // The result is copied, not moved: the program's own file is still complete afterwards.
    QCOMPARE(ReadAll(from), result);
    // No new file is left beside the target, whatever happened.
    const QStringList left =
        QDir(dir.filePath(QStringLiteral("pictures")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // In every row the target's name is taken at the end, by the placed result or by what lay
    // there, so exactly this one entry is right.
    QCOMPARE(left, QStringList{QStringLiteral("receipt one.txt")});
}

void TestOcrCore::failedPlacementLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("result missing") << QStringLiteral("missing");
    QTest::newRow("folder not writable") << QStringLiteral("read-only folder");
    QTest::newRow("disk full part way") << QStringLiteral("full disk");
    // The content never reached the disk: renamed anyway, a power cut could leave an empty
    // or partial result at the name.
    QTest::newRow("disk can't take it to the platter") << QStringLiteral("fsync fails");
}

void TestOcrCore::failedPlacementLeavesTheTargetAsItWas()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("result.txt"));
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    const QString target = folder + QStringLiteral("/p.txt");
    QVERIFY(WriteFile(target, "kept"));
    // For "missing" the source is never written, so the placement fails before it has anything to
    // copy.
    if (cause != QLatin1String("missing"))
        QVERIFY(WriteFile(from, QByteArray(256 * 1024, 'n')));
    // Taking away the write permission keeps new entries out of the folder; what is in it can
    // still be read.
    if (cause == QLatin1String("read-only folder"))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EResultPlaced placed = EResultPlaced::Placed;
    {
        // Optional, so that each row switches on only its own failure. Both end with this block,
        // before the checks and the clean-up need a working disk.
        std::optional<CScopedFullDisk> full;
        if (cause == QLatin1String("full disk"))
            full.emplace(64 * 1024);
        std::optional<fsyncspy::CFailing> unsynced;
        if (cause == QLatin1String("fsync fails"))
            unsynced.emplace();
        placed = PlaceResultFile(from, target, true);
    }
    // Given back before the first check that can leave the function; otherwise QTemporaryDir
    // couldn't remove the files in the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root may write whatever the permission bits say, so for root a placement that succeeds is no
    // failure of the code under test.
    if (cause == QLatin1String("read-only folder") && placed == EResultPlaced::Placed)
        QSKIP("running as root: the folder can be written whatever its permissions");
    QCOMPARE(placed, EResultPlaced::Failed);
    QCOMPARE(ReadAll(target), QByteArray("kept"));
    // Besides the old content, the folder must hold no half-written file under another name.
    QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("p.txt")});
}

void TestOcrCore::breaksOnlyLinesTooLongToShow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Exactly as many characters as one line may have; the rows below go just up to this limit and
    // beyond it.
    const QString full(kLongestShownLine, u'字');
    QTest::newRow("short lines") << QStringLiteral("a\nb\n") << QStringLiteral("a\nb\n");
    // The line break doesn't count towards the length, so this text stays as it is.
    QTest::newRow("a line of the longest length") << full + u'\n' << full + u'\n';
    QTest::newRow("one more character") << full + u'x' << full + u'\n' + u'x';
    // Cut twice, after each full length, and the rest "abc" keeps its own line break. The count
    // starts again there, so "short" isn't cut.
    QTest::newRow("two and a half lines, then a short one")
        << full + full + QStringLiteral("abc\nshort") << full + u'\n' + full + QStringLiteral("\nabc\nshort");
    // A character outside the BMP is never cut in two.
    const QString pair = QStringLiteral("𠀀");
    // The pair takes two UTF-16 units. With a limit of 10 it would take the tenth and eleventh,
    // and the cut would fall between them; it moves behind the pair, so this line is one unit
    // longer than the limit.
    QTest::newRow("a pair at the cut") << QString(kLongestShownLine - 1, u'a') + pair + u'b'
                                       << QString(kLongestShownLine - 1, u'a') + pair + u'\n' + u'b';
}

void TestOcrCore::breaksOnlyLinesTooLongToShow()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(BreakLongLines(text), shown);
    // HasLongLine must say yes exactly for the texts that BreakLongLines changes.
    QCOMPARE(HasLongLine(text), text != shown);
}

void TestOcrCore::copiesTheResultByteForByte_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("targetExists");
    // Holds a byte-order mark, a CR LF and a byte that isn't UTF-8. Passed through a text
    // conversion, at least the last would change.
    QTest::newRow("with mark, new file") << QByteArray("\xEF\xBB\xBF识别\r\n\xFF") << false;
    QTest::newRow("over a longer file") << QByteArray("short") << true;
    QByteArray large(300 * 1024, '\0');
    // The bytes run through all 256 values, NUL included, before they repeat, so a piece that is
    // shifted or cut at a NUL shows up.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QTest::newRow("larger than a chunk") << large << true;
}

void TestOcrCore::copiesTheResultByteForByte()
{
    QFETCH(QByteArray, result);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("photo.txt"));
    const QString to = dir.filePath(QStringLiteral("另存 为.txt"));
    QVERIFY(WriteFile(from, result));
    // Longer than any result in the rows, the largest being 300 KB, so old bytes left behind the
    // new content would show.
    if (targetExists)
        QVERIFY(WriteFile(to, QByteArray(400 * 1024, 'x')));
    QVERIFY(CopyResultFile(from, to));
    QCOMPARE(ReadAll(to), result);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}

void TestOcrCore::failedCopyLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("result file missing") << QStringLiteral("missing");
    QTest::newRow("folder not writable") << QStringLiteral("read-only folder");
    // Small enough to sit in the file's write buffer until the copy is committed.
    QTest::newRow("disk full part way") << QStringLiteral("full disk");
    // The content never reached the disk: renamed anyway, a power cut could leave an empty
    // or partial result at the name.
    QTest::newRow("disk can't take it to the platter") << QStringLiteral("fsync fails");
}

void TestOcrCore::failedCopyLeavesTheTargetAsItWas()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("photo.txt"));
    // In a folder of its own, so that its permission can be taken away while the source beside it
    // stays readable.
    const QString to = dir.filePath(QStringLiteral("saved/kept.txt"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("saved")));
    QVERIFY(WriteFile(to, "kept"));
    if (cause != QLatin1String("missing"))
        QVERIFY(WriteFile(from, QByteArray(10 * 1024, 'n')));
    if (cause == QLatin1String("read-only folder"))
        QFile::setPermissions(dir.filePath(QStringLiteral("saved")), QFile::ReadOwner | QFile::ExeOwner);
    bool copied = false;
    {
        // The same way of failing as in failedPlacementLeavesTheTargetAsItWas, but with 4 KB of
        // room for a source of 10 KB.
        std::optional<CScopedFullDisk> full;
        if (cause == QLatin1String("full disk"))
            full.emplace(4 * 1024);
        std::optional<fsyncspy::CFailing> unsynced;
        if (cause == QLatin1String("fsync fails"))
            unsynced.emplace();
        copied = CopyResultFile(from, to);
    }
    // Undone before any check can return, so that the temporary folder can be removed whatever the
    // outcome.
    QFile::setPermissions(dir.filePath(QStringLiteral("saved")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // As root the copy may succeed in spite of the permissions, and the row then says nothing
    // about failing.
    if (cause == QLatin1String("read-only folder") && copied)
        QSKIP("running as root: the folder can be written whatever its permissions");
    QVERIFY(!copied);
    QCOMPARE(ReadAll(to), QByteArray("kept"));
    QCOMPARE(FilesIn(dir.filePath(QStringLiteral("saved"))), QStringList{QStringLiteral("kept.txt")});
}

// Runs with a QCoreApplication only, so these tests need no display; images can be read and
// written without one.
QTEST_GUILESS_MAIN(TestOcrCore)
#include "tst_OcrCore.moc"
