// The program's own cost of a recognition beyond the recognition program's: a full run
// through the main window on a 640 × 480 still (the Recognize button, the language dialog
// answered at once, the temporary image, the worker and its polling, the text shown)
// against the recognition program run directly on the same temporary image, side by side
// in one process. Also the longest time the GUI thread's event loop went without turning
// during a run. Offscreen platform; the real recognition program.

#include "GuiStallMeter.h"
#include "LanguageChoice.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr int kTickMs = 1;
constexpr double kCostGoal = 1.10;
constexpr double kGapGoalMs = 50.0;

QImage Page()
{
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const char* lines[] = {"A document camera takes a photograph", "of the page, and the text of the",
                           "picture is read by the recognition", "program in the background."};
    int y = 80;
    for (const char* line : lines) {
        painter.drawText(30, y, QString::fromLatin1(line));
        y += 60;
    }
    return page;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct FullRun {
    double ms = 0;
    double longestGapMs = 0;
};

// Clicks Recognize, answers the language dialog with English and OK as soon as it is shown, and waits
// until the run has ended, watching the event loop turn every millisecond.
FullRun RunThroughTheWindow(CScannerDlg& dialog)
{
    QWidget* recognize = dialog.control(res::IDC_RECOGNIZE);
    QElapsedTimer clock;
    bool running = false;  // the run was seen going on
    QEventLoop loop;
    CGuiStallMeter stalls(kTickMs, [&] {
        AnswerLanguageDialogWithEnglish();
        running = running || dialog.IsRecognizing();
        if (running && !dialog.IsRecognizing())
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        qobject_cast<QAbstractButton*>(recognize)->click();
    });
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    stalls.Stop();
    return {ms, stalls.LongestGapMs()};
}

double RunDirectly(const QString& base)
{
    QElapsedTimer clock;
    clock.start();
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(RecognitionProgramPath(), {RecognitionTempImagePath(), base});
    program.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

void Measure(CScannerDlg& dialog, const QString& directBase, const QString& resultPath)
{
    std::vector<double> full;
    std::vector<double> direct;
    std::vector<double> gaps;
    RunThroughTheWindow(dialog);  // warms the caches for both ways
    // Alternating which way goes first, so neither always follows the other.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2)
            direct.push_back(RunDirectly(directBase));
        const FullRun run = RunThroughTheWindow(dialog);
        full.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
        if (round % 2 == 0)
            direct.push_back(RunDirectly(directBase));
    }
    // Each full run against the direct run beside it, so that the machine's load drifting
    // between rounds cancels out.
    std::vector<double> paired;
    for (size_t i = 0; i < full.size(); ++i)
        paired.push_back(full[i] / direct[i]);
    const double ratio = Median(paired);
    const double longestGap = *std::max_element(gaps.begin(), gaps.end());
    const bool recognised = QFile(resultPath).size() > 0;
    std::printf("recognition of a 640x480 still, median of %d rounds, side by side:\n", kRounds);
    std::printf("  full run through the window   %8.1f ms\n", Median(full));
    std::printf("  recognition program directly  %8.1f ms\n", Median(direct));
    std::printf("  ratio of the medians          %8.3f\n", Median(full) / Median(direct));
    std::printf("  median of paired ratios       %8.3f   (goal <= %.2f: %s)\n", ratio, kCostGoal,
                ratio <= kCostGoal ? "met" : "NOT met");
    std::printf(
        "  fastest full / fastest direct %8.3f\n",
        *std::min_element(full.begin(), full.end()) / *std::min_element(direct.begin(), direct.end()));
    std::printf("  longest GUI event-loop gap    %8.1f ms (goal <= %.0f ms: %s)\n", longestGap, kGapGoalMs,
                longestGap <= kGapGoalMs ? "met" : "NOT met");
    std::printf("  result file written           %s\n", recognised ? "yes" : "NO");
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    if (!Page().save(picture, "JPEG", 75)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
        return 1;
    }
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.AddPicture(picture);
        dialog.control<platform::CListView>(res::IDC_PICTURE_LIST)->item(0)->setSelected(true);
        Measure(dialog, folder.filePath(QStringLiteral("direct")),
                folder.filePath(QStringLiteral("page.txt")));
        dialog.done(platform::IDC_OK);
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
    return 0;
}
