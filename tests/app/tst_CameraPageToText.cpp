// The program's whole way from a page under the camera to its text: Scan, "拍照" in the
// video window with the fake camera that shows a printed page, a click on the new
// thumbnail, and "识别" in English and in Simplified Chinese with the real recognition
// program. The text box must give back the page's words.

#include "CameraTests.h"
#include "LanguageAnswer.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace cameratests;

namespace {

// Tesseract may take a while on a slow machine, Chinese most of all.
constexpr int kRecognitionTimeoutMs = 120000;

QString WithoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Takes one photograph through the main window's Scan: the video window opens, shows the
// live picture, "拍照" is clicked and the window is closed.
void TakePhotoThroughScan(CScannerDlg& scanner)
{
    bool taken = false;
    QTimer::singleShot(0, [&] {
        auto* video = qobject_cast<CVideoDlg*>(QApplication::activeModalWidget());
        if (!video)
            return;
        const bool live = WaitFor([&] { return video->Preview() && video->Preview()->FramesDrawn() > 0; });
        QTest::mouseClick(video->control<QPushButton>(res::IDC_TAKE_PHOTO), Qt::LeftButton);
        taken = live;
        video->close();
    });
    QTest::mouseClick(scanner.control<QPushButton>(res::IDC_SCAN), Qt::LeftButton);
    QVERIFY2(taken, "the video window showed no live picture");
}

QString Recognise(CScannerDlg& scanner, LanguageAnswer& language, int choice)
{
    language.answerNext(choice, platform::IDC_OK);
    QTest::mouseClick(scanner.control(res::IDC_RECOGNIZE), Qt::LeftButton);
    if (!WaitFor([&] { return !scanner.IsRecognizing(); }, kRecognitionTimeoutMs))
        return QStringLiteral("(no end of the run)");
    return scanner.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText();
}

}  // namespace

class TestCameraPageToText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        InitFakeCameras();
        UseCameras("page");
    }
    void aStillOfThePrintedPageIsReadInEnglishAndChinese();
};

void TestCameraPageToText::aStillOfThePrintedPageIsReadInEnglishAndChinese()
{
    RecordingModalSeam user;
    LanguageAnswer language;
    CScannerDlg scanner;
    platform::SetMainWindow(&scanner);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    RunModal(scanner, [&] {
        TakePhotoThroughScan(scanner);
        QCOMPARE(scanner.Pictures().Count(), 1);
        auto* strip = scanner.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                          strip->visualItemRect(strip->item(0)).center());

        const QString english = Recognise(scanner, language, res::IDC_ENGLISH);
        for (const std::string_view word : fakecam::kPageEnglishKeyWords) {
            const QString expected = QString::fromUtf8(word.data(), qsizetype(word.size()));
            QVERIFY2(english.contains(expected, Qt::CaseInsensitive), qPrintable(english));
        }
        const QString chinese = WithoutSpaces(Recognise(scanner, language, 0));
        for (const std::string_view word : fakecam::kPageChineseKeyWords) {
            const QString expected = QString::fromUtf8(word.data(), qsizetype(word.size()));
            QVERIFY2(chinese.contains(expected), qPrintable(chinese));
        }
        QVERIFY(user.boxes().isEmpty());
    });
}

QTEST_MAIN(TestCameraPageToText)
#include "tst_CameraPageToText.moc"
