/*
 * Makes repeatable test photos and times callbacks or external tools over them. Timing runs each
 * callback once untimed, then collects milliseconds from the steady clock and reduces them to
 * medians or spreads. Failures in writing a picture or running a tool end the process through
 * qFatal, so callers get no error to check.
 */
#include "PhotoBench.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace photobench {
namespace {

const QString kToolFolder = QStringLiteral("/usr/bin/");

QImage PhotoLikePicture(QSize size, int noiseAmplitude)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed makes the noise, and so the picture, identical from run to run.
    QRandomGenerator random(42);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(noiseAmplitude));
            // One noise value, from 0 to noiseAmplitude - 1, is added to all three channels. The
            // mask wraps sums past 255: 250 + 10 becomes 4.
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xFF, (y * 255 / size.height() + noise) & 0xFF,
                           ((x + y) * 255 / (size.width() + size.height()) + noise) & 0xFF);
        }
    }
    return image;
}

}  // namespace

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
    run();
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    // Only the middle element needs its sorted place. For 31 runs that is index 15; an even count
    // takes the upper of the two middle values. There must be at least one repetition, which
    // Repetitions ensures.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

SSpread SpreadOf(std::vector<double> values)
{
    // The values must not be empty, as the first and last are read unconditionally.
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

SPaired RunPaired(int repetitions, const std::function<void()>& a, const std::function<void()>& b)
{
    const auto timed = [](const std::function<void()>& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    a();
    b();
    std::vector<double> aMs, bMs, ratios;
    for (int i = 0; i < repetitions; ++i) {
        aMs.push_back(timed(a));
        bMs.push_back(timed(b));
        // Each ratio comes from two neighbouring runs, so a slowdown that hits both cancels out:
        // 10 / 5 and 20 / 10 both give 2.
        ratios.push_back(aMs.back() / bMs.back());
    }
    return {SpreadOf(aMs), SpreadOf(bMs), SpreadOf(ratios)};
}

void RunTool(const char* tool, const QStringList& arguments)
{
    const QByteArray program = QFile::encodeName(kToolFolder + QString::fromLatin1(tool));
    QList<QByteArray> encoded{QByteArray(tool)};
    for (const QString& argument : arguments)
        encoded.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    // These pointers lead into the byte arrays in encoded, so the loop takes references, not
    // copies, and encoded has to outlive the spawn.
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // posix_spawn takes the full path and does not search PATH. The status is examined only after
    // waitpid has returned this child, and an end by signal counts as failure just as a non-zero
    // exit code does.
    if (posix_spawn(&child, program.constData(), nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", program.constData());
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

int Repetitions(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all lead to one
    // repetition.
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
}

}  // namespace photobench
