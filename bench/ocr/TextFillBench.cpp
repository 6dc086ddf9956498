// How long the window is held while a huge recognized text goes into the text box: the
// longest gap between turns of the GUI thread's event loop (a 1 ms timer) while the text
// is filled a slice at a time, against setting it into the box at once. In the real main
// window's text box; offscreen platform. Texts: 50 MB of short lines, and 10 MB on one
// line (shown broken into lines of the longest length the box shows as one; the breaking
// runs on the worker thread and is timed apart).

#include "GuiStallMeter.h"

#include "app/ScannerDlg.h"
#include "ocr/TextBoxFill.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kTickMs = 1;
constexpr double kGapGoalMs = 50.0;
constexpr qsizetype kTextBytes = qsizetype(50) << 20;
// One line is laid out far more slowly per character than short lines are.
constexpr qsizetype kOneLineBytes = qsizetype(10) << 20;

QString ShortLines()
{
    const QByteArray line("the words of a long page, as the recognition program writes them\n");
    QByteArray bytes;
    bytes.reserve(kTextBytes + line.size());
    while (bytes.size() < kTextBytes)
        bytes += line;
    return QString::fromLatin1(bytes);
}

QString OneLine()
{
    return QString(kOneLineBytes, u'w');
}

struct Filled {
    double ms = 0;
    double longestGapMs = 0;
};

// Fills the box, watching the event loop turn every millisecond.
Filled FillInSlices(QPlainTextEdit* box, const QString& text)
{
    QElapsedTimer clock;
    QEventLoop loop;
    CGuiStallMeter stalls(kTickMs);
    clock.start();
    stalls.Start();
    auto* fill = new CTextBoxFill(box, text, [&] { loop.quit(); });
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    stalls.Stop();
    delete fill;
    return {ms, stalls.LongestGapMs()};
}

double SetAtOnce(QPlainTextEdit* box, const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    box->setPlainText(text);
    QApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

void Report(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-38s min %9.1f  median %9.1f  max %9.1f ms\n", name, values.front(),
                values[values.size() / 2], values.back());
}

void Measure(QPlainTextEdit* box, const char* name, const QString& text)
{
    std::vector<double> filled;
    std::vector<double> gaps;
    std::vector<double> broken;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QString shown = BreakLongLines(text);
        broken.push_back(clock.nsecsElapsed() / 1e6);
        box->clear();
        const Filled run = FillInSlices(box, shown);
        filled.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
    }
    std::printf("%s, %d rounds:\n", name, kRounds);
    Report("lines broken (worker thread)", broken);
    Report("filled in slices, whole time", filled);
    Report("longest GUI event-loop gap", gaps);
    const double worst = *std::max_element(gaps.begin(), gaps.end());
    std::printf("  goal: every gap <= %.0f ms: %s\n", kGapGoalMs, worst <= kGapGoalMs ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    QTimer::singleShot(0, &dialog, [&] {
        auto* box = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        // As in a run, the box has shown its progress text (and loaded its fonts) first.
        box->setPlainText(QStringLiteral("识别中，请稍等..."));
        QApplication::processEvents();
        const QString lines = ShortLines();
        Measure(box, "50 MB of short lines", lines);
        Measure(box, "10 MB on one line", OneLine());
        box->clear();
        std::printf("the old way, 50 MB of short lines set at once: the window held %.1f ms\n",
                    SetAtOnce(box, lines));
        box->clear();
        dialog.done(platform::IDC_OK);
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
    return 0;
}
