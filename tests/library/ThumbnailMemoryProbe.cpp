// Makes one thumbnail in a process of its own and tells how much the process's peak
// memory grew meanwhile, so that a test can bound what a picture file costs to refuse.
//
//   library_thumbnail_memory_probe WARM_UP_PICTURE PICTURE
//
// The warm-up picture loads the image plug-ins first, so their code is not counted.
// Prints "null" or "picture", a space, and the peak growth in kilobytes.

#include "library/Thumbnail.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kUsageError = 2;

// A field of /proc/self/status in kilobytes, or -1.
long StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Files of /proc report a size of 0, so they are read whole rather than line by line.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Sets the peak back to the present size, so the next peak is this call's own.
bool ResetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: %s WARM_UP_PICTURE PICTURE\n", argv[0]);
        return kUsageError;
    }
    if (MakeThumbnail(arguments.at(1)).isNull()) {
        std::fprintf(stderr, "the warm-up picture gave no thumbnail\n");
        return kUsageError;
    }
    if (!ResetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak memory of the process\n");
        return kUsageError;
    }
    const long before = StatusKilobytes("VmRSS");
    const bool isNull = MakeThumbnail(arguments.at(2)).isNull();
    const long peak = StatusKilobytes("VmHWM");
    if (before < 0 || peak < 0) {
        std::fprintf(stderr, "cannot read the memory of the process\n");
        return kUsageError;
    }
    std::printf("%s %ld\n", isNull ? "null" : "picture", peak - before);
    return 0;
}
