// Reading order and accuracy on pages of many layouts: one to three columns, headings
// across them, Chinese lines with English in them, dense character grids and tables, in
// Simplified, Traditional and English, serif and sans, each as a flat scan (300 dpi) and as
// an 8 MP photograph (perspective, lamp fall-off, blur, noise, JPEG). Per page, the
// character error rate of this program's recognition (its black-and-white image, its
// language option, its reading order from the word list) beside tesseract's default page
// analysis (psm 3) and a single column (psm 4), both reading the still itself in the page's
// language, as a user running tesseract would. A held-out part, made with other seeds and
// fonts, is reported apart: nothing was tuned on it.
// Goal: the program at most the better of the two on every page, and at most 0.02 on every
// page but the tables.
//
//   bench_layout [--work DIR] [--jobs N] [--only PART] [--tuning] [--straighten]
// DIR keeps the pages and every result (a later run reuses the tesseract results found
// there); by default a temporary folder. PART: only the pages whose name holds it (a name
// or part of one, "-scan" or "-photo" at its end for one kind). --tuning leaves the
// held-out pages out, so that a change can be judged without looking at them.
// --straighten also reads each picture as the page finder straightens it (拉直裁切), as
// one more column.
//   bench_layout --read PICTURE LANGUAGE
// prints the program's text of any picture (LANGUAGE as the dialog numbers it: 0
// Simplified, 1 Traditional, 2 English).

#include "LayoutPages.h"
#include "PagePhotograph.h"

#include "library/CapturePaths.h"
#include "ocr/OcrRun.h"
#include "ocr/OrderedResult.h"
#include "ocr/RecognitionImage.h"
#include "ocr/Utf8TextFile.h"
#include "page/PageStraightener.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr double kGoal = 0.02;
constexpr int kScanWidth = 2480;
constexpr int kPhotoSheetWidth = 1660;
constexpr int kScanQuality = 90;

struct CPageDesign {
    const char* name;
    EPageLayout layout;
    EPageScript script;
    const char* font;
    double gutterMm;
    double points;
    quint32 seed;
    bool heldOut;
};

const CPageDesign kPages[] = {
    {"sc-one-sans", EPageLayout::OneColumn, EPageScript::Simplified, "Noto Sans CJK SC", 8, 10, 1, false},
    {"sc-one-serif", EPageLayout::OneColumn, EPageScript::Simplified, "Noto Serif CJK SC", 8, 10, 2, false},
    {"sc-two-serif", EPageLayout::TwoColumns, EPageScript::Simplified, "Noto Serif CJK SC", 8, 10, 3, false},
    {"tc-three-sans", EPageLayout::ThreeColumns, EPageScript::Traditional, "Noto Sans CJK TC", 6, 10, 4,
     false},
    {"tc-one-serif", EPageLayout::OneColumn, EPageScript::Traditional, "Noto Serif CJK TC", 8, 10, 5, false},
    {"sc-mixed-sans", EPageLayout::MixedLines, EPageScript::Simplified, "Noto Sans CJK SC", 8, 10, 6, false},
    {"sc-articles-sans", EPageLayout::TwoArticles, EPageScript::Simplified, "Noto Sans CJK SC", 7, 10, 7,
     false},
    {"sc-table-sans", EPageLayout::Table, EPageScript::Simplified, "Noto Sans CJK SC", 8, 10, 8, false},
    {"en-two-serif", EPageLayout::TwoColumns, EPageScript::English, "Nimbus Roman", 8, 10, 9, false},
    {"en-three-sans", EPageLayout::ThreeColumns, EPageScript::English, "DejaVu Sans", 6, 9, 10, false},
    {"en-one-sans", EPageLayout::OneColumn, EPageScript::English, "Nimbus Sans", 8, 10, 11, false},
    // Held out: other seeds, other fonts, other gutters and sizes.
    {"sc-one-fallback", EPageLayout::OneColumn, EPageScript::Simplified, "Droid Sans Fallback", 8, 10, 1001,
     true},
    {"sc-two-mono", EPageLayout::TwoColumns, EPageScript::Simplified, "Noto Sans Mono CJK SC", 5, 10.5, 1002,
     true},
    {"tc-two-hk-serif", EPageLayout::TwoColumns, EPageScript::Traditional, "Noto Serif CJK HK", 7, 10, 1003,
     true},
    {"tc-mixed-hk-sans", EPageLayout::MixedLines, EPageScript::Traditional, "Noto Sans CJK HK", 8, 10.5, 1004,
     true},
    {"sc-three-fallback", EPageLayout::ThreeColumns, EPageScript::Simplified, "Droid Sans Fallback", 5, 9,
     1005, true},
    {"en-two-c059", EPageLayout::TwoColumns, EPageScript::English, "C059", 6, 10, 1006, true},
    {"tc-table-hk", EPageLayout::Table, EPageScript::Traditional, "Noto Sans CJK HK", 8, 10, 1007, true},
    {"sc-articles-serif", EPageLayout::TwoArticles, EPageScript::Simplified, "Noto Serif CJK SC", 6, 11, 1008,
     true},
};

int LanguageOf(EPageScript script)
{
    switch (script) {
        case EPageScript::Simplified:
            return kSimplifiedChinese;
        case EPageScript::Traditional:
            return kTraditionalChinese;
        default:
            return kEnglish;
    }
}

// What a user would type: the page's language alone.
QStringList PlainLanguage(EPageScript script)
{
    const QString name = OcrLanguageName(LanguageOf(script));
    return name.isEmpty() ? QStringList{} : QStringList{QStringLiteral("-l"), name};
}

struct CImageJob {
    const CPageDesign* design;
    QString still;
    QString printed;
    bool photo;
    double program = -1, psm3 = -1, psm4 = -1;
    double straightened = -1;  // with --straighten: the program on the page finder's page
};

bool RunTesseract(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(RecognitionProgramPath(), arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

QString ReadText(const QString& path)
{
    QString text;
    ReadUtf8TextFile(path, text);
    return text;
}

// tesseract on the still, as a user runs it; reused when a result is there.
double BaselineRate(const CImageJob& job, const QString& mode, const QStringList& options)
{
    const QString base = job.still + u'.' + mode;
    if (!QFile::exists(base + QStringLiteral(".txt")))
        RunTesseract(QStringList{job.still, base} << PlainLanguage(job.design->script) << options);
    return CharacterErrorRate(job.printed, ReadText(base + QStringLiteral(".txt")));
}

// This program's way: its black-and-white image, its options, its reading order.
double ProgramRate(const CImageJob& job)
{
    const QString image = job.still + QStringLiteral(".bw.jpg");
    const QString base = job.still + QStringLiteral(".program");
    const COcrRun run = BuildOcrRun(job.still, image, base, LanguageOf(job.design->script));
    if (!QFile::exists(run.programWordListPath)) {
        if (MakeRecognitionImage(job.still, image) != RecognitionImageResult::Written)
            return 1;
        RunTesseract(run.arguments);
    }
    if (PutResultInReadingOrder(run) != EOrderedResult::Ordered)
        return 1;
    return CharacterErrorRate(job.printed, ReadText(run.programResultPath));
}

// This program's way on the page that the page finder straightens out of the still (the
// still itself where it finds none): whether straightening first would help recognition.
double StraightenedRate(const CImageJob& job)
{
    const QString straight = job.still + QStringLiteral(".straight.jpg");
    if (!QFile::exists(straight)) {
        const QImage still(job.still);
        const std::optional<page::PageCorners> corners = page::FindPageIn(still);
        const QImage page = corners ? page::StraightenedPage(still, *corners) : still;
        if (page.isNull() || !page.save(straight, "JPEG", page::kStraightenedQuality))
            return 1;
    }
    CImageJob straightened = job;
    straightened.still = straight;
    return ProgramRate(straightened);
}

// The program's reading of any picture, printed: to try it on a photograph of one's own.
int ReadPicture(const QString& picture, int language)
{
    // Kept, with the image and the word list the text was made from, for a look at them.
    QTemporaryDir folder;
    folder.setAutoRemove(false);
    std::fprintf(stderr, "image and word list in %s\n", qPrintable(folder.path()));
    const QString image = folder.filePath(QStringLiteral("bw.jpg"));
    const COcrRun run = BuildOcrRun(picture, image, folder.filePath(QStringLiteral("result")), language);
    if (MakeRecognitionImage(picture, image) != RecognitionImageResult::Written ||
        !RunTesseract(run.arguments) || PutResultInReadingOrder(run) != EOrderedResult::Ordered)
        return 1;
    std::printf("%s", qPrintable(ReadText(run.programResultPath)));
    return 0;
}

QList<CImageJob> MakeImages(const QString& folder, const QString& only, bool tuningOnly)
{
    QList<CImageJob> jobs;
    for (const CPageDesign& design : kPages) {
        if (tuningOnly && design.heldOut)
            continue;
        QString name = only;
        name.remove(QStringLiteral("-scan")).remove(QStringLiteral("-photo"));
        if (!QString::fromUtf8(design.name).contains(name))
            continue;
        CLayoutOptions options;
        options.layout = design.layout;
        options.script = design.script;
        options.bodyFont = QString::fromUtf8(design.font);
        options.gutterMm = design.gutterMm;
        options.bodyPoints = design.points;
        options.seed = design.seed;
        const CLayoutPage page = LayOutPage(options);
        for (const bool photo : {false, true}) {
            if ((photo && only.endsWith(u"-scan")) || (!photo && only.endsWith(u"-photo")))
                continue;
            CImageJob job{
                &design,
                QDir(folder).filePath(QString::fromUtf8(design.name) +
                                      (photo ? QStringLiteral("-photo.jpg") : QStringLiteral("-scan.jpg"))),
                page.text, photo};
            QFile printed(job.still + QStringLiteral(".printed.txt"));
            if (printed.open(QIODevice::WriteOnly))
                printed.write(page.text.toUtf8());
            if (!QFile::exists(job.still)) {
                if (photo) {
                    CPhotoLook look;
                    look.seed = design.seed;
                    look.blurSigma = design.heldOut ? 1.6 : 1.3;
                    QFile file(job.still);
                    if (!file.open(QIODevice::WriteOnly) ||
                        file.write(PhotographSheet(DrawPage(page, kPhotoSheetWidth), look)) < 0)
                        continue;
                } else if (!DrawPage(page, kScanWidth).save(job.still, "JPEG", kScanQuality)) {
                    continue;
                }
            }
            jobs << job;
        }
    }
    return jobs;
}

void RunAll(QList<CImageJob>& jobs, int parallel, bool straighten)
{
    const int tasks = straighten ? 4 : 3;
    std::atomic<qsizetype> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < parallel; ++i) {
        workers.emplace_back([&] {
            for (qsizetype task; (task = next++) < jobs.size() * tasks;) {
                CImageJob& job = jobs[task / tasks];
                switch (task % tasks) {
                    case 0:
                        job.program = ProgramRate(job);
                        break;
                    case 1:
                        job.psm3 = BaselineRate(job, QStringLiteral("psm3"), {});
                        break;
                    case 2:
                        job.psm4 = BaselineRate(job, QStringLiteral("psm4"),
                                                {QStringLiteral("--psm"), QStringLiteral("4")});
                        break;
                    default:
                        job.straightened = StraightenedRate(job);
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}

int Report(const QList<CImageJob>& jobs, bool heldOut, bool straighten)
{
    std::printf("\n%s\n| page | kind | program | psm 3 | psm 4 | goal met |%s\n|---|---|---|---|---|---|%s\n",
                heldOut ? "Held-out pages" : "Tuning pages", straighten ? " straightened first |" : "",
                straighten ? "---|" : "");
    int missed = 0;
    for (const CImageJob& job : jobs) {
        if (job.design->heldOut != heldOut)
            continue;
        const bool table = job.design->layout == EPageLayout::Table;
        const bool met =
            job.program <= std::min(job.psm3, job.psm4) + 1e-9 && (table || job.program <= kGoal);
        missed += !met;
        std::printf("| %s | %s | %.4f | %.4f | %.4f | %s |", job.design->name, job.photo ? "photo" : "scan",
                    job.program, job.psm3, job.psm4, met ? "yes" : "no");
        if (straighten)
            std::printf(" %.4f |", job.straightened);
        std::printf("\n");
    }
    return missed;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One thread a run: the runs go side by side instead.
    qputenv("OMP_THREAD_LIMIT", "1");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    QTemporaryDir temporary;
    QString folder = temporary.path();
    int parallel = qMax(1, int(std::thread::hardware_concurrency()) / 2);
    QString only;
    const bool tuningOnly = arguments.removeAll(QStringLiteral("--tuning")) > 0;
    const bool straighten = arguments.removeAll(QStringLiteral("--straighten")) > 0;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--work")
            folder = arguments[i + 1];
        else if (arguments[i] == u"--only")
            only = arguments[i + 1];
        else if (arguments[i] == u"--jobs")
            parallel = arguments[i + 1].toInt();
    }
    if (arguments.size() == 4 && arguments[1] == u"--read")
        return ReadPicture(arguments[2], arguments[3].toInt());
    QDir().mkpath(folder);
    QList<CImageJob> jobs = MakeImages(folder, only, tuningOnly);
    std::printf("%lld pictures in %s, %d runs at a time\n", qlonglong(jobs.size()), qPrintable(folder),
                parallel);
    std::fflush(stdout);
    RunAll(jobs, parallel, straighten);
    const int missed = Report(jobs, false, straighten) + Report(jobs, true, straighten);
    std::printf("\n%d pictures missed the goal\n", missed);
    return missed == 0 ? 0 : 1;
}
