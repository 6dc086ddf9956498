// How long the main window takes to repaint its preview and to turn the current picture,
// side by side in one run with the ways each was done before and with libjpeg's own tools
// on the same files:
//
// - the first paint of a picture (made current, or its file changed) reads its file and
//   decodes it at the preview's size: against that same read and decode done directly, as
//   every repaint did before the preview was kept, and against djpeg at that scale;
// - a repeated paint shows the kept preview: against a whole decode of the file;
// - the heap the kept preview holds, against one preview-sized image;
// - a quarter turn through the rotate command: a still, and a 6000 × 4000 photo against
//   jpegtran's perfect lossless rotation of the same file.
//
//   bench_pictures [REPETITIONS]

#include "HeapMeter.h"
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

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

using namespace photobench;

namespace {

constexpr double kGoalMostShareOfWholeDecode = 0.05;
constexpr double kGoalFirstPaintMostTimesBefore = 1.1;
constexpr double kGoalMostTimesDjpeg = 1.1;
constexpr double kGoalMostPreviewImages = 1.05;  // a little room for the heap's bookkeeping
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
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

// Gives the file another modification time, as a program that rewrites it would.
void Touch(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    info.st_mtim.tv_sec += 1;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot touch %s", qPrintable(path));
}

void PrintSpread(const char* label, const SSpread& ms, const QString& note = QString())
{
    std::printf("  %-40s %9.2f ms   (min %.2f, max %.2f)  %s\n", label, ms.median, ms.min, ms.max,
                qPrintable(note));
}

void PrintRatio(const char* what, const SSpread& ratio, double goal)
{
    std::printf("  %-40s %9.4f      (min %.4f, max %.4f)  goal <= %.2f: %s\n", what, ratio.median, ratio.min,
                ratio.max, goal, Verdict(ratio.median <= goal));
}

// The heap that showing `index` holds once its preview is kept: the still's small preview
// is shown first, and what grows from there is the photo's preview less the still's.
void BenchPreviewMemory(CBenchDlg& dialog, int index)
{
    dialog.MakeCurrent(0);
    const qint64 stillBytes = dialog.Preview()->Picture().sizeInBytes();
    const std::int64_t before = heapmeter::LiveBytes();
    dialog.MakeCurrent(index);
    for (int i = 0; i < 3; ++i)
        dialog.RepaintPreview();
    const double held = double(heapmeter::LiveBytes() - before + stillBytes);
    const double image = double(dialog.Preview()->Picture().sizeInBytes());
    const double images = held / image;
    std::printf("  %-40s %9.2f MB   %.2f preview images of %.2f MB, goal <= %.2f: %s\n",
                "heap held for the preview", held / kBytesPerMegabyte, images, image / kBytesPerMegabyte,
                kGoalMostPreviewImages, Verdict(images <= kGoalMostPreviewImages));
}

void BenchPhotoPreview(CBenchDlg& dialog, const QString& photo, int index, int repetitions)
{
    dialog.MakeCurrent(index);
    const QString scale = ScaleOfPreview(dialog, photo);
    std::printf("  decoded at %s (%d x %d)\n", qPrintable(scale), dialog.Preview()->Picture().width(),
                dialog.Preview()->Picture().height());

    // The first paint after the file changed, against the same paint as it was before the
    // preview was kept: the file read and decoded at the preview's size, then painted.
    const SPaired first = RunPaired(
        repetitions,
        [&] {
            Touch(photo);
            dialog.RepaintPreview();
        },
        [&] {
            dialog.Preview()->SetPicture(CPictureReader(photo).Read(dialog.Preview()->PixelSize()));
            dialog.Preview()->repaint();
        });
    PrintSpread("first paint (file changed)", first.a);
    PrintSpread("read, decode and paint as before", first.b);
    PrintRatio("first paint / before", first.ratio, kGoalFirstPaintMostTimesBefore);

    dialog.MakeCurrent(index);
    const SPaired repeated = RunPaired(
        repetitions, [&] { dialog.RepaintPreview(); }, [&] { CPictureReader(photo).Read(); });
    PrintSpread("repeated paint (kept preview)", repeated.a);
    PrintSpread("whole decode of the file", repeated.b);
    PrintRatio("repeated paint / whole decode", repeated.ratio, kGoalMostShareOfWholeDecode);

    const SPaired tool = RunPaired(
        repetitions,
        [&] {
            Touch(photo);
            dialog.RepaintPreview();
        },
        [&] {
            RunTool("djpeg", {QStringLiteral("-scale"), scale, QStringLiteral("-outfile"),
                              QStringLiteral("/dev/null"), photo});
        });
    PrintSpread(qPrintable(QStringLiteral("djpeg -scale %1 process").arg(scale)), tool.b);
    PrintRatio("first paint / djpeg", tool.ratio, kGoalMostTimesDjpeg);
    BenchPreviewMemory(dialog, index);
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
    const double stillRepaintMs = MedianMs(repetitions, [&] {
        Touch(still);
        dialog.RepaintPreview();
    });
    std::printf("%-42s %9.2f ms   goal <= %.1f ms: %s\n", "first paint, 640 x 480 still", stillRepaintMs,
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
