// A very long kept strip of few files: 100 000 entries over 3 stills (a benchmark's or a
// script's strip), from making the main window until every item shows its thumbnail,
// against a strip a tenth as long, which is what the same work costs when it grows in
// step with the strip (goal: the long strip costs at most 1.5 times ten short ones, so the
// work is linear in the strip). Each in turn, in one run, on the offscreen platform.

#include "PhotoBench.h"
#include "StripThumbnails.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "library/StripState.h"
#include "platform/ListView.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kFiles = 3;
constexpr int kLongStrip = 100'000;
constexpr int kShortStrip = kLongStrip / 10;
constexpr int kRepetitions = 3;
constexpr double kGoalMostLongOverTenShort = 1.5;
// How often the whole strip is looked over for thumbnails still missing.
constexpr int kLookEveryMs = 10;

// Milliseconds from making the window on the kept strip until every thumbnail shows.
double MillisecondsToAllThumbnails(const QStringList& strip)
{
    SaveStripState(StripStatePath(), {strip, 0});
    QElapsedTimer clock;
    clock.start();
    double done = -1;
    CScannerDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QElapsedTimer look;
        look.start();
        while (done < 0) {
            QCoreApplication::processEvents();
            if (look.elapsed() >= kLookEveryMs) {
                if (AllThumbnailsShown(dialog))
                    done = double(clock.nsecsElapsed()) / 1e6;
                look.restart();
            }
        }
        dialog.close();
    });
    dialog.DoModal();
    return done;
}

QStringList StripOf(const QStringList& files, int entries)
{
    QStringList strip;
    strip.reserve(entries);
    for (int i = 0; i < entries; ++i)
        strip << files.at(i % files.size());
    return strip;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    QStringList files;
    for (int i = 0; i < kFiles; ++i)
        files << photobench::WriteJpeg(folder, QStringLiteral("%1.jpg").arg(i), photobench::kStillSize,
                                       photobench::kStillQuality, photobench::kStillNoiseAmplitude);
    MakeSureCaptureFolderExists();
    const QStringList longStrip = StripOf(files, kLongStrip);
    const QStringList shortStrip = StripOf(files, kShortStrip);
    MillisecondsToAllThumbnails(shortStrip);  // warm-up
    std::vector<double> longTimes, shortTimes, ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        longTimes.push_back(MillisecondsToAllThumbnails(longStrip));
        shortTimes.push_back(MillisecondsToAllThumbnails(shortStrip));
        ratios.push_back(longTimes.back() / (10 * shortTimes.back()));
    }
    const photobench::SSpread a = photobench::SpreadOf(longTimes);
    const photobench::SSpread b = photobench::SpreadOf(shortTimes);
    const photobench::SSpread ratio = photobench::SpreadOf(ratios);
    std::printf(
        "kept strip of %d entries over %d files, all thumbnails shown: median %.0f ms (min %.0f, max %.0f)\n",
        kLongStrip, kFiles, a.median, a.min, a.max);
    std::printf("kept strip of %d entries over the same files: median %.0f ms (min %.0f, max %.0f)\n",
                kShortStrip, b.median, b.min, b.max);
    std::printf("  long / (10 x short): median %.2f (min %.2f, max %.2f), goal <= %.2f: %s\n", ratio.median,
                ratio.min, ratio.max, kGoalMostLongOverTenShort,
                photobench::Verdict(ratio.median <= kGoalMostLongOverTenShort));
    return 0;
}
