// Adding 1,000 pictures to the main window's strip: the memory it takes, and whether a late
// AddPicture costs more than an early one. Each picture is a 640 × 480 still as the camera
// writes them; the window runs modally as in the program (offscreen platform).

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

constexpr int kPictures = 1000;
constexpr int kDistinctFiles = 20;
constexpr int kSample = 20;  // AddPicture calls averaged at the start and at the end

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
        std::vector<double> calls, withRedraw;
        for (int i = 0; i < kPictures; ++i) {
            const Clock::time_point start = Clock::now();
            dialog.AddPicture(stills[i % kDistinctFiles]);
            const Clock::time_point added = Clock::now();
            // What the user waits for: the strip laid out and drawn again.
            QApplication::processEvents();
            dialog.repaint();
            calls.push_back(std::chrono::duration<double, std::micro>(added - start).count());
            withRedraw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        const long after = ResidentKilobytes();
        const auto slice = [](const std::vector<double>& all, bool last) {
            return last ? std::vector<double>(all.end() - kSample, all.end())
                        : std::vector<double>(all.begin(), all.begin() + kSample);
        };
        std::printf("%d pictures added: resident memory grew by %.1f MB\n", kPictures,
                    (after - before) / 1024.0);
        std::printf("AddPicture, median of the first %d: %.0f us, of the last %d: %.0f us (ratio %.2f)\n",
                    kSample, Median(slice(calls, false)), kSample, Median(slice(calls, true)),
                    Median(slice(calls, true)) / Median(slice(calls, false)));
        std::printf("with layout and redraw, first %d: %.0f us, last %d: %.0f us (ratio %.2f)\n", kSample,
                    Median(slice(withRedraw, false)), kSample, Median(slice(withRedraw, true)),
                    Median(slice(withRedraw, true)) / Median(slice(withRedraw, false)));
        dialog.close();
    });
    dialog.DoModal();
    return 0;
}
