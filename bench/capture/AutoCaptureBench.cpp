// Auto-capture with the `pages` camera in the real video window: when each still came after
// its page came to rest, the live view's frame rate with "自动" checked against unchecked,
// the GUI thread's longest stall, the worker's frames looked at and dropped, and the page
// finder's time per frame of the session, also for 1920 × 1080 frames through the worker
// (their reduced copy included). Plain timing: min / median / max.
//
//   bench_capture_auto

#include "FakeCameraEnvironment.h"
#include "FakeCameraSession.h"
#include "GuiStallMeter.h"

#include "capture/AutoCapture.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "page/PageFinder.h"
#include "platform/MainWindow.h"
#include "platform/PictureAddedEvent.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStallTickMs = 5;
// Runs 3.5 s past that last rest, so a still that meets the 1500 ms goal lands well inside the
// session.
constexpr int kSessionMs = 19500;  // the last page rests from 16 s
// Turns stream time into frame numbers in RestTimes, so it has to match the rate the session is
// played at.
constexpr int kFramesPerSecond = 15;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the values by copy, so sorting leaves the caller's order alone. With an even count the
// median is the upper of the middle two: of 4 values, the third smallest. The goal is only
// printed, not checked.
void PrintSpread(const char* what, std::vector<double> values, const char* goal)
{
    std::sort(values.begin(), values.end());
    // front() and back() need at least one value; a session without stills gives none.
    if (values.empty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::printf("%s: min %.0f / median %.0f / max %.0f ms over %zu (%s)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size(), goal);
}

// Takes the main window's place during a session and notes when each picture-added event is
// delivered; other events get the usual widget handling.
class Announcements : public QWidget {
public:
    std::vector<Clock::time_point> times;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != platform::kPictureAddedEventType)
            return QWidget::event(event);
        times.push_back(Clock::now());
        return true;
    }
};

// When each page of the session really lies still: the first frame after its swap with no
// hand in it, in seconds of stream time.
std::vector<double> RestTimes()
{
    // Page 0 lies there from the start, so it rests at 0 s and the search begins with page 1.
    std::vector<double> rests{0.0};
    for (int page = 1; page < fakecam::kSessionPages; ++page) {
        double t = fakecam::PageRestsAt(page) - fakecam::kHandSeconds;
        // Adding 0.5 rounds to the nearest frame: 2.9999 s gives 44.9985, which becomes frame 45
        // where plain truncation would give 44.
        int frame = int(t * kFramesPerSecond + 0.5);
        std::vector<std::uint8_t> picture;
        fakecam::ReadPagePicture(picture);
        fakecam::CPagesSession session(picture);
        for (;; ++frame) {
            t = double(frame) / kFramesPerSecond;
            const std::vector<std::uint8_t>& rgb = session.FrameAt(t, 0);
            bool hand = false;
            // Steps over whole RGB triples; a single pixel of exactly the skin colour counts as a
            // hand and ends the scan.
            for (std::size_t i = 0; i + 2 < rgb.size() && !hand; i += 3)
                hand = rgb[i] == fakecam::kSkin.r && rgb[i + 1] == fakecam::kSkin.g &&
                       rgb[i + 2] == fakecam::kSkin.b;
            // Both tests are needed, since a picture without a hand can still show the page
            // before.
            if (!hand && fakecam::SessionPageAt(t) == page)
                break;
        }
        rests.push_back(t);
    }
    return rests;
}

struct SessionFigures {
    double framesPerSecond = 0;
    double longestStallMs = 0;
    double longestStallAtMs = 0;
    std::vector<double> latenciesMs;
    int stills = 0;
    int looked = 0;
    int dropped = 0;
};

// Plays one session in the modal video window. The zero timer is queued first and fires inside
// DoModal's loop, where it measures, fills the figures and closes the window; DoModal then returns
// and the figures are complete.
SessionFigures RunSession(bool checked, int milliseconds)
{
    // Each run starts without the stills of the one before. The name is appended directly, so the
    // folder path has to end with a separator.
    for (const QString& still : QDir(CaptureFolder()).entryList(QDir::Files))
        QFile::remove(CaptureFolder() + still);
    Announcements main;
    main.show();
    platform::SetMainWindow(&main);
    SessionFigures figures;
    CVideoDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        // Stream time is counted from the first drawn frame; starting the clock earlier would add
        // the camera's start-up to every latency.
        while (dialog.Preview()->FramesDrawn() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const Clock::time_point start = Clock::now();  // the session's first frame, give or take
        if (checked)
            QTest::mouseClick(dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE), Qt::LeftButton);
        const int shownBefore = dialog.Preview()->FramesShown();
        // Started after the click, so handling the click itself is not counted as a stall.
        CGuiStallMeter stalls(kStallTickMs);
        stalls.Start();
        QEventLoop loop;
        // Qt's default coarse timer may be 5 % off, nearly a second over 19500 ms.
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        // Divides by the time that really passed, not the nominal length: 292 frames in 19.5 s
        // make 14.97 a second.
        figures.framesPerSecond =
            (dialog.Preview()->FramesShown() - shownBefore) / (Milliseconds(Clock::now() - start) / 1000);
        figures.longestStallMs = stalls.LongestStallMs();
        figures.longestStallAtMs = stalls.LongestGapAtMs();
        figures.stills = int(main.times.size());
        // Rendering the session's frames here blocks the GUI thread, so it comes after the frame
        // rate and the stall figures are read.
        const std::vector<double> rests = RestTimes();
        // Pairs the stills with the pages by order: a second still at 4900 ms for a page at rest
        // from 4.0 s gives 900 ms. This holds only with one still per page, as a missing or extra
        // one shifts all later pairs.
        for (std::size_t i = 0; i < main.times.size() && i < rests.size(); ++i)
            figures.latenciesMs.push_back(Milliseconds(main.times[i] - start) - rests[i] * 1000);
        figures.looked = dialog.AutoCapture()->FramesLookedAt();
        figures.dropped = dialog.AutoCapture()->FramesDropped();
        dialog.close();
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
    return figures;
}

// The page finder alone on each page of the session, as the worker calls it.
void FinderTime()
{
    std::vector<std::uint8_t> picture;
    fakecam::ReadPagePicture(picture);
    const fakecam::CPagesSession session(picture);
    std::vector<double> times;
    int found = 0;
    for (int round = 0; round < 10; ++round)
        for (int page = 0; page < fakecam::kSessionPages; ++page) {
            std::vector<std::uint8_t> rgb = session.Scene(page);
            // This QImage only wraps the buffer, so rgb must outlive it; the conversion makes its
            // own copy. The row length is given because Qt otherwise assumes rows padded to 4
            // bytes. All this happens before the clock starts.
            const QImage bgr = QImage(rgb.data(), fakecam::kWidth, fakecam::kHeight, fakecam::kWidth * 3,
                                      QImage::Format_RGB888)
                                   .convertToFormat(QImage::Format_BGR888);
            const Clock::time_point before = Clock::now();
            found += page::FindPage(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()))
                         .has_value();
            times.push_back(Milliseconds(Clock::now() - before));
        }
    PrintSpread("page finder per 640 × 480 frame of the session", times, "goal <= 33 ms");
    std::printf("page found in %d of %zu frames\n", found, times.size());
}

// A full-size frame through the worker, from the streaming thread's offer (with its
// reduction) to the page finder's answer on the worker's thread.
void FullSizeFrameTime(int width, int height)
{
    std::vector<std::uint8_t> picture;
    fakecam::ReadPagePicture(picture);
    const fakecam::CPagesSession session(picture, width, height);
    // Atomic because the worker's thread counts and this thread reads.
    std::atomic<int> answered{0};
    std::atomic<int> found{0};
    capture::CAutoCapture worker(
        [&](const unsigned char* bgr, int w, int h, int stride) {
            const auto page = page::FindPage(bgr, w, h, stride);
            found += page.has_value();
            // Raised after the found count, so once the waiting loop sees the answer, both counts
            // are up to date.
            ++answered;
            return page;
        },
        nullptr);
    worker.SetEnabled(true);
    std::vector<double> times;
    for (int round = 0; round < 4; ++round)
        for (int page = 0; page < fakecam::kSessionPages; ++page) {
            std::vector<std::uint8_t> rgb = session.Scene(page);
            const QImage bgr = QImage(rgb.data(), width, height, width * 3, QImage::Format_RGB888)
                                   .convertToFormat(QImage::Format_BGR888);
            // Read before the offer: a quick answer would otherwise already be in the count, and
            // the loop below would wait for one more that never comes.
            const int before = answered.load();
            const Clock::time_point offered = Clock::now();
            worker.Offer(bgr);
            // Waiting for each answer keeps a single frame under way, so none queues behind
            // another. The sleep can add about 0.2 ms to a time.
            while (answered.load() == before)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            times.push_back(Milliseconds(Clock::now() - offered));
        }
    worker.Stop();
    char what[96];
    std::snprintf(what, sizeof what, "offer to page found, %d × %d frame (reduced copy included)", width,
                  height);
    PrintSpread(what, times, "goal <= 33 ms");
    std::printf("page found in %d of %zu frames\n", found.load(), times.size());
}

}  // namespace

int main(int argc, char* argv[])
{
    // Set before GStreamer starts, which reads the ranks then; NONE keeps real cameras and sound
    // devices out of the device list.
    qputenv("GST_PLUGIN_FEATURE_RANK", "v4l2deviceprovider:NONE,pulsedeviceprovider:NONE");
    qputenv("SCANNER_FAKE_CAMERAS", "pages");
    QApplication application(argc, argv);
    if (const std::string error = fakecam::LoadFakeCameraPlugin(); !error.empty()) {
        std::fprintf(stderr, "no fake camera: %s\n", error.c_str());
        return 1;
    }
    MakeSureCaptureFolderExists();
    FinderTime();
    FullSizeFrameTime(1920, 1080);
    // The unchecked session is the baseline for the frame rate ratio; the two together take about
    // 39 s.
    const SessionFigures off = RunSession(false, kSessionMs);
    const SessionFigures on = RunSession(true, kSessionMs);
    std::printf("stills: %d with 自动 checked (goal 5), %d unchecked (goal 0)\n", on.stills, off.stills);
    PrintSpread("page at rest to still announced", on.latenciesMs, "goal <= 1500 ms each");
    std::printf("live view: %.2f frames a second checked, %.2f unchecked: ratio %.3f (goal >= 0.95)\n",
                on.framesPerSecond, off.framesPerSecond, on.framesPerSecond / off.framesPerSecond);
    std::printf("longest GUI stall: %.1f ms checked (%.1f s in), %.1f ms unchecked (goal <= 50 ms)\n",
                on.longestStallMs, on.longestStallAtMs / 1000, off.longestStallMs);
    std::printf("worker: %d frames looked at, %d dropped\n", on.looked, on.dropped);
    // Missed goals show only in the printed figures; the exit code reports just a fake camera that
    // failed to load.
    return 0;
}
