// Time from starting the program's process to the first paint of its main window, as the
// X server shows it: the background colour appears at a place no control covers; side by
// side with the same for an empty Qt Widgets window (the floor), started in turn in one
// run. Runs on the X display named by DISPLAY (scripts/run-benchmarks gives it an Xvfb of
// its own).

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

constexpr int kRuns = 10;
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

double OneRun(Display* display, const QString& program, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    const Clock::time_point start = Clock::now();
    process.start(program, {});
    double elapsed = -1;
    const QByteArray title = QByteArrayLiteral("数码扫描仪");
    while (Clock::now() - start < kGiveUpAfter) {
        const Window window = FindByTitle(display, title);
        if (window && ShowsBackground(display, window)) {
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

template <typename Run>
double Measure(const char* label, Run run)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = run();
        if (ms < 0) {
            std::fprintf(stderr, "%s, run %d: the window was never painted\n", label, i + 1);
            return -1;
        }
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    const double median = (runs[kRuns / 2 - 1] + runs[kRuns / 2]) / 2;
    std::printf("start to first paint, %s, %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", label, kRuns,
                median, runs.front(), runs.back());
    return median;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PATH-OF-digital-scanner PATH-OF-bench_empty_window\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ErrorsIgnored);
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString floor = QString::fromLocal8Bit(argv[2]);
    // A user's own home, kept from start to start (the first start fills its caches), and
    // a new home for every start, the slowest case.
    QTemporaryDir keptHome;
    const auto kept = [&](const QString& path) { return OneRun(display, path, keptHome.path()); };
    const auto fresh = [&](const QString& path) {
        QTemporaryDir home;
        return OneRun(display, path, home.path());
    };
    // The floor first and the program after it, each time, so both see the same caches.
    const double floorKept = Measure("empty Qt window, same home", [&] { return kept(floor); });
    const double keptMs = Measure("same home each start", [&] { return kept(program); });
    const double floorFresh = Measure("empty Qt window, new home", [&] { return fresh(floor); });
    const double freshMs = Measure("new home each start", [&] { return fresh(program); });
    XCloseDisplay(display);
    if (floorKept <= 0 || keptMs < 0 || floorFresh <= 0 || freshMs < 0)
        return 1;
    std::printf("ratio to the empty window: same home %.2f, new home %.2f (goal: at most 1.50)\n",
                keptMs / floorKept, freshMs / floorFresh);
    return 0;
}
