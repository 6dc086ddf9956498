// The memory a camera or size choice costs in the real video window: the `pages` camera's
// sizes and a second camera chosen in turn, 200 choices, each one's new pipeline waited for
// until it shows a frame. The anchor is the process's resident memory after the first round
// of four (each kind of choice made once, ending where the 200th ends: the session camera
// at 640 × 480), the figure after 200; the goal is 200 within 10 % of the anchor. Where a
// sound server's device provider is installed, each build's look for the audio source
// (held, never started) costs what that provider's probe keeps, some 20 KB with
// PulseAudio's: most of what remains.
//
//   bench_capture_choices [choices]

#include "FakeCameraEnvironment.h"

#include "capture/LatestFrame.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultChoices = 200;
constexpr int kRound = 4;  // choices before the same camera and size come again
constexpr int kFrameWaitMs = 30000;
constexpr double kGoalRatio = 1.10;

// Resident memory now, from the kernel's count of the process's pages.
double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The n-th choice: the session camera's largest size, its smallest, the other camera, back.
void Choose(CVideoDlg& dialog, int n)
{
    auto* box = dialog.control<QComboBox>(n % 4 < 2 ? res::IDC_FRAME_SIZE : res::IDC_CAMERA);
    box->setFocus();
    QTest::keyClick(box, (n % 4 == 0 || n % 4 == 3) ? Qt::Key_Home : Qt::Key_End);
}

bool NewPipelineShows(const CVideoDlg& dialog, const std::shared_ptr<capture::CLatestFrame>& old)
{
    const QDeadlineTimer deadline(kFrameWaitMs);
    while (!deadline.hasExpired()) {
        const auto frames = dialog.Preview()->FrameSource();
        if (frames && frames != old && frames->FramesPut() > 1)
            return true;
        QTest::qWait(5);
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("GST_PLUGIN_FEATURE_RANK", "v4l2deviceprovider:NONE,pulsedeviceprovider:NONE");
    qputenv("SCANNER_FAKE_CAMERAS", "pages,halves");
    QApplication application(argc, argv);
    if (const std::string error = fakecam::LoadFakeCameraPlugin(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int choices = argc > 1 ? std::max(kRound, std::atoi(argv[1])) : kDefaultChoices;
    MakeSureCaptureFolderExists();
    QWidget main;
    platform::SetMainWindow(&main);
    CVideoDlg dialog;
    double afterOne = 0;
    double afterAll = 0;
    bool shown = true;
    QTimer::singleShot(0, &dialog, [&] {
        for (int n = 0; n < choices && shown; ++n) {
            const auto old = dialog.Preview()->FrameSource();
            Choose(dialog, n);
            shown = NewPipelineShows(dialog, old);
            if (n == kRound - 1)
                afterOne = ResidentMegabytes();
        }
        afterAll = ResidentMegabytes();
        dialog.done(0);
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
    if (!shown) {
        std::fprintf(stderr, "a chosen camera showed no frame\n");
        return 1;
    }
    const double ratio = afterOne > 0 ? afterAll / afterOne : 0;
    std::printf("resident memory after %d choices (anchor): %.1f MB\n", kRound, afterOne);
    std::printf("resident memory after %d choices: %.1f MB, %.3f × the anchor (goal at most %.2f)\n", choices,
                afterAll, ratio, kGoalRatio);
    return 0;
}
