/*
 * Turns the growth of the kernel's tick counters between two readings, a short sleep apart, into a
 * count of free cores. The counters run up from boot, so a single reading says nothing about this
 * moment. Both readings go through the same parser and are matched by core number; the thread's
 * affinity picks which cores are summed.
 */
#include "pdf/IdleCores.h"

#include <QFile>
#include <QHash>

#include <sched.h>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Long enough for the scheduler's tick to count each core many times over, short beside a
// page's recognition.
constexpr auto kSample = std::chrono::milliseconds(100);
// A core that is idle three quarters of the time counts as idle.
constexpr double kRoundingSlack = 0.25;
// In a "cpuN" line of /proc/stat: user nice system idle iowait irq softirq steal ...
constexpr int kIdleField = 4;
// A core waiting for a disk is free for other work, so this time counts as idle too.
constexpr int kIowaitField = 5;
// The guest fields beyond these are left out: the kernel has already counted them within user and
// nice.
constexpr int kCountedFields = 8;

struct CCoreTime {
    qint64 idle = 0;
    qint64 total = 0;
};

QHash<int, CCoreTime> CoreTimes(const QByteArray& stat)
{
    QHash<int, CCoreTime> times;
    for (const QByteArray& line : stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A bare "cpu" is the sum over the whole machine, not a core.
        if (fields.size() <= kCountedFields || !fields[0].startsWith("cpu") || fields[0].size() == 3)
            continue;
        bool numbered = false;
        const int core = fields[0].mid(3).toInt(&numbered);
        if (!numbered)
            continue;
        CCoreTime time;
        for (int field = 1; field <= kCountedFields; ++field)
            time.total += fields[field].toLongLong();
        time.idle = fields[kIdleField].toLongLong() + fields[kIowaitField].toLongLong();
        times.insert(core, time);
    }
    return times;
}

QList<int> AffinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cores;
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &set))
            cores << core;
    }
    return cores;
}

QByteArray ReadStat()
{
    QFile stat(QStringLiteral("/proc/stat"));
    return stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
}

}  // namespace

int IdleCoresBetween(const QByteArray& before, const QByteArray& after, const QList<int>& cores)
{
    const QHash<int, CCoreTime> first = CoreTimes(before);
    const QHash<int, CCoreTime> second = CoreTimes(after);
    double idle = 0;
    for (const int core : cores) {
        if (!first.contains(core) || !second.contains(core))
            continue;
        // No growth leaves nothing to divide by. Otherwise 10 new ticks, 8 of them idle, add 0.8.
        const qint64 total = second[core].total - first[core].total;
        if (total > 0)
            idle += qBound(0.0, double(second[core].idle - first[core].idle) / total, 1.0);
    }
    // Shares of 0.9, 0.85 and 0.1 make 1.85, with the slack 2.1, so 2 cores.
    return qMax(1, int(std::floor(idle + kRoundingSlack)));
}

int IdleCoresNow()
{
    const QList<int> cores = AffinityCores();
    const QByteArray before = ReadStat();
    if (before.isEmpty())
        return qMax<int>(1, cores.size());
    std::this_thread::sleep_for(kSample);
    return IdleCoresBetween(before, ReadStat(), cores);
}
