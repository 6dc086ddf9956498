// Auto-capture's parts on their own: the small grey copy, the trigger fed scenes frame by
// frame (a page laid down, a hand passing, a new page, noise, drift, a still taken by
// hand), and the frame worker fed from another thread as the streaming thread feeds it.

#include "Deadline.h"

#include "capture/AutoCapture.h"
#include "capture/PageOutline.h"
#include "capture/StillnessTrigger.h"

#include <QPainter>
#include <QtTest>

#include <atomic>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace capture;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrameSeconds = 1.0 / 15;

// A desk with a light page on it at `x`, `y`, with a little sensor noise of `noise` levels.
QImage Scene(int x, int y, int noise = 0, unsigned seed = 1, int lightening = 0)
{
    QImage frame(kWidth, kHeight, QImage::Format_BGR888);
    frame.fill(QColor(90 + lightening, 80 + lightening, 70 + lightening));
    QPainter(&frame).fillRect(x, y, 300, 220, QColor(240, 236, 226));
    if (noise > 0) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> moved(-noise, noise);
        for (int row = 0; row < kHeight; ++row) {
            uchar* p = frame.scanLine(row);
            for (int i = 0; i < kWidth * 3; ++i)
                p[i] = uchar(std::clamp(p[i] + moved(random), 0, 255));
        }
    }
    return frame;
}

// The scene with a hand-coloured block over it at `x`.
QImage WithHand(QImage frame, int x)
{
    QPainter(&frame).fillRect(x, 120, 140, 360, QColor(222, 164, 128));
    return frame;
}

// Feeds frames to a trigger at 15 a second and counts what it does.
struct Feeder {
    CStillnessTrigger trigger;
    double seconds = 0;
    int stills = 0;
    double lastCountdown = 0;
    std::vector<double> stillTimes;

    void Feed(const QImage& frame, bool page = true)
    {
        const CStillnessTrigger::Step step = trigger.Feed(MakeThumbnail(frame), seconds, page);
        lastCountdown = step.countdown;
        if (step.takeStill) {
            ++stills;
            stillTimes.push_back(seconds);
        }
        seconds += kFrameSeconds;
    }
    void Hold(const QImage& frame, double forSeconds, bool page = true)
    {
        for (double end = seconds + forSeconds; seconds < end - 1e-9;)
            Feed(frame, page);
    }
    void HandAcross(const QImage& under)
    {
        for (int x = -100; x < kWidth; x += 60)
            Feed(WithHand(under, x));
    }
};

PageCorners SomeCorners()
{
    return {QPointF(100, 80), QPointF(500, 90), QPointF(490, 400), QPointF(110, 390)};
}

}  // namespace

class TestAutoCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thumbnailAveragesBlocksOfGrey();
    void firstPageIsTakenOnceAfterASecondOfStillness();
    void triggerFollowsTheScene_data();
    void triggerFollowsTheScene();
    void stillTakenByHandCountsAsTheLastStill();
    void outlineIsDrawnWhereThePageIsAndFillsIn();
    void workerLooksOnItsOwnThreadAtUprightFrames();
    void workerLooksAtLargeFramesReducedAndTellsTheirOwnPixels_data();
    void workerLooksAtLargeFramesReducedAndTellsTheirOwnPixels();
    void workerDropsWhatItCannotKeepUpWith();
    void slowWorkerStillTakesTheStill();
    void workerOffLooksAtNothingAndStopsPromptly();
};

void TestAutoCapture::thumbnailAveragesBlocksOfGrey()
{
    QImage frame(kWidth, kHeight, QImage::Format_BGR888);
    frame.fill(QColor(30, 20, 10));  // stored B, G, R = 10, 20, 30: (10 + 40 + 30) / 4 = 20
    QPainter(&frame).fillRect(0, 0, kWidth / 2, kHeight, Qt::white);
    const Thumbnail thumbnail = MakeThumbnail(frame);
    QCOMPARE(int(thumbnail.size()), kThumbnailWidth * kThumbnailHeight);
    QCOMPARE(int(thumbnail.front()), 255);
    QCOMPARE(int(thumbnail[kThumbnailWidth / 2 - 1]), 255);
    QCOMPARE(int(thumbnail[kThumbnailWidth / 2]), 20);
    QCOMPARE(int(thumbnail.back()), 20);
    QCOMPARE(MeanDifference(thumbnail, thumbnail), 0.0);
    QCOMPARE(MeanDifference(thumbnail, Thumbnail()), 255.0);
    // Nothing to make a copy of: no copy, never a read outside the frame.
    QVERIFY(MakeThumbnail(QImage()).empty());
    QVERIFY(MakeThumbnail(QImage(40, 30, QImage::Format_BGR888)).empty());
    QVERIFY(MakeThumbnail(frame.convertToFormat(QImage::Format_RGB32)).empty());
}

void TestAutoCapture::firstPageIsTakenOnceAfterASecondOfStillness()
{
    Feeder f;
    const QImage page = Scene(150, 120);
    double countdown = 0;
    while (f.stills == 0 && f.seconds < 2) {
        f.Feed(page);
        QVERIFY(f.lastCountdown >= countdown || f.stills == 1);  // fills in, never back
        countdown = f.lastCountdown;
    }
    QCOMPARE(f.stills, 1);
    // One second after the first frame of the still run, to the frame.
    QVERIFY2(f.stillTimes[0] >= 1.0 - 1e-9 && f.stillTimes[0] < 1.0 + kFrameSeconds,
             qPrintable(QString::number(f.stillTimes[0])));
    f.Hold(page, 5);
    QCOMPARE(f.stills, 1);
    QCOMPARE(f.lastCountdown, 0.0);  // nothing is coming: no countdown shown
}

void TestAutoCapture::triggerFollowsTheScene_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("stills");
    // Each letter: P the first page held a second and a half, H a hand across the frame,
    // Q a second page at another place held, N the first page with noise, D the first
    // page lightened a little at a time (drift), 0 the first page with no page found.
    QTest::newRow("first page") << "P" << 1;
    QTest::newRow("hand over the same page") << "PHP" << 1;
    QTest::newRow("a new page after the hand") << "PHQ" << 2;
    QTest::newRow("back to the first page") << "PHQHP" << 3;
    QTest::newRow("noise keeps it still") << "N" << 1;
    QTest::newRow("slow drift is no new page") << "PD" << 1;
    QTest::newRow("no page found, no still") << "0" << 0;
    QTest::newRow("page found later") << "0P" << 1;
    QTest::newRow("five pages") << "PHQHPHQHP" << 5;
}

void TestAutoCapture::triggerFollowsTheScene()
{
    QFETCH(QString, script);
    QFETCH(int, stills);
    Feeder f;
    const QImage first = Scene(150, 120);
    const QImage second = Scene(60, 200);
    const QImage* lying = &first;
    for (const QChar step : script) {
        switch (step.toLatin1()) {
            case 'P':
                lying = &first;
                f.Hold(first, 1.5);
                break;
            case 'Q':
                lying = &second;
                f.Hold(second, 1.5);
                break;
            case 'H':
                f.HandAcross(*lying);
                break;
            case 'N':
                for (unsigned i = 0; i < 30; ++i)
                    f.Feed(Scene(150, 120, 6, i));
                break;
            case 'D':
                for (int i = 0; i <= 60; ++i)
                    f.Feed(Scene(150, 120, 0, 1, i / 4));
                break;
            case '0':
                f.Hold(first, 1.5, false);
                break;
        }
    }
    QCOMPARE(f.stills, stills);
}

void TestAutoCapture::stillTakenByHandCountsAsTheLastStill()
{
    Feeder f;
    const QImage page = Scene(150, 120);
    f.Hold(page, 0.5);
    f.trigger.StillTaken();  // "拍照" half a second after the page was laid down
    f.Hold(page, 3);
    QCOMPARE(f.stills, 0);
    f.HandAcross(page);
    f.Hold(Scene(60, 200), 1.5);
    QCOMPARE(f.stills, 1);
}

void TestAutoCapture::outlineIsDrawnWhereThePageIsAndFillsIn()
{
    // A picture of 640 × 480 shown at half size: the outline scales with it.
    const QRect target(0, 0, kWidth / 2, kHeight / 2);
    const auto draw = [&](double countdown) {
        QImage canvas(target.size(), QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        DrawPageOutline(painter, target, QSize(kWidth, kHeight), PageOutline{SomeCorners(), countdown});
        return canvas;
    };
    const QImage empty = draw(0);
    const QImage full = draw(1);
    // On the top edge, halfway between the first two corners, at half scale.
    QCOMPARE(QColor(empty.pixel(150, 42)).green() > 150, true);
    QCOMPARE(QColor(empty.pixel(20, 20)), QColor(Qt::black));
    // Inside: black before the countdown, tinted once it has run.
    QCOMPARE(QColor(empty.pixel(150, 120)), QColor(Qt::black));
    const QColor inside = full.pixel(150, 120);
    QVERIFY2(inside.green() > 60 && inside.red() < inside.green(), qPrintable(inside.name()));
    QCOMPARE(QColor(full.pixel(20, 20)), QColor(Qt::black));
}

void TestAutoCapture::workerLooksOnItsOwnThreadAtUprightFrames()
{
    std::mutex mutex;
    std::vector<AutoCaptureReport> reports;
    std::thread::id finderThread;
    bool upright = true;
    CAutoCapture worker(
        [&](const unsigned char* bgr, int width, int height, int stride) -> std::optional<PageCorners> {
            std::lock_guard lock(mutex);
            finderThread = std::this_thread::get_id();
            // The upright picture's top rows are blue, stored B first.
            upright = upright && width == kWidth && height == kHeight && stride >= width * 3 &&
                      bgr[0] == 255 && bgr[2] == 0 && bgr[std::size_t(height - 1) * stride] == 70;
            return SomeCorners();
        },
        [&](const AutoCaptureReport& report) {
            std::lock_guard lock(mutex);
            reports.push_back(report);
        });
    worker.SetEnabled(true);
    // Top row first, as the pipeline hands its frames on: the worker looks at them as they are.
    QImage frame = Scene(150, 120);
    QPainter(&frame).fillRect(0, 0, kWidth, 10, QColor(0, 0, 255));
    const auto start = CAutoCapture::Clock::now();
    std::thread streaming([&] {
        for (int i = 0; i < 30; ++i) {
            worker.Offer(frame, start + std::chrono::milliseconds(i * 66));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    JoinWithin(streaming, QStringLiteral("the streaming thread to offer its 30 frames"));
    QVERIFY(WaitUntil([&] { return worker.FramesLookedAt() + worker.FramesDropped() == 30; },
                      QStringLiteral("the worker to account for every frame offered")));
    worker.Stop();
    std::lock_guard lock(mutex);
    QVERIFY(upright);
    QVERIFY(finderThread != std::this_thread::get_id());
    QVERIFY(reports.front().page.has_value());
    QCOMPARE(reports.front().page->at(1), QPointF(500, 90));
    // The still came due once the frames' own times spanned a second, told before the
    // frame's own report.
    const auto due = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.takeStill; });
    QVERIFY(due != reports.end());
    QVERIFY(std::none_of(due + 1, reports.end(), [](const auto& r) { return r.takeStill; }));
    QVERIFY(due + 1 != reports.end() && due[1].frameTime == due->frameTime);
    QCOMPARE(int(reports.size()), worker.FramesLookedAt() + 1);
}

void TestAutoCapture::workerLooksAtLargeFramesReducedAndTellsTheirOwnPixels_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("lookedAt");
    QTest::newRow("640 × 480 as it is") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("1280 × 960 halved") << QSize(1280, 960) << QSize(640, 480);
    QTest::newRow("1280 × 720 halved") << QSize(1280, 720) << QSize(640, 360);
    QTest::newRow("1920 × 1080 by three") << QSize(1920, 1080) << QSize(640, 360);
    QTest::newRow("3264 × 2448 by five") << QSize(3264, 2448) << QSize(652, 489);
}

void TestAutoCapture::workerLooksAtLargeFramesReducedAndTellsTheirOwnPixels()
{
    QFETCH(QSize, frameSize);
    QFETCH(QSize, lookedAt);
    // A page at a place of the frame's own pixels that no factor divides evenly.
    const QRect page(frameSize.width() / 4 + 3, frameSize.height() / 5 + 1, frameSize.width() / 2,
                     frameSize.height() / 2);
    QImage frame(frameSize, QImage::Format_BGR888);
    frame.fill(QColor(90, 80, 70));
    QPainter(&frame).fillRect(page, QColor(240, 236, 226));
    std::mutex mutex;
    QSize seen;
    std::optional<PageCorners> told;
    // Finds the bright block by its bounding box, in the pixels it is shown.
    CAutoCapture worker(
        [&](const unsigned char* bgr, int width, int height, int stride) -> std::optional<PageCorners> {
            int left = width, top = height, right = -1, bottom = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (bgr[std::size_t(y) * stride + std::size_t(x) * 3] > 200) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y + 1);
                    }
            std::lock_guard lock(mutex);
            seen = QSize(width, height);
            if (right < 0)
                return std::nullopt;
            return PageCorners{QPointF(left, top), QPointF(right, top), QPointF(right, bottom),
                               QPointF(left, bottom)};
        },
        [&](const AutoCaptureReport& report) {
            std::lock_guard lock(mutex);
            if (report.page)
                told = report.page;
        });
    worker.SetEnabled(true);
    worker.Offer(frame);
    QTRY_VERIFY2_WITH_TIMEOUT(worker.FramesLookedAt() == 1, "the worker did not look at the frame", 5000);
    worker.Stop();
    std::lock_guard lock(mutex);
    QCOMPARE(seen, lookedAt);
    QVERIFY(told);
    // Within one reduced pixel of the page's own corners.
    const double pixel = double(frameSize.width()) / lookedAt.width();
    const QPointF truth[] = {page.topLeft(), QPointF(page.right() + 1, page.top()),
                             QPointF(page.right() + 1, page.bottom() + 1),
                             QPointF(page.left(), page.bottom() + 1)};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(told->at(i).x() - truth[i].x()) <= pixel &&
                     std::abs(told->at(i).y() - truth[i].y()) <= pixel,
                 qPrintable(
                     QStringLiteral("corner %1 at %2,%3").arg(i).arg(told->at(i).x()).arg(told->at(i).y())));
}

void TestAutoCapture::workerDropsWhatItCannotKeepUpWith()
{
    // The finder is held at its first frame while the streaming thread offers 39 more: the
    // worker keeps only the latest of them for later and drops the rest at once, so the
    // streaming thread never waits, however long the finder takes.
    constexpr int kOffered = 40;
    std::atomic<int> found{0};
    std::latch finderBusy(1);
    std::latch finderMayGoOn(1);
    CAutoCapture worker(
        [&](const unsigned char*, int, int, int) -> std::optional<PageCorners> {
            if (found++ == 0) {
                finderBusy.count_down();
                finderMayGoOn.wait();
            }
            return std::nullopt;
        },
        nullptr);
    worker.SetEnabled(true);
    const QImage frame = Scene(150, 120);
    worker.Offer(frame);
    {
        CWatchdog watchdog(QStringLiteral("the worker to start looking at the first frame"));
        finderBusy.wait();
    }
    std::thread streaming([&] {
        for (int i = 1; i < kOffered; ++i)
            worker.Offer(frame);
    });
    JoinWithin(streaming, QStringLiteral("the streaming thread to offer its frames to a busy worker"));
    QCOMPARE(worker.FramesDropped(), kOffered - 2);
    finderMayGoOn.count_down();
    QVERIFY(WaitUntil([&] { return worker.FramesLookedAt() + worker.FramesDropped() == kOffered; },
                      QStringLiteral("the worker to account for every frame offered")));
    worker.Stop();
    QCOMPARE(worker.FramesLookedAt(), 2);
    QCOMPARE(found.load(), 2);
}

void TestAutoCapture::slowWorkerStillTakesTheStill()
{
    // A finder slow enough (under load, under a sanitizer) that the worker looks at only
    // one frame in ten: the page lies still all the same, and is taken once.
    std::atomic<int> stills{0};
    CAutoCapture worker([](const unsigned char*, int, int, int) { return std::optional(SomeCorners()); },
                        [&](const AutoCaptureReport& report) { stills += report.takeStill; });
    worker.SetEnabled(true);
    const QImage frame = Scene(150, 120);
    const auto start = CAutoCapture::Clock::now();
    for (int i = 0; i < 6; ++i) {
        worker.Offer(frame, start + std::chrono::milliseconds(i * 700));
        QVERIFY(WaitUntil([&] { return worker.FramesLookedAt() == i + 1; },
                          QStringLiteral("the worker to look at its frame")));
    }
    worker.Stop();
    QCOMPARE(stills.load(), 1);
}

void TestAutoCapture::workerOffLooksAtNothingAndStopsPromptly()
{
    std::atomic<int> found{0};
    CAutoCapture worker(
        [&](const unsigned char*, int, int, int) -> std::optional<PageCorners> {
            ++found;
            return std::nullopt;
        },
        nullptr);
    const QImage frame = Scene(150, 120);
    worker.Offer(frame);  // never enabled: not even a thread
    worker.SetEnabled(true);
    worker.SetEnabled(false);
    for (int i = 0; i < 10; ++i)
        worker.Offer(frame);
    QTest::qWait(100);
    QCOMPARE(found.load(), 0);
    QCOMPARE(worker.FramesLookedAt(), 0);
    worker.SetEnabled(true);
    worker.Offer(frame);
    QVERIFY(WaitUntil([&] { return worker.FramesLookedAt() == 1; },
                      QStringLiteral("the enabled worker to look at its frame")));
    worker.Stop();
    worker.Offer(frame);  // after Stop: dropped, no thread to look
    worker.Stop();
    QCOMPARE(worker.FramesLookedAt(), 1);
}

QTEST_MAIN(TestAutoCapture)
#include "tst_AutoCapture.moc"
