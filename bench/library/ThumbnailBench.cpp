// How long a thumbnail takes: a camera still, and large photos made the program's way
// (reduced-size decode), the naive way (whole decode, then scale) and by libjpeg's own
// command-line decoder at an eighth of the size. Even at an eighth every Huffman code of the
// file has to be decoded, so the gain over a whole decode shrinks as the compressed data
// grows; djpeg's own whole decode is timed too, to show that bound for each photo.
//
//   library_thumbnail_bench [REPETITIONS]

#include "library/Thumbnail.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultRepetitions = 31;
const QSize kStillSize(640, 480);
constexpr int kStillQuality = 75;  // what stills are written at
const QSize kPhotoSize(6000, 4000);
constexpr int kPhotoQuality = 90;

// Noise on a gradient sets how much compressed data a photo has: fine detail everywhere
// (about 2.3 bits a pixel), or a smoother scene (about 0.6 bits a pixel).
struct SPhoto {
    const char* description;
    int noiseAmplitude;
};
const SPhoto kPhotos[] = {{"detailed photo", 16}, {"smooth photo", 4}};
constexpr int kStillNoiseAmplitude = 16;
const char* const kReferenceDecoder = "/usr/bin/djpeg";

constexpr double kStillGoalMs = 3.0;
constexpr double kGoalSpeedupOverWholeDecode = 4.0;
constexpr double kGoalMostTimesReferenceDecoder = 1.5;

// A smooth gradient with some noise on top: compresses like a photo, not like a flat area.
QImage PhotoLikePicture(QSize size, int noiseAmplitude)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(noiseAmplitude));
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xFF, (y * 255 / size.height() + noise) & 0xFF,
                           ((x + y) * 255 / (size.width() + size.height()) + noise) & 0xFF);
        }
    }
    return image;
}

QString WriteJpeg(const QTemporaryDir& dir, const QString& name, QSize size, int quality, int noiseAmplitude)
{
    const QString path = dir.filePath(name);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(PhotoLikePicture(size, noiseAmplitude)))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(writer.errorString()));
    return path;
}

double MedianMs(int repetitions, const std::function<void()>& run)
{
    run();  // warm-up: plug-ins loaded, file in the page cache
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void RequireThumbnail(const QImage& image)
{
    if (image.size() != kThumbnailSize)
        qFatal("no thumbnail was made");
}

QImage WholeDecodeThenScale(const QString& path)
{
    return QImageReader(path).read().scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void RunReferenceDecoder(const QString& path, const char* scale)
{
    const QByteArray file = QFile::encodeName(path);
    char* const arguments[] = {const_cast<char*>("djpeg"),
                               const_cast<char*>("-scale"),
                               const_cast<char*>(scale),
                               const_cast<char*>("-outfile"),
                               const_cast<char*>("/dev/null"),
                               const_cast<char*>(file.constData()),
                               nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, kReferenceDecoder, nullptr, nullptr, arguments, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", kReferenceDecoder);
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

void BenchPhoto(const QTemporaryDir& dir, const SPhoto& kind, int repetitions)
{
    const QString photo = WriteJpeg(dir, QString::fromLatin1(kind.description) + ".jpg", kPhotoSize,
                                    kPhotoQuality, kind.noiseAmplitude);
    std::printf("\n%s: %d x %d at quality %d, %lld bytes\n", kind.description, kPhotoSize.width(),
                kPhotoSize.height(), kPhotoQuality, QFileInfo(photo).size());

    const double thumbnailMs = MedianMs(repetitions, [&] { RequireThumbnail(MakeThumbnail(photo)); });
    const double wholeMs = MedianMs(repetitions, [&] { RequireThumbnail(WholeDecodeThenScale(photo)); });
    const double eighthMs = MedianMs(repetitions, [&] { RunReferenceDecoder(photo, "1/8"); });
    const double referenceWholeMs = MedianMs(repetitions, [&] { RunReferenceDecoder(photo, "1/1"); });

    const double speedup = wholeMs / thumbnailMs;
    const double timesReference = thumbnailMs / eighthMs;
    std::printf("  %-36s %9.2f ms\n", "MakeThumbnail", thumbnailMs);
    std::printf("  %-36s %9.2f ms   %.1fx MakeThumbnail, goal >= %.1fx: %s\n", "whole decode then scale",
                wholeMs, speedup, kGoalSpeedupOverWholeDecode,
                Verdict(speedup >= kGoalSpeedupOverWholeDecode));
    std::printf("  %-36s %9.2f ms   MakeThumbnail takes %.2fx, goal <= %.1fx: %s\n",
                "djpeg -scale 1/8 process", eighthMs, timesReference, kGoalMostTimesReferenceDecoder,
                Verdict(timesReference <= kGoalMostTimesReferenceDecoder));
    std::printf("  %-36s %9.2f ms   %.1fx djpeg -scale 1/8: the decoder's own gain\n",
                "djpeg whole-size process", referenceWholeMs, referenceWholeMs / eighthMs);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultRepetitions;
    QTemporaryDir dir;
    const QString still =
        WriteJpeg(dir, QStringLiteral("still.jpg"), kStillSize, kStillQuality, kStillNoiseAmplitude);
    std::printf("median of %d runs each\n", repetitions);
    const double stillMs = MedianMs(repetitions, [&] { RequireThumbnail(MakeThumbnail(still)); });
    std::printf("%-38s %9.2f ms   goal <= %.1f ms: %s\n", "MakeThumbnail, 640 x 480 still", stillMs,
                kStillGoalMs, Verdict(stillMs <= kStillGoalMs));
    for (const SPhoto& kind : kPhotos)
        BenchPhoto(dir, kind, repetitions);
    return 0;
}
