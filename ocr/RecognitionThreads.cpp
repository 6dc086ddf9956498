#include "ocr/RecognitionThreads.h"

#include <sched.h>
#include <cmath>
#include <cstdlib>

namespace {

const QString kThreadLimit = QStringLiteral("OMP_THREAD_LIMIT");

int AvailableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof(cores), &cores) != 0)
        return 1;
    return qMax(1, CPU_COUNT(&cores));
}

double LoadNow()
{
    double load = 0;
    // Unknown load counts as none: the count is then the cores'.
    return ::getloadavg(&load, 1) == 1 ? load : 0.0;
}

}  // namespace

int RecognitionThreadCount(int cores, double load)
{
    const int idle = int(std::floor(cores - load));
    return qBound(1, idle, kMostRecognitionThreads);
}

int RecognitionThreadCount()
{
    return RecognitionThreadCount(AvailableCores(), LoadNow());
}

QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment)
{
    if (!environment.contains(kThreadLimit))
        environment.insert(kThreadLimit, QString::number(RecognitionThreadCount()));
    return environment;
}
