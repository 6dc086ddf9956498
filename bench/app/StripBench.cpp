// The strip kept between runs: the main window opening on a kept strip of 100 stills,
// against what the user would do without it: open the window on an empty strip and import
// the same 100 files again (goal: the kept strip no slower, within 10 %). Both in turn, in
// one run, on the offscreen platform.

#include "PhotoBench.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "library/StripState.h"
#include "platform/ModalBoxes.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kStills = 100;
constexpr int kRepetitions = 11;
constexpr double kGoalMostKeptOverImport = 1.10;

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
            OpenWindow([&](CScannerDlg& dialog) { shown = int(dialog.Pictures().Count()); });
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
    return 0;
}
