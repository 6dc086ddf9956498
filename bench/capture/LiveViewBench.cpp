// The camera at 15 frames a second (the fake camera): how long from a still's request to
// its file being closed, how long from a click on "拍照" to the main window's announcement
// (at 640 × 480 and, with the document camera, at 3264 × 2448, with the heap a still takes
// there), and how much of one core the live view costs while it runs, beside a plain
// pipeline that shows the same camera at the preview's size (its anchor): the page camera
// raw at 640 × 480, and the document camera's JPEG frames at 3264 × 2448 decoded whole.
// Plain timing, medians.
// Needs an X display (ximagesink): scripts/run-benchmarks gives it an Xvfb of its own.
//
//   bench_capture_live [SECONDS_OF_EACH_LIVE_RUN [PAIRS]]

#include "FakeCameraEnvironment.h"

#include "HeapMeter.h"

#include "capture/CameraSettings.h"
#include "capture/CaptureGraph.h"
#include "capture/GstHandle.h"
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
#include <QFile>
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
#include <cstdint>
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

// What the video window starts with: one kind of fake camera, at a size chosen for it
// (kept as the window keeps a choice) or at the default.
struct CameraSetUp {
    const char* kind;
    QSize size;  // empty: nothing chosen
};

void UseCamera(const CameraSetUp& camera)
{
    qputenv("SCANNER_FAKE_CAMERAS", camera.kind);
    QFile::remove(capture::CCameraSettings::DefaultFilePath());
    if (camera.size.isEmpty())
        return;
    const capture::CameraId id{QStringLiteral("fake:1"),
                               QStringLiteral("Fake Camera 1 (%1)").arg(camera.kind)};
    capture::CCameraSettings settings;
    settings.SetLastCamera(id);
    settings.SetSize(id, camera.size);
    settings.Save();
}

// Click → announcement in the real video window, and the heap the stills took at their
// peak beyond what the window held before, in frames of the still's size.
void ClickToAnnouncement(const CameraSetUp& camera, double goalMs)
{
    UseCamera(camera);
    Announcements main;
    main.show();
    platform::SetMainWindow(&main);
    CVideoDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        Pump(500);
        auto* button = dialog.control<QPushButton>(res::IDC_TAKE_PHOTO);
        const QSize size = dialog.Capture()->FrameSize();
        std::vector<double> times;
        std::vector<double> frames;
        for (int i = 0; i < kStills; ++i) {
            const std::int64_t before = heapmeter::LiveBytes();
            heapmeter::ResetPeak();
            const Clock::time_point clicked = Clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            times.push_back(Milliseconds(main.last - clicked));
            frames.push_back(double(heapmeter::PeakBytes() - before) / (3.0 * size.width() * size.height()));
            Pump(30);
        }
        std::printf(
            "click to announcement at %d × %d: median %.1f ms (goal <= %.0f ms); heap at the still's peak "
            "beyond the window's: median %.2f full frames (goal <= 2)\n",
            size.width(), size.height(), Median(times), goalMs, Median(frames));
        dialog.close();
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
}

// The process's share of one core while `seconds` of the event loop run.
double CoreShare(int seconds)
{
    const auto cpu = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpu();
    QElapsedTimer wall;
    wall.start();
    Pump(seconds * 1000);
    return (cpu() - before) / (wall.elapsed() / 1000.0);
}

constexpr int kWarmUpMs = 500;

// The live view's share of one core, in the real video window, and the frames it drew
// a second.
double VideoWindowShare(int seconds, double* framesPerSecond)
{
    CVideoDlg dialog;
    double share = 0;
    QTimer::singleShot(0, &dialog, [&] {
        Pump(kWarmUpMs);
        const int drawnBefore = dialog.Preview()->FramesDrawn();
        share = CoreShare(seconds);
        *framesPerSecond = double(dialog.Preview()->FramesDrawn() - drawnBefore) / seconds;
        dialog.close();
    });
    dialog.DoModal();
    return share;
}

// The anchors: the same camera shown by a plain pipeline at the preview's size, in this
// process on the same display; -1 when it can't be made.
constexpr char kPlainPipeline[] =
    "fakecamerasrc kind=page ! video/x-raw,format=YUY2,width=640,height=480,framerate=15/1 ! "
    "videoconvert ! videoscale ! video/x-raw,width=430,height=320 ! ximagesink";
constexpr char kPlainDocumentPipeline[] =
    "fakecamerasrc kind=docam ! image/jpeg,width=3264,height=2448 ! jpegdec ! videoconvert ! videoscale ! "
    "video/x-raw,width=430,height=320 ! ximagesink";

double PlainPipelineShare(const char* description, int seconds)
{
    GError* error = nullptr;
    const capture::ElementHandle pipeline = capture::AdoptElement(gst_parse_launch(description, &error));
    if (error || !pipeline) {
        std::fprintf(stderr, "the plain pipeline can't be made: %s\n", error ? error->message : "");
        g_clear_error(&error);
        return -1;
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        std::fprintf(stderr, "the plain pipeline does not play\n");
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return -1;
    }
    Pump(kWarmUpMs);
    const double share = CoreShare(seconds);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return share;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), Median(values), values.back()};
}

struct LiveCase {
    const char* title;
    CameraSetUp camera;
    const char* anchor;
    double goal;
};

// The live view beside the plain pipeline, in pairs (pipeline, window, pipeline, window…),
// so both see the same load on the machine.
void LiveViewAgainstPlainPipeline(const LiveCase& run, int pairs, int seconds)
{
    std::printf("-- %s\n", run.title);
    UseCamera(run.camera);
    std::vector<double> plain, window, ratios, rates;
    for (int i = 0; i < pairs; ++i) {
        const double anchor = PlainPipelineShare(run.anchor, seconds);
        if (anchor <= 0)
            return;
        double framesPerSecond = 0;
        const double live = VideoWindowShare(seconds, &framesPerSecond);
        plain.push_back(anchor * 100);
        window.push_back(live * 100);
        ratios.push_back(live / anchor);
        rates.push_back(framesPerSecond);
    }
    const auto print = [&](const char* what, const std::vector<double>& values, const char* unit) {
        const Spread s = SpreadOf(values);
        std::printf("%s, %d pairs of %d s: median %.2f%s, min %.2f%s, max %.2f%s\n", what, pairs, seconds,
                    s.median, unit, s.min, unit, s.max, unit);
    };
    print("plain pipeline, share of one core", plain, " %");
    print("live view, share of one core", window, " %");
    print("live view, frames drawn a second", rates, "");
    char goal[64];
    std::snprintf(goal, sizeof goal, "live view / plain pipeline (goal: at most %.2f)", run.goal);
    print(goal, ratios, "");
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
    const int liveSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    MakeSureCaptureFolderExists();
    RequestToStillClosed();
    ClickToAnnouncement({"halves", {}}, 100);
    ClickToAnnouncement({"docam", {3264, 2448}}, 300);
    LiveViewAgainstPlainPipeline({"the page camera, raw 640 × 480", {"page", {}}, kPlainPipeline, 1.2}, pairs,
                                 liveSeconds);
    LiveViewAgainstPlainPipeline(
        {"the document camera, JPEG 3264 × 2448 (goal: at least 14 frames drawn a second)",
         {"docam", {3264, 2448}},
         kPlainDocumentPipeline,
         0.8},
        pairs, liveSeconds);
    return 0;
}
