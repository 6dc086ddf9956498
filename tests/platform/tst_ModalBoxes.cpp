// Message boxes and file dialogs: the real ones as the user sees them (answered by a timer),
// and the seam that stands in for the user, also for callers on other threads.

#include "Deadline.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"

#include "platform/ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace platform;

// Calls to the real dialogs block until someone answers, so those tests register a WhenModalOpens
// handler first; it copies what the dialog shows into locals and answers it, and the comparisons
// follow once the call returns. The threaded tests install a RecordingModalSeam, ask for a box
// from a std::thread and keep the GUI thread's events running until the request is recorded. They
// join that thread before reading what it left behind. The filter test needs neither, as it
// compares the output of QtNameFilters directly.
class TestModalBoxes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void realMessageBoxShowsTextCaptionIconAndButtons_data();
    void realMessageBoxShowsTextCaptionIconAndButtons();
    void boxFromAnotherThreadIsShownOnTheGuiThreadAndWaitsForTheUser();
    void boxForTheActiveWindowIsOwnedByIt();
    void convertsTheOriginalFilterText_data();
    void convertsTheOriginalFilterText();
    void realSaveDialogStartsAtTheInitialFileAndAddsTheExtension();
    void realOpenDialogCancelledGivesNothing();
};

void TestModalBoxes::realMessageBoxShowsTextCaptionIconAndButtons_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    // `press` is in Qt's button numbering while `answer` is in the IDOK family, so each row pins
    // one translation between the two: a click on QMessageBox::No must come back as IDNO.
    QTest::addColumn<int>("press");  // the standard button the user presses
    QTest::addColumn<int>("answer");
    QTest::newRow("notice") << int(MessageBoxButtons::Ok) << int(MessageBoxIcon::None) << int(QMessageBox::Ok)
                            << int(IDOK);
    QTest::newRow("error, stop icon")
        << int(MessageBoxButtons::Ok) << int(MessageBoxIcon::Stop) << int(QMessageBox::Ok) << int(IDOK);
    QTest::newRow("no") << int(MessageBoxButtons::YesNo) << int(MessageBoxIcon::None) << int(QMessageBox::No)
                        << int(IDNO);
    QTest::newRow("cancel") << int(MessageBoxButtons::OkCancel) << int(MessageBoxIcon::None)
                            << int(QMessageBox::Cancel) << int(IDCANCEL);
}

void TestModalBoxes::realMessageBoxShowsTextCaptionIconAndButtons()
{
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(int, press);
    QFETCH(int, answer);
    QWidget owner;
    owner.show();
    QString text, caption;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        caption = box->windowTitle();
        shownIcon = box->icon();
        parent = box->parentWidget();
        // The click only works if the row's button set contains `press`, as OkCancel contains
        // Cancel. It also ends the box, so everything to be compared is read before it.
        box->button(QMessageBox::StandardButton(press))->click();
    });
    QCOMPARE(MessageBox(&owner, QStringLiteral("请选择一张图片!"), QStringLiteral("温馨提示"),
                        MessageBoxButtons(buttons), MessageBoxIcon(icon)),
             answer);
    QCOMPARE(text, QStringLiteral("请选择一张图片!"));
    QCOMPARE(caption, QStringLiteral("温馨提示"));
    // Only Stop is expected to turn into Critical; the rows with None must show no icon at all.
    QCOMPARE(shownIcon,
             MessageBoxIcon(icon) == MessageBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(parent, &owner);
}

void TestModalBoxes::boxFromAnotherThreadIsShownOnTheGuiThreadAndWaitsForTheUser()
{
    RecordingModalSeam user;
    std::atomic<bool> userAnswered{false};
    std::atomic<bool> callerWaited{true};
    // Runs on the GUI thread in place of a user. qWait keeps events going for 50 ms, which gives a
    // caller that did not block the time to run ahead and be noticed.
    user.onMessageBox = [&](const MessageBoxRequest&) {
        // While the "box is open" the caller must still be waiting.
        QTest::qWait(50);
        userAnswered = true;
        return int(IDCANCEL);
    };
    int answer = 0;
    std::thread caller([&] {
        answer = MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"),
                            MessageBoxButtons::OkCancel);
        // Read straight after MessageBox returns: had the call come back before the handler set
        // `userAnswered`, this would store false and fail the check below.
        callerWaited = userAnswered.load();
    });
    // The polling processes GUI events, which lets the other thread's request be shown here.
    // `answer` is a plain int, so it is compared only after the join.
    QTRY_VERIFY(!user.boxes().isEmpty());
    JoinWithin(caller, QStringLiteral("the caller thread to end"));
    QVERIFY(callerWaited);
    QCOMPARE(answer, int(IDCANCEL));
    QCOMPARE(user.boxes().size(), 1);
    QCOMPARE(user.boxes().first().thread, qApp->thread());
    QCOMPARE(user.boxes().first().request.caption, QStringLiteral("caption"));
}

void TestModalBoxes::boxForTheActiveWindowIsOwnedByIt()
{
    RecordingModalSeam user;
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation arrives through events, so the thread is started only once the window really is
    // the active one; otherwise the box could get another owner.
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    std::thread caller([] {
        MessageBoxForActiveWindow(QStringLiteral("Output file write error"),
                                  QStringLiteral("JPEG Fatal Error"), MessageBoxButtons::Ok,
                                  MessageBoxIcon::Stop);
    });
    // No onMessageBox handler is set, so the seam answers by itself and the caller can end.
    QTRY_COMPARE(user.boxes().size(), 1);
    JoinWithin(caller, QStringLiteral("the caller thread to end"));
    const MessageBoxRequest shown = user.boxes().first().request;
    // The caller named no owner, so this one was filled in from the active window.
    QCOMPARE(shown.owner.data(), &window);
    QCOMPARE(shown.icon, MessageBoxIcon::Stop);
}

void TestModalBoxes::convertsTheOriginalFilterText_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QStringList>("qt");
    // The source text alternates description and patterns, split by a bar and ended by two. Here
    // each description already ends in exactly its own patterns, so it is kept unchanged.
    QTest::newRow("pictures") << QStringLiteral("图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||")
                              << QStringList{QStringLiteral("图像文件(*.JPG)"),
                                             QStringLiteral("所有文件(*.*)")};
    // The description shows only *.jpg while the patterns are *.jpg;*.bmp, so the full list is
    // appended in a second pair of brackets, with spaces for semicolons. Qt filters by the last
    // pair.
    QTest::newRow("description showing other patterns")
        << QStringLiteral("图片(*.jpg)|*.jpg;*.bmp||")
        << QStringList{QStringLiteral("图片(*.jpg) (*.jpg *.bmp)")};
    QTest::newRow("several patterns")
        << QStringLiteral("图片|*.jpg;*.bmp||") << QStringList{QStringLiteral("图片 (*.jpg *.bmp)")};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestModalBoxes::convertsTheOriginalFilterText()
{
    QFETCH(QString, original);
    QFETCH(QStringList, qt);
    QCOMPARE(QtNameFilters(original), qt);
}

void TestModalBoxes::realSaveDialogStartsAtTheInitialFileAndAddsTheExtension()
{
    QTemporaryDir folder;
    const QString initial = folder.filePath(QStringLiteral("09050706152011.jpg"));
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.filter = QStringLiteral("图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||");
    request.defaultExtension = QStringLiteral("jpg");
    request.initialFile = initial;
    // The temporary folder starts empty and no file is created in it, so the prompt has nothing to
    // ask about and cannot hold up the test.
    request.overwritePrompt = true;

    QString startFolder;
    QStringList filters;
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        startFolder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        ChooseFileName(dialog, QStringLiteral("副本"));
        // accept() is protected in QFileDialog but public in QDialog. The cast gets past the
        // access check, and as the function is virtual the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own Save button does
    });
    const QString chosen = FileDialog(request);
    QCOMPARE(startFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(filters, QtNameFilters(request.filter));
    // The typed name has no extension, so `defaultExtension` supplies it: 副本 becomes 副本.jpg, in
    // the folder of `initialFile`.
    QCOMPARE(chosen, QDir(folder.path()).absoluteFilePath(QStringLiteral("副本.jpg")));
}

void TestModalBoxes::realOpenDialogCancelledGivesNothing()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||");
    request.initialFolder = QDir::homePath();
    WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A null and an empty QString compare equal, so this checks for no name rather than for
    // nullness.
    QCOMPARE(FileDialog(request), QString());
}

QTEST_MAIN(TestModalBoxes)
#include "tst_ModalBoxes.moc"
