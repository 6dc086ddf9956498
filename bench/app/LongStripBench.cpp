// A very long kept strip of few files: 100 000 entries over 3 stills (a benchmark's or a
// script's strip). From making the main window until every item shows its thumbnail; then
// all of them selected and deleted (Delete), and brought back (Ctrl+Z). Each against a
// strip a tenth as long, which is what the same work costs when it grows in step with the
// strip (goal: the long strip costs at most 1.5 times ten short ones, so the work is
// linear in the strip). Each in turn, in one run, on the offscreen platform.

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
#include <QTest>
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

struct STimes {
    double thumbnails = -1;
    double deleteAll = -1;
    double undo = -1;
};

double Milliseconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The window made on the kept strip: until every thumbnail shows, then the whole strip
// deleted and brought back as the user does it, with the keys on the strip.
STimes RunOn(const QStringList& strip, bool* whole)
{
    SaveStripState(StripStatePath(), {strip, 0});
    STimes times;
    QElapsedTimer clock;
    clock.start();
    CScannerDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QElapsedTimer look;
        look.start();
        while (times.thumbnails < 0) {
            QCoreApplication::processEvents();
            if (look.elapsed() >= kLookEveryMs) {
                if (AllThumbnailsShown(dialog))
                    times.thumbnails = Milliseconds(clock);
                look.restart();
            }
        }
        auto* list = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        clock.restart();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Delete);
        times.deleteAll = Milliseconds(clock);
        const bool emptied = list->count() == 0;
        clock.restart();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        times.undo = Milliseconds(clock);
        *whole = *whole && emptied && list->count() == strip.size() && AllThumbnailsShown(dialog);
        dialog.close();
    });
    dialog.DoModal();
    return times;
}

QStringList StripOf(const QStringList& files, int entries)
{
    QStringList strip;
    strip.reserve(entries);
    for (int i = 0; i < entries; ++i)
        strip << files.at(i % files.size());
    return strip;
}

void Print(const char* what, const std::vector<double>& longTimes, const std::vector<double>& shortTimes)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < longTimes.size(); ++i)
        ratios.push_back(longTimes[i] / (10 * shortTimes[i]));
    const photobench::SSpread a = photobench::SpreadOf(longTimes);
    const photobench::SSpread b = photobench::SpreadOf(shortTimes);
    const photobench::SSpread ratio = photobench::SpreadOf(ratios);
    std::printf(
        "%s: %d entries median %.0f ms (min %.0f, max %.0f); %d entries median %.1f ms (min %.1f, max "
        "%.1f)\n",
        what, kLongStrip, a.median, a.min, a.max, kShortStrip, b.median, b.min, b.max);
    std::printf("  long / (10 x short): median %.2f (min %.2f, max %.2f), goal <= %.2f: %s\n", ratio.median,
                ratio.min, ratio.max, kGoalMostLongOverTenShort,
                photobench::Verdict(ratio.median <= kGoalMostLongOverTenShort));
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
    bool whole = true;
    RunOn(shortStrip, &whole);  // warm-up
    std::vector<double> longThumbnails, shortThumbnails, longDeletes, shortDeletes, longUndos, shortUndos;
    for (int i = 0; i < kRepetitions; ++i) {
        const STimes a = RunOn(longStrip, &whole);
        const STimes b = RunOn(shortStrip, &whole);
        longThumbnails.push_back(a.thumbnails);
        shortThumbnails.push_back(b.thumbnails);
        longDeletes.push_back(a.deleteAll);
        shortDeletes.push_back(b.deleteAll);
        longUndos.push_back(a.undo);
        shortUndos.push_back(b.undo);
    }
    if (!whole) {
        std::fprintf(stderr, "a strip was not deleted whole and brought back whole\n");
        return 1;
    }
    std::printf("kept strips over %d files\n", kFiles);
    Print("all thumbnails shown", longThumbnails, shortThumbnails);
    Print("all deleted (Ctrl+A, Delete)", longDeletes, shortDeletes);
    Print("all brought back (Ctrl+Z)", longUndos, shortUndos);
    return 0;
}
