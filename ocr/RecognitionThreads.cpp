/*
 * Works out how many OpenMP threads a program gets from the cores this process may use, the cores
 * online and the load average, and puts that number in the program's environment.
 */
#include "ocr/RecognitionThreads.h"

#include <sched.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>

namespace {

const QString kThreadLimit = QStringLiteral("OMP_THREAD_LIMIT");

int AvailableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // This also fails when the kernel's mask is larger than cpu_set_t; the count is then one.
    if (::sched_getaffinity(0, sizeof(cores), &cores) != 0)
        return 1;
    return qMax(1, CPU_COUNT(&cores));
}

// A core counts as idle when at most this share of it is busy.
constexpr double kRoundingSlack = 0.25;

int OnlineCores()
{
    return qMax(1, int(::sysconf(_SC_NPROCESSORS_ONLN)));
}

double LoadNow()
{
    double load = 0;
    // Unknown load counts as none: the count is then the cores'.
    return ::getloadavg(&load, 1) == 1 ? load : 0.0;
}

}  // namespace

int RecognitionThreadCount(int cores, int online, double load)
{
    const double busyShare = qBound(0.0, load / qMax(1, online), 1.0);
    // With 4 cores of 4 online, a load of 1.2 leaves 2.8, which the slack lifts to 3.05, so 3; a
    // load of 1.3 reaches 2.95, so 2.
    const int idle = int(std::floor(cores * (1.0 - busyShare) + kRoundingSlack));
    return qBound(1, idle, kMostRecognitionThreads);
}

int RecognitionThreadCount()
{
    return RecognitionThreadCount(AvailableCores(), OnlineCores(), LoadNow());
}

QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment)
{
    return RecognitionEnvironment(std::move(environment), RecognitionThreadCount());
}

QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment, int threads)
{
    if (!environment.contains(kThreadLimit))
        environment.insert(kThreadLimit, QString::number(threads));
    return environment;
}
