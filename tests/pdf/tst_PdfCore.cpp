// The PDF core without the recognition program: reading word lists, the spacing rule of the
// text layer, page sizes from densities, and whole documents built from known word boxes,
// checked with qpdf's and Poppler's own tools.

#include "FsyncSpy.h"
#include "PdfTestPages.h"
#include "PictureFixtures.h"

#include "library/PictureReader.h"
#include "ocr/OcrRun.h"
#include "ocr/RecognitionWorkFolder.h"
#include "pdf/PageImage.h"
#include "pdf/PageRecognition.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfTargetFile.h"
#include "pdf/RecognitionPlan.h"
#include "pdf/TextLayer.h"
#include "pdf/WordBoxes.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks the steps between recognised words and a finished PDF one at a time, on literal inputs
// whose answers are known beforehand. The helpers below build word-list rows, a device that runs
// out of room and page images whose data lies in a file; the test class then feeds them to the
// parsers, the run planner, the spacing and page-size rules, the document writer and the replacing
// of the target file. Qt Test calls a slot once for each row of the slot with the same name plus
// "_data", and the rows reach it through QFETCH by column name. Every test that writes files makes
// its own temporary folder, so the tests share no state and may run in any order.
const QByteArray kTsvHeader =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

// Builds one line in the column order of kTsvHeader, with block, paragraph, line and word fixed at
// 1 and the confidence at 90. Row(5, 10, 10, 30, 20, "The") gives level 5, page 1, the four ones,
// then 10, 10, 30, 20, 90 and "The". Rows that need another block, a broken field or a CRLF ending
// have to be spelled out by hand.
QByteArray Row(int level, int left, int top, int width, int height, const char* text = "", int page = 1)
{
    return QByteArray::number(level) + '\t' + QByteArray::number(page) + "\t1\t1\t1\t1\t" +
           QByteArray::number(left) + '\t' + QByteArray::number(top) + '\t' + QByteArray::number(width) +
           '\t' + QByteArray::number(height) + "\t90\t" + text + '\n';
}

// A device that takes `room` bytes and refuses the rest, as a full disk does.
class CFullDevice : public QIODevice {
public:
    // Opened here because QIODevice refuses writes to a device that isn't open, and a refusal for
    // that reason would look the same as a full disk.
    explicit CFullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // A write is taken whole or not at all, and a refused one leaves the room as it was: with
        // 10 bytes of room, a write of 6 leaves 4, one of 5 fails, and one of 4 after that would
        // still succeed. Code under test therefore has to notice the refused write itself, since
        // later ones may go through.
        if (m_room < length)
            return -1;
        m_room -= length;
        return length;
    }

private:
    qint64 m_room;
};

QByteArray GlyphlessFont()
{
    return ReadFileBytes(GlyphlessFontPath());
}

// Reads the picture at `path` the way the export does and puts the bytes to embed into `dataFile`,
// to which the returned image then points. That file must stay until the document has been
// written, because the document reads it during Write. If the picture can't be read or the file
// can't be written, a default image comes back, so callers check the encoding or the written
// document.
CPageImage ImageFor(const QString& path, const QString& dataFile)
{
    QByteArray data;
    const std::optional<CPageImage> image = PageImageOf(CPictureReader(path), data);
    if (!image || !WriteFile(dataFile, data))
        return {};
    CPageImage written = *image;
    written.dataFile = dataFile;
    return written;
}

}  // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here. A
// data slot is matched by its name alone, so renaming a test means renaming its "_data" partner
// too; otherwise the test runs once without rows and its QFETCH fails.
class TestPdfCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWordLists_data();
    void readsWordLists();
    void readsTheWordListsOfEveryPage();
    void ordersEachPagesLinesForReading();
    void followsThePagesTheProgramReports_data();
    void followsThePagesTheProgramReports();
    void sharesThePagesAmongRuns_data();
    void sharesThePagesAmongRuns();
    void boundsTheRunsByMemory();
    void spacesOnlyWhereTheyBelong_data();
    void spacesOnlyWhereTheyBelong();
    void sizesPagesFromRealDensities_data();
    void sizesPagesFromRealDensities();
    void documentHoldsPicturesAndTextWhereTheyArePrinted();
    void writeFailsWhenTheDeviceIsFullOrTheRunStops();
    void targetGetsItsNameOnlyWhenWhole_data();
    void targetGetsItsNameOnlyWhenWhole();
};

void TestPdfCore::readsWordLists_data()
{
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<QStringList>("lines");  // each line's words, joined by '|'
    QTest::addColumn<QRect>("firstWord");
    QTest::newRow("nothing") << QByteArray() << QStringList{} << QRect();
    QTest::newRow("header only") << kTsvHeader << QStringList{} << QRect();
    // A level 4 row opens a line and the level 5 rows after it are its words; the page and
    // paragraph-like rows of level 1 and 2 add nothing to the result. The Chinese word also shows
    // that the text column is read as UTF-8.
    QTest::newRow("two lines") << kTsvHeader + Row(1, 0, 0, 100, 100) + Row(4, 10, 10, 80, 20) +
                                      Row(5, 10, 10, 30, 20, "The") + Row(5, 45, 10, 40, 20, "fox") +
                                      Row(2, 0, 40, 90, 20) + Row(4, 10, 40, 80, 20) +
                                      Row(5, 10, 40, 30, 20, "数码")
                               << QStringList{QStringLiteral("The|fox"), QStringLiteral("数码")}
                               << QRect(10, 10, 30, 20);
    // A word of blanks counts as no word, and the line that held nothing else disappears, so
    // callers may take the first word of any line they get.
    QTest::newRow("line without words is left out")
        << kTsvHeader + Row(4, 0, 0, 10, 10) + Row(5, 0, 0, 10, 10, " ") + Row(4, 0, 20, 10, 10) +
               Row(5, 1, 20, 5, 10, "word")
        << QStringList{QStringLiteral("word")} << QRect(1, 20, 5, 10);
    // Four rows have to be passed over or cleaned without losing the line they stand in: "5\tx"
    // has too few columns, "flat" is 0 wide, "bad" has a width that is no number, and "good" ends
    // in CRLF, whose carriage return must not become part of the word.
    QTest::newRow("CRLF, broken and empty rows skipped")
        << kTsvHeader + "4\t1\t1\t1\t1\t0\t0\t0\t50\t10\t-1\t\r\n" + "5\tx\n" + Row(5, 0, 0, 0, 10, "flat") +
               "5\t1\t1\t1\t1\t1\t2\t0\tten\t10\t90\tbad\n" + "5\t1\t1\t1\t1\t1\t3\t1\t7\t9\t90\tgood\r\n"
        << QStringList{QStringLiteral("good")} << QRect(3, 1, 7, 9);
    // A word row with no line row before it has no line to join, so it is dropped and no line is
    // made up for it.
    QTest::newRow("word before any line")
        << kTsvHeader + Row(5, 0, 0, 5, 5, "stray") << QStringList{} << QRect();
}

void TestPdfCore::readsWordLists()
{
    QFETCH(QByteArray, tsv);
    QFETCH(QStringList, lines);
    QFETCH(QRect, firstWord);
    const QList<COcrLine> parsed = ParseTsvWordBoxes(tsv);
    QStringList got;
    for (const COcrLine& line : parsed) {
        QStringList words;
        for (const COcrWord& word : line.words)
            words << word.text;
        got << words.join(u'|');
    }
    QCOMPARE(got, lines);
    // The box is compared only when there is a line, as first() may not be called on an empty
    // list. The rows that expect no lines carry an empty QRect as a mere filler.
    if (!parsed.isEmpty())
        QCOMPARE(parsed.first().words.first().box, firstWord);
}

// The word list of a whole export: each page's lines under its own number, an empty page
// present, a page the program never reached absent.
void TestPdfCore::readsTheWordListsOfEveryPage()
{
    // Page 2 has just its level 1 row and must still be listed, while page 4 has a word but
    // neither a page row nor a line row and must not be.
    const QByteArray tsv = kTsvHeader + Row(1, 0, 0, 100, 100, "", 1) + Row(4, 10, 10, 80, 20, "", 1) +
                           Row(5, 10, 10, 30, 20, "first", 1) + Row(1, 0, 0, 100, 100, "", 2) +
                           Row(1, 0, 0, 200, 100, "", 3) + Row(2, 0, 0, 90, 20, "", 3) +
                           Row(4, 12, 40, 80, 20, "", 3) + Row(5, 12, 40, 30, 20, "third", 3) +
                           Row(5, 50, 40, 30, 20, "page", 3) + Row(5, 0, 0, 5, 5, "stray", 4);
    const QMap<int, QList<COcrLine>> pages = ParseTsvPages(tsv);
    // The keys are compared first because operator[] on a const QMap returns an empty list for a
    // missing key too: the check of page 2 further down would also pass if the page were absent.
    QCOMPARE(pages.keys(), (QList<int>{1, 2, 3}));
    QCOMPARE(pages[1].size(), 1);
    QCOMPARE(pages[1].first().words.first().text, QStringLiteral("first"));
    QVERIFY(pages[2].isEmpty());
    QCOMPARE(pages[3].size(), 1);
    QCOMPARE(pages[3].first().words.size(), 2);
    QCOMPARE(pages[3].first().words.last().text, QStringLiteral("page"));
    // The line keeps the box of its own level 4 row. The two words together span just 12 to 80, a
    // width of 68, so a box united from the words would fail here.
    QCOMPARE(pages[3].first().box, QRect(12, 40, 80, 20));
}

// The text layer is written in reading order: a page whose second column the program gave
// first, and whose first column runs on in a block of its own at the same height as the
// second, still has its left column's lines first, each word in its own box.
void TestPdfCore::ordersEachPagesLinesForReading()
{
    // Gives a line row and its one word row with the same box of 100 by 30, in a block of its
    // choosing, which Row can't do as it fixes the block at 1.
    const auto word = [](int block, int left, int top, const char* text) {
        const QByteArray place =
            QByteArray::number(left) + '\t' + QByteArray::number(top) + "\t100\t30\t90\t";
        return "4\t1\t" + QByteArray::number(block) + "\t1\t1\t0\t" + place + '\n' + "5\t1\t" +
               QByteArray::number(block) + "\t1\t1\t1\t" + place + text + '\n';
    };
    // Sorting by height alone would give left-1, right-1, left-2, right-2, and the order of the
    // blocks would give the right column first; both are wrong, so the order must come from
    // recognising the two columns.
    const QByteArray tsv = kTsvHeader + Row(1, 0, 0, 1000, 1000) + word(1, 600, 100, "right-1") +
                           word(1, 600, 150, "right-2") + word(2, 0, 100, "left-1") +
                           word(3, 0, 150, "left-2");
    QStringList order;
    for (const COcrLine& line : ParseTsvPages(tsv).value(1))
        order << line.words.constFirst().text;
    QCOMPARE(order, (QStringList{QStringLiteral("left-1"), QStringLiteral("left-2"),
                                 QStringLiteral("right-1"), QStringLiteral("right-2")}));
    QCOMPARE(ParseTsvPages(tsv).value(1).constFirst().words.constFirst().box, QRect(0, 100, 100, 30));
}

void TestPdfCore::followsThePagesTheProgramReports_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("done");
    // The program names a page when it begins it, counting from 0, so the number in the latest
    // report equals the count of pages finished before it: "Page 2" means that 0 and 1 are done.
    QTest::newRow("nothing yet") << QByteArray() << 0;
    QTest::newRow("first page begun") << QByteArray("Page 0 : image-0\n") << 0;
    QTest::newRow("third page begun, with other messages")
        << QByteArray(
               "Page 0 : image-0\nDetected 97 diacritics\nPage 1 : image-1\nWarning: x\n"
               "Page 2 : image-3\n")
        << 2;
    // The report must stand at the start of its line: "x Page 7" is ignored and the answer stays
    // 9. The number is taken as reported, with no check against how many pages there are, so a
    // caller has to bound it.
    QTest::newRow("a name that looks like a page")
        << QByteArray("Page 0 : a\nPage 9 : b\nx Page 7 : c\n") << 9;
}

void TestPdfCore::followsThePagesTheProgramReports()
{
    QFETCH(QByteArray, output);
    QFETCH(int, done);
    QCOMPARE(PagesBegunBefore(output), done);
}

void TestPdfCore::sharesThePagesAmongRuns_data()
{
    // The expected runs spell the languages as plain numbers, so these constants must stay 0 for
    // Simplified, 1 for Traditional and 2 for English or the strings below no longer match.
    constexpr int S = kSimplifiedChinese;
    constexpr int T = kTraditionalChinese;
    constexpr int E = kEnglish;
    QTest::addColumn<QList<int>>("languages");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("slots");         // how many runs the memory holds
    QTest::addColumn<QStringList>("runs");  // "language:page,page,..."
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("threads");
    const QList<int> twenty(20, S);
    // 20 pages over 8 runs are 2 each with 4 left over, and the first four runs take one more:
    // four runs of 3, then four of 2. Pages stay consecutive within a run.
    QTest::newRow("20 pages, 8 cores")
        << twenty << 8 << 100 << QStringList{"0:0,1,2", "0:3,4,5", "0:6,7,8", "0:9,10,11",
                                             "0:12,13", "0:14,15", "0:16,17", "0:18,19"}
        << 8 << 1;
    QTest::newRow("20 pages, 2 cores")
        << twenty << 2 << 100 << QStringList{"0:0,1,2,3,4,5,6,7,8,9", "0:10,11,12,13,14,15,16,17,18,19"} << 2
        << 1;
    // Memory lowers the count of runs to 2 although there are 8 cores, and the cores left over
    // become threads: 8 / 2 = 4 for each run.
    QTest::newRow("memory for two") << twenty << 8 << 2
                                    << QStringList{"0:0,1,2,3,4,5,6,7,8,9", "0:10,11,12,13,14,15,16,17,18,19"}
                                    << 2 << 4;
    // A run needs at least one page, so 3 pages give 3 runs, and 8 / 3 rounds down to 2 threads,
    // which keeps the total within the cores.
    QTest::newRow("fewer pages than cores")
        << QList<int>{S, S, S} << 8 << 100 << QStringList{"0:0", "0:1", "0:2"} << 3 << 2;
    // A single run would get 8 / 1 = 8 threads, but the count stops at 4.
    QTest::newRow("one page takes the threads") << QList<int>{E} << 8 << 100 << QStringList{"2:0"} << 1 << 4;
    QTest::newRow("one core") << QList<int>{S, S, S} << 1 << 100 << QStringList{"0:0,1,2"} << 1 << 1;
    QTest::newRow("a language a batch, in page order")
        << QList<int>{S, T, S, T, S} << 1 << 100 << QStringList{"0:0,2,4", "1:1,3"} << 1 << 1;
    // Each language needs a run of its own, which leaves 3 of the 4 for the nine Simplified pages,
    // 3 pages each. The batches are ordered by their first page, not by size.
    QTest::newRow("the larger batch gets more runs")
        << QList<int>{T, S, S, S, S, S, S, S, S, S} << 4 << 100
        << QStringList{"1:0", "0:1,2,3", "0:4,5,6", "0:7,8,9"} << 4 << 1;
    // Pages of different languages are never put in one run, so there are three batches for two
    // cores; `parallel` then says that just 2 of them run at a time.
    QTest::newRow("more languages than cores")
        << QList<int>{S, T, E} << 2 << 100 << QStringList{"0:0", "1:1", "2:2"} << 2 << 1;
    // With nothing to do there are no batches, yet `parallel` is still 1 and not 0.
    QTest::newRow("no pages") << QList<int>{} << 8 << 100 << QStringList{} << 1 << 4;
}

void TestPdfCore::sharesThePagesAmongRuns()
{
    QFETCH(QList<int>, languages);
    QFETCH(int, cores);
    QFETCH(int, slots);
    QFETCH(QStringList, runs);
    QFETCH(int, parallel);
    QFETCH(int, threads);
    const CRecognitionPlan plan = PlanRecognition(languages, cores, slots);
    QStringList got;
    for (const CRecognitionBatch& batch : plan.batches) {
        QStringList pages;
        for (const int page : batch.pages)
            pages << QString::number(page);
        got << QStringLiteral("%1:%2").arg(batch.language).arg(pages.join(u','));
    }
    QCOMPARE(got, runs);
    QCOMPARE(plan.parallel, parallel);
    QCOMPARE(plan.threads, threads);
}

void TestPdfCore::boundsTheRunsByMemory()
{
    constexpr qint64 kMiB = qint64(1) << 20;
    // An 8 MP page: what the program was measured to hold, within a third.
    const qint64 run = RecognitionRunBytes(3264 * 2448);
    QVERIFY2(run > 151 * kMiB && run < 200 * kMiB, qPrintable(QString::number(run / kMiB)));
    QVERIFY(RecognitionRunBytes(0) < RecognitionRunBytes(1000 * 1000));
    // Half of what is available goes to the runs; at least one runs, memory unknown or not.
    QCOMPARE(RunsMemoryHolds(16 * run, run), 8);
    // Half of one run's memory holds no whole run, so the result is raised from 0 to 1; without
    // that floor a machine short of memory would never recognise anything.
    QCOMPARE(RunsMemoryHolds(run, run), 1);
    QCOMPARE(RunsMemoryHolds(0, run), 1);
    QCOMPARE(RunsMemoryHolds(-1, run), 1);
    QVERIFY(AvailableMemoryBytes() > 0);
}

void TestPdfCore::spacesOnlyWhereTheyBelong_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("space");
    QTest::newRow("two Latin words") << QStringLiteral("quick") << QStringLiteral("brown") << true;
    QTest::newRow("two Chinese words") << QStringLiteral("数码") << QStringLiteral("扫描") << false;
    QTest::newRow("Chinese before full stop") << QStringLiteral("干净") << QStringLiteral("。") << false;
    QTest::newRow("full-width comma before Chinese") << QStringLiteral("，") << QStringLiteral("复") << false;
    QTest::newRow("Chinese before Latin") << QStringLiteral("使用") << QStringLiteral("Linux") << true;
    QTest::newRow("Latin before Chinese") << QStringLiteral("Linux") << QStringLiteral("系统") << true;
    QTest::newRow("digits before Chinese") << QStringLiteral("2026") << QStringLiteral("年") << true;
    // U+20000 takes two UTF-16 units in a QString. Looking at a single QChar would see half of a
    // surrogate pair, not a Chinese character, and would put a space here.
    QTest::newRow("beyond the basic plane") << QStringLiteral("\U00020000") << QStringLiteral("字") << false;
    // Korean separates its words with spaces, so it must not be treated like Chinese, although
    // both are East Asian scripts.
    QTest::newRow("Korean keeps its spaces") << QStringLiteral("한국어") << QStringLiteral("문서") << true;
}

void TestPdfCore::spacesOnlyWhereTheyBelong()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, space);
    QCOMPARE(SpaceBetween(left, right), space);
}

void TestPdfCore::sizesPagesFromRealDensities_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("dotsPerInch");  // horizontally, vertically
    QImage picture = ColourGrid(QSize(600, 300));
    // QImage keeps densities per metre: 300 / 0.0254 is 11811 dots after rounding.
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QByteArray jpeg300 = EncodeJpeg(picture);
    QByteArray jpegNoUnits = jpeg300;
    // In a JFIF header that directly follows the start marker, byte 13 holds the unit (0 none, 1
    // per inch, 2 per centimetre), bytes 14 and 15 the horizontal density and 16 and 17 the
    // vertical one, high byte first. The edits below rely on the encoder writing that header
    // first.
    jpegNoUnits[13] = 0;
    QByteArray jpegPerCm = jpeg300;
    jpegPerCm[13] = 2;
    // 100 dots per centimetre are 100 * 2.54 = 254 per inch, which the row below expects.
    jpegPerCm[14] = 0, jpegPerCm[15] = 100, jpegPerCm[16] = 0, jpegPerCm[17] = 100;
    QByteArray jpegPlaceholder = jpeg300;
    // Taken at its word, one dot per inch would make a page 600 inches wide, so such a density
    // counts as none.
    jpegPlaceholder[14] = 0, jpegPlaceholder[15] = 1, jpegPlaceholder[16] = 0, jpegPlaceholder[17] = 1;
    // A scanner's fax mode and the like: each direction is sized from its own density.
    QByteArray jpegUnequal = jpeg300;
    jpegUnequal[16] = 0, jpegUnequal[17] = char(150);
    QImage bmpPicture = picture;
    bmpPicture.setDotsPerMeterX(qRound(150 / 0.0254));
    bmpPicture.setDotsPerMeterY(qRound(150 / 0.0254));
    const QByteArray bmp150 = EncodeBmp(bmpPicture);
    const QSizeF fixed(kFixedDotsPerInch, kFixedDotsPerInch);
    QTest::newRow("JPEG, 300 per inch") << jpeg300 << QSizeF(300, 300);
    QTest::newRow("JPEG, 300 across and 150 down per inch") << jpegUnequal << QSizeF(300, 150);
    QTest::newRow("JPEG, 100 per centimetre") << jpegPerCm << QSizeF(254, 254);
    QTest::newRow("JPEG, aspect ratio only") << jpegNoUnits << fixed;
    QTest::newRow("JPEG, 1 per inch placeholder") << jpegPlaceholder << fixed;
    QTest::newRow("BMP, 150 per inch") << bmp150 << QSizeF(150, 150);
    QTest::newRow("BMP, 100 across and 250 down per inch")
        << WithBmpField(WithBmpField(bmp150, 38, 4, quint32(qRound(100 / 0.0254))), 42, 4,
                        quint32(qRound(250 / 0.0254)))
        << QSizeF(100, 250);
    QTest::newRow("BMP, no density") << WithBmpField(WithBmpField(bmp150, 38, 4, 0), 42, 4, 0) << fixed;
}

void TestPdfCore::sizesPagesFromRealDensities()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, dotsPerInch);
    QTemporaryDir folder;
    // The name has no suffix, so the reader has to tell JPEG from BMP by the content.
    const QString path = folder.filePath(QStringLiteral("picture"));
    QVERIFY(WriteFile(path, bytes));
    const QSizeF page = PageSizeInPoints(CPictureReader(path));
    // At 300 dots an inch, 600 pixels are 600 * 72 / 300 = 144 points. The half point of slack
    // covers densities rounded to whole dots per metre, such as 5906 for 150 an inch.
    QVERIFY2(qAbs(page.width() - 600 * 72 / dotsPerInch.width()) < 0.5,
             qPrintable(QString::number(page.width())));
    QVERIFY2(qAbs(page.height() - 300 * 72 / dotsPerInch.height()) < 0.5,
             qPrintable(QString::number(page.height())));
}

// Words placed from boxes that are known exactly: Poppler finds each Latin word where its
// box is, the CJK line as one word without spaces, the JPEG byte for byte and the BMP's
// pixels unchanged.
void TestPdfCore::documentHoldsPicturesAndTextWhereTheyArePrinted()
{
    QTemporaryDir folder;
    const QSize size(1000, 800);
    const QByteArray jpeg = EncodeJpeg(ColourGrid(size));
    // Brought to RGB888 up front because QImage's comparison also looks at the format; the picture
    // taken back out of the PDF is converted in the same way before they are compared.
    const QImage bmpPicture = ColourGrid(QSize(300, 200)).convertToFormat(QImage::Format_RGB888);
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("page.jpg")), jpeg));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("page.bmp")), EncodeBmp(bmpPicture)));

    const QList<COcrLine> lines = {
        {QRect(100, 100, 700, 50),
         {{QRect(100, 100, 150, 50), QStringLiteral("Searchable")},
          {QRect(280, 105, 90, 45), QStringLiteral("pages,")},
          {QRect(400, 100, 300, 50), QStringLiteral("copied")}}},
        {QRect(100, 300, 400, 60),
         {{QRect(100, 300, 120, 60), QStringLiteral("数码")},
          {QRect(230, 300, 60, 60), QStringLiteral("扫")},
          {QRect(300, 300, 200, 60), QStringLiteral("描仪。")}}},
    };
    const QSizeF pageSize(720, 576);  // 100 pixels an inch
    CPdfDocument document(GlyphlessFont());
    const CPageImage dct =
        ImageFor(folder.filePath(QStringLiteral("page.jpg")), folder.filePath(QStringLiteral("a")));
    QCOMPARE(dct.encoding, CPageImage::EEncoding::Dct);
    document.AddPage(pageSize, dct, TextLayerOperators(lines, size, pageSize, kTextFontName));
    const CPageImage samples =
        ImageFor(folder.filePath(QStringLiteral("page.bmp")), folder.filePath(QStringLiteral("b")));
    QCOMPARE(samples.encoding, CPageImage::EEncoding::Samples);
    document.AddPage(QSizeF(216, 144), samples, {});
    document.AddBlankPage(QSizeF(595, 842));

    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    QFile out(pdf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const std::atomic<bool> stop{false};
    QVERIFY(document.Write(out, stop));
    // Closing flushes what QFile still buffers. The tools below open the file by its name and
    // could otherwise see it cut short.
    out.close();

    QVERIFY(QpdfCheckPasses(pdf));
    int fonts = 0;
    QVERIFY(AllFontsEmbedded(pdf, &fonts));
    QCOMPARE(fonts, 1);
    QCOMPARE(PdfPageCount(pdf), 3);
    QTemporaryDir images;
    const QList<QByteArray> jpegs = PdfJpegs(pdf, images.path());
    QVERIFY(!jpegs.isEmpty());
    QCOMPARE(jpegs.first(), jpeg);
    // Starting at page 2 makes the BMP's picture the first one extracted, so it gets the number
    // 000 in the name read below.
    QVERIFY(!RunTool(QStringLiteral("pdfimages"),
                     {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("2"), pdf,
                      images.filePath(QStringLiteral("lossless"))})
                 .isNull());
    QCOMPARE(
        QImage(images.filePath(QStringLiteral("lossless-000.png"))).convertToFormat(QImage::Format_RGB888),
        bmpPicture);

    const QList<CPdfPageText> pages = PdfWords(pdf);
    QCOMPARE(pages.size(), 3);
    QStringList texts;
    for (const CPdfWord& word : pages.first().words)
        texts << word.text;
    // Comparing the texts first also settles that there are four words, which the loop over the
    // boxes relies on when it indexes them.
    QCOMPARE(texts, (QStringList{QStringLiteral("Searchable"), QStringLiteral("pages,"),
                                 QStringLiteral("copied"), QStringLiteral("数码扫描仪。")}));
    const QList<QRect> boxes = {QRect(100, 100, 150, 50), QRect(280, 100, 90, 50), QRect(400, 100, 300, 50),
                                QRect(100, 300, 400, 60)};  // the line's height, its words' extent
    for (int i = 0; i < boxes.size(); ++i) {
        // 720 points for 1000 pixels make 0.72 points a pixel: the box of "pages," from x 280, 90
        // wide, must lie between 201.6 and 266.4 points, give or take 3.6.
        const QRectF expected(boxes[i].x() * 0.72, boxes[i].y() * 0.72, boxes[i].width() * 0.72,
                              boxes[i].height() * 0.72);
        const QRectF got = pages.first().words[i].box;
        const double slack = 0.005 * pageSize.width();
        QVERIFY2(qAbs(got.left() - expected.left()) < slack && qAbs(got.right() - expected.right()) < slack &&
                     qAbs(got.top() - expected.top()) < slack &&
                     qAbs(got.bottom() - expected.bottom()) < slack,
                 qPrintable(texts[i]));
    }
    QVERIFY(pages[1].words.isEmpty() && pages[2].words.isEmpty());
    QCOMPARE(WordsOf(PdfText(pdf)), (QStringList{QStringLiteral("Searchable"), QStringLiteral("pages,"),
                                                 QStringLiteral("copied"), QStringLiteral("数码扫描仪。")}));
}

void TestPdfCore::writeFailsWhenTheDeviceIsFullOrTheRunStops()
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(WriteFile(picture, NoisyJpeg(QSize(200, 200))));
    CPdfDocument document(GlyphlessFont());
    document.AddPage(QSizeF(72, 72), ImageFor(picture, folder.filePath(QStringLiteral("data"))), {});
    std::atomic<bool> stop{false};
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(document.Write(whole, stop));
    // The room is derived from a complete write, so the device fails part way through however
    // large the document turns out. Writing again also shows that Write leaves the document usable
    // for another attempt.
    CFullDevice full(whole.size() / 2);
    QVERIFY(!document.Write(full, stop));
    stop.store(true);
    QBuffer stopped;
    stopped.open(QIODevice::WriteOnly);
    QVERIFY(!document.Write(stopped, stop));
    // An image whose data went missing is not written as an empty one.
    stop.store(false);
    // The flag is cleared and the data removed after a write that succeeded, so the missing file
    // is the one thing left that can make this write fail.
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("data"))));
    QBuffer missing;
    missing.open(QIODevice::WriteOnly);
    QVERIFY(!document.Write(missing, stop));
}

void TestPdfCore::targetGetsItsNameOnlyWhenWhole_data()
{
    QTest::addColumn<bool>("unnamed");   // written without a name first
    QTest::addColumn<QString>("lying");  // what lies at the target before
    QTest::addColumn<QString>("failure");
    for (const bool unnamed : {true, false}) {
        const char* way = unnamed ? "unnamed" : "named";
        QTest::addRow("%s, new file", way) << unnamed << QString() << QString();
        QTest::addRow("%s, over a file", way) << unnamed << QStringLiteral("file") << QString();
        QTest::addRow("%s, through a link", way) << unnamed << QStringLiteral("link") << QString();
        QTest::addRow("%s, write fails", way) << unnamed << QStringLiteral("file") << QStringLiteral("write");
        // Renamed anyway, a power cut could leave an empty or partial PDF at the name.
        QTest::addRow("%s, fsync fails", way) << unnamed << QStringLiteral("file") << QStringLiteral("fsync");
    }
}

void TestPdfCore::targetGetsItsNameOnlyWhenWhole()
{
    QFETCH(bool, unnamed);
    QFETCH(QString, lying);
    QFETCH(QString, failure);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("out.pdf"));
    const QString linked = folder.filePath(QStringLiteral("linked.pdf"));
    const QByteArray before = "an earlier file";
    const QByteArray content = QByteArray(300 * 1024, 'p');
    // The User flags belong in the set because on Unix QFile::permissions reports the current
    // user's rights beside the owner's, and the comparison at the end is for equality.
    const QFile::Permissions ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (lying == QLatin1String("file")) {
        QVERIFY(WriteFile(target, before));
        QVERIFY(QFile::setPermissions(target, ownerOnly));
    }
    if (lying == QLatin1String("link")) {
        QVERIFY(WriteFile(linked, before));
        QVERIFY(QFile::link(linked, target));
    }
    // Through a link the new content must land in the file the link points to, with the link
    // itself left in place; all checks of content and syncing therefore use this path.
    const QString written = lying == QLatin1String("link") ? linked : target;
    CRecognitionWorkFolder work(kPdfExportFolderKind);
    // Forgets the syncs noted so far, so that one from an earlier row can't pass for this one's.
    fsyncspy::Reset();
    bool done = false;
    {
        // Lives just for this block, so the checks after it run without the forced failure.
        std::optional<fsyncspy::CFailing> unsynced;
        if (failure == QLatin1String("fsync"))
            unsynced.emplace();
        done = WritePdfTarget(
            target, work,
            [&](QIODevice& out) {
                // The write comes first in the condition, so even in the "write" case all the
                // bytes have gone out before the callback reports failure. The earlier file must
                // survive that too.
                return out.write(content) == content.size() && failure != QLatin1String("write");
            },
            unnamed);
    }
    QCOMPARE(done, failure.isEmpty());
    // After a failure the target still holds the earlier file's bytes, not a part of the new ones.
    QCOMPARE(ReadFileBytes(written), done ? content : (lying.isEmpty() ? QByteArray() : before));
    if (done)
        QVERIFY2(fsyncspy::WasSynced(QFile::encodeName(written).constData()),
                 "named before it reached the disk");
    // Replacing a file must not loosen its access: a PDF that only its owner could read stays that
    // way, whether the write succeeded or failed.
    if (lying == QLatin1String("file"))
        QCOMPARE(QFile::permissions(target), ownerOnly);
    QCOMPARE(QFileInfo(target).isSymLink(), lying == QLatin1String("link"));
    // Nothing else beside the target, and no note of a temporary file left behind.
    QStringList expected{QStringLiteral("out.pdf")};
    if (lying == QLatin1String("link"))
        expected.prepend(QStringLiteral("linked.pdf"));
    if (lying.isEmpty() && !done)
        expected.clear();
    // Hidden entries are listed because a temporary file may have a dotted name. The listing is
    // sorted by name, which is why "linked.pdf" is put before "out.pdf".
    QCOMPARE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        expected);
    QVERIFY(QDir(work.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// No GUI application is started, so the tests run without a display; QImage works without one. The
// moc file is included below because the class with Q_OBJECT is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(TestPdfCore)
#include "tst_PdfCore.moc"
