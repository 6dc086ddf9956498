// Calls from other threads to a window: delivered on the GUI thread while the window is
// open, answered Gone once it closes, and never able to hold a closing window that waits
// for the calling thread.

#include "Deadline.h"
#include "RecordingModalSeam.h"

#include "platform/ModalBoxes.h"
#include "platform/WindowChannel.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Runs the GUI thread's event loop until `done` holds, at most a few seconds.
template <typename Predicate>
bool SpinUntil(Predicate done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Asks for a box from a worker thread with `ask`; while the box is up, its owner `window`
// closes its channel and waits for the worker, as a closing window waits for its threads.
// Answers what the worker got.
int AnswerWhenTheOwnerClosesWhileTheBoxIsUp(RecordingModalSeam& seam, QWidget& window,
                                            const std::function<int()>& ask)
{
    const auto channel = CWindowChannel::Of(&window);
    int answer = IDOK;
    std::unique_ptr<std::thread> worker;
    seam.onMessageBox = [&](const MessageBoxRequest& request) {
        if (request.owner == &window) {
            channel->Close();
            JoinWithin(*worker, QStringLiteral("the worker thread to end"));
        }
        return IDOK;
    };
    worker = std::make_unique<std::thread>([&] { answer = ask(); });
    if (!SpinUntil([&] { return !worker->joinable(); }))
        qFatal("the worker was never released");
    seam.onMessageBox = nullptr;
    return answer;
}

}  // namespace

class TestWindowChannel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sentAndPostedCallsRunOnTheGuiThreadWithTheWindowInOrder();
    void aClosedChannelAnswersGoneAndRunsNothing();
    void closingReleasesASenderWhoseCallHasNotStarted();
    void closingReleasesASenderWhoseCallIsRunning();
    void destroyingTheWindowClosesItsChannel();
    void channelOfAWindowIsFoundFromItsChildren();
    void boxFromAnotherThreadIsReleasedWhenItsOwnerCloses();
    void boxForTheActiveWindowIsReleasedWhenThatWindowCloses();
    void manySendersRaceTheCloseAndEveryDeliveredCallRanOnce();
};

void TestWindowChannel::sentAndPostedCallsRunOnTheGuiThreadWithTheWindowInOrder()
{
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    auto seen = std::make_shared<std::vector<int>>();  // GUI thread only
    QThread* const gui = QThread::currentThread();
    std::atomic<bool> wrongThreadOrWindow{false};

    std::vector<WindowCall> answers;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            answers.push_back(channel->Post([seen, i](QWidget&) { seen->push_back(i); }));
            answers.push_back(channel->Send([seen, i, gui, &window, &wrongThreadOrWindow](QWidget& w) {
                if (QThread::currentThread() != gui || &w != &window)
                    wrongThreadOrWindow = true;
                seen->push_back(10 + i);
            }));
        }
    });
    QVERIFY(SpinUntil([&] { return seen->size() == 6; }));
    JoinWithin(worker, QStringLiteral("the worker thread to end"));

    QVERIFY(!wrongThreadOrWindow);
    QCOMPARE(*seen, (std::vector<int>{0, 10, 1, 11, 2, 12}));
    for (const WindowCall answer : answers)
        QCOMPARE(answer, WindowCall::Delivered);
    // On the GUI thread itself a sent call runs at once.
    QCOMPARE(channel->Send([seen](QWidget&) { seen->push_back(99); }), WindowCall::Delivered);
    QCOMPARE(seen->back(), 99);
}

void TestWindowChannel::aClosedChannelAnswersGoneAndRunsNothing()
{
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    auto ran = std::make_shared<int>(0);

    // Posted while open, but the window closes before the GUI thread gets to it.
    QCOMPARE(channel->Post([ran](QWidget&) { ++*ran; }), WindowCall::Delivered);
    channel->Close();
    channel->Close();  // closing twice is harmless
    QVERIFY(!channel->IsOpen());

    WindowCall sent = WindowCall::Delivered, posted = WindowCall::Delivered;
    std::thread worker([&] {
        sent = channel->Send([ran](QWidget&) { ++*ran; });
        posted = channel->Post([ran](QWidget&) { ++*ran; });
    });
    JoinWithin(worker, QStringLiteral("the worker thread to end"));
    QCoreApplication::processEvents();

    QCOMPARE(sent, WindowCall::Gone);
    QCOMPARE(posted, WindowCall::Gone);
    QCOMPARE(channel->Send([ran](QWidget&) { ++*ran; }), WindowCall::Gone);
    QCOMPARE(*ran, 0);
}

void TestWindowChannel::closingReleasesASenderWhoseCallHasNotStarted()
{
    // The closing window waits for the worker without running its event loop, as a
    // teardown that joins a thread does: the worker's call must not be needed for that.
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> sending{false};
    WindowCall answer = WindowCall::Delivered;
    std::thread worker([&] {
        sending = true;
        answer = channel->Send([ran](QWidget&) { *ran = true; });
    });
    {
        const CWatchdog watchdog(QStringLiteral("the worker to start sending"));
        while (!sending)
            std::this_thread::yield();
    }
    channel->Close();
    JoinWithin(
        worker,
        QStringLiteral(
            "the worker thread to end"));  // would never return if the close did not release the sender

    QCOMPARE(answer, WindowCall::Gone);
    QCoreApplication::processEvents();
    QVERIFY(!*ran);
}

void TestWindowChannel::closingReleasesASenderWhoseCallIsRunning()
{
    // The call opens a nested event loop (as a modal box does); the window is closed from
    // inside it and waits for the worker while the call is still on the stack.
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    auto finished = std::make_shared<bool>(false);
    WindowCall answer = WindowCall::Delivered;
    std::unique_ptr<std::thread> worker;
    bool joinedInsideTheCall = false;

    worker = std::make_unique<std::thread>([&] {
        answer = channel->Send([finished, &channel, &worker, &joinedInsideTheCall](QWidget&) {
            QEventLoop nested;
            QTimer::singleShot(20, &nested, [&] {
                channel->Close();
                JoinWithin(*worker, QStringLiteral("the worker thread to end"));
                joinedInsideTheCall = true;
                nested.quit();
            });
            nested.exec();
            *finished = true;
        });
    });
    QVERIFY(SpinUntil([&] { return *finished; }));

    QVERIFY(joinedInsideTheCall);
    QCOMPARE(answer, WindowCall::Gone);
}

void TestWindowChannel::destroyingTheWindowClosesItsChannel()
{
    auto window = std::make_unique<QWidget>();
    const auto channel = CWindowChannel::Open(window.get());
    window.reset();

    QVERIFY(!channel->IsOpen());
    WindowCall answer = WindowCall::Delivered;
    std::thread worker([&] { answer = channel->Send([](QWidget&) {}); });
    JoinWithin(worker, QStringLiteral("the worker thread to end"));
    QCOMPARE(answer, WindowCall::Gone);
}

void TestWindowChannel::channelOfAWindowIsFoundFromItsChildren()
{
    QWidget window;
    auto* child = new QWidget(&window);
    auto* grandChild = new QWidget(child);
    QWidget unrelated;
    const auto channel = CWindowChannel::Open(&window);

    QCOMPARE(CWindowChannel::Of(&window), channel);
    QCOMPARE(CWindowChannel::Of(grandChild), channel);
    QCOMPARE(CWindowChannel::Of(&unrelated), nullptr);
    QCOMPARE(CWindowChannel::Of(nullptr), nullptr);
}

void TestWindowChannel::boxFromAnotherThreadIsReleasedWhenItsOwnerCloses()
{
    // A worker's box owned by a window that is closed while the box is up, and that waits
    // for the worker as it closes: the worker goes on with no answer.
    RecordingModalSeam seam;
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    const int answer = AnswerWhenTheOwnerClosesWhileTheBoxIsUp(
        seam, window, [&] { return MessageBox(&window, QStringLiteral("正文"), QStringLiteral("标题")); });

    QCOMPARE(answer, kNoAnswer);
    QCOMPARE(seam.boxes().size(), 1);
}

void TestWindowChannel::boxForTheActiveWindowIsReleasedWhenThatWindowCloses()
{
    RecordingModalSeam seam;
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto channel = CWindowChannel::Open(&window);
    int answer = AnswerWhenTheOwnerClosesWhileTheBoxIsUp(seam, window, [] {
        return MessageBoxForActiveWindow(QStringLiteral("正文"), QStringLiteral("标题"));
    });

    QCOMPARE(answer, kNoAnswer);
    // Once the window is closed, a new box from a thread is not held by it any more.
    window.hide();
    QApplication::setActiveWindow(nullptr);
    std::thread later(
        [&] { answer = MessageBoxForActiveWindow(QStringLiteral("正文"), QStringLiteral("标题")); });
    QVERIFY(SpinUntil([&] { return seam.boxes().size() == 2; }));
    JoinWithin(later, QStringLiteral("the later thread to end"));
    QCOMPARE(answer, IDOK);
}

void TestWindowChannel::manySendersRaceTheCloseAndEveryDeliveredCallRanOnce()
{
    constexpr int kThreads = 4;
    constexpr int kCallsEach = 400;
    QWidget window;
    const auto channel = CWindowChannel::Open(&window);
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> delivered{0}, gone{0}, finishedThreads{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < kCallsEach; ++i) {
                const WindowCall answer = channel->Send([ran](QWidget&) { ++*ran; });
                ++(answer == WindowCall::Delivered ? delivered : gone);
            }
            ++finishedThreads;
        });
    }
    // Let some calls through, then close in the middle of the stream.
    QVERIFY(SpinUntil([&] { return ran->load() >= kCallsEach; }));
    channel->Close();
    for (std::thread& worker : workers)
        JoinWithin(worker, QStringLiteral("the worker thread to end"));
    const int ranAtClose = ran->load();
    QCoreApplication::processEvents();

    QCOMPARE(delivered + gone, kThreads * kCallsEach);
    QCOMPARE(ran->load(), ranAtClose);  // nothing ran after the close
    QCOMPARE(ran->load(), delivered.load());
    QVERIFY(gone > 0);
}

QTEST_MAIN(TestWindowChannel)
#include "tst_WindowChannel.moc"
