// The window closed from the window manager while a command works on many pictures: the
// close waits until the batch has ended (the user's input waits meanwhile) and its box, if
// any, is answered; then the window closes, as asked. While the box is up Qt drops a close
// for the window beneath it, so without care the close was lost, or the window closed
// before the box that tells what failed. On a real X server, the close sent as a window
// manager sends it.

#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "res/ResourceIds.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <optional>

#include <X11/Xlib.h>

namespace {

constexpr int kPictures = 12;
constexpr int kArrivalMs = 200;

// WM_DELETE_WINDOW, as a window manager sends it when the user clicks the close button.
bool SendWindowManagerClose(WId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

}  // namespace

class TestBatchClose : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closeDuringABatchIsHonouredWhenItEnds_data();
    void closeDuringABatchIsHonouredWhenItEnds();
};

void TestBatchClose::closeDuringABatchIsHonouredWhenItEnds_data()
{
    QTest::addColumn<bool>("oneFails");
    QTest::newRow("every picture turned") << false;
    // The box that names it is the real one: while it is up, the window beneath it is
    // blocked, and a close that reached the window only then would be dropped.
    QTest::newRow("one picture can't be turned, its box answered") << true;
}

void TestBatchClose::closeDuringABatchIsHonouredWhenItEnds()
{
    QFETCH(bool, oneFails);
    QFile::remove(StripStatePath());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::optional<RecordingModalSeam> user;
    if (!oneFails)
        user.emplace();
    CScannerDlg dialog;
    int boxes = 0;
    bool windowUnderTheBox = false;
    bool closeSent = false;
    int turnedBeforeClose = -1;
    const int result = RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i = 0; i < kPictures; ++i) {
            const QString path = folder.filePath(QStringLiteral("%1.jpg").arg(i));
            const bool fails = oneFails && i == kPictures / 2;
            QVERIFY(WriteFile(path,
                              fails ? QByteArray("not a picture") : EncodeJpeg(ColourGrid(QSize(320, 240)))));
            dialog.AddPicture(path);
        }
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QList<int> all;
        for (int i = 0; i < kPictures; ++i)
            all << i;
        strip->SelectItems(all);
        // Sent while the first picture's turn has the window repainting its bar.
        QTimer::singleShot(0, &dialog, [&] {
            closeSent = SendWindowManagerClose(dialog.windowHandle()->winId());
            // Given time to arrive while the batch still runs, which lets no user input through.
            QElapsedTimer arriving;
            arriving.start();
            while (arriving.elapsed() < kArrivalMs)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            turnedBeforeClose = dialog.isVisible() ? 1 : 0;
        });
        if (oneFails) {
            WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
                ++boxes;
                // The batch's report comes first, over the window; the close after it.
                windowUnderTheBox = dialog.isVisible();
                box->accept();
            });
        }
        QTest::mouseClick(dialog.control(res::IDC_ROTATE_RIGHT), Qt::LeftButton);
        QVERIFY(closeSent);
        QCOMPARE(turnedBeforeClose, 1);  // not closed under the batch's feet
        // Every picture was turned: the close waited for the batch.
        for (int i = 0; i < kPictures; ++i) {
            if (!oneFails || i != kPictures / 2)
                QCOMPARE(QImage(folder.filePath(QStringLiteral("%1.jpg").arg(i))).size(), QSize(240, 320));
        }
        QVERIFY(WaitUntil([&] { return !dialog.isVisible(); },
                          QStringLiteral("the window to close after the batch")));
    });
    QVERIFY(result != kEndedByTheTest);
    QCOMPARE(boxes, oneFails ? 1 : 0);
    QCOMPARE(windowUnderTheBox, oneFails);
    if (user)
        QVERIFY(user->boxes().isEmpty());
}

QTEST_MAIN(TestBatchClose)
#include "tst_BatchClose.moc"
