// Time from starting the program's process to the first paint of its main window, as the
// X server shows it: the background colour appears at a place no control covers; side by
// side with the same for two floors: an empty Qt Widgets window, and one that also draws
// the main window's captions in its font. Each window is found by its own title, so a
// copy left running can't pass for another. The three start in turn, round after round
// (empty, captions, program, empty, …), so all see the same caches and the same load, and
// each round gives its own ratios. Runs on the X display named by DISPLAY
// (scripts/run-benchmarks gives it an Xvfb of its own).

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr double kGoalMostTimesCaptions = 1.15;
constexpr double kGoalMostTimesEmpty = 1.3;
constexpr unsigned long kBackground = 0x80B0D8;  // RGB(128, 176, 216)
constexpr int kProbeX = 790;                     // right of the preview, between the buttons
constexpr int kProbeY = 150;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);

Window FindByTitle(Display* display, const QByteArray& title)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], netWmName, 0, 1024, False, utf8, &type, &format, &items,
                               &remaining, &data) == Success &&
            data) {
            if (QByteArray(reinterpret_cast<const char*>(data), int(items)) == title)
                found = children[i];
            XFree(data);
        }
    }
    XFree(children);
    return found;
}

bool ShowsBackground(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= kProbeX || attributes.height <= kProbeY)
        return false;
    XImage* image = XGetImage(display, window, kProbeX, kProbeY, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel == kBackground;
}

int ErrorsIgnored(Display*, XErrorEvent*)
{
    return 0;  // the window may be unmapped or gone while it is looked at
}

struct SWindow {
    const char* label;
    QString program;
    QByteArray title;
};

double OneRun(Display* display, const SWindow& window, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    const Clock::time_point start = Clock::now();
    process.start(window.program, {});
    double elapsed = -1;
    while (Clock::now() - start < kGiveUpAfter) {
        const Window shown = FindByTitle(display, window.title);
        if (shown && ShowsBackground(display, shown)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

struct SSpread {
    double min, median, max;
};

SSpread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

enum EWindow { kEmpty, kCaptions, kProgram, kWindows };

// Rounds of the three windows in turn, each with the home `homeOf` gives; false when a
// window was never painted.
template <typename Home>
bool MeasureRounds(Display* display, const SWindow (&windows)[kWindows], const char* homes, Home homeOf)
{
    std::vector<double> times[kWindows];
    std::vector<double> overEmpty, overCaptions;
    for (int round = 0; round < kRuns; ++round) {
        double ms[kWindows];
        for (int w = 0; w < kWindows; ++w) {
            ms[w] = homeOf([&](const QString& home) { return OneRun(display, windows[w], home); });
            if (ms[w] < 0) {
                std::fprintf(stderr, "%s, %s, round %d: the window was never painted\n", windows[w].label,
                             homes, round + 1);
                return false;
            }
            times[w].push_back(ms[w]);
        }
        overEmpty.push_back(ms[kProgram] / ms[kEmpty]);
        overCaptions.push_back(ms[kProgram] / ms[kCaptions]);
    }
    std::printf("%s, %d rounds, start to first paint:\n", homes, kRuns);
    for (int w = 0; w < kWindows; ++w) {
        const SSpread spread = SpreadOf(times[w]);
        std::printf("  %-28s median %6.1f ms  (min %6.1f, max %6.1f)\n", windows[w].label, spread.median,
                    spread.min, spread.max);
    }
    const auto ratio = [](const char* what, const std::vector<double>& ratios, double goal) {
        const SSpread spread = SpreadOf(ratios);
        std::printf("  %-28s median %6.2f     (min %6.2f, max %6.2f)  goal <= %.2f: %s\n", what,
                    spread.median, spread.min, spread.max, goal, spread.median <= goal ? "met" : "MISSED");
    };
    ratio("program / caption window", overCaptions, kGoalMostTimesCaptions);
    ratio("program / empty window", overEmpty, kGoalMostTimesEmpty);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s PATH-OF-digital-scanner PATH-OF-bench_empty_window PATH-OF-bench_caption_window\n",
            argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ErrorsIgnored);
    const SWindow windows[kWindows] = {
        {"empty window", QString::fromLocal8Bit(argv[2]), QByteArrayLiteral("启动测量：空窗口")},
        {"caption window", QString::fromLocal8Bit(argv[3]), QByteArrayLiteral("启动测量：字幕窗口")},
        {"program", QString::fromLocal8Bit(argv[1]), QByteArrayLiteral("数码扫描仪")},
    };
    // A user's own home, kept from start to start (the first start fills its caches), and
    // a new home for every start, the slowest case.
    QTemporaryDir keptHome;
    const bool measured = MeasureRounds(display, windows, "same home each start",
                                        [&](const auto& run) { return run(keptHome.path()); }) &&
                          MeasureRounds(display, windows, "new home each start", [&](const auto& run) {
                              QTemporaryDir home;
                              return run(home.path());
                          });
    XCloseDisplay(display);
    return measured ? 0 : 1;
}
