// Recognising the selected picture through the main window as a user does it: the button,
// the language dialog, the progress bar and the text box, with a stand-in recognition
// program that records its arguments and writes what the test gives it; then clearing and
// saving the text.

#include "Deadline.h"
#include "FullDisk.h"
#include "LanguageAnswer.h"
#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "ocr/TextBoxFill.h"
#include "platform/Commands.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "platform/ProgressBar.h"
#include "res/ResourceIds.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using platform::IDC_CANCEL;
using platform::IDC_OK;

namespace {

const QString kStandIn = QStringLiteral(FAKE_RECOGNIZER);
const QString kRecognizing = QStringLiteral("识别中，请稍等...");
// Expected whenever a run leaves no result file, whether the program could not be started or ran
// and wrote nothing.
const QString kNoResultFile = QStringLiteral("文件目录请不要有空格!");
// For waits that may outlast the five seconds a plain QTRY_VERIFY allows, and for the watchdog and
// process waits.
constexpr int kDeadlineMs = 10000;
// A text of megabytes goes into the box a slice at a time: far slower under the sanitizers.
constexpr int kHugeTextDeadlineMs = 120000;

QByteArray ReadAll(const QString& path)
{
    // The marker keeps a missing file apart from an empty one, so a comparison with empty content
    // fails when the file was never written.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString Text(const CScannerDlg& dialog)
{
    return dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText();
}

platform::CProgressBar* Bar(const CScannerDlg& dialog)
{
    return dialog.control<platform::CProgressBar>(res::IDC_PROGRESS);
}

QWidget* RecognizeButton(const CScannerDlg& dialog)
{
    return dialog.control(res::IDC_RECOGNIZE);
}

// A run counts as over when its text is completely in the box and the bar is hidden. This also
// holds before a run has begun, so waiting for it proves something only after a click that has
// already started one.
bool RunEnded(const CScannerDlg& dialog)
{
    return !dialog.IsRecognizing() && !Bar(dialog)->isVisible();
}

bool ProcessExists(qint64 pid)
{
    // Signal 0 sends nothing and just checks that the process can be signalled. A child that has
    // ended but was not yet waited for still counts as existing, so a false result also means it
    // was reaped.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// The id of a process that has just ended: what a killed run's folder names.
qint64 EndedProcessId()
{
    // A real process is started and waited for, because an invented id could belong to something
    // running. Returns 0 when it can't be started, which the caller has to check.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0")});
    if (!ended.waitForStarted(kDeadlineMs))
        return 0;
    // Read while QProcess still knows it: once the process has finished, processId() returns 0.
    const qint64 pid = ended.processId();
    // Waiting also reaps the child; without that its id would still answer to signal 0.
    ended.waitForFinished(kDeadlineMs);
    return pid;
}

// A work folder as a run of the program makes one, with a copy of a picture in it.
QString MakeWorkFolder(const QString& temp, const QString& kind, qint64 pid)
{
    // The owner's process id is part of the name: kind "pdf" and id 1234 give
    // digital-scanner-pdf-1234-AbC123.
    const QString path = temp + QStringLiteral("/digital-scanner-%1-%2-AbC123").arg(kind).arg(pid);
    if (!QDir().mkpath(path) || !WriteFile(path + QStringLiteral("/page.jpg"), QByteArray("picture")))
        qFatal("cannot make the work folder %s", qPrintable(path));
    // qFatal aborts the whole test program, so a caller that gets here can rely on both the folder
    // and the picture in it.
    return path;
}

// The main window over a recognition program, recorded as the application's main window
// so that the dialogs it opens are owned by it, as in the program.
class RecordedMainWindow : public CScannerDlg {
public:
    explicit RecordedMainWindow(const QString& program = kStandIn) : CScannerDlg(program)
    {
        // Done once the base class is complete, so nobody finds a half-built window through the
        // registration.
        platform::SetMainWindow(this);
    }
    // Runs before the base class is torn down, so the registration is gone before the window is.
    // One such window at a time: a second would overwrite the first one's entry, and its end would
    // clear it.
    ~RecordedMainWindow() override { platform::SetMainWindow(nullptr); }
};

}  // namespace

// Holds what the tests share: the folder of the current test and the prepared answer to the
// language dialog. Qt Test uses one object for all tests, so whatever must not carry over is reset
// in init and cleanup.
class TestScannerDlgRecognize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function and every data row, cleanup
    // also when the test has failed.
    void init();
    void cleanup();
    void withoutASelectionAsksForAPicture();
    void cancelledLanguageChangesNothing();
    void runsTheProgramAndShowsItsText_data();
    void runsTheProgramAndShowsItsText();
    void showsAFiveMegabyteResult();
    void languageDialogOpensWithSimplifiedChineseEachRun();
    void noResultFileTellsTheUserAndEmptiesTheBox_data();
    void noResultFileTellsTheUserAndEmptiesTheBox();
    void secondRunsBarStartsFromTheEndAndWraps();
    void unreadablePictureIsNotRecognised();
    void recognizeDuringARunIsRefused();
    void fifoPictureDoesNotHoldTheWindow();
    void asksBeforeReplacingAnotherFile_data();
    void asksBeforeReplacingAnotherFile();
    void replacesAnEarlierResultOfOursWithoutAsking();
    void neverWritesThroughALinkAtTheResultsName();
    void fillsAHugeResultInSlices();
    void closingWhileTheLanguageIsAskedStartsNothing();
    void closingWhileTheTextGoesInEndsTheFill();
    void closingDuringARunEndsTheProgram_data();
    void closingDuringARunEndsTheProgram();
    void foldersOfKilledRunsGoOnceTheWindowIsUp();
    void clearThenSaveDoesNothing();
    void savesTheResultFileByteForByte();
    void saveDuringARunCopiesWhatTheResultPathNames();
    void failedSaveIsToldAndLeavesNothingAtItsTarget_data();
    void failedSaveIsToldAndLeavesNothingAtItsTarget();

private:
    QString writePicture(const QString& name);
    // Sets what the program will write as its result. It must come before the run it is meant for;
    // a later call replaces the bytes for the next run.
    void giveResult(const QByteArray& bytes);
    void select(CScannerDlg& dialog, int index);
    // Lists a new picture and selects it alone.
    void addAndSelect(CScannerDlg& dialog, const QString& name = QStringLiteral("a.jpg"));
    // Answers the language dialog with choice, a button's id, and closes it with end. A choice of
    // 0 leaves the dialog as it opened, which gives a Simplified Chinese run.
    void recognise(CScannerDlg& dialog, int choice = 0, int end = IDC_OK);
    QStringList recordedArguments() const;
    // Lies in the test's own folder, so its absence proves that the program did not run in this
    // test.
    QString argsFile() const { return m_dir->filePath(QStringLiteral("args")); }
    QString pidFile() const { return m_dir->filePath(QStringLiteral("pid")); }

    // A folder of its own for each test's pictures and the results beside them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Armed with answerNext before each click. Arming also forgets what the previous dialog
    // showed, so seen() speaks of the latest attempt.
    LanguageAnswer m_language;
};

void TestScannerDlgRecognize::init()
{
    // What an earlier test left in the program's own folder could otherwise satisfy or spoil a
    // check that a file is absent.
    QDir(ScannerFolder()).removeRecursively();
    // Replacing the pointer also deletes the previous test's folder. This must come before the two
    // variables below, whose paths are built from m_dir.
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("FAKE_OCR_ARGS", QFile::encodeName(argsFile()));
    qputenv("FAKE_OCR_PID", QFile::encodeName(pidFile()));
}

void TestScannerDlgRecognize::cleanup()
{
    // The environment belongs to the whole process. A FAKE_OCR_HANG left behind by one test, for
    // example, would keep the next test's run from ending.
    for (const char* name :
         {"FAKE_OCR_ARGS", "FAKE_OCR_PID", "FAKE_OCR_SLEEP", "FAKE_OCR_HANG", "FAKE_OCR_RESULT"})
        qunsetenv(name);
    QFile::remove(argsFile());
    QFile::remove(pidFile());
}

QString TestScannerDlgRecognize::writePicture(const QString& name)
{
    // Plain white, so that after the conversion to black and white and the JPEG encoding the pixel
    // in the middle (32, 24) can be compared exactly.
    QImage page(64, 48, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QString path = m_dir->filePath(name);
    if (!WriteFile(path, EncodeJpeg(page)))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestScannerDlgRecognize::giveResult(const QByteArray& bytes)
{
    // The name doesn't end in .txt, so the file isn't taken for a result when a test lists the
    // folder's text files.
    const QString source = m_dir->filePath(QStringLiteral("result-to-write"));
    if (!WriteFile(source, bytes))
        qFatal("cannot write the fixture %s", qPrintable(source));
    qputenv("FAKE_OCR_RESULT", QFile::encodeName(source));
}

void TestScannerDlgRecognize::select(CScannerDlg& dialog, int index)
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    // A real click without modifiers at the middle of the item, so that the selection goes the way
    // of the user's and replaces an earlier one.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(index)).center());
}

void TestScannerDlgRecognize::addAndSelect(CScannerDlg& dialog, const QString& name)
{
    dialog.AddPicture(writePicture(name));
    // The new picture is expected at the end of the list: with three pictures after adding, index
    // 2 is clicked.
    select(dialog, static_cast<int>(dialog.Pictures().Count()) - 1);
}

void TestScannerDlgRecognize::recognise(CScannerDlg& dialog, int choice, int end)
{
    // The answer has to be ready first: the dialog opens and is answered within the click below,
    // which returns only when the dialog has closed.
    m_language.answerNext(choice, end);
    QTest::mouseClick(RecognizeButton(dialog), Qt::LeftButton);
}

QStringList TestScannerDlgRecognize::recordedArguments() const
{
    QStringList arguments;
    // Each argument ends in a NUL, so "a", "b" arrive as a\0b\0 and split into "a", "b" and an
    // empty piece. When the file is missing the single piece is ReadAll's marker, and removing it
    // below leaves an empty list.
    for (const QByteArray& argument : ReadAll(argsFile()).split('\0'))
        arguments << QString::fromUtf8(argument);
    arguments.removeLast();  // after the last NUL
    return arguments;
}

void TestScannerDlgRecognize::withoutASelectionAsksForAPicture()
{
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        // Added but not clicked: a picture in the list is not enough, it has to be selected.
        dialog.AddPicture(writePicture(QStringLiteral("a.jpg")));
        recognise(dialog);
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("请选择一张图片!"));
        QCOMPARE(box.caption, QStringLiteral("温馨提示"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::None);
        QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
        QCOMPARE(box.owner.data(), &dialog);
        // The check for a selection comes before the question about the language.
        QVERIFY(!m_language.seen().opened);
        QVERIFY(Text(dialog).isEmpty());
    });
}

void TestScannerDlgRecognize::cancelledLanguageChangesNothing()
{
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        // English is picked and then cancelled, so the choice itself must have no effect either.
        recognise(dialog, res::IDC_ENGLISH, IDC_CANCEL);
        QVERIFY(m_language.seen().opened);
        QVERIFY(Text(dialog).isEmpty());
        QVERIFY(RunEnded(dialog));
        QVERIFY(!QFile::exists(RecognitionTempImagePath()));
        // The program would start in the background. The pause gives one that was wrongly started
        // time to record its arguments before their absence is checked.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(argsFile()));
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::runsTheProgramAndShowsItsText_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("choice");
    // Exactly four characters are cut, whatever the extension. "photo.jpeg" therefore becomes
    // "photo.", and its result is the file "photo..txt".
    QTest::addColumn<QString>("base");  // the picture's name without its last four characters
    QTest::addColumn<QStringList>("language");
    const QStringList outputs{QStringLiteral("--dpi"), QStringLiteral("300"), QStringLiteral("txt"),
                              QStringLiteral("tsv")};
    // The language pair comes before the outputs, in the order in which the arguments are
    // compared.
    const QStringList simplified = QStringList{QStringLiteral("-l"), QStringLiteral("chi_sim")} + outputs;
    QTest::newRow("Simplified Chinese")
        << QStringLiteral("09050706152011.jpg") << 0 << QStringLiteral("09050706152011") << simplified;
    QTest::newRow("Traditional Chinese")
        << QStringLiteral("扫描.jpg") << int(res::IDC_TRADITIONAL_CHINESE) << QStringLiteral("扫描")
        << QStringList{QStringLiteral("-l"), QStringLiteral("chi_tra")} + outputs;
    // No -l pair is passed for English, so the expected arguments are the four outputs alone.
    QTest::newRow("English") << QStringLiteral("page.jpg") << int(res::IDC_ENGLISH) << QStringLiteral("page")
                             << outputs;
    QTest::newRow("photo.jpeg") << QStringLiteral("photo.jpeg") << int(res::IDC_ENGLISH)
                                << QStringLiteral("photo.") << outputs;
    // If this name ever passed through a shell, the commands in it would create the files
    // made-by-shell, x and y. The test looks for them afterwards.
    const QString odd = QStringLiteral("it's \"a\" $(touch made-by-shell) `touch x`; touch y & |z");
    QTest::newRow("quotes, spaces and shell characters")
        << odd + QStringLiteral(".jpg") << 0 << odd << simplified;
}

void TestScannerDlgRecognize::runsTheProgramAndShowsItsText()
{
    QFETCH(QString, picture);
    QFETCH(int, choice);
    QFETCH(QString, base);
    QFETCH(QStringList, language);
    const QByteArray result = QStringLiteral("识别的文字\nrecognised text\n").toUtf8();
    giveResult(result);
    // Keeps the program busy long enough for the bar to be seen before the run is over.
    qputenv("FAKE_OCR_SLEEP", "0.3");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(writePicture(QStringLiteral("first.jpg")));
        dialog.AddPicture(writePicture(picture));
        // The second of two pictures is selected, so a run that simply took the first in the list
        // would fail on the result's name.
        select(dialog, 1);
        recognise(dialog, choice);
        // Compared without waiting: the text is already in the box when the click returns. The bar
        // may take a moment longer, hence the waiting check after it.
        QCOMPARE(Text(dialog), kRecognizing);
        QTRY_VERIFY(Bar(dialog)->isVisible());
        QCOMPARE(Bar(dialog)->minimum(), 0);
        QCOMPARE(Bar(dialog)->maximum(), 500);
        QTRY_VERIFY(RunEnded(dialog));

        QCOMPARE(Text(dialog), QString::fromUtf8(result));
        // The run is much shorter than 500 steps of the bar, so the end value shows that the bar
        // is filled when the program has ended.
        QCOMPARE(Bar(dialog)->value(), 500);
        QVERIFY(user.boxes().isEmpty());
        // The program wrote into a private folder of the run, gone once it was over; the
        // result lies beside the picture.
        const QStringList arguments = recordedArguments();
        // The image and the output name come first, then the options: 2 + 6 = 8 arguments for
        // Simplified Chinese, 2 + 4 = 6 for English. The count is checked before the positions
        // below are read.
        QCOMPARE(arguments.size(), 2 + language.size());
        QCOMPARE(arguments.value(0), RecognitionTempImagePath());
        const QFileInfo work(arguments.value(1));
        QCOMPARE(work.fileName(), QStringLiteral("result"));
        // 28 is the length of the prefix "digital-scanner-recognition-"; the part after it differs
        // from run to run.
        QCOMPARE(work.dir().dirName().left(28), QStringLiteral("digital-scanner-recognition-"));
        QVERIFY(!work.dir().exists());
        QCOMPARE(arguments.mid(2), language);
        QCOMPARE(ReadAll(m_dir->filePath(base) + QStringLiteral(".txt")), result);
        // What the program read: the picture in black and white, as JPEG.
        QImageReader temp(RecognitionTempImagePath());
        QCOMPARE(temp.format(), QByteArray("jpeg"));
        QCOMPARE(temp.read().pixel(32, 24), qRgb(255, 255, 255));
        // Looked for in the working directory, where a shell would run the commands, and beside
        // the picture.
        for (const char* made : {"made-by-shell", "x", "y"}) {
            QVERIFY(!QFile::exists(QString::fromLatin1(made)));
            QVERIFY(!QFile::exists(m_dir->filePath(QString::fromLatin1(made))));
        }
    });
}

void TestScannerDlgRecognize::showsAFiveMegabyteResult()
{
    // The text starts with a UTF-8 byte order mark of three bytes. The box must not show it, so
    // the comparison below starts at byte 3.
    QByteArray result("\xEF\xBB\xBF");
    for (int line = 0; result.size() < 5 * 1024 * 1024; ++line)
        result += QStringLiteral("第%1行 the words of a long page\n").arg(line).toUtf8();
    giveResult(result);
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        // QTRY_VERIFY's default limit is too short for filling the box with this much text on a
        // slow build.
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kHugeTextDeadlineMs);
        QCOMPARE(Text(dialog), QString::fromUtf8(result.mid(3)));
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::languageDialogOpensWithSimplifiedChineseEachRun()
{
    giveResult("text");
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        // Two rounds, both choosing English: in the second the dialog must again open as in the
        // first and not with the choice last made.
        for (int run = 0; run < 2; ++run) {
            recognise(dialog, res::IDC_ENGLISH);
            QVERIFY(m_language.seen().opened);
            QCOMPARE(m_language.seen().checked, 0);
            QCOMPARE(m_language.seen().owner, &dialog);
            // The next round may start only after this, because Recognize is refused while a run
            // is going on.
            QTRY_VERIFY(RunEnded(dialog));
            // English adds no language, only the resolution and the outputs every run asks for.
            QCOMPARE(recordedArguments().mid(2), QStringList({QStringLiteral("--dpi"), QStringLiteral("300"),
                                                              QStringLiteral("txt"), QStringLiteral("tsv")}));
        }
    });
}

void TestScannerDlgRecognize::noResultFileTellsTheUserAndEmptiesTheBox_data()
{
    QTest::addColumn<bool>("programMissing");
    // With an earlier a.txt in place, a check that merely asked whether the result file exists
    // would take old text for this run's.
    QTest::addColumn<bool>("earlierResult");  // an earlier run's result lies beside the picture
    QTest::newRow("program missing") << true << false;
    QTest::newRow("program writes nothing") << false << false;
    QTest::newRow("program missing, earlier result") << true << true;
    QTest::newRow("program writes nothing, earlier result") << false << true;
}

void TestScannerDlgRecognize::noResultFileTellsTheUserAndEmptiesTheBox()
{
    QFETCH(bool, programMissing);
    QFETCH(bool, earlierResult);
    const QString earlier = m_dir->filePath(QStringLiteral("a.txt"));
    if (earlierResult)
        QVERIFY(WriteFile(earlier, "an earlier run's text"));
    RecordingModalSeam user;
    // These three are filled in while the message box is up. The window changes once the box is
    // closed, so looking afterwards would be too late.
    QString textWhileShown;
    bool barWhileShown = false;
    // No value the bar can have, so it shows if the message box never came.
    int valueWhileShown = -1;
    // Must exist before the handler below, which refers to it.
    RecordedMainWindow dialog(programMissing ? m_dir->filePath(QStringLiteral("no-such-program")) : kStandIn);
    user.onMessageBox = [&](const platform::MessageBoxRequest&) {
        textWhileShown = Text(dialog);
        barWhileShown = Bar(dialog)->isVisible();
        valueWhileShown = Bar(dialog)->value();
        return int(platform::IDOK);
    };
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        // The message comes after the click has returned, when the program has failed or ended, so
        // it is waited for.
        QTRY_COMPARE(user.boxes().size(), 1);
        QTRY_VERIFY(RunEnded(dialog));
        const RecordingModalSeam::RecordedBox shown = user.boxes().constFirst();
        QCOMPARE(shown.request.text, kNoResultFile);
        QCOMPARE(shown.request.caption, QStringLiteral("错误"));
        QCOMPARE(shown.request.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(shown.request.owner.data(), &dialog);
        // The failure may be found on another thread, but windows may be used only on the
        // application's main thread.
        QCOMPARE(shown.thread, qApp->thread());
        // The bar was shown and filled; the box is emptied only once the message is closed.
        QCOMPARE(textWhileShown, kRecognizing);
        QVERIFY(barWhileShown);
        QCOMPARE(valueWhileShown, 500);
        QVERIFY(Text(dialog).isEmpty());
        // The arguments are recorded exactly when there was a program to start, which confirms
        // that the two kinds of row take different paths.
        QCOMPARE(QFile::exists(argsFile()), !programMissing);
        // Not this run's result, and left as it was.
        if (earlierResult)
            QCOMPARE(ReadAll(earlier), QByteArray("an earlier run's text"));
    });
}

void TestScannerDlgRecognize::secondRunsBarStartsFromTheEndAndWraps()
{
    giveResult("text");
    // Long enough for the bar to take several steps, which the checks below need.
    qputenv("FAKE_OCR_SLEEP", "0.2");
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));
        QCOMPARE(Bar(dialog)->value(), 500);

        QList<int> values;
        // Connected after the first run has ended, so the list holds the second run's values
        // alone.
        connect(Bar(dialog), &QProgressBar::valueChanged, this, [&](int value) { values << value; });
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));
        // From the end of the first run the first step wraps to the start; it then climbs
        // one step at a time and is set to the end when the program has ended.
        QVERIFY(values.size() >= 3);
        QCOMPARE(values.first(), 1);
        QCOMPARE(values.last(), 500);
        // The last value is left out because it jumps to the end. With 1, 2, 3, 500 the pairs 1-2
        // and 2-3 are compared and 3-500 is not.
        for (qsizetype i = 1; i + 1 < values.size(); ++i)
            QCOMPARE(values[i], values[i - 1] + 1);
    });
}

void TestScannerDlgRecognize::unreadablePictureIsNotRecognised()
{
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        // An earlier run's image, which must not be read for this picture.
        QVERIFY(WriteFile(RecognitionTempImagePath(), ReadAll(writePicture(QStringLiteral("earlier.jpg")))));
        const QString text = m_dir->filePath(QStringLiteral("not a picture.jpg"));
        // The name passes for a picture, but the content is text, so the failure comes when the
        // file is read and not when it is added.
        QVERIFY(WriteFile(text, "plain text\n"));
        dialog.AddPicture(text);
        select(dialog, 0);
        recognise(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(user.boxes().size(), 1, 5000);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("无法读取这张图片，没有识别。"));
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(box.owner.data(), &dialog);
        QVERIFY(Text(dialog).isEmpty());
        // The earlier image must be gone and not merely unused, so that it can't be mistaken for
        // this picture.
        QVERIFY(!QFile::exists(RecognitionTempImagePath()));
        QVERIFY(RunEnded(dialog));
        QTest::qWait(50);
        QVERIFY(!QFile::exists(argsFile()));
    });
}

void TestScannerDlgRecognize::recognizeDuringARunIsRefused()
{
    giveResult("first run's text");
    // Leaves half a second in which the second attempt surely falls into the first run.
    qputenv("FAKE_OCR_SLEEP", "0.5");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(writePicture(QStringLiteral("a.jpg")));
        dialog.AddPicture(writePicture(QStringLiteral("b.jpg")));
        select(dialog, 0);
        recognise(dialog);
        QTRY_VERIFY(Bar(dialog)->isVisible());
        // The button stays enabled during a run, so the refusal has to come from the command
        // itself.
        QVERIFY(RecognizeButton(dialog)->isEnabled());

        // Another picture, and the command by the button and as a posted command.
        select(dialog, 1);
        recognise(dialog);
        platform::PostCommand(&dialog, res::IDC_RECOGNIZE);
        // A posted command is handled when the event loop turns, so the loop needs time to run
        // before the check that nothing happened.
        QTest::qWait(50);
        QVERIFY(!m_language.seen().opened);
        QCOMPARE(Text(dialog), kRecognizing);

        QTRY_VERIFY(RunEnded(dialog));
        // The run belongs to the picture selected when it began: its text goes to a.txt although
        // b.jpg is selected by now.
        QCOMPARE(Text(dialog), QStringLiteral("first run's text"));
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("a.txt"))));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("b.txt"))));
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::fifoPictureDoesNotHoldTheWindow()
{
    giveResult("text");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        // Import takes it: a name is all it looks at.
        const QString fifo = m_dir->filePath(QStringLiteral("x.jpg"));
        // Opening a FIFO for reading normally blocks until somebody opens it for writing, and
        // nobody does here. A plain open on the window's thread would hang it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        dialog.AddPicture(fifo);
        select(dialog, 0);
        {
            // A window frozen for good would never come back to the event loop that fails the test.
            const CWatchdog watch(
                QStringLiteral("the window to come back from Recognize on a FIFO named x.jpg"),
                std::chrono::milliseconds(kDeadlineMs));
            recognise(dialog);
            // The picture must be reported as unreadable, not merely waited for in the background.
            QTRY_COMPARE_WITH_TIMEOUT(user.boxes().size(), 1, kDeadlineMs);
        }
        QCOMPARE(user.boxes().constFirst().request.text, QStringLiteral("无法读取这张图片，没有识别。"));
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kDeadlineMs);
        QVERIFY(Text(dialog).isEmpty());
        QVERIFY(!QFile::exists(argsFile()));
    });
}

void TestScannerDlgRecognize::asksBeforeReplacingAnotherFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(platform::IDYES);
    QTest::newRow("No") << int(platform::IDNO);
}

void TestScannerDlgRecognize::asksBeforeReplacingAnotherFile()
{
    QFETCH(int, answer);
    giveResult("recognised words");
    // The name that the result of "receipt one.jpg" would get, already taken by a file the program
    // did not write.
    const QString notes = m_dir->filePath(QStringLiteral("receipt one.txt"));
    QVERIFY(WriteFile(notes, "the user's own notes"));
    RecordingModalSeam user;
    // Goes with a single answer, because exactly one question is expected.
    user.answerBoxes({answer});
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog, QStringLiteral("receipt one.jpg"));
        recognise(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kDeadlineMs);
        QCOMPARE(user.boxes().size(), 1);
        const RecordingModalSeam::RecordedBox asked = user.boxes().constFirst();
        QCOMPARE(asked.request.text,
                 QStringLiteral("「receipt one.txt」已存在，识别结果将替换它。要继续吗？"));
        QCOMPARE(asked.request.caption, QStringLiteral("温馨提示"));
        QCOMPARE(asked.request.buttons, platform::MessageBoxButtons::YesNo);
        QCOMPARE(asked.request.owner.data(), &dialog);
        QCOMPARE(asked.thread, qApp->thread());
        const bool yes = answer == int(platform::IDYES);
        QCOMPARE(ReadAll(notes), yes ? QByteArray("recognised words") : QByteArray("the user's own notes"));
        // On No the recognised words are dropped altogether: they are neither saved nor shown.
        QCOMPARE(Text(dialog), yes ? QStringLiteral("recognised words") : QString());
        // Nothing else was left beside the picture.
        QCOMPARE(QDir(m_dir->path())
                     .entryList({QStringLiteral("*.txt"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("receipt one.txt")});
    });
}

void TestScannerDlgRecognize::replacesAnEarlierResultOfOursWithoutAsking()
{
    const QString result = m_dir->filePath(QStringLiteral("a.txt"));
    RecordingModalSeam user;
    // Prepared from the start although the first two runs must not ask. If one of them did, this
    // No would keep the old text and the comparison with words would fail too.
    user.answerBoxes({int(platform::IDNO)});
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        for (const QByteArray& words : {QByteArray("first run"), QByteArray("second run")}) {
            giveResult(words);
            recognise(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kDeadlineMs);
            // On the second round the file holds exactly what the first run wrote, and that is how
            // it may be replaced without a question.
            QCOMPARE(ReadAll(result), words);
            QVERIFY(user.boxes().isEmpty());
        }
        // Once the user has changed it, it is theirs: asked about, and kept on No.
        QVERIFY(WriteFile(result, "second run, with the user's corrections"));
        giveResult("third run");
        recognise(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kDeadlineMs);
        QCOMPARE(user.boxes().size(), 1);
        QCOMPARE(ReadAll(result), QByteArray("second run, with the user's corrections"));
    });
}

void TestScannerDlgRecognize::neverWritesThroughALinkAtTheResultsName()
{
    giveResult("text that whoever made the picture chose");
    const QString elsewhere = m_dir->filePath(QStringLiteral("someone's file"));
    QVERIFY(WriteFile(elsewhere, "kept"));
    const QString link = m_dir->filePath(QStringLiteral("a.txt"));
    // Makes a.txt a link to the other file. Opening a.txt for writing would follow it and
    // overwrite that file's content.
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(link).constData()), 0);
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kDeadlineMs);
        // A refusal and not a question: for a link the user is not offered to replace it.
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("「a.txt」不是普通文件，识别结果没有保存。"));
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(ReadAll(elsewhere), QByteArray("kept"));
        // The link itself stays as well; it is neither removed nor replaced by a regular file.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(Text(dialog).isEmpty());
    });
}

void TestScannerDlgRecognize::fillsAHugeResultInSlices()
{
    // Many lines, then one line far longer than the box shows as one.
    QByteArray result;
    for (int line = 0; result.size() < 1024 * 1024; ++line)
        result += QStringLiteral("第%1行 the words of a long page\n").arg(line).toUtf8();
    // 102400 characters without a line end, all the same letter, so what is shown of them is easy
    // to tell from the numbered lines.
    const QByteArray longLine(100 * 1024, 'w');
    result += longLine;
    giveResult(result);
    const QString target = m_dir->filePath(QStringLiteral("saved.txt"));
    RecordingModalSeam user;
    user.answerFileDialogs({target});
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        auto* box = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        // Between two slices the event loop turns: seen with part of the text in the box.
        bool seenPart = false;
        // With an interval of 0 it fires whenever the event loop has nothing else to do. A fill
        // that never returned to the loop would give it no chance to see a partly filled box.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this,
                [&] { seenPart = seenPart || (dialog.IsRecognizing() && box->blockCount() > 1); });
        watch.start(0);
        recognise(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(RunEnded(dialog), kHugeTextDeadlineMs);
        watch.stop();
        QVERIFY(seenPart);
        const QString shown = Text(dialog);
        // The long line starts after the last "page\n"; that text has five characters, hence the
        // 5.
        const QString longShown = shown.mid(shown.lastIndexOf(QStringLiteral("page\n")) + 5);
        QCOMPARE(QString(longShown).remove(u'\n'), QString::fromLatin1(longLine));
        // A break stands between two pieces, so four full pieces have three breaks. The formula is
        // exact only while kLongestShownLine divides 102400 without remainder.
        QCOMPARE(longShown.count(u'\n'), 100 * 1024 / kLongestShownLine - 1);
        QVERIFY(shown.startsWith(QString::fromUtf8(result.left(1000))));
        // The result file and Save keep the text as the program wrote it.
        QCOMPARE(ReadAll(m_dir->filePath(QStringLiteral("a.txt"))), result);
        // The box now has line breaks that the result doesn't, so Save has to copy the result file
        // and not the text in the box.
        QTest::mouseClick(dialog.control(res::IDC_SAVE_TEXT), Qt::LeftButton);
        QCOMPARE(ReadAll(target), result);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::closingWhileTheLanguageIsAskedStartsNothing()
{
    giveResult("text");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    const int ended = RunModal(dialog, [&] {
        addAndSelect(dialog);
        // The window is told to close (a second copy's close, say) while the dialog is open.
        m_language.answerNext(0, IDC_OK, [&] { dialog.close(); });
        QTest::mouseClick(RecognizeButton(dialog), Qt::LeftButton);
    });
    // Closing the window ends it in the same way as Cancel.
    QCOMPARE(ended, int(IDC_CANCEL));
    QVERIFY(m_language.seen().opened);
    QTest::qWait(100);
    QVERIFY(!QFile::exists(argsFile()));
    QVERIFY(!QFile::exists(RecognitionTempImagePath()));
    QVERIFY(user.boxes().isEmpty());
}

void TestScannerDlgRecognize::closingWhileTheTextGoesInEndsTheFill()
{
    // Large enough for the fill to need many slices, so the window can be closed in the middle of
    // it.
    QByteArray result;
    for (int line = 0; result.size() < 4 * 1024 * 1024; ++line)
        result += QStringLiteral("第%1行 the words of a long page\n").arg(line).toUtf8();
    giveResult(result);
    RecordingModalSeam user;
    {
        RecordedMainWindow dialog;
        const int ended = RunModal(dialog, [&] {
            addAndSelect(dialog);
            auto* box = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
            recognise(dialog);
            // The notice shown during a run is a single line, so more than one line while still
            // recognising means that the fill has begun.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.IsRecognizing() && box->blockCount() > 1, kHugeTextDeadlineMs);
            dialog.close();
        });
        QCOMPARE(ended, int(IDC_CANCEL));
        // The window goes with the text box and the fill still under way in it.
    }
    QVERIFY(user.boxes().isEmpty());
    // The file is complete although the box never was: saving the result doesn't depend on showing
    // it.
    QCOMPARE(ReadAll(m_dir->filePath(QStringLiteral("a.txt"))), result);
}

void TestScannerDlgRecognize::closingDuringARunEndsTheProgram_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("close box") << false;
    QTest::newRow("Esc") << true;
}

void TestScannerDlgRecognize::closingDuringARunEndsTheProgram()
{
    QFETCH(bool, byEsc);
    // The program doesn't end by itself, so if it is gone afterwards, closing the window ended it.
    qputenv("FAKE_OCR_HANG", "1");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    const int ended = RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        // Closing before the program has recorded its id would leave nothing to check below.
        QTRY_VERIFY(QFile::exists(pidFile()));
        QTRY_VERIFY(Bar(dialog)->isVisible());
        if (byEsc)
            QTest::keyClick(dialog.control(res::IDC_PICTURE_LIST), Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(ended, int(IDC_CANCEL));
    // Text that is not a number, such as ReadAll's marker, gives 0.
    const qint64 pid = ReadAll(pidFile()).trimmed().toLongLong();
    // Needed before the next check: to kill(), 0 and negative ids stand for groups of processes
    // and not for a single one.
    QVERIFY(pid > 0);
    // Checked without waiting and while the window object still exists, so the program has to be
    // gone by the time the window has closed, not at its destruction.
    QVERIFY(!ProcessExists(pid));
    QVERIFY(user.boxes().isEmpty());
    // Whatever the worker still had to say finds the window gone.
    QTest::qWait(50);
    QVERIFY(user.boxes().isEmpty());
}

void TestScannerDlgRecognize::foldersOfKilledRunsGoOnceTheWindowIsUp()
{
    QTemporaryDir temp;
    // Qt takes the temporary folder from TMPDIR on Unix, so the window looks here and not among
    // the folders of other programs. It has to be set before the window is made.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto unset = qScopeGuard([] { qunsetenv("TMPDIR"); });
    const qint64 ended = EndedProcessId();
    QVERIFY(ended > 0 && !ProcessExists(ended));
    const QString killedRecognition = MakeWorkFolder(temp.path(), QStringLiteral("recognition"), ended);
    const QString killedExport = MakeWorkFolder(temp.path(), QStringLiteral("pdf"), ended);
    // This process lives: its folder is a running copy's and stays.
    const QString living = MakeWorkFolder(temp.path(), QStringLiteral("pdf"), ::getpid());

    RecordingModalSeam user;
    RecordedMainWindow dialog;
    // Creating the window removes nothing yet; the cleaning belongs to its start.
    QVERIFY(QFileInfo::exists(killedRecognition));
    RunModal(dialog, [&] {
        // Nothing is recognised or exported: the window's start alone removes them.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(killedRecognition), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(killedExport), kDeadlineMs);
        // Checked after both other folders have gone, when the cleaning has had its chance at this
        // one too.
        QVERIFY(QFileInfo::exists(living + QStringLiteral("/page.jpg")));
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::clearThenSaveDoesNothing()
{
    giveResult("text");
    RecordingModalSeam user;
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));
        QCOMPARE(Text(dialog), QStringLiteral("text"));
        QTest::mouseClick(dialog.control(res::IDC_CLEAR_TEXT), Qt::LeftButton);
        QVERIFY(Text(dialog).isEmpty());
        // Clear empties the box but doesn't touch the file beside the picture.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("a.txt"))));
        QTest::mouseClick(dialog.control(res::IDC_SAVE_TEXT), Qt::LeftButton);
        // Although the result file still exists, Save has nothing to offer once the text is
        // cleared, and doesn't even ask for a name.
        QVERIFY(user.fileDialogs().isEmpty());
    });
}

void TestScannerDlgRecognize::savesTheResultFileByteForByte()
{
    // A mark and bytes that the box can only show as U+FFFD: the copy keeps them all.
    const QByteArray result("\xEF\xBB\xBF识别 \xFF\xFE\r\nend");
    giveResult(result);
    RecordingModalSeam user;
    const QString target = m_dir->filePath(QStringLiteral("saved/另存.txt"));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("saved")));
    // The target is longer than the result: 1000 bytes against 17. If the old content were not cut
    // off, its tail would remain and the comparison would fail.
    QVERIFY(WriteFile(target, QByteArray(1000, 'x')));
    user.answerFileDialogs({target});
    const QString folder = QDir::currentPath();
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));
        // Shows that the box has really lost the two bytes, so an exact copy can't have come from
        // it.
        QVERIFY(Text(dialog).contains(QChar(0xFFFD)));
        QTest::mouseClick(dialog.control(res::IDC_SAVE_TEXT), Qt::LeftButton);

        QCOMPARE(user.fileDialogs().size(), 1);
        const platform::FileDialogRequest asked = user.fileDialogs().constFirst();
        QCOMPARE(asked.mode, platform::FileDialogMode::Save);
        QCOMPARE(asked.owner.data(), &dialog);
        QCOMPARE(asked.defaultExtension, QStringLiteral("txt"));
        QCOMPARE(asked.initialFile, m_dir->filePath(QStringLiteral("a.txt")));
        QCOMPARE(asked.filter, QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||"));
        QVERIFY(asked.overwritePrompt);
        QCOMPARE(ReadAll(target), result);
        // Choosing a file in another folder must not move the program's working directory.
        QCOMPARE(QDir::currentPath(), folder);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgRecognize::saveDuringARunCopiesWhatTheResultPathNames()
{
    giveResult("previous result");
    RecordingModalSeam user;
    const QString target = m_dir->filePath(QStringLiteral("during.txt"));
    user.answerFileDialogs({target});
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));

        // Set after the first run has ended, so it affects only the second, which stays unfinished
        // while Save is clicked.
        qputenv("FAKE_OCR_HANG", "1");
        recognise(dialog);
        QTRY_VERIFY(Bar(dialog)->isVisible());
        QCOMPARE(Text(dialog), kRecognizing);
        QTest::mouseClick(dialog.control(res::IDC_SAVE_TEXT), Qt::LeftButton);
        // The unfinished run has not touched a.txt yet. Save copies that file, not the notice
        // which the box shows at the moment.
        QCOMPARE(ReadAll(target), QByteArray("previous result"));
    });
}

void TestScannerDlgRecognize::failedSaveIsToldAndLeavesNothingAtItsTarget_data()
{
    QTest::addColumn<bool>("fullDisk");  // else: a folder that can't be written
    QTest::newRow("folder that can't be written") << false;
    QTest::newRow("full disk") << true;
}

void TestScannerDlgRecognize::failedSaveIsToldAndLeavesNothingAtItsTarget()
{
    QFETCH(bool, fullDisk);
    giveResult("a result longer than the room left");
    RecordingModalSeam user;
    const QString folder = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/saved.txt");
    user.answerFileDialogs({target});
    // Without write permission no file can be created in the folder, but it can still be listed
    // for the check at the end.
    if (!fullDisk)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Gives the permission back on every way out, including the skip below and a failed check, so
    // that the temporary folder can be removed.
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // Root may write whatever the permissions say, so the save would succeed and the test would
    // prove nothing.
    if (!fullDisk && QFileInfo(folder).isWritable())
        QSKIP("the folder's permissions don't hold for this user (root)");
    RecordedMainWindow dialog;
    RunModal(dialog, [&] {
        addAndSelect(dialog);
        recognise(dialog);
        QTRY_VERIFY(RunEnded(dialog));
        {
            // Room for 4 bytes against a result of 34, so the write fails part of the way. The
            // other row sets no limit. The scope covers the save alone, because the recognition
            // before it has to write its files.
            const CScopedFullDisk disk(fullDisk ? 4 : RLIM_INFINITY);
            QTest::mouseClick(dialog.control(res::IDC_SAVE_TEXT), Qt::LeftButton);
        }
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes()[0].request;
        QCOMPARE(box.text, QStringLiteral("无法保存文件：") + target);
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(box.owner.data(), &dialog);
    });
    // Hidden files are listed too, so neither a partly written target nor a temporary file beside
    // it goes unnoticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Provides main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestScannerDlgRecognize)
#include "tst_ScannerDlgRecognize.moc"
