// The whole export with the real recognition program on pages with real English and Chinese
// text, its failures, and a run stopped half way.

#include "FullDisk.h"
#include "LibjpegFixtures.h"
#include "PdfTestPages.h"
#include "PictureFixtures.h"

#include "ocr/OcrRun.h"
#include "ocr/RecognitionWorkFolder.h"
#include "ocr/ResultRecord.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfExporter.h"

#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

const QString kTesseract = QStringLiteral("/usr/bin/tesseract");
const QSize kPageSize(1000, 700);
constexpr int kTextPixels = 36;
constexpr int kWaitMs = 10000;
// Each word of the text layer lies within this share of the page of where it is printed.
constexpr double kPlacementSlack = 0.02;
constexpr double kShareOfWordsFound = 0.98;

QString Saved(const QTemporaryDir& folder, const QString& name, const QImage& image)
{
    const QString path = folder.filePath(name);
    return WriteFile(path, EncodeJpeg(image)) ? path : QString();
}

double Distance(const QRectF& printed, QSize pixels, const QRectF& placed, QSizeF points)
{
    const QPointF offset(printed.center().x() * points.width() / pixels.width() - placed.center().x(),
                         printed.center().y() * points.height() / pixels.height() - placed.center().y());
    return offset.manhattanLength();
}

bool Near(const QRectF& printed, QSize pixels, const QRectF& placed, QSizeF points)
{
    const double sx = points.width() / pixels.width();
    const double sy = points.height() / pixels.height();
    const double dx = kPlacementSlack * points.width();
    const double dy = kPlacementSlack * points.height();
    return qAbs(printed.left() * sx - placed.left()) < dx &&
           qAbs(printed.right() * sx - placed.right()) < dx && qAbs(printed.top() * sy - placed.top()) < dy &&
           qAbs(printed.bottom() * sy - placed.bottom()) < dy;
}

// From here on QTemporaryDir makes its folders in one of the test's own, so what a run
// leaves there is seen.
class CPrivateTemp {
public:
    CPrivateTemp() { qputenv("TMPDIR", m_folder.path().toUtf8()); }
    ~CPrivateTemp() { qunsetenv("TMPDIR"); }
    QStringList Left() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_folder;
};

// The stand-in recognition program, from here on, notes its process id in `pidFile` and
// then never ends by itself.
class CHangingRecognizer {
public:
    explicit CHangingRecognizer(const QString& pidFile)
    {
        qputenv("FAKE_OCR_PID", pidFile.toUtf8());
        qputenv("FAKE_OCR_HANG", "1");
    }
    ~CHangingRecognizer()
    {
        qunsetenv("FAKE_OCR_PID");
        qunsetenv("FAKE_OCR_HANG");
    }
    CHangingRecognizer(const CHangingRecognizer&) = delete;
    CHangingRecognizer& operator=(const CHangingRecognizer&) = delete;
};

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Word lists as the recognition program writes them for `pages` pictures, page by page.
QByteArray WordListOfPages(int pages)
{
    QByteArray tsv =
        "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
    for (int page = 1; page <= pages; ++page) {
        const QByteArray number = QByteArray::number(page);
        tsv += "1\t" + number + "\t0\t0\t0\t0\t0\t0\t64\t64\t-1\t\n";
        tsv += "4\t" + number + "\t1\t1\t1\t0\t4\t4\t40\t10\t-1\t\n";
        tsv += "5\t" + number + "\t1\t1\t1\t1\t4\t4\t40\t10\t90\tword\n";
    }
    return tsv;
}

}  // namespace

class TestPdfExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesCarryTheirTextWherePrinted_data();
    void pagesCarryTheirTextWherePrinted();
    void unreadablePictureBecomesPageWithoutText();
    void failuresLeaveNoFileAtTheTarget_data();
    void failuresLeaveNoFileAtTheTarget();
    void eachPageIsReadInTheLanguageItWasRecognisedIn_data();
    void eachPageIsReadInTheLanguageItWasRecognisedIn();
    void aProgramCutShortSavesNoFile_data();
    void aProgramCutShortSavesNoFile();
    void stopEndsTheChildrenAndLeavesNothing();
    void progressFollowsThePagesTheProgramReports();
    void progressCountsThePagesOfRunsSideBySide();
    void killedExportLeavesNothingOnceTheNextRunStarts_data();
    void killedExportLeavesNothingOnceTheNextRunStarts();
};

void TestPdfExport::pagesCarryTheirTextWherePrinted_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("language");
    QTest::newRow("English") << EnglishLines() << int(kEnglish);
    QTest::newRow("Simplified Chinese") << ChineseLines() << int(kSimplifiedChinese);
}

void TestPdfExport::pagesCarryTheirTextWherePrinted()
{
    QFETCH(QStringList, lines);
    QFETCH(int, language);
    QTemporaryDir folder;
    CPrivateTemp temp;
    const CTextPage page = RenderTextPage(lines, kTextPixels, kPageSize);
    const QString picture = Saved(folder, QStringLiteral("page.jpg"), page.image);
    const QString second = Saved(folder, QStringLiteral("second.jpg"), page.image.mirrored(true, false));
    CPdfExportRequest request;
    request.program = kTesseract;
    request.pictures = {picture, second};
    request.language = language;
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    QList<int> progress;
    const std::atomic<bool> stop{false};
    const CPdfExportResult result = ExportSearchablePdf(request, stop, [&](int done) { progress << done; });
    QCOMPARE(result.status, EPdfExportStatus::Saved);
    QVERIFY(result.unreadable.isEmpty());
    QCOMPARE(progress, (QList<int>{1, 2}));
    QVERIFY(temp.Left().isEmpty());

    QVERIFY(QpdfCheckPasses(request.target));
    int fonts = 0;
    QVERIFY(AllFontsEmbedded(request.target, &fonts));
    QCOMPARE(PdfPageCount(request.target), 2);
    QTemporaryDir images;
    QCOMPARE(PdfJpegs(request.target, images.path()),
             (QList<QByteArray>{ReadFileBytes(picture), ReadFileBytes(second)}));

    const QList<CPdfPageText> pages = PdfWords(request.target);
    QVERIFY(!pages.isEmpty());
    const CPdfPageText& first = pages.first();
    QString text;
    for (const CPdfWord& word : first.words)
        text += word.text + u' ';
    if (language == kSimplifiedChinese) {
        const QString all = PdfText(request.target);
        QVERIFY2(!all.contains(QRegularExpression(
                     QStringLiteral("[\\x{4E00}-\\x{9FFF}][ \\t\\x{3000}]+[\\x{4E00}-\\x{9FFF}]"))),
                 qPrintable(all));
    } else {
        const QString own = QString::fromUtf8(RunTool(kTesseract, {picture, QStringLiteral("-")}));
        const QStringList expected = WordsOf(own);
        QVERIFY(!expected.isEmpty());
        const int found = WordsInOrder(expected, WordsOf(text));
        QVERIFY2(found >= kShareOfWordsFound * expected.size(),
                 qPrintable(QStringLiteral("%1 of %2: %3").arg(found).arg(expected.size()).arg(text)));
    }
    // Every printed word (a Chinese line counts as one) that the text layer holds is where
    // the picture shows it: the nearest of the layer's words with its text is close by.
    int placed = 0;
    for (const CPrintedWord& printed : page.words) {
        const CPdfWord* nearest = nullptr;
        for (const CPdfWord& word : first.words) {
            if (word.text == printed.text &&
                (!nearest || Distance(printed.box, kPageSize, word.box, first.size) <
                                 Distance(printed.box, kPageSize, nearest->box, first.size)))
                nearest = &word;
        }
        if (!nearest)
            continue;
        QVERIFY2(Near(printed.box, kPageSize, nearest->box, first.size), qPrintable(printed.text));
        ++placed;
    }
    QVERIFY2(placed >= page.words.size() * 3 / 4, qPrintable(text));
}

void TestPdfExport::unreadablePictureBecomesPageWithoutText()
{
    QTemporaryDir folder;
    const QString good = Saved(folder, QStringLiteral("good.jpg"),
                               RenderTextPage(EnglishLines(), kTextPixels, kPageSize).image);
    const QString text = folder.filePath(QStringLiteral("notes.jpg"));
    QVERIFY(WriteFile(text, "not a picture"));
    const QString cut = folder.filePath(QStringLiteral("cut.jpg"));
    QVERIFY(WriteFile(cut, ReadFileBytes(good).left(2000)));
    // A few hundred bytes claiming 30000 × 30000 pixels: the program would decode them
    // into most of a gigabyte.
    const QString bomb = folder.filePath(QStringLiteral("bomb.jpg"));
    const QByteArray bombBytes = WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(8, 8))), 30000, 30000);
    QVERIFY(bombBytes.size() < 1000);
    QVERIFY(WriteFile(bomb, bombBytes));
    // Within the budget by its pixels, beyond it with the coefficients a progressive
    // decode holds for the whole picture.
    const QString coefficients = folder.filePath(QStringLiteral("coefficients.jpg"));
    QVERIFY(WriteFile(coefficients, WithClaimedFrameSize(EncodeWithLibjpeg(ColourGrid(QSize(16, 16)),
                                                                           EJpegLayout::Ycc444, true),
                                                         QSize(6000, 6000))));
    // The second page's words stand further right than the first one's.
    QImage shifted(kPageSize, QImage::Format_RGB32);
    shifted.fill(Qt::white);
    QPainter(&shifted).drawImage(
        400, 0,
        RenderTextPage({QStringLiteral("Second page"), QStringLiteral("of the export")}, kTextPixels,
                       QSize(600, 700))
            .image);
    // A BMP: the program reads the samples the reader decoded, as a portable pixel map.
    const QString second = folder.filePath(QStringLiteral("second.bmp"));
    QVERIFY(WriteFile(second, EncodeBmp(shifted)));
    CPdfExportRequest request;
    request.program = kTesseract;
    request.pictures = {
        text, good, cut, bomb, second, coefficients, folder.filePath(QStringLiteral("gone.jpg"))};
    request.language = kEnglish;
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    const std::atomic<bool> stop{false};
    QList<int> progress;
    const CPdfExportResult result = ExportSearchablePdf(request, stop, [&](int done) { progress << done; });
    QCOMPARE(result.status, EPdfExportStatus::Saved);
    QCOMPARE(result.unreadable, (QStringList{text, cut, bomb, coefficients, request.pictures.last()}));
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(PdfPageCount(request.target), 7);
    const QList<CPdfPageText> pages = PdfWords(request.target);
    QCOMPARE(pages.size(), 7);
    for (const int blank : {0, 2, 3, 5, 6}) {
        QVERIFY2(pages[blank].words.isEmpty(), qPrintable(QString::number(blank)));
        // An empty page of the fixed size, never one sized from a lying header.
        QVERIFY2(qAbs(pages[blank].size.height() - 841.89) < 1, qPrintable(QString::number(blank)));
    }
    // Each picture's words on its own page, never on a neighbour's.
    QVERIFY(!pages[1].words.isEmpty() && !pages[4].words.isEmpty());
    QVERIFY(pages[1].words.first().box.left() < pages[4].words.first().box.left());
}

void TestPdfExport::failuresLeaveNoFileAtTheTarget_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("target");  // relative to the test's folder
    QTest::addColumn<qint64>("room");     // bytes a file may have; 0: no limit
    QTest::addColumn<int>("status");
    QTest::newRow("program missing") << QStringLiteral("/nonexistent/tesseract") << QStringLiteral("out.pdf")
                                     << qint64(0) << int(EPdfExportStatus::ProgramMissing);
    QTest::newRow("program without result") << QStringLiteral(FAKE_RECOGNIZER) << QStringLiteral("out.pdf")
                                            << qint64(0) << int(EPdfExportStatus::ProgramFailed);
    QTest::newRow("folder missing") << kTesseract << QStringLiteral("missing/out.pdf") << qint64(0)
                                    << int(EPdfExportStatus::TargetNotWritable);
    QTest::newRow("target is a folder") << kTesseract << QStringLiteral("folder.pdf") << qint64(0)
                                        << int(EPdfExportStatus::TargetNotWritable);
    // Refused before any page is recognised, so the user doesn't wait for nothing.
    QTest::newRow("target write-protected")
        << QStringLiteral(FAKE_RECOGNIZER) << QStringLiteral("protected.pdf") << qint64(0)
        << int(EPdfExportStatus::TargetNotWritable);
    QTest::newRow("disk full") << kTesseract << QStringLiteral("out.pdf") << qint64(60000)
                               << int(EPdfExportStatus::WriteFailed);
}

void TestPdfExport::failuresLeaveNoFileAtTheTarget()
{
    QFETCH(QString, program);
    QFETCH(QString, target);
    QFETCH(qint64, room);
    QFETCH(int, status);
    QTemporaryDir folder;
    QTemporaryDir started;  // outside the private temporary folder
    CPrivateTemp temp;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.pdf")));
    QDir(folder.path()).mkdir(QStringLiteral("pictures"));
    // Three small pages, each below the room a file has, together above it.
    CPdfExportRequest request;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(QStringLiteral("pictures/%1.jpg").arg(i));
        QVERIFY(WriteFile(path, NoisyJpeg(QSize(160, 160))));
        request.pictures << path;
    }
    QVERIFY(ReadFileBytes(request.pictures.first()).size() * 3 > room);
    request.program = program;
    request.language = kEnglish;
    request.target = folder.filePath(target);
    const QByteArray before = "an earlier file";
    const bool protectedTarget = target == QLatin1String("protected.pdf");
    const bool replaces = target == QLatin1String("out.pdf") || protectedTarget;
    if (replaces)
        QVERIFY(WriteFile(request.target, before));
    if (protectedTarget)
        QVERIFY(
            QFile::setPermissions(request.target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString pidFile = started.filePath(QStringLiteral("pid"));
    qputenv("FAKE_OCR_PID", pidFile.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("FAKE_OCR_PID"); });
    const std::atomic<bool> stop{false};
    CPdfExportResult result;
    {
        std::optional<CScopedFullDisk> full;
        if (room > 0)
            full.emplace(rlim_t(room));
        result = ExportSearchablePdf(request, stop);
    }
    QCOMPARE(int(result.status), status);
    if (status == int(EPdfExportStatus::TargetNotWritable))
        QVERIFY2(!QFile::exists(pidFile), "the recognition program ran for a file that can't be written");
    if (replaces)
        QCOMPARE(ReadFileBytes(request.target), before);
    QCOMPARE(Entries(folder.path()).size(), replaces ? 3 : 2);
    QVERIFY(temp.Left().isEmpty());
}

// A page recognised before in Traditional Chinese is read so again, beside a Simplified page
// read in the dialog's language, each layer in its own script; a record from before the
// language was kept reads that page in the dialog's language.
void TestPdfExport::eachPageIsReadInTheLanguageItWasRecognisedIn_data()
{
    QTest::addColumn<bool>("languageKept");
    QTest::newRow("recognised in Traditional before") << true;
    QTest::newRow("record without its language") << false;
}

void TestPdfExport::eachPageIsReadInTheLanguageItWasRecognisedIn()
{
    QFETCH(bool, languageKept);
    // Read in the script it was printed in, almost every character is found; read in the
    // other, far fewer (the Simplified model writes Simplified characters).
    constexpr double kOwnScript = 0.9;
    constexpr double kOtherScript = 0.6;
    QTemporaryDir folder;
    const QString traditional = Saved(folder, QStringLiteral("traditional.jpg"),
                                      RenderTextPage(TraditionalLines(), kTextPixels, kPageSize).image);
    const QString simplified = Saved(folder, QStringLiteral("simplified.jpg"),
                                     RenderTextPage(ChineseLines(), kTextPixels, kPageSize).image);
    // What recognition notes once it has put its result beside the picture.
    const QString record = folder.filePath(QLatin1String(kResultRecordName));
    const QString result = folder.filePath(QStringLiteral("traditional.txt"));
    QVERIFY(WriteFile(result, "數碼掃描儀"));
    QVERIFY(CResultRecord(record).Remember(result, traditional, kTraditionalChinese));
    if (!languageKept) {
        QByteArray older = ReadFileBytes(record);
        older.replace("\"language\":\"chi_tra\",", "");
        QVERIFY(WriteFile(record, older));
        QCOMPARE(CResultRecord(record).LanguageOf(traditional), std::nullopt);
    }

    CPdfExportRequest request;
    request.program = kTesseract;
    request.pictures = {traditional, simplified};
    request.language = kSimplifiedChinese;
    request.record = record;
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    const std::atomic<bool> stop{false};
    QCOMPARE(ExportSearchablePdf(request, stop).status, EPdfExportStatus::Saved);
    const QList<CPdfPageText> pages = PdfWords(request.target);
    QCOMPARE(pages.size(), 2);
    const double traditionalShare = ShareOfCharactersInOrder(TraditionalLines(), pages[0].words);
    const double simplifiedShare = ShareOfCharactersInOrder(ChineseLines(), pages[1].words);
    const QString shares = QStringLiteral("%1 and %2").arg(traditionalShare).arg(simplifiedShare);
    QVERIFY2(simplifiedShare >= kOwnScript, qPrintable(shares));
    if (languageKept)
        QVERIFY2(traditionalShare >= kOwnScript, qPrintable(shares));
    else
        QVERIFY2(traditionalShare < kOtherScript, qPrintable(shares));
}

// A program that ends before its last page, fails, or is killed after its word list saves
// nothing: the file would lack pages' text while looking whole.
void TestPdfExport::aProgramCutShortSavesNoFile_data()
{
    QTest::addColumn<int>("pagesListed");
    QTest::addColumn<QByteArray>("exit");
    QTest::addColumn<int>("status");
    QTest::newRow("every page, ends well") << 3 << QByteArray("0") << int(EPdfExportStatus::Saved);
    QTest::newRow("last page missing") << 2 << QByteArray("0") << int(EPdfExportStatus::ProgramFailed);
    QTest::newRow("every page, then fails") << 3 << QByteArray("1") << int(EPdfExportStatus::ProgramFailed);
    QTest::newRow("every page, then killed")
        << 3 << QByteArray("kill") << int(EPdfExportStatus::ProgramFailed);
}

void TestPdfExport::aProgramCutShortSavesNoFile()
{
    QFETCH(int, pagesListed);
    QFETCH(QByteArray, exit);
    QFETCH(int, status);
    QTemporaryDir folder;
    CPrivateTemp temp;
    const QString tsv = folder.filePath(QStringLiteral("words.tsv"));
    QVERIFY(WriteFile(tsv, WordListOfPages(pagesListed)));
    qputenv("FAKE_OCR_TSV", tsv.toUtf8());
    qputenv("FAKE_OCR_EXIT", exit);
    // It also tells of pages it was never given, a while before it ends, which changes
    // nothing.
    qputenv("FAKE_OCR_STDERR", "Page 0 : 0.jpg\\nPage 7 : 7.jpg\\n");
    qputenv("FAKE_OCR_SLEEP", "0.2");
    const auto unset = qScopeGuard([] {
        qunsetenv("FAKE_OCR_TSV");
        qunsetenv("FAKE_OCR_EXIT");
        qunsetenv("FAKE_OCR_STDERR");
        qunsetenv("FAKE_OCR_SLEEP");
    });
    CPdfExportRequest request;
    request.program = QStringLiteral(FAKE_RECOGNIZER);
    request.cores = 1;  // one program for the three pages
    for (int i = 0; i < 3; ++i) {
        request.pictures << folder.filePath(QStringLiteral("%1.jpg").arg(i));
        QVERIFY(WriteFile(request.pictures.last(), NoisyJpeg(QSize(64, 64))));
    }
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    const std::atomic<bool> stop{false};
    QCOMPARE(int(ExportSearchablePdf(request, stop).status), status);
    QCOMPARE(QFile::exists(request.target), status == int(EPdfExportStatus::Saved));
    if (QFile::exists(request.target))
        QCOMPARE(PdfWords(request.target).size(), 3);
    QVERIFY(temp.Left().isEmpty());
}

// Several programs at once, one for each share of the pages: a stop kills every one.
void TestPdfExport::stopEndsTheChildrenAndLeavesNothing()
{
    constexpr int kRuns = 3;
    QTemporaryDir folder;
    QTemporaryDir pictures;
    CPrivateTemp temp;
    const QString pidFile = pictures.filePath(QStringLiteral("pid"));
    const QString pidsFile = pictures.filePath(QStringLiteral("pids"));
    const CHangingRecognizer hanging(pidFile);
    qputenv("FAKE_OCR_PIDS", pidsFile.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("FAKE_OCR_PIDS"); });
    CPdfExportRequest request;
    request.program = QStringLiteral(FAKE_RECOGNIZER);
    request.cores = kRuns;
    for (int i = 0; i < 2 * kRuns; ++i) {
        request.pictures << pictures.filePath(QStringLiteral("%1.jpg").arg(i));
        QVERIFY(WriteFile(request.pictures.last(), NoisyJpeg(QSize(64, 64))));
    }
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    std::atomic<bool> finished{false};
    CPdfExportResult result;
    CPdfExporter exporter;
    exporter.Start(request, {}, [&](const CPdfExportResult& got) {
        result = got;
        finished.store(true);
    });
    const auto children = [&] {
        QList<pid_t> pids;
        for (const QByteArray& line : ReadFileBytes(pidsFile).split('\n')) {
            if (line.toInt() > 0)
                pids << line.toInt();
        }
        return pids;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(children().size() == kRuns, "the recognition programs never started", kWaitMs);
    QElapsedTimer stopping;
    stopping.start();
    exporter.Stop();
    QVERIFY2(stopping.elapsed() < kWaitMs, "stopping waited for the hanging programs");
    QVERIFY(finished.load());
    QCOMPARE(result.status, EPdfExportStatus::Stopped);
    QCOMPARE(children().size(), kRuns);
    for (const pid_t child : children())
        QVERIFY2(::kill(child, 0) != 0, "a recognition program is still running");
    QVERIFY(Entries(folder.path()).isEmpty());
    QVERIFY(temp.Left().isEmpty());
}

// The bar moves while a program of the export works, page by page as it reports them, an
// unreadable picture together with the page before it; not all at the end.
void TestPdfExport::progressFollowsThePagesTheProgramReports()
{
    QTemporaryDir folder;
    QTemporaryDir pictures;
    const CHangingRecognizer hanging(pictures.filePath(QStringLiteral("pid")));
    qputenv("FAKE_OCR_STDERR", "Page 0 : image-0\\nPage 1 : image-2\\nWarning\\nPage 2 : image-3\\n");
    const auto unset = qScopeGuard([] { qunsetenv("FAKE_OCR_STDERR"); });
    CPdfExportRequest request;
    request.program = QStringLiteral(FAKE_RECOGNIZER);
    // One program for all the pages, which tells of them one by one.
    request.cores = 1;
    for (int i = 0; i < 5; ++i) {
        request.pictures << pictures.filePath(QStringLiteral("%1.jpg").arg(i));
        QVERIFY(WriteFile(request.pictures.last(),
                          i == 1 ? QByteArray("not a picture") : NoisyJpeg(QSize(64, 64))));
    }
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    QMutex mutex;
    QList<int> progress;
    CPdfExporter exporter;
    exporter.Start(
        request,
        [&](int done) {
            const QMutexLocker lock(&mutex);
            progress << done;
        },
        [](const CPdfExportResult&) {});
    // Pages 0 and 2 reported done (the unreadable one between them with them), page 3 begun.
    const auto seen = [&] {
        const QMutexLocker lock(&mutex);
        return progress;
    };
    QTRY_COMPARE_WITH_TIMEOUT(seen(), (QList<int>{1, 2, 3}), kWaitMs);
    QVERIFY(QFile::exists(pictures.filePath(QStringLiteral("pid"))));
    exporter.Stop();
    QCOMPARE(seen(), (QList<int>{1, 2, 3}));
}

// Two programs side by side, each on its share of the pages, each done with its first page:
// the bar counts both, and the unreadable picture after the second one's first page.
void TestPdfExport::progressCountsThePagesOfRunsSideBySide()
{
    QTemporaryDir folder;
    QTemporaryDir pictures;
    const QString pids = pictures.filePath(QStringLiteral("pids"));
    const CHangingRecognizer hanging(pictures.filePath(QStringLiteral("pid")));
    qputenv("FAKE_OCR_STDERR", "Page 0 : first\\nPage 1 : second\\n");
    qputenv("FAKE_OCR_PIDS", pids.toUtf8());
    const auto unset = qScopeGuard([] {
        qunsetenv("FAKE_OCR_STDERR");
        qunsetenv("FAKE_OCR_PIDS");
    });
    CPdfExportRequest request;
    request.program = QStringLiteral(FAKE_RECOGNIZER);
    request.cores = 2;  // pictures 0, 1, 2 and 3, 5: picture 4 can't be read
    for (int i = 0; i < 6; ++i) {
        request.pictures << pictures.filePath(QStringLiteral("%1.jpg").arg(i));
        QVERIFY(WriteFile(request.pictures.last(),
                          i == 4 ? QByteArray("not a picture") : NoisyJpeg(QSize(64, 64))));
    }
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    QMutex mutex;
    QList<int> progress;
    CPdfExporter exporter;
    exporter.Start(
        request,
        [&](int done) {
            const QMutexLocker lock(&mutex);
            progress << done;
        },
        [](const CPdfExportResult&) {});
    const auto seen = [&] {
        const QMutexLocker lock(&mutex);
        return progress;
    };
    QTRY_COMPARE_WITH_TIMEOUT(seen(), (QList<int>{1, 2, 3}), kWaitMs);
    QCOMPARE(ReadFileBytes(pids).count('\n'), 2);
    exporter.Stop();
    QCOMPARE(seen(), (QList<int>{1, 2, 3}));
}

void TestPdfExport::killedExportLeavesNothingOnceTheNextRunStarts_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("leavesTemporaryName");  // beside the target until the next run
    QTest::newRow("during recognition") << QStringLiteral("export") << false;
    QTest::newRow("while writing an unnamed file") << QStringLiteral("unnamed") << false;
    // Where the file system has no unnamed files: the temporary name is noted and removed
    // with the killed run's folder.
    QTest::newRow("while writing under a temporary name") << QStringLiteral("named") << true;
}

// The program is killed with SIGKILL part way through an export. Nothing it was writing
// takes the target's name, the recognition program goes with it, and the next run removes
// its private folder (copies of the pictures) and any temporary file it noted, while the
// folders of runs that are still alive stay.
void TestPdfExport::killedExportLeavesNothingOnceTheNextRunStarts()
{
    QFETCH(QString, stage);
    QFETCH(bool, leavesTemporaryName);
    QTemporaryDir folder;
    QTemporaryDir marks;
    CPrivateTemp temp;
    const QString target = folder.filePath(QStringLiteral("out.pdf"));
    QVERIFY(WriteFile(target, "an earlier file"));
    const QString ready = marks.filePath(QStringLiteral("ready"));
    QStringList arguments;
    if (stage == QLatin1String("export")) {
        arguments << QStringLiteral("export") << QStringLiteral(FAKE_RECOGNIZER) << target;
        for (int i = 0; i < 2; ++i) {
            arguments << marks.filePath(QStringLiteral("%1.jpg").arg(i));
            QVERIFY(WriteFile(arguments.last(), NoisyJpeg(QSize(64, 64))));
        }
    } else {
        arguments << QStringLiteral("write") << target << stage << ready;
    }
    const CHangingRecognizer hanging(ready);
    QProcess starter;
    starter.start(QStringLiteral(EXPORT_STARTER), arguments);
    QVERIFY(starter.waitForStarted(kWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(ready), "the export never got that far", kWaitMs);
    const pid_t recogniser = stage == QLatin1String("export") ? ReadFileBytes(ready).trimmed().toInt() : 0;

    // A live run keeps its folder, whoever looks.
    RemoveAbandonedWorkFolders();
    QCOMPARE(temp.Left().size(), 1);
    const QString killedFolder = temp.Left().first();

    QVERIFY(::kill(pid_t(starter.processId()), SIGKILL) == 0);
    QVERIFY(starter.waitForFinished(kWaitMs));
    if (recogniser > 0)
        QTRY_VERIFY2_WITH_TIMEOUT(::kill(recogniser, 0) != 0, "the recognition program outlived the export",
                                  kWaitMs);
    QCOMPARE(ReadFileBytes(target), QByteArray("an earlier file"));
    QCOMPARE(Entries(folder.path()).size(), leavesTemporaryName ? 2 : 1);
    if (stage == QLatin1String("export"))
        QVERIFY2(Entries(QDir(QDir::tempPath()).filePath(killedFolder)).size() > 1, "no copies to remove");

    // The next run: a live run of this process keeps its folder, the killed one's goes.
    const CRecognitionWorkFolder live(kPdfExportFolderKind);
    QVERIFY(live.IsValid());
    QCOMPARE(temp.Left(), QStringList{QFileInfo(live.Path()).fileName()});
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("out.pdf")});
}

QTEST_MAIN(TestPdfExport)
#include "tst_PdfExport.moc"
