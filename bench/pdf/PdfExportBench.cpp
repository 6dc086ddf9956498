// The searchable PDF's goals, side by side in one process on the offscreen platform with the
// real recognition program:
// - time: the whole export of five pages through the main window ("导出PDF文件", the
//   language dialog answered at once, the save dialog through the seam, the closing box),
//   in Simplified Chinese and in English, against the run a user would make instead: the
//   recognition program alone, given the list of the same pictures, writing its own PDF
//   (`tesseract list.txt out -l chi_sim pdf`), as the user runs it (its own thread count);
// - the longest time the GUI thread's event loop went without turning during an export;
// - the file's size against the PDF the program writes itself for the same pictures;
// - memory over a 50-page export of small pictures: what the process holds after 10 pages
//   and after 50;
// - 20 pages through the window on 8 and on 2 cores (the process's affinity limited, as
//   `taskset -c` does), against `tesseract list.txt out -l chi_sim pdf` on the same cores.

#include "GuiStallMeter.h"
#include "LanguageChoice.h"
#include "PdfTestPages.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "ocr/RecognitionThreads.h"
#include "pdf/PdfExport.h"
#include "platform/Commands.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kPages = 5;
constexpr int kMemoryPages = 50;
constexpr int kTickMs = 1;
constexpr double kCostGoal = 1.10;
constexpr double kSizeGoal = 1.05;
constexpr double kGapGoalMs = 50.0;
constexpr int kCorePages = 20;
constexpr int kCoreRounds = 3;
const QSize kCorePageSize(1200, 900);
constexpr int kCoreTextPixels = 32;
constexpr int kCoreLines = 10;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Min(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

void PrintRatios(const char* what, const std::vector<double>& ratios, double goal)
{
    std::printf("  %-40s min %.3f  median %.3f  max %.3f   (goal <= %.2f: %s)\n", what, Min(ratios),
                Median(ratios), Max(ratios), goal, Median(ratios) <= goal ? "met" : "NOT met");
}

struct CLanguage {
    const char* name;
    int choice;             // the language dialog's radio button
    QStringList arguments;  // the program's language option
    QStringList lines;
};

// Each page a turn of the language's lines, so no two pages read alike.
QStringList MakePictures(const QTemporaryDir& folder, const QString& name, int count, QSize size,
                         int pixelSize, const QStringList& lines)
{
    QStringList pictures;
    for (int i = 0; i < count; ++i) {
        QStringList text = lines;
        std::rotate(text.begin(), text.begin() + i % text.size(), text.end());
        if (size.height() <= 300)
            text = QStringList{text.first()};
        pictures << folder.filePath(QStringLiteral("%1%2.jpg").arg(name).arg(i));
        RenderTextPage(text, pixelSize, size).image.save(pictures.last(), "JPEG", 85);
    }
    return pictures;
}

struct WindowRun {
    double ms = 0;
    double longestGapMs = 0;
};

// Chooses "导出PDF文件" for every picture of the strip, answers the language dialog at once,
// and waits for the closing box, watching the event loop turn every millisecond.
WindowRun ExportThroughTheWindow(CScannerDlg& dialog, RecordingModalSeam& user, const QString& target,
                                 int choice)
{
    const qsizetype boxesBefore = user.boxes().size();
    user.answerFileDialogs({target});
    QFile::remove(target);
    QElapsedTimer clock;
    QEventLoop loop;
    CGuiStallMeter stalls(kTickMs, [&] {
        AnswerLanguageDialog(choice);
        if (user.boxes().size() > boxesBefore)
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        platform::PostCommand(&dialog, res::ID_FILE_EXPORT_PDF);
    });
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    stalls.Stop();
    return {ms, stalls.LongestGapMs()};
}

QString WriteList(const QTemporaryDir& folder, const QString& name, const QStringList& pictures)
{
    const QString list = folder.filePath(name + QStringLiteral(".txt"));
    QFile listFile(list);
    listFile.open(QIODevice::WriteOnly);
    listFile.write((pictures.join(u'\n') + u'\n').toUtf8());
    return list;
}

// The program alone on the list, as a user runs it: its own environment (or, `threads` > 0,
// that thread count), its own PDF.
double RunDirectly(const QString& list, const QString& base, const QStringList& language, int threads = 0)
{
    QElapsedTimer clock;
    clock.start();
    QProcess program;
    if (threads > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QString::number(threads));
        program.setProcessEnvironment(environment);
    }
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(RecognitionProgramPath(),
                  QStringList{list, base} + language + QStringList{QStringLiteral("pdf")});
    program.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

qint64 ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

void MeasureTimeAndSize(CScannerDlg& dialog, RecordingModalSeam& user, const QTemporaryDir& folder,
                        const CLanguage& language)
{
    const QString name = QString::fromLatin1(language.name);
    const QStringList pictures = MakePictures(folder, name, kPages, QSize(1000, 700), 36, language.lines);
    for (const QString& picture : pictures)
        dialog.AddPicture(picture);
    const QString target = folder.filePath(name + QStringLiteral("-export.pdf"));
    const QString base = folder.filePath(name + QStringLiteral("-own"));
    const QString list = WriteList(folder, name, pictures);
    ExportThroughTheWindow(dialog, user, target, language.choice);  // warms the caches for both ways
    std::vector<double> window, direct, ratios, gaps, sameThreads, sameRatios;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating which way goes first, so neither always follows the other.
        if (round % 2)
            direct.push_back(RunDirectly(list, base, language.arguments));
        const WindowRun run = ExportThroughTheWindow(dialog, user, target, language.choice);
        window.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
        if (round % 2 == 0)
            direct.push_back(RunDirectly(list, base, language.arguments));
        ratios.push_back(window.back() / direct.back());
        // The same, with recognition's thread count for the load: what the export's runs
        // save beyond the threads.
        sameThreads.push_back(RunDirectly(list, base, language.arguments, RecognitionThreadCount()));
        sameRatios.push_back(window.back() / sameThreads.back());
    }
    std::printf("%s: export of %d pages of 1000x700, %d rounds, side by side:\n", language.name, kPages,
                kRounds);
    std::printf("  export through the window        median %8.1f ms\n", Median(window));
    std::printf("  program alone on the list, PDF   median %8.1f ms\n", Median(direct));
    std::printf("  program alone, recognition's threads median %8.1f ms\n", Median(sameThreads));
    PrintRatios("export / program alone", ratios, kCostGoal);
    PrintRatios("export / program, recognition's threads", sameRatios, kCostGoal);
    std::printf("  longest GUI event-loop gap       %8.1f ms (goal <= %.0f ms: %s)\n", Max(gaps), kGapGoalMs,
                Max(gaps) <= kGapGoalMs ? "met" : "NOT met");
    const double ours = QFileInfo(target).size();
    const double own = QFileInfo(base + QStringLiteral(".pdf")).size();
    std::printf(
        "  file size: export %.0f bytes, the program's own PDF %.0f bytes, ratio %.3f (goal <= %.2f: %s)\n",
        ours, own, ours / own, kSizeGoal, ours / own <= kSizeGoal ? "met" : "NOT met");
    std::fflush(stdout);
}

void MeasureMemory(const QTemporaryDir& folder)
{
    CPdfExportRequest request;
    request.program = RecognitionProgramPath();
    request.pictures =
        MakePictures(folder, QStringLiteral("small"), kMemoryPages, QSize(480, 120), 28, EnglishLines());
    request.language = 2;  // English
    request.target = folder.filePath(QStringLiteral("fifty.pdf"));
    qint64 pictureBytes = 0;
    for (const QString& picture : request.pictures)
        pictureBytes += QFileInfo(picture).size();
    std::vector<qint64> resident(kMemoryPages + 1, 0);
    const std::atomic<bool> stop{false};
    const CPdfExportResult result =
        ExportSearchablePdf(request, stop, [&](int done) { resident[done] = ResidentKiB(); });
    const qint64 afterWrite = ResidentKiB();
    std::printf("memory over %d pages of 480x120 (%.0f KiB of pictures in all):\n", kMemoryPages,
                pictureBytes / 1024.0);
    std::printf(
        "  resident after page 10 %lld KiB, after page 50 %lld KiB (%+lld KiB, %.1f KiB a page); "
        "after writing %lld KiB; export %s\n",
        qlonglong(resident[10]), qlonglong(resident[kMemoryPages]),
        qlonglong(resident[kMemoryPages] - resident[10]),
        (resident[kMemoryPages] - resident[10]) / double(kMemoryPages - 10), qlonglong(afterWrite),
        result.status == EPdfExportStatus::Saved ? "saved" : "FAILED");
}

// The first `count` cores of the process's own, for this thread and what it starts from now
// on (the export's worker and the programs); false when there are fewer.
bool LimitCores(const cpu_set_t& all, int count)
{
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < count; ++core) {
        if (CPU_ISSET(core, &all)) {
            CPU_SET(core, &some);
            ++taken;
        }
    }
    return CPU_COUNT(&some) == count && ::sched_setaffinity(0, sizeof(some), &some) == 0;
}

// Fuller pages than the five above: ten lines of Chinese each, no two pages alike.
QStringList MakeFullPages(const QTemporaryDir& folder)
{
    QStringList pictures;
    const QStringList lines = ChineseLines();
    for (int i = 0; i < kCorePages; ++i) {
        QStringList text;
        for (int line = 0; line < kCoreLines; ++line)
            text << lines[(i + line) % lines.size()].mid(line % 3) + lines[(i + 2 * line) % lines.size()];
        pictures << folder.filePath(QStringLiteral("full%1.jpg").arg(i));
        RenderTextPage(text, kCoreTextPixels, kCorePageSize).image.save(pictures.last(), "JPEG", 85);
    }
    return pictures;
}

// 20 pages on `cores` cores: the export through the window against the program alone on
// the list, as a user runs it, alternating which goes first.
void MeasureCores(CScannerDlg& dialog, RecordingModalSeam& user, const QTemporaryDir& folder,
                  const QStringList& pictures, int cores, double goal)
{
    const QString target = folder.filePath(QStringLiteral("cores-export.pdf"));
    const QString base = folder.filePath(QStringLiteral("cores-own"));
    const QString list = WriteList(folder, QStringLiteral("cores"), pictures);
    const QStringList language{QStringLiteral("-l"), QStringLiteral("chi_sim")};
    std::vector<double> window, direct, ratios, single, singleRatios;
    for (int round = 0; round < kCoreRounds; ++round) {
        if (round % 2)
            direct.push_back(RunDirectly(list, base, language));
        window.push_back(ExportThroughTheWindow(dialog, user, target, res::IDC_SIMPLIFIED_CHINESE).ms);
        if (round % 2 == 0)
            direct.push_back(RunDirectly(list, base, language));
        ratios.push_back(window.back() / direct.back());
        // One program of one thread: what spreading the pages gains beyond the threads.
        single.push_back(RunDirectly(list, base, language, 1));
        singleRatios.push_back(window.back() / single.back());
    }
    std::printf("%d pages of %dx%d in Chinese on %d cores, %d rounds, side by side:\n", kCorePages,
                kCorePageSize.width(), kCorePageSize.height(), cores, kCoreRounds);
    std::printf("  export through the window        median %8.1f ms\n", Median(window));
    std::printf("  program alone on the list, PDF   median %8.1f ms\n", Median(direct));
    std::printf("  program alone, one thread        median %8.1f ms\n", Median(single));
    PrintRatios("export / program alone", ratios, goal);
    std::printf("  export / program alone, one thread   min %.3f  median %.3f  max %.3f\n", Min(singleRatios),
                Median(singleRatios), Max(singleRatios));
    std::fflush(stdout);
}

void MeasureOnCores(RecordingModalSeam& user, const QTemporaryDir& folder)
{
    struct CCores {
        int count;
        double goal;
    };
    constexpr CCores kCores[] = {{8, 0.5}, {2, 1.0}};
    cpu_set_t all;
    CPU_ZERO(&all);
    if (::sched_getaffinity(0, sizeof(all), &all) != 0)
        return;
    const QStringList pictures = MakeFullPages(folder);
    QFile::remove(StripStatePath());
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    QTimer::singleShot(0, &dialog, [&] {
        for (const QString& picture : pictures)
            dialog.AddPicture(picture);
        for (const CCores& cores : kCores) {
            if (!LimitCores(all, cores.count)) {
                std::printf("%d cores: not available to this process\n", cores.count);
                continue;
            }
            MeasureCores(dialog, user, folder, pictures, cores.count, cores.goal);
        }
        ::sched_setaffinity(0, sizeof(all), &all);
        dialog.done(platform::IDC_OK);
    });
    dialog.DoModal();
    platform::SetMainWindow(nullptr);
}

void MeasureLanguages(RecordingModalSeam& user, const QTemporaryDir& folder)
{
    const CLanguage languages[] = {
        {"chi_sim",
         res::IDC_SIMPLIFIED_CHINESE,
         {QStringLiteral("-l"), QStringLiteral("chi_sim")},
         ChineseLines()},
        {"eng", res::IDC_ENGLISH, {}, EnglishLines()},
    };
    // A main window of its own for each language, so its strip holds that language's pages.
    for (const CLanguage& language : languages) {
        // Each window's strip holds only its own pages, not the strip the last one kept.
        QFile::remove(StripStatePath());
        CScannerDlg dialog;
        platform::SetMainWindow(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            MeasureTimeAndSize(dialog, user, folder, language);
            dialog.done(platform::IDC_OK);
        });
        dialog.DoModal();
        platform::SetMainWindow(nullptr);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // Both ways run as they would for a user: the program alone with its own thread count,
    // the export with the one this program gives it.
    qunsetenv("OMP_THREAD_LIMIT");
    // A home of its own: the windows keep their strip, and recognition its record, in the
    // program's folder there, never in the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(ScannerFolder());
    QApplication application(argc, argv);
    QTemporaryDir folder;
    RecordingModalSeam user;
    // `--cores`: only the 20 pages on 8 and 2 cores.
    if (!application.arguments().contains(QStringLiteral("--cores"))) {
        MeasureLanguages(user, folder);
        MeasureMemory(folder);
    }
    MeasureOnCores(user, folder);
    return 0;
}
