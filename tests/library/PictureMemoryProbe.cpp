// Uses one picture file in a process of its own, as the thumbnail, the preview or the
// turn does, and tells how much the process's peak memory grew meanwhile, so that a test
// can bound what a picture file costs to refuse.
//
//   library_picture_memory_probe WARM_UP_PICTURE PICTURE thumbnail|preview|turn
//
// The warm-up picture goes the same way first, so that code loaded on first use is not
// counted. Prints "null" or "picture" ("unturned" or "turned" for a turn), a space, and
// the peak growth in kilobytes.

#include "library/PictureReader.h"
#include "library/PictureTurn.h"
#include "library/Thumbnail.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kUsageError = 2;
// About the preview control of the main window, in pixels.
const QSize kPreviewSize(338, 230);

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

// Answers whether the use gave a picture (or turned the file).
bool Use(const QString& use, const QString& path)
{
    if (use == QLatin1String("preview"))
        return !CPictureReader(path).Read(kPreviewSize).isNull();
    if (use == QLatin1String("turn"))
        return TurnPictureFile(path, EQuarterTurn::Clockwise);
    return !MakeThumbnail(path).isNull();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: %s WARM_UP_PICTURE PICTURE thumbnail|preview|turn\n", argv[0]);
        return kUsageError;
    }
    const QString use = arguments.at(3);
    if (!Use(use, arguments.at(1))) {
        std::fprintf(stderr, "the warm-up picture gave nothing\n");
        return kUsageError;
    }
    if (!ResetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak memory of the process\n");
        return kUsageError;
    }
    const long before = StatusKilobytes("VmRSS");
    const bool gave = Use(use, arguments.at(2));
    const long peak = StatusKilobytes("VmHWM");
    if (before < 0 || peak < 0) {
        std::fprintf(stderr, "cannot read the memory of the process\n");
        return kUsageError;
    }
    const char* answer =
        use == QLatin1String("turn") ? (gave ? "turned" : "unturned") : (gave ? "picture" : "null");
    std::printf("%s %ld\n", answer, peak - before);
    return 0;
}
