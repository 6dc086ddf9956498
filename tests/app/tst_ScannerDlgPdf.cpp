// The searchable PDF through the real main window: pictures in the strip, the "文件" menu's
// "导出PDF文件", the real language dialog, the save dialog through the seam, the real
// recognition program, and the finished file checked with qpdf's and Poppler's tools.

#include "LanguageAnswer.h"
#include "MenuChoice.h"
#include "ModalRun.h"
#include "PdfTestPages.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/Commands.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "platform/ProgressBar.h"
#include "res/ResourceIds.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// Tesseract may take a while on a slow machine.
constexpr int kExportTimeoutMs = 120000;
// Bound for the steps that never wait for real recognition. It is also the most time that closing
// the window may take while the recogniser hangs.
constexpr int kWaitMs = 10000;
const QString kNotice = QStringLiteral("温馨提示");

// Chooses `text` in the popup of the menu button `button`, as a user does with the mouse.
void ChooseMenuItem(CScannerDlg& dialog, int button, const QString& text)
{
    // The two-argument overload does the choosing. A failing QVERIFY returns from this helper
    // only, so the calling test goes on to its own checks.
    QVERIFY(ChooseMenuItem(dialog.control(button), text));
}

// The item's rectangle is in viewport coordinates, so the click goes to the viewport and not to
// the list widget itself. A plain click starts the selection; the tests pass Ctrl to add further
// items to it.
void ClickItem(CScannerDlg& dialog, int item, Qt::KeyboardModifiers modifiers = {})
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, modifiers,
                      strip->visualItemRect(strip->item(item)).center());
}

// Hidden entries are listed too, so a leftover dot file would also show up in the checks for a
// clean folder.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace

class TestScannerDlgPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportsTheSelectedPicturesIntoOneSearchableFile();
    void aPageRecognisedBeforeIsReadInItsLanguage();
    void emptyStripAsksForPictures();
    void missingProgramIsToldAndLeavesNoFile();
    void whileRunningTheBarIsRefusedAndClosingStopsEverything();
};

// Exports three of four strip items: pages 0 and 2 and an unreadable picture. Page 1 stays
// unselected, so an export of the whole strip would fail the page count, the picture comparison
// and the progress check.
void TestScannerDlgPdf::exportsTheSelectedPicturesIntoOneSearchableFile()
{
    QTemporaryDir folder;
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        const QImage page = RenderTextPage(EnglishLines().mid(i, 2), 36, QSize(900, 500)).image;
        pictures << folder.filePath(QStringLiteral("page%1.jpg").arg(i));
        QVERIFY(WriteFile(pictures.last(), EncodeJpeg(page)));
    }
    pictures << folder.filePath(QStringLiteral("broken.jpg"));
    QVERIFY(WriteFile(pictures.last(), "no picture at all"));
    const QString target = folder.filePath(QStringLiteral("document.pdf"));

    RecordingModalSeam user;
    user.answerFileDialogs({target});
    LanguageAnswer language;
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    // Declared after the dialog, so it runs before the dialog is destroyed, also when a check
    // returns early. The registered main window never outlives the object it points to.
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    RunModal(dialog, [&] {
        for (const QString& picture : pictures)
            dialog.AddPicture(picture);
        ClickItem(dialog, 0);
        ClickItem(dialog, 2, Qt::ControlModifier);
        ClickItem(dialog, 3, Qt::ControlModifier);
        auto* text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        // A marker: the export recognises text for the PDF, but the window's text box must come
        // out of it unchanged.
        text->setPlainText(QStringLiteral("kept"));
        auto* bar = dialog.control<platform::CProgressBar>(res::IDC_PROGRESS);
        QList<int> positions;
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { positions << value; });
        // The answer has to be in place before the command that opens the language dialog.
        language.answerNext(res::IDC_ENGLISH, platform::IDC_OK);
        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("导出PDF文件"));
        // The closing message box marks the end of the export, so everything below looks at a
        // finished run.
        QTRY_VERIFY_WITH_TIMEOUT(!user.boxes().isEmpty(), kExportTimeoutMs);

        QVERIFY(language.seen().opened);
        QCOMPARE(user.fileDialogs().size(), 1);
        const platform::FileDialogRequest request = user.fileDialogs().constFirst();
        QCOMPARE(request.mode, platform::FileDialogMode::Save);
        QCOMPARE(request.filter, QStringLiteral("PDF文件(*.pdf)|*.pdf||"));
        QCOMPARE(request.defaultExtension, QStringLiteral("pdf"));
        QCOMPARE(request.initialFolder, CaptureFolderWithoutSlash());
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}\\.pdf$")).match(request.initialFile).hasMatch(),
            qPrintable(request.initialFile));
        QVERIFY(request.overwritePrompt);

        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.caption, kNotice);
        // One unreadable picture does not stop the export. The file is saved, and the same box
        // names the picture whose page has no text.
        QCOMPARE(box.text, QStringLiteral("PDF已保存：") + target +
                               QStringLiteral("\n无法读取，这一页没有文字：") + pictures[3]);
        // Page by page, from an empty bar (which may have been empty already).
        QVERIFY(positions.size() <= 4);
        // QProgressBar emits valueChanged only when the value differs, so a reset to 0 is seen
        // only if the bar stood elsewhere. The list is then 0, 1, 2, 3 or just 1, 2, 3, and taking
        // the last three covers both.
        QCOMPARE(positions.mid(positions.size() - 3), (QList<int>{1, 2, 3}));
        QVERIFY(!bar->isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("kept"));
    });

    QVERIFY(QpdfCheckPasses(target));
    int fonts = 0;
    QVERIFY(AllFontsEmbedded(target, &fonts));
    // The unreadable picture still gets a page, which makes three pages but only two embedded
    // pictures below.
    QCOMPARE(PdfPageCount(target), 3);
    QTemporaryDir images;
    // Byte equality with the source files shows that the JPEGs go into the PDF without being
    // encoded again.
    QCOMPARE(PdfJpegs(target, images.path()),
             (QList<QByteArray>{ReadFileBytes(pictures[0]), ReadFileBytes(pictures[2])}));
    const QStringList words = WordsOf(PdfText(target));
    const QStringList printed =
        WordsOf(EnglishLines().mid(0, 2).join(u' ') + u' ' + EnglishLines().mid(2, 2).join(u' '));
    // Recognition may miss a few words. The product is taken before the division, in whole
    // numbers: 25 printed words would require 22.
    QVERIFY2(WordsInOrder(printed, words) >= printed.size() * 9 / 10, qPrintable(words.join(u' ')));
    // Three pages, the broken picture and the PDF make five; a working file left beside the target
    // would be a sixth.
    QCOMPARE(Entries(folder.path()).size(), 5);
}

// A page recognised in 繁体中文 with "识别", then exported beside a Simplified page with
// 简体中文 chosen in the export's dialog: each page's layer in its own script.
void TestScannerDlgPdf::aPageRecognisedBeforeIsReadInItsLanguage()
{
    // Smallest share of a page's own characters that its text layer must give back, in order.
    constexpr double kOwnScript = 0.9;
    QTemporaryDir folder;
    const QString traditional = folder.filePath(QStringLiteral("traditional.jpg"));
    const QString simplified = folder.filePath(QStringLiteral("simplified.jpg"));
    QVERIFY(
        WriteFile(traditional, EncodeJpeg(RenderTextPage(TraditionalLines(), 36, QSize(1000, 700)).image)));
    QVERIFY(WriteFile(simplified, EncodeJpeg(RenderTextPage(ChineseLines(), 36, QSize(1000, 700)).image)));
    const QString target = folder.filePath(QStringLiteral("handout.pdf"));

    RecordingModalSeam user;
    user.answerFileDialogs({target});
    LanguageAnswer language;
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    RunModal(dialog, [&] {
        dialog.AddPicture(traditional);
        dialog.AddPicture(simplified);
        ClickItem(dialog, 0);
        language.answerNext(res::IDC_TRADITIONAL_CHINESE, platform::IDC_OK);
        QTest::mouseClick(dialog.control(res::IDC_RECOGNIZE), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRecognizing(), kExportTimeoutMs);
        // IsRecognizing is also false before anything starts, so this check shows that text
        // arrived. The character is the Traditional form; Simplified writes 数.
        QVERIFY(dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText().contains(u'數'));

        ClickItem(dialog, 1, Qt::ControlModifier);
        language.answerNext(0, platform::IDC_OK);  // 简体中文, as the dialog opens
        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("导出PDF文件"));
        QTRY_VERIFY_WITH_TIMEOUT(!user.boxes().isEmpty(), kExportTimeoutMs);
        QCOMPARE(language.seen().checked, 0);
        QCOMPARE(user.boxes().constFirst().request.text, QStringLiteral("PDF已保存：") + target);
    });

    const QList<CPdfPageText> pages = PdfWords(target);
    QCOMPARE(pages.size(), 2);
    // Each page is measured against the lines drawn on it. Reading both in the language chosen for
    // the export would cost the first page its Traditional characters.
    const double traditionalShare = ShareOfCharactersInOrder(TraditionalLines(), pages[0].words);
    const double simplifiedShare = ShareOfCharactersInOrder(ChineseLines(), pages[1].words);
    QVERIFY2(traditionalShare >= kOwnScript && simplifiedShare >= kOwnScript,
             qPrintable(QStringLiteral("%1 and %2").arg(traditionalShare).arg(simplifiedShare)));
}

void TestScannerDlgPdf::emptyStripAsksForPictures()
{
    RecordingModalSeam user;
    LanguageAnswer language;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        // No language dialog is expected here. If one opened all the same, it would be answered
        // and recorded, and the check on it below would fail.
        language.answerNext(0, platform::IDC_OK);
        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("导出PDF文件"));
        QTRY_VERIFY_WITH_TIMEOUT(!user.boxes().isEmpty(), kWaitMs);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("请先拍摄或导入图片"));
        QCOMPARE(box.caption, kNotice);
        QCOMPARE(box.owner.data(), &dialog);
        // Gives a dialog that might follow the box time to appear; without the wait, the two
        // checks below could pass too early.
        QTest::qWait(50);
        QVERIFY(!language.seen().opened);
        QVERIFY(user.fileDialogs().isEmpty());
    });
}

void TestScannerDlgPdf::missingProgramIsToldAndLeavesNoFile()
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(WriteFile(picture, NoisyJpeg(QSize(64, 64))));
    const QString target = folder.filePath(QStringLiteral("out.pdf"));
    RecordingModalSeam user;
    user.answerFileDialogs({target});
    LanguageAnswer language;
    // The recogniser's path is replaced by one that does not exist, so the export gets its
    // language and target and then fails to start the program.
    CScannerDlg dialog(QStringLiteral("/nonexistent/tesseract"));
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        language.answerNext(0, platform::IDC_OK);
        platform::PostCommand(&dialog, res::ID_FILE_EXPORT_PDF);
        QTRY_VERIFY_WITH_TIMEOUT(!user.boxes().isEmpty(), kWaitMs);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QVERIFY2(box.text.contains(QStringLiteral("无法启动识别程序")), qPrintable(box.text));
        QVERIFY(!dialog.control(res::IDC_PROGRESS)->isVisible());
    });
    // Only the source picture remains: neither the target nor a partial file is left behind.
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("page.jpg")});
}

// Starts an export with a recogniser that hangs, tries competing commands, then closes the window.
// Sources, targets and temporary files have separate folders, so the last two can be checked for
// being empty.
void TestScannerDlgPdf::whileRunningTheBarIsRefusedAndClosingStopsEverything()
{
    QTemporaryDir folder;
    QTemporaryDir targets;
    QTemporaryDir temp;
    // Set before the export starts, because a child process inherits the environment as it is at
    // its launch.
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    qputenv("FAKE_OCR_PID", pidFile.toUtf8());
    qputenv("FAKE_OCR_HANG", "1");
    const auto unset = qScopeGuard([] {
        qunsetenv("TMPDIR");
        qunsetenv("FAKE_OCR_PID");
        qunsetenv("FAKE_OCR_HANG");
    });
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QVERIFY(WriteFile(picture, NoisyJpeg(QSize(64, 64))));
    const QString target = targets.filePath(QStringLiteral("out.pdf"));
    RecordingModalSeam user;
    // Only one save dialog is expected. The second answer is for a second export that is wrongly
    // let through, which would then show in the count of dialogs.
    user.answerFileDialogs({target, target});
    LanguageAnswer language;
    CScannerDlg dialog(QStringLiteral(FAKE_RECOGNIZER));
    pid_t child = 0;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        language.answerNext(0, platform::IDC_OK);
        platform::PostCommand(&dialog, res::ID_FILE_EXPORT_PDF);
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(pidFile), "the recognition program never started", kWaitMs);
        // Text that is not a number gives 0, which the check after the run rejects.
        child = ReadFileBytes(pidFile).trimmed().toInt();
        QVERIFY(dialog.control(res::IDC_PROGRESS)->isVisible());

        // The bar is the export's: recognition and a second export are refused at once.
        language.answerNext(0, platform::IDC_OK);
        // With a picture selected, a refusal to recognise cannot be put down to an empty
        // selection.
        ClickItem(dialog, 0);
        QTest::mouseClick(dialog.control(res::IDC_RECOGNIZE), Qt::LeftButton);
        platform::PostCommand(&dialog, res::ID_FILE_EXPORT_PDF);
        QTest::qWait(100);
        // The first export did use the language dialog, so this flag speaks for the time since the
        // latest answerNext.
        QVERIFY(!language.seen().opened);
        QCOMPARE(user.fileDialogs().size(), 1);
        // Every other command stays usable.
        auto* text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        text->setPlainText(QStringLiteral("some text"));
        QTest::mouseClick(dialog.control(res::IDC_CLEAR_TEXT), Qt::LeftButton);
        QVERIFY(text->toPlainText().isEmpty());

        QElapsedTimer closing;
        closing.start();
        dialog.close();
        QVERIFY2(closing.elapsed() < kWaitMs, "closing waited for the hanging program");
    });
    // Must come before the kill below: process id 0 means the caller's own process group, not the
    // recogniser.
    QVERIFY(child > 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still counts as existing, so this also shows that it was reaped.
    QVERIFY2(::kill(child, 0) != 0, "the recognition program is still running");
    // Closing ends the export silently, with neither a success nor an error box.
    QVERIFY(user.boxes().isEmpty());
    QVERIFY(Entries(targets.path()).isEmpty());
    QVERIFY2(Entries(temp.path()).isEmpty(), qPrintable(Entries(temp.path()).join(u' ')));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScannerDlgPdf)
#include "tst_ScannerDlgPdf.moc"
