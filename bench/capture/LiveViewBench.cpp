// The camera at 15 frames a second (the fake camera): how long from a still's request to
// its file being closed, how long from a click on "拍照" to the main window's announcement,
// and how much of one core the live view costs while it runs. Plain timing, medians.
//
//   bench_capture_live [SECONDS_OF_LIVE_VIEW]

#include "FakeCameraEnvironment.h"

#include "capture/CaptureGraph.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "platform/MainWindow.h"
#include "platform/PictureAddedEvent.h"
#include "platform/WindowChannel.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStills = 15;
constexpr double kFrameIntervalMs = 1000.0 / 15;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the event loop for a while, sleeping when there is nothing to do, as the program's
// own loop does.
void Pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Request → the still's file closed by the writer (the grabber reports after that).
void RequestToStillClosed()
{
    QWidget window;
    auto* preview = new capture::CVideoPreview(&window);
    preview->resize(430, 320);
    const auto channel = platform::CWindowChannel::Open(&window);
    window.show();
    CCaptureGraph graph(640, 480, 15);
    std::atomic<bool> done{false};
    Clock::time_point finished;
    graph.SetStillDone([&](quint64, const QString&, bool) {
        finished = Clock::now();
        done = true;
    });
    graph.Build(preview, 1, 1);
    graph.Connect();
    graph.Run();
    Pump(500);
    QTemporaryDir dir;
    std::vector<double> times;
    for (int i = 0; i < kStills; ++i) {
        done = false;
        const Clock::time_point asked = Clock::now();
        graph.RequestStill(dir.filePath(QStringLiteral("still-%1.jpg").arg(i)), 640, 480);
        while (!done.load())
            QThread::usleep(200);
        times.push_back(Milliseconds(finished - asked));
        Pump(40);  // land the next request at a different point of the frame interval
    }
    std::printf("request to still closed: median %.1f ms (goal <= %.1f ms: one frame interval + 10 ms)\n",
                Median(times), kFrameIntervalMs + 10);
}

class Announcements : public QWidget {
public:
    Clock::time_point last;
    int count = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != platform::kPictureAddedEventType)
            return QWidget::event(event);
        last = Clock::now();
        ++count;
        return true;
    }
};

// Click → announcement, and the live view's share of one core, in the real video window.
void VideoWindow(int liveSeconds)
{
    Announcements main;
    main.show();
    platform::SetMainWindow(&main);
    CVideoDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        Pump(500);
        auto* button = dialog.control<QPushButton>(res::IDC_TAKE_PHOTO);
        std::vector<double> times;
        for (int i = 0; i < kStills; ++i) {
            const Clock::time_point clicked = Clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            times.push_back(Milliseconds(main.last - clicked));
            Pump(30);
        }
        std::printf("click to announcement: median %.1f ms (goal <= 100 ms; the fixed wait was 300 ms)\n",
                    Median(times));

        const int drawnBefore = dialog.Preview()->FramesDrawn();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer wall;
        wall.start();
        Pump(liveSeconds * 1000);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        const double share = (cpu(after) - cpu(before)) / (wall.elapsed() / 1000.0);
        const int drawn = dialog.Preview()->FramesDrawn() - drawnBefore;
        std::printf(
            "live view: %.1f %% of one core over %d s, %d frames drawn (%.1f a second; goal <= 15 %%)\n",
            share * 100, liveSeconds, drawn, drawn / (wall.elapsed() / 1000.0));
        dialog.close();
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("GST_PLUGIN_FEATURE_RANK", "v4l2deviceprovider:NONE,pulsedeviceprovider:NONE");
    qputenv("SCANNER_FAKE_CAMERAS", "halves");
    QApplication application(argc, argv);
    if (const std::string error = fakecam::LoadFakeCameraPlugin(); !error.empty()) {
        std::fprintf(stderr, "no fake camera: %s\n", error.c_str());
        return 1;
    }
    const int liveSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MakeSureCaptureFolderExists();
    RequestToStillClosed();
    VideoWindow(liveSeconds);
    return 0;
}
