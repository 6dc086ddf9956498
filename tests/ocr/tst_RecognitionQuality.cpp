// How much of a page's text a recognition gets right, through the program's own pieces
// (the picture reader, the black-and-white image, the recognition program started as a run
// starts it, the result file read as the window reads it), on stills of an A4 page of dense
// text drawn with Qt: the camera's full size of 3264 × 2448 and its preview size of
// 640 × 480, both JPEG at quality 75, as the still writer makes them.

#include "LayoutPages.h"

#include "library/CapturePaths.h"
#include "ocr/OcrRun.h"
#include "ocr/OrderedResult.h"
#include "ocr/RecognitionImage.h"
#include "ocr/RecognitionProcess.h"
#include "ocr/RecognitionWorkFolder.h"
#include "ocr/Utf8TextFile.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize kFullSize(3264, 2448);
const QSize kPreviewSize(640, 480);
constexpr int kStillQuality = 75;
constexpr double kFullSizeGoal = 0.98;
// The A4 page fills the still's height but for a border of desk.
constexpr double kDeskShare = 0.02;
constexpr double kA4Aspect = 210.0 / 297.0;
constexpr double kMarginShare = 0.08;  // of the page's width, on every side
// Body text of 10 pt on the page: at this size a full-size still shows 28 px letters.
constexpr double kTextShareOfPageHeight = 10.0 / 72.0 / (297.0 / 25.4);
constexpr double kLineSpacing = 1.45;
const QColor kDesk(150, 140, 130);
const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

struct CDensePage {
    QStringList lines;
    bool chinese = false;
};

// Lines that fill the page's text area at the full size's letter height; the smaller still
// shows the very same lines, drawn smaller.
CDensePage WriteDensePage(bool chinese, quint32 seed)
{
    const double pageHeight = kFullSize.height() * (1 - 2 * kDeskShare);
    const double textWidth = pageHeight * kA4Aspect * (1 - 2 * kMarginShare);
    const double textHeight = pageHeight - 2 * kMarginShare * pageHeight * kA4Aspect;
    QFont font(kFontFamily);
    font.setPixelSize(qRound(pageHeight * kTextShareOfPageHeight));
    const QFontMetricsF metrics(font);
    const int lineCount = int(textHeight / (font.pixelSize() * kLineSpacing));
    QRandomGenerator random(seed);
    CDensePage page;
    page.chinese = chinese;
    QString line;
    QString pending;  // what the line takes next
    while (page.lines.size() < lineCount) {
        if (pending.isEmpty()) {
            if (chinese) {
                pending = SimplifiedSentences()[random.bounded(int(SimplifiedSentences().size()))];
            } else {
                pending = EnglishWords()[random.bounded(int(EnglishWords().size()))];
                if (random.bounded(12) == 0)
                    pending += u',';
            }
        }
        // Chinese runs on character by character; English breaks between words.
        const QString piece = chinese ? pending.left(1) : (line.isEmpty() ? pending : u' ' + pending);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > textWidth) {
            page.lines << line;
            line.clear();
            continue;
        }
        line += piece;
        pending = chinese ? pending.mid(1) : QString();
    }
    return page;
}

// The page as a still of `size` shows it: the desk around, the page upright, black text.
QImage PhotographPage(const CDensePage& page, QSize size)
{
    QImage still(size, QImage::Format_RGB32);
    still.fill(kDesk);
    QPainter painter(&still);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double pageHeight = size.height() * (1 - 2 * kDeskShare);
    const double pageWidth = pageHeight * kA4Aspect;
    const QRectF sheet((size.width() - pageWidth) / 2, size.height() * kDeskShare, pageWidth, pageHeight);
    painter.fillRect(sheet, Qt::white);
    QFont font(kFontFamily);
    font.setPixelSize(qMax(1, qRound(pageHeight * kTextShareOfPageHeight)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double margin = kMarginShare * pageWidth;
    double baseline = sheet.top() + margin + font.pixelSize();
    for (const QString& line : page.lines) {
        painter.drawText(QPointF(sheet.left() + margin, baseline), line);
        baseline += font.pixelSize() * kLineSpacing;
    }
    return still;
}

// The share of the page's characters the recognition got right: one less the edits that
// turn what was printed into what was read (spaces left out, full- and half-width forms
// alike), over the printed characters.
double ShareRight(const QString& printed, const QString& read)
{
    return qMax(0.0, 1.0 - CharacterErrorRate(printed, read));
}

// The still recognised as a run of the program recognises it; the text of its result.
QString Recognise(const QString& still, int language)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp.jpg"));
    if (MakeRecognitionImage(still, temp) != RecognitionImageResult::Written)
        return {};
    const CRecognitionWorkFolder folder;
    const COcrRun run = BuildOcrRun(still, temp, folder.OutputBase(), language);
    const std::atomic<bool> stop{false};
    CRecognitionProcess program(RecognitionProgramPath(), run.arguments, stop);
    if (!program.Start())
        return {};
    while (!program.WaitForEnd(10)) {
    }
    // The text in the page's reading order, as the worker puts it beside the picture.
    if (PutResultInReadingOrder(run) != EOrderedResult::Ordered)
        return {};
    QString text;
    ReadUtf8TextFile(run.programResultPath, text);
    return text;
}

}  // namespace

class TestRecognitionQuality : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAFullSizeStillOfADensePage_data();
    void readsAFullSizeStillOfADensePage();
};

void TestRecognitionQuality::readsAFullSizeStillOfADensePage_data()
{
    QTest::addColumn<int>("language");
    // The page's text comes from a seed that no choice of the recognition's options was
    // tried on.
    QTest::addColumn<quint32>("seed");
    QTest::newRow("English") << int(kEnglish) << quint32(90210);
    QTest::newRow("Simplified Chinese") << int(kSimplifiedChinese) << quint32(90210);
}

void TestRecognitionQuality::readsAFullSizeStillOfADensePage()
{
    QFETCH(int, language);
    QFETCH(quint32, seed);
    const CDensePage page = WriteDensePage(language == kSimplifiedChinese, seed);
    const QString printed = page.lines.join(u'\n');
    QVERIFY(ComparableText(printed).size() > 2000);
    QTemporaryDir dir;
    double shares[2] = {};
    const QSize sizes[2] = {kFullSize, kPreviewSize};
    for (int i = 0; i < 2; ++i) {
        const QString still = dir.filePath(QStringLiteral("still-%1.jpg").arg(i));
        QVERIFY(PhotographPage(page, sizes[i]).save(still, "JPEG", kStillQuality));
        shares[i] = ShareRight(printed, Recognise(still, language));
    }
    qInfo("%s, %lld characters: %.4f right at 3264 x 2448, %.4f at 640 x 480", QTest::currentDataTag(),
          qlonglong(ComparableText(printed).size()), shares[0], shares[1]);
    QVERIFY2(shares[0] >= kFullSizeGoal, qPrintable(QString::number(shares[0])));
}

QTEST_MAIN(TestRecognitionQuality)
#include "tst_RecognitionQuality.moc"
