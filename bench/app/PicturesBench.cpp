// How long the main window takes to repaint its preview and to turn the current picture,
// side by side in one run with libjpeg's own tools on the same files:
//
// - a repaint of the preview reads the current picture's file again and decodes it at the
//   preview's size: against a whole decode of the file, and against djpeg at that scale
//   (and djpeg's whole decode, which shows how much any scaled decode can gain on a file
//   whose time goes into its Huffman codes);
// - a quarter turn through the rotate command: a still, and a 6000 × 4000 photo against
//   jpegtran's perfect lossless rotation of the same file.
//
//   bench_pictures [REPETITIONS]

#include "PhotoBench.h"

#include "app/ScannerDlg.h"
#include "library/PictureReader.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace photobench;

namespace {

constexpr double kGoalMostShareOfWholeDecode = 0.25;
constexpr double kGoalMostTimesDjpeg = 1.1;
constexpr double kStillRepaintGoalMs = 5.0;
constexpr double kStillTurnGoalMs = 15.0;
constexpr double kGoalMostTimesJpegtran = 1.5;
constexpr int kEighths = 8;

// The window with its preview and rotate handlers reachable, driven as the program does.
class CBenchDlg : public CScannerDlg {
public:
    // A repaint of the window reads the preview again; the preview then paints itself.
    void RepaintPreview()
    {
        ShowPreview();
        Preview()->repaint();
    }
    void TurnRight() { OnCommand(res::IDC_ROTATE_RIGHT); }
    void MakeCurrent(int index)
    {
        auto* strip = control<platform::CListView>(res::IDC_PICTURE_LIST);
        strip->clearSelection();
        strip->item(index)->setSelected(true);
        OnClickPictureList();
        if (SelectedPicture() != index || Preview()->Picture().isNull())
            qFatal("picture %d is not shown", index);
    }
    platform::CPictureControl* Preview() const
    {
        return control<platform::CPictureControl>(res::IDC_PREVIEW);
    }
};

// The djpeg scale that matches the preview's decode of `path`.
QString ScaleOfPreview(const CBenchDlg& dialog, const QString& path)
{
    const int decodedWidth = dialog.Preview()->Picture().width();
    const int fullWidth = QImageReader(path).size().width();
    const int eighths = (decodedWidth * kEighths + fullWidth - 1) / fullWidth;
    return QStringLiteral("%1/%2").arg(eighths).arg(kEighths);
}

void BenchPhotoPreview(CBenchDlg& dialog, const QString& photo, int index, int repetitions)
{
    dialog.MakeCurrent(index);
    const QString scale = ScaleOfPreview(dialog, photo);
    const double repaintMs = MedianMs(repetitions, [&] { dialog.RepaintPreview(); });
    const double wholeMs = MedianMs(repetitions, [&] { CPictureReader(photo).Read(); });
    const double djpegMs = MedianMs(repetitions, [&] {
        RunTool("djpeg", {QStringLiteral("-scale"), scale, QStringLiteral("-outfile"),
                          QStringLiteral("/dev/null"), photo});
    });
    // The decoder's own bound: even at an eighth every Huffman code of the file is decoded.
    const double djpegWholeMs = MedianMs(repetitions, [&] {
        RunTool("djpeg", {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), photo});
    });
    const double share = repaintMs / wholeMs;
    const double timesDjpeg = repaintMs / djpegMs;
    std::printf("  %-40s %9.2f ms   decoded at %s (%d x %d)\n", "preview repaint", repaintMs,
                qPrintable(scale), dialog.Preview()->Picture().width(), dialog.Preview()->Picture().height());
    std::printf("  %-40s %9.2f ms   repaint takes %.2f of it, goal <= %.2f: %s\n", "whole decode of the file",
                wholeMs, share, kGoalMostShareOfWholeDecode, Verdict(share <= kGoalMostShareOfWholeDecode));
    std::printf("  %-40s %9.2f ms   repaint takes %.2fx, goal <= %.1fx: %s\n",
                qPrintable(QStringLiteral("djpeg -scale %1 process").arg(scale)), djpegMs, timesDjpeg,
                kGoalMostTimesDjpeg, Verdict(timesDjpeg <= kGoalMostTimesDjpeg));
    std::printf("  %-40s %9.2f ms   djpeg's own scaled share: %.2f\n", "djpeg whole-size process",
                djpegWholeMs, djpegMs / djpegWholeMs);
}

void BenchPhotoTurn(CBenchDlg& dialog, const QTemporaryDir& dir, const QString& photo, int index,
                    int repetitions)
{
    dialog.MakeCurrent(index);
    const QString turned = dir.filePath(QStringLiteral("jpegtran-out.jpg"));
    const double turnMs = MedianMs(repetitions, [&] { dialog.TurnRight(); });
    const double jpegtranMs = MedianMs(repetitions, [&] {
        RunTool("jpegtran", {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-perfect"),
                             QStringLiteral("-outfile"), turned, photo});
    });
    const double times = turnMs / jpegtranMs;
    std::printf("  %-40s %9.2f ms\n", "quarter turn (rotate command)", turnMs);
    std::printf("  %-40s %9.2f ms   turn takes %.2fx, goal <= %.1fx: %s\n",
                "jpegtran -rotate 90 -perfect process", jpegtranMs, times, kGoalMostTimesJpegtran,
                Verdict(times <= kGoalMostTimesJpegtran));
}

void Bench(CBenchDlg& dialog, int repetitions)
{
    QTemporaryDir dir;
    const QString still =
        WriteJpeg(dir, QStringLiteral("still.jpg"), kStillSize, kStillQuality, kStillNoiseAmplitude);
    dialog.AddPicture(still);
    std::printf("median of %d runs each; preview control %d x %d px\n", repetitions,
                dialog.Preview()->PixelSize().width(), dialog.Preview()->PixelSize().height());

    dialog.MakeCurrent(0);
    const double stillRepaintMs = MedianMs(repetitions, [&] { dialog.RepaintPreview(); });
    std::printf("%-42s %9.2f ms   goal <= %.1f ms: %s\n", "preview repaint, 640 x 480 still", stillRepaintMs,
                kStillRepaintGoalMs, Verdict(stillRepaintMs <= kStillRepaintGoalMs));
    const double stillTurnMs = MedianMs(repetitions, [&] { dialog.TurnRight(); });
    std::printf("%-42s %9.2f ms   goal <= %.1f ms: %s\n", "quarter turn, 640 x 480 still", stillTurnMs,
                kStillTurnGoalMs, Verdict(stillTurnMs <= kStillTurnGoalMs));

    int index = 1;
    for (const SPhoto& kind : kPhotos) {
        const QString photo = WriteJpeg(dir, QString::fromLatin1(kind.description) + ".jpg", kPhotoSize,
                                        kPhotoQuality, kind.noiseAmplitude);
        dialog.AddPicture(photo);
        std::printf("\n%s: %d x %d at quality %d, %lld bytes\n", kind.description, kPhotoSize.width(),
                    kPhotoSize.height(), kPhotoQuality, QFileInfo(photo).size());
        BenchPhotoPreview(dialog, photo, index, repetitions);
        BenchPhotoTurn(dialog, dir, photo, index, repetitions);
        ++index;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repetitions = Repetitions(argc, argv);
    CBenchDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
        Bench(dialog, repetitions);
        dialog.done(0);
    });
    dialog.DoModal();
    return 0;
}
