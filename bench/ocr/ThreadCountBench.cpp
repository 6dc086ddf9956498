// How many OpenMP threads the recognition program should be given: one English and one
// Chinese page recognised on 2 and on 8 cores (the process's affinity, which every child
// inherits), idle and loaded (stress-ng, one busy worker per core on the same cores), with
// 1, 2 and 4 threads, the program's default (what a user running it alone gets), and the
// count this program gives it (RecognitionThreadCount, through CRecognitionProcess).
// Goal: the program's way at most 1.1 times the default, in every case.
//
// Needs stress-ng; the loaded cases wait for the load average to show the load, as it
// does on a machine that is busy for good.

#include "PdfTestPages.h"

#include "library/CapturePaths.h"
#include "ocr/RecognitionProcess.h"
#include "ocr/RecognitionThreads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr double kGoal = 1.10;
constexpr int kSettleSeconds = 70;  // the one-minute load average shows the load by then
const QString kThreadLimit = QStringLiteral("OMP_THREAD_LIMIT");

struct CPage {
    const char* name;
    QString path;
    QStringList language;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool UseCores(int count)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int i = 0; i < count; ++i)
        CPU_SET(i, &cores);
    return ::sched_setaffinity(0, sizeof(cores), &cores) == 0;
}

// `threads` 0: the program's default (no limit in its environment).
double RunAlone(const CPage& page, const QString& base, int threads)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kThreadLimit);
    if (threads > 0)
        environment.insert(kThreadLimit, QString::number(threads));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(RecognitionProgramPath(), QStringList{page.path, base} + page.language);
    program.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

double RunOurWay(const CPage& page, const QString& base)
{
    const std::atomic<bool> stop{false};
    QElapsedTimer clock;
    clock.start();
    CRecognitionProcess program(RecognitionProgramPath(), QStringList{page.path, base} + page.language, stop);
    program.Start();
    while (!program.WaitForEnd(10)) {
    }
    return clock.nsecsElapsed() / 1e6;
}

void Measure(int cores, bool loaded, const std::vector<CPage>& pages, const QString& base)
{
    if (!UseCores(cores)) {
        std::printf("%d cores: can't run on them\n", cores);
        return;
    }
    QProcess stress;
    if (loaded) {
        stress.start(QStringLiteral("stress-ng"),
                     {QStringLiteral("--cpu"), QString::number(cores), QStringLiteral("--quiet")});
        if (!stress.waitForStarted()) {
            std::printf("%d cores loaded: stress-ng is missing\n", cores);
            return;
        }
        QThread::sleep(kSettleSeconds);
    }
    double load = 0;
    ::getloadavg(&load, 1);
    std::printf("%d cores, %s (load %.1f): this program gives %d threads\n", cores,
                loaded ? "loaded" : "idle", load, RecognitionThreadCount());
    for (const CPage& page : pages) {
        const int counts[] = {1, 2, 4, 0};
        std::vector<double> alone[4], ours;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < 4; ++i)
                alone[i].push_back(RunAlone(page, base, counts[i]));
            ours.push_back(RunOurWay(page, base));
        }
        const double byDefault = Median(alone[3]);
        std::printf(
            "  %-8s 1: %7.0f  2: %7.0f  4: %7.0f  default: %7.0f  ours: %7.0f ms   ours / default %.2f "
            "(goal <= %.2f: %s)\n",
            page.name, Median(alone[0]), Median(alone[1]), Median(alone[2]), byDefault, Median(ours),
            Median(ours) / byDefault, kGoal, Median(ours) / byDefault <= kGoal ? "met" : "NOT met");
    }
    if (loaded) {
        stress.kill();
        stress.waitForFinished();
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    // The program's default and ours are what is measured: no limit set from outside.
    qunsetenv("OMP_THREAD_LIMIT");
    QTemporaryDir folder;
    const QSize size(1000, 700);
    std::vector<CPage> pages{{"English", folder.filePath(QStringLiteral("english.jpg")), {}},
                             {"Chinese",
                              folder.filePath(QStringLiteral("chinese.jpg")),
                              {QStringLiteral("-l"), QStringLiteral("chi_sim")}}};
    RenderTextPage(EnglishLines(), 36, size).image.save(pages[0].path, "JPEG", 75);
    RenderTextPage(ChineseLines(), 36, size).image.save(pages[1].path, "JPEG", 75);
    const QString base = folder.filePath(QStringLiteral("out"));
    RunAlone(pages[1], base, 1);  // warms the caches
    for (const int cores : {2, 8}) {
        for (const bool loaded : {false, true})
            Measure(cores, loaded, pages, base);
    }
    return 0;
}
