// How long a thumbnail takes: a camera still, and large photos made the program's way
// (reduced-size decode), the naive way (whole decode, then scale) and by libjpeg's own
// command-line decoder at an eighth of the size. Even at an eighth every Huffman code of the
// file has to be decoded, so the gain over a whole decode shrinks as the compressed data
// grows; djpeg's own whole decode is timed too, to show that bound for each photo.
//
//   library_thumbnail_bench [REPETITIONS]

#include "PhotoBench.h"

#include "library/Thumbnail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>

using namespace photobench;

namespace {

constexpr double kStillGoalMs = 3.0;
constexpr double kGoalSpeedupOverWholeDecode = 4.0;
constexpr double kGoalMostTimesReferenceDecoder = 1.5;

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
    RunTool("djpeg", {QStringLiteral("-scale"), QString::fromLatin1(scale), QStringLiteral("-outfile"),
                      QStringLiteral("/dev/null"), path});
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
    const int repetitions = Repetitions(argc, argv);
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
