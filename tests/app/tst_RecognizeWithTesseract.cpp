// Recognition through the real main window, the real language dialog and the real
// recognition program: pages rendered with Qt and saved as JPEG are imported, selected and
// recognised, and the text box holds their words.

#include "LanguageAnswer.h"
#include "LayoutPages.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "platform/ProgressBar.h"
#include "res/ResourceIds.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tesseract may take a while on a slow machine, Chinese most of all.
constexpr int kRecognitionTimeoutMs = 120000;

// A 640 × 480 page, as the camera's stills are, with `lines` in black on white.
QImage Page(const QStringList& lines, int pixelSize)
{
    // A new QImage holds uninitialised memory, so the white fill has to come before anything is
    // drawn on it.
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes y as the baseline of the text. At 40 px the baselines fall at 120, 200, 280,
    // 360 and 440, so a sixth line would fall off the 480 px page.
    int y = 120;
    for (const QString& line : lines) {
        painter.drawText(40, y, line);
        y += pixelSize * 2;
    }
    return page;
}

// Recognised Chinese can come back with spaces between its characters, which would break a plain
// search for a word of two of them.
QString WithoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// A page scanned at 300 dpi: its 10 pt characters about 40 pixels high.
constexpr int kPageWidth = 2480;
// What a page read in order may get wrong at most; read across its columns, or column by
// column where it has one, three quarters of it are wrong.
constexpr double kInOrderErrorRate = 0.03;

// The picture recognised through the main window as a user does it: the picture clicked in
// the strip, 识别 clicked, the language chosen (a RecordingModalSeam stands in for the user
// meanwhile). The text box's text once the run is over.
QString RecogniseInTheWindow(const QString& picture, int choice)
{
    LanguageAnswer language;
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    QString text;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                          strip->visualItemRect(strip->item(0)).center());
        language.answerNext(choice, platform::IDC_OK);
        QTest::mouseClick(dialog.control(res::IDC_RECOGNIZE), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRecognizing(), kRecognitionTimeoutMs);
        text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText();
    });
    return text;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

}  // namespace

class TestRecognizeWithTesseract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recognisesThePagesWords_data();
    void recognisesThePagesWords();
    void readsThePageInOrder_data();
    void readsThePageInOrder();
    void tellsWhenNoTextWasFound_data();
    void tellsWhenNoTextWasFound();
};

void TestRecognizeWithTesseract::recognisesThePagesWords_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("choice");  // 0: the dialog's own choice, Simplified Chinese
    QTest::addColumn<QStringList>("words");
    QTest::newRow("English") << QStringList{QStringLiteral("The quick brown fox"),
                                            QStringLiteral("jumps over the lazy dog.")}
                             << int(res::IDC_ENGLISH)
                             << QStringList{QStringLiteral("quick"), QStringLiteral("brown"),
                                            QStringLiteral("fox"), QStringLiteral("lazy"),
                                            QStringLiteral("dog")};
    QTest::newRow("Simplified Chinese")
        << QStringList{QStringLiteral("数码扫描仪识别文字")} << 0
        << QStringList{QStringLiteral("扫描"), QStringLiteral("识别"), QStringLiteral("文字")};
}

void TestRecognizeWithTesseract::recognisesThePagesWords()
{
    QFETCH(QStringList, lines);
    QFETCH(int, choice);
    QFETCH(QStringList, words);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(Page(lines, 40).save(picture, "JPEG", 90));

    RecordingModalSeam user;
    const QString text = RecogniseInTheWindow(picture, choice);
    QVERIFY(user.boxes().isEmpty());
    for (const QString& word : words)
        QVERIFY2(WithoutSpaces(text).contains(word, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("page.txt"))));
}

// Two columns under a heading across them, and a dense grid of Chinese characters that is
// one column however its gaps line up: each read in the order it was printed, in the box
// and in the result file.
void TestRecognizeWithTesseract::readsThePageInOrder_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<double>("filled");
    QTest::newRow("two columns") << int(EPageLayout::TwoColumns) << 0.3;
    QTest::newRow("dense one column") << int(EPageLayout::OneColumn) << 0.35;
}

void TestRecognizeWithTesseract::readsThePageInOrder()
{
    QFETCH(int, layout);
    QFETCH(double, filled);
    CLayoutOptions options;
    options.layout = EPageLayout(layout);
    options.bodyFont = QStringLiteral("Noto Sans CJK SC");
    options.filled = filled;
    options.seed = 28;
    const CLayoutPage page = LayOutPage(options);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(DrawPage(page, kPageWidth).save(picture, "JPEG", 90));

    RecordingModalSeam user;
    const QString text = RecogniseInTheWindow(picture, 0);
    QVERIFY(user.boxes().isEmpty());
    const double errors = CharacterErrorRate(page.text, text);
    qInfo("%s: character error rate %.4f", QTest::currentDataTag(), errors);
    QVERIFY2(errors <= kInOrderErrorRate, qPrintable(text));
    QCOMPARE(QString::fromUtf8(ReadAll(folder.filePath(QStringLiteral("page.txt")))), text);
}

// A picture with no text: the box says so, and where the picture is too small for a page's
// text, which size to choose. The result file is written, empty, as the program left it.
void TestRecognizeWithTesseract::tellsWhenNoTextWasFound_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("the camera's default size")
        << QSize(640, 480)
        << QStringLiteral(
               "没有识别出文字。这张图片只有 640 × 480 像素，看不清页面上的字：请在视频窗口中选择更大的"
               "分辨率（长边至少 1600 像素），再拍一张。");
    QTest::newRow("just too small")
        << QSize(1599, 1200)
        << QStringLiteral(
               "没有识别出文字。这张图片只有 1599 × 1200 像素，看不清页面上的字：请在视频窗口中选择更大的"
               "分辨率（长边至少 1600 像素），再拍一张。");
    QTest::newRow("large enough") << QSize(1600, 1200) << QStringLiteral("没有识别出文字。");
}

void TestRecognizeWithTesseract::tellsWhenNoTextWasFound()
{
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(QColor(235, 232, 228));
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("blank.jpg"));
    QVERIFY(blank.save(picture, "JPEG", 90));
    RecordingModalSeam user;
    QCOMPARE(RecogniseInTheWindow(picture, 0), message);
    QVERIFY(user.boxes().isEmpty());
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("blank.txt"))), QByteArray());
}

// Supplies main() with a QApplication, which must exist before any widget is made.
QTEST_MAIN(TestRecognizeWithTesseract)
#include "tst_RecognizeWithTesseract.moc"
