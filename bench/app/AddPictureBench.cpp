// Adding 10,000 pictures to the main window's strip: the memory it takes, and whether a late
// add costs more than an early one (goal: the last tenth within 10 % of the first). Each
// picture is a 640 × 480 still as the camera writes them; the window runs modally as in
// the program (offscreen platform), and each add is timed with the layout and the paints
// it sets off itself.

#include "app/ScannerDlg.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 10000;
constexpr int kDistinctFiles = 20;
constexpr int kSample = kPictures / 10;  // the first and the last tenth
constexpr double kGoalMostLastOverFirst = 1.10;

long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QStringList WriteStills(const QTemporaryDir& folder)
{
    QStringList paths;
    for (int i = 0; i < kDistinctFiles; ++i) {
        QImage still(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < still.height(); ++y)
            for (int x = 0; x < still.width(); ++x)
                still.setPixel(x, y, qRgb((x + i * 13) & 255, (y * 2) & 255, (x ^ y) & 255));
        const QString path = folder.filePath(QStringLiteral("%1.jpg").arg(i));
        still.save(path, "JPEG", 75);
        paths << path;
    }
    return paths;
}

struct SSpread {
    double min, median, max;
};

SSpread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void PrintTenths(const char* what, const std::vector<double>& all)
{
    const SSpread first = SpreadOf(std::vector<double>(all.begin(), all.begin() + kSample));
    const SSpread last = SpreadOf(std::vector<double>(all.end() - kSample, all.end()));
    const double ratio = last.median / first.median;
    std::printf(
        "%s, first %d: median %.0f us (min %.0f, max %.0f); last %d: median %.0f us (min %.0f, max %.0f)\n",
        what, kSample, first.median, first.min, first.max, kSample, last.median, last.min, last.max);
    std::printf("  last tenth / first tenth: %.2f, goal <= %.2f: %s\n", ratio, kGoalMostLastOverFirst,
                ratio <= kGoalMostLastOverFirst ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QStringList stills = WriteStills(folder);

    CScannerDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::processEvents();
        const long before = ResidentKilobytes();
        std::vector<double> calls, withPaints;
        for (int i = 0; i < kPictures; ++i) {
            const Clock::time_point start = Clock::now();
            dialog.AddPicture(stills[i % kDistinctFiles]);
            const Clock::time_point added = Clock::now();
            // What the user waits for: the strip laid out and what the add dirtied drawn.
            QApplication::processEvents();
            QApplication::processEvents();
            calls.push_back(std::chrono::duration<double, std::micro>(added - start).count());
            withPaints.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        const long after = ResidentKilobytes();
        std::printf("%d pictures added: resident memory grew by %.1f MB\n", kPictures,
                    (after - before) / 1024.0);
        PrintTenths("AddPicture", calls);
        PrintTenths("with layout and paints", withPaints);
        dialog.close();
    });
    dialog.DoModal();
    return 0;
}
