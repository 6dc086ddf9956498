#pragma once
// What the picture benchmarks share: photo-like JPEG files, medians of repeated runs, and
// libjpeg's own command-line tools run as processes, side by side in one run.

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTemporaryDir;

namespace photobench {

inline constexpr int kDefaultRepetitions = 31;
inline constexpr QSize kStillSize{640, 480};
inline constexpr int kStillQuality = 75;  // what stills are written at
inline constexpr int kStillNoiseAmplitude = 16;
inline constexpr QSize kPhotoSize{6000, 4000};
inline constexpr int kPhotoQuality = 90;

// Noise on a gradient sets how much compressed data a photo has: fine detail everywhere
// (about 2.3 bits a pixel), or a smoother scene (about 0.6 bits a pixel).
struct SPhoto {
    const char* description;
    int noiseAmplitude;
};
inline constexpr SPhoto kPhotos[] = {{"detailed photo", 16}, {"smooth photo", 4}};

// A JPEG of a smooth gradient with noise on top, written into `dir`.
QString WriteJpeg(const QTemporaryDir& dir, const QString& name, QSize size, int quality, int noiseAmplitude);

// The median time of `repetitions` runs after one warm-up run (code loaded, file cached).
double MedianMs(int repetitions, const std::function<void()>& run);

// The fastest, the median and the slowest of a number of runs.
struct SSpread {
    double min = 0;
    double median = 0;
    double max = 0;
};
SSpread SpreadOf(std::vector<double> values);

// Two ways of doing one thing, run in turn (A B A B …) after one warm-up run of each, so
// that both see the same caches and the same load: their times in milliseconds, and the
// ratio A / B of each pair.
struct SPaired {
    SSpread a;
    SSpread b;
    SSpread ratio;
};
SPaired RunPaired(int repetitions, const std::function<void()>& a, const std::function<void()>& b);

// Runs /usr/bin/`tool` with `arguments` and waits for it; a failure ends the benchmark.
void RunTool(const char* tool, const QStringList& arguments);

const char* Verdict(bool met);

// The repetitions asked for on the command line, or the default.
int Repetitions(int argc, char** argv);

}  // namespace photobench
