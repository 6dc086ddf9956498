// The strip kept between runs: the main window opening on a kept strip of 100 stills and
// showing all their thumbnails, against what the user would do without it: open the window
// on an empty strip and import the same 100 files again (goal: the kept strip no slower,
// within 10 %). Then how soon the window shows on a kept strip of 40 full-size document
// camera stills, against a kept strip of the first of them alone, which the preview shows in
// both (goal: the long strip within 10 %; its thumbnails come after). Each pair in turn, in
// one run, on the offscreen platform.

#include "PhotoBench.h"
#include "StripThumbnails.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "library/StripState.h"
#include "platform/ListView.h"
#include "platform/ModalBoxes.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

constexpr int kStills = 100;
constexpr int kRepetitions = 11;
constexpr double kGoalMostKeptOverImport = 1.10;
// A long document of the document camera's full-size stills.
constexpr int kFullSizeStills = 40;
constexpr QSize kFullSizeStill(3264, 2448);
constexpr int kFirstShowRepetitions = 7;
constexpr double kGoalMostLongOverShortShow = 1.10;

// Answers the import dialog with the stills, as the user choosing them all.
class CChooseAll : public platform::ModalSeam {
public:
    explicit CChooseAll(QStringList files) : m_files(std::move(files)) {}
    int messageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
    QString fileDialog(const platform::FileDialogRequest&) override { return {}; }
    QStringList fileDialogFiles(const platform::FileDialogRequest&) override { return m_files; }

private:
    QStringList m_files;
};

// Opens the main window, runs `once` when it is up, and closes it.
void OpenWindow(const std::function<void(CScannerDlg&)>& once)
{
    CScannerDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        once(dialog);
        dialog.close();
    });
    dialog.DoModal();
}

// Calls `exposed` at the first Expose event of any window.
class CFirstExpose : public QObject {
public:
    explicit CFirstExpose(std::function<void()> exposed) : m_exposed(std::move(exposed))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched)) {
            m_seen = true;
            m_exposed();
        }
        return false;
    }

private:
    std::function<void()> m_exposed;
    bool m_seen = false;
};

// Milliseconds from making the main window to its first expose.
double MillisecondsToFirstShow()
{
    QElapsedTimer clock;
    clock.start();
    double shown = -1;
    CFirstExpose watch([&] { shown = double(clock.nsecsElapsed()) / 1e6; });
    CScannerDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        while (shown < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        dialog.close();
    });
    dialog.DoModal();
    return shown;
}

int FirstShowOnFullSizeStills()
{
    QTemporaryDir folder;
    QStringList stills;
    for (int i = 0; i < kFullSizeStills; ++i)
        stills << photobench::WriteJpeg(folder, QStringLiteral("%1.jpg").arg(i), kFullSizeStill,
                                        photobench::kStillQuality, photobench::kStillNoiseAmplitude);
    // One warm-up of each, then in turn, as RunPaired does, with the time to the first show
    // as the figure rather than the whole run of the window.
    const auto showOn = [](const QStringList& kept) {
        SaveStripState(StripStatePath(), {kept, 0});
        return MillisecondsToFirstShow();
    };
    const QStringList first = stills.mid(0, 1);
    showOn(stills);
    showOn(first);
    std::vector<double> longStrip, oneStill, ratios;
    for (int i = 0; i < kFirstShowRepetitions; ++i) {
        longStrip.push_back(showOn(stills));
        oneStill.push_back(showOn(first));
        ratios.push_back(longStrip.back() / oneStill.back());
    }
    const photobench::SSpread a = photobench::SpreadOf(longStrip);
    const photobench::SSpread b = photobench::SpreadOf(oneStill);
    const photobench::SSpread ratio = photobench::SpreadOf(ratios);
    std::printf("window shown on a kept strip of %d stills of %d x %d: median %.1f ms (min %.1f, max %.1f)\n",
                kFullSizeStills, kFullSizeStill.width(), kFullSizeStill.height(), a.median, a.min, a.max);
    std::printf("window shown on a kept strip of the first of them: median %.1f ms (min %.1f, max %.1f)\n",
                b.median, b.min, b.max);
    std::printf("  %d stills / 1: median %.2f (min %.2f, max %.2f), goal <= %.2f: %s\n", kFullSizeStills,
                ratio.median, ratio.min, ratio.max, kGoalMostLongOverShortShow,
                photobench::Verdict(ratio.median <= kGoalMostLongOverShortShow));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    QStringList stills;
    for (int i = 0; i < kStills; ++i)
        stills << photobench::WriteJpeg(folder, QStringLiteral("%1.jpg").arg(i), photobench::kStillSize,
                                        photobench::kStillQuality, photobench::kStillNoiseAmplitude);
    MakeSureCaptureFolderExists();
    CChooseAll user(stills);
    platform::SetModalSeam(&user);
    int shown = 0;
    const photobench::SPaired paired = photobench::RunPaired(
        kRepetitions,
        [&] {
            SaveStripState(StripStatePath(), {stills, 0});
            OpenWindow([&](CScannerDlg& dialog) {
                // Done when every thumbnail shows, as it is after an import.
                while (!AllThumbnailsShown(dialog))
                    QCoreApplication::processEvents();
                shown = int(dialog.Pictures().Count());
            });
        },
        [&] {
            QFile::remove(StripStatePath());
            OpenWindow([&](CScannerDlg& dialog) {
                QTest::mouseClick(dialog.control(res::IDC_IMPORT), Qt::LeftButton);
                shown = int(dialog.Pictures().Count());
            });
        });
    platform::SetModalSeam(nullptr);
    if (shown != kStills) {
        std::fprintf(stderr, "the strip showed %d pictures, not %d\n", shown, kStills);
        return 1;
    }
    std::printf("window on a kept strip of %d stills: median %.1f ms (min %.1f, max %.1f)\n", kStills,
                paired.a.median, paired.a.min, paired.a.max);
    std::printf("window on an empty strip, the same stills imported: median %.1f ms (min %.1f, max %.1f)\n",
                paired.b.median, paired.b.min, paired.b.max);
    std::printf("  kept / imported: median %.2f (min %.2f, max %.2f), goal <= %.2f: %s\n",
                paired.ratio.median, paired.ratio.min, paired.ratio.max, kGoalMostKeptOverImport,
                photobench::Verdict(paired.ratio.median <= kGoalMostKeptOverImport));
    return FirstShowOnFullSizeStills();
}
