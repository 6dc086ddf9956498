// The writer on a streaming thread: its fatal-error box goes to the GUI thread and the
// writer waits there until the box is closed.

#include "Deadline.h"
#include "RecordingModalSeam.h"
#include "TestFrames.h"

#include "jpeg/JpegFile.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <thread>

class TestJpegFileThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fatalBoxShowsOnTheGuiThreadWhileTheWriterWaits();
};

void TestJpegFileThreads::fatalBoxShowsOnTheGuiThreadWhileTheWriterWaits()
{
    RecordingModalSeam seam;
    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    std::atomic<bool> writerReturned{false};
    std::atomic<bool> writerHeldDuringBox{false};
    seam.onMessageBox = [&](const platform::MessageBoxRequest&) {
        // While the "user" reads the box, a writer that was not held would run on and return.
        QThread::msleep(50);
        writerHeldDuringBox = !writerReturned.load();
        return int(platform::IDOK);
    };

    QEventLoop guiLoop;
    int result = -1;
    QThread* writerThread = nullptr;
    std::thread streaming([&] {
        writerThread = QThread::currentThread();
        const auto frame = PaddedFrame(16, 16, [](quint32 y) { return Rgb{quint8(y * 16), 0, 0}; });
        JpegFile writer;
        result = writer.WriteFrame(QStringLiteral("/dev/full"), frame.data(), 1, 75, 16, 16);
        writerReturned = true;
        QMetaObject::invokeMethod(&guiLoop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A writer that never returns ends the loop at the deadline, and the join then names it.
    QTimer::singleShot(kWaitLimit, &guiLoop, &QEventLoop::quit);
    guiLoop.exec();
    JoinWithin(streaming, QStringLiteral("the writer on the streaming thread to return"));

    QCOMPARE(result, 0);
    const auto boxes = seam.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].request.caption, QStringLiteral("JPEG Fatal Error"));
    QCOMPARE(boxes[0].request.text, QStringLiteral("Output file write error --- out of disk space?"));
    QCOMPARE(boxes[0].thread, QCoreApplication::instance()->thread());
    QVERIFY(boxes[0].thread != writerThread);
    QCOMPARE(boxes[0].request.owner.data(), &window);
    QVERIFY2(writerHeldDuringBox, "the writer returned while its box was still open");
}

QTEST_MAIN(TestJpegFileThreads)
#include "tst_JpegFileThreads.moc"
