// Recognition through the real main window, the real language dialog and the real
// recognition program: pages rendered with Qt and saved as JPEG are imported, selected and
// recognised, and the text box holds their words.

#include "LanguageAnswer.h"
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

}  // namespace

class TestRecognizeWithTesseract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the test by its `_data` suffix and runs the test once for each
    // row.
    void recognisesThePagesWords_data();
    void recognisesThePagesWords();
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
    // The base name matters: the test ends by looking for page.txt in the same folder.
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(Page(lines, 40).save(picture, "JPEG", 90));

    RecordingModalSeam user;
    LanguageAnswer language;
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    // Declared after the dialog, so it runs first on the way out and the main window pointer is
    // cleared while the dialog still exists.
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                          strip->visualItemRect(strip->item(0)).center());
        // The answer must be waiting before the click, because the click is what brings up the
        // language dialog.
        language.answerNext(choice, platform::IDC_OK);
        QTest::mouseClick(dialog.control(res::IDC_RECOGNIZE), Qt::LeftButton);
        // Recognition goes on after the click returns; this wait keeps the event loop running
        // until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRecognizing(), kRecognitionTimeoutMs);

        QVERIFY(user.boxes().isEmpty());
        const QString text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText();
        // Only the recognised text loses its spaces, so an expected word must contain none: "The
        // quick brown fox" is searched as "Thequickbrownfox", where "quick" is still found.
        for (const QString& word : words)
            QVERIFY2(WithoutSpaces(text).contains(word, Qt::CaseInsensitive), qPrintable(text));
        // The text is also kept on disk beside the picture, page.jpg giving page.txt.
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("page.txt"))));
    });
}

// Supplies main() with a QApplication, which must exist before any widget is made.
QTEST_MAIN(TestRecognizeWithTesseract)
#include "tst_RecognizeWithTesseract.moc"
