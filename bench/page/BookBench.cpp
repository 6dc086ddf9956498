// The book benchmark. It draws open books (tests/page/BookPhoto.h): spreads and single
// pages in English, Simplified and Traditional Chinese, sans and serif, curled from not at
// all to strongly, with the gutter's shadow, the facing page showing and pages running
// off the frame. Each spread goes through 书页拆分 (SplitSpreadFile), each single page
// through 拉直裁切 (StraightenPictureFile), and tesseract reads every page three ways:
// the program's page, the same page printed flat, and the raw photo's part that shows it.
// Two parts from separate seeds, faces, sizes and curls: the tuning part, looked at while
// tuning, and the held-out part, of which only these sums were seen. Last it times the
// flattening and the split of an 8-megapixel photo on one core.
//
// bench_book [--dump FOLDER] keeps the photos and the program's pages in FOLDER.
#include "BookPhoto.h"
#include "DocumentPhoto.h"

#include "page/BookPages.h"
#include "page/NewPicture.h"
#include "page/PageStraightener.h"

#include "library/PictureReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using booktest::Script;

constexpr int kRecognizersAtOnce = 4;
constexpr int kRecognitionDeadlineMs = 300000;
constexpr double kCurledGoal = 0.02;  // a curled page read within this of the flat one
constexpr int kTimingRuns = 5;
constexpr int k8MegapixelDpi = 270;
constexpr double kTimeGoalMs = 1000.0;

const Script kScripts[] = {Script::English, Script::Simplified, Script::Traditional};
const char* const kScriptNames[] = {"English", "Simplified", "Traditional"};

enum class Kind { Spread, FacingPage, SpreadOffFrame, PageOffFrame };
const char* const kKindNames[] = {"spread", "page+facing", "spread off frame", "page off frame"};

struct Part {
    const char* name;
    quint32 firstSeed;
    double curls[4];
    bool serifFirst;
    double pointSize;
    int dpi;
    double turn;
    bool condensed;  // the English faces' condensed cuts
};

const Part kParts[] = {
    {"tuning", 1, {0.0, 0.06, 0.12, 0.18}, false, 11.0, 150, 0.0, false},
    {"held-out", 100000, {0.0, 0.04, 0.09, 0.15}, true, 12.0, 170, 1.5, true},
};

struct Page {
    QString part;
    int script = 0;
    Kind kind = Kind::Spread;
    double curl = 0;
    QString family;
    QString text;
    QString files[3];  // raw photo's part, flat page, program's page (empty: none made)
    double cer[3] = {1, 1, 1};
};

QString FaceOf(const Part& part, Script script, bool serif)
{
    QString face = serif ? booktest::SerifOf(script) : booktest::SansOf(script);
    if (part.condensed && script == Script::English)
        face += QStringLiteral(" Condensed");
    return face;
}

bool Save(const QImage& image, const QString& path)
{
    return !image.isNull() && image.save(path);
}

// The photo of one recipe through the program: its pages' files, left to right.
QStringList ProgramPages(const QString& photoPath, bool spread)
{
    if (spread) {
        const page::SplitOutcome outcome = page::SplitSpreadFile(photoPath);
        return outcome.result == page::ESplitResult::Written ? QStringList{outcome.left, outcome.right}
                                                             : QStringList{QString(), QString()};
    }
    return {page::StraightenPictureFile(photoPath).path};
}

std::vector<Page> DrawPart(const Part& part, const QDir& folder)
{
    std::vector<Page> pages;
    quint32 seed = part.firstSeed;
    for (int s = 0; s < 3; ++s)
        for (int face = 0; face < 2; ++face)
            for (int c = 0; c < 4; ++c) {
                const Kind kind = Kind((c + face) % 4);
                booktest::BookRecipe recipe;
                recipe.script = kScripts[s];
                recipe.seed = seed++;
                recipe.family = FaceOf(part, recipe.script, (face == 1) != part.serifFirst);
                recipe.pointSize = part.pointSize;
                recipe.dpi = part.dpi;
                recipe.curl = part.curls[c];
                recipe.spread = kind == Kind::Spread || kind == Kind::SpreadOffFrame;
                recipe.facingPage = kind == Kind::FacingPage || kind == Kind::PageOffFrame;
                recipe.offFrame = kind == Kind::SpreadOffFrame || kind == Kind::PageOffFrame;
                recipe.gutter = 0.25 + 0.1 * c;
                recipe.turn = (seed % 2 ? 1 : -1) * part.turn;
                const booktest::BookPhoto photo = booktest::MakeBookPhoto(recipe);
                const QString stem =
                    folder.filePath(QStringLiteral("%1-%2").arg(QLatin1String(part.name)).arg(recipe.seed));
                QFile file(stem + QStringLiteral(".jpg"));
                if (!file.open(QIODevice::WriteOnly) || file.write(photo.jpeg) != photo.jpeg.size())
                    continue;
                file.close();
                const QStringList made = ProgramPages(file.fileName(), recipe.spread);
                for (std::size_t p = 0; p < photo.pages.size(); ++p) {
                    Page page;
                    page.part = QLatin1String(part.name);
                    page.script = s;
                    page.kind = kind;
                    page.curl = recipe.curl;
                    page.family = recipe.family;
                    page.text = photo.pages[p].text;
                    const QString pageStem = stem + QStringLiteral("-p%1").arg(p);
                    page.files[0] = pageStem + QStringLiteral("-raw.png");
                    page.files[1] = pageStem + QStringLiteral("-flat.png");
                    if (!Save(photo.photo.copy(photo.pages[p].inPhoto), page.files[0]) ||
                        !Save(photo.pages[p].flat, page.files[1]))
                        continue;
                    page.files[2] = made.value(qsizetype(p));
                    pages.push_back(page);
                }
            }
    return pages;
}

// tesseract's text of every file (an empty name reads as nothing), a few at a time.
QStringList Recognize(const QStringList& files, const QStringList& languages)
{
    QStringList texts(files.size());
    std::vector<std::pair<qsizetype, std::unique_ptr<QProcess>>> running;
    auto finishFirst = [&] {
        QProcess& process = *running.front().second;
        process.waitForFinished(kRecognitionDeadlineMs);
        texts[running.front().first] = QString::fromUtf8(process.readAllStandardOutput());
        running.erase(running.begin());
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].isEmpty())
            continue;
        if (running.size() == kRecognizersAtOnce)
            finishFirst();
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral("tesseract"),
                       {files[i], QStringLiteral("stdout"), QStringLiteral("-l"), languages[i],
                        QStringLiteral("--psm"), QStringLiteral("6")});
        running.emplace_back(i, std::move(process));
    }
    while (!running.empty())
        finishFirst();
    return texts;
}

// A curled page is read within kCurledGoal of the flat one; a flat page no worse than
// its raw photo.
bool MeetsGoal(const Page& page)
{
    if (page.curl > 0)
        return page.cer[2] <= page.cer[1] + kCurledGoal;
    return page.cer[2] <= page.cer[0] + 1e-9;
}

void Report(const std::vector<Page>& pages)
{
    std::printf("%-9s %-11s %-17s %-24s %5s | %7s %7s %7s | goal\n", "part", "script", "kind", "face", "curl",
                "raw", "flat", "program");
    for (const Page& page : pages)
        std::printf("%-9s %-11s %-17s %-24s %5.2f | %6.1f%% %6.1f%% %6.1f%% | %s\n", qPrintable(page.part),
                    kScriptNames[page.script], kKindNames[int(page.kind)], qPrintable(page.family), page.curl,
                    100 * page.cer[0], 100 * page.cer[1], 100 * page.cer[2],
                    MeetsGoal(page) ? "met" : "MISSED");
    for (const Part& part : kParts) {
        std::printf("\n%s part:\n", part.name);
        for (int curled = 0; curled < 2; ++curled)
            for (int s = 0; s < 3; ++s) {
                double sums[3] = {0, 0, 0}, worst = 0;
                int count = 0, met = 0;
                for (const Page& page : pages) {
                    if (page.part != QLatin1String(part.name) || page.script != s ||
                        (page.curl > 0) != bool(curled))
                        continue;
                    for (int k = 0; k < 3; ++k)
                        sums[k] += page.cer[k];
                    worst = std::max(worst, page.cer[2] - (curled ? page.cer[1] : page.cer[0]));
                    ++count;
                    met += MeetsGoal(page);
                }
                if (!count)
                    continue;
                std::printf(
                    "  %-7s %-11s %2d pages: mean CER raw %5.1f%%, flat %5.1f%%, program %5.1f%%; "
                    "worst program - %s %+5.1f%%; goal met on %d of %d\n",
                    curled ? "curled" : "flat", kScriptNames[s], count, 100 * sums[0] / count,
                    100 * sums[1] / count, 100 * sums[2] / count, curled ? "flat" : "raw", 100 * worst, met,
                    count);
            }
    }
}

void UseOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
}

template <typename Work>
double MedianMs(Work work)
{
    std::vector<double> times;
    for (int run = 0; run < kTimingRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The flattening and the split of an 8-megapixel photo of a strongly curled spread, and
// the anchor: reading the photo and writing it again, which any command that makes a
// picture of it does.
void TimeOn8Megapixels(const QDir& folder)
{
    UseOneCore();
    booktest::BookRecipe recipe;
    recipe.dpi = k8MegapixelDpi;
    recipe.curl = 0.12;
    recipe.seed = 7;
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(recipe);
    const QString path = folder.filePath(QStringLiteral("timing.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(photo.jpeg) != photo.jpeg.size())
        return;
    file.close();
    const QImage image = photo.photo;
    const std::optional<page::SpreadPages> pages = page::FindSpreadIn(image);
    if (!pages) {
        std::printf("\nthe 8-megapixel spread was not found\n");
        return;
    }
    const QImage onePage = page::StraightenedPage(image, (*pages)[1]);
    const double flatten = MedianMs([&] { page::FlattenedPage(onePage); });
    const double find = MedianMs([&] { page::FindSpreadIn(image); });
    const double split = MedianMs([&] {
        const page::SplitOutcome outcome = page::SplitSpreadFile(path);
        QFile::remove(outcome.left);
        QFile::remove(outcome.right);
    });
    const double straighten = MedianMs([&] {
        QFile::remove(page::WriteNewJpeg(folder.filePath(QStringLiteral("again.jpg")),
                                         CPictureReader(path).Read(), page::kStraightenedQuality));
    });
    std::printf(
        "\nOne core, median of %d, photo %d x %d (%.1f MP), its right page %d x %d:\n"
        "  finding the spread %.0f ms, flattening one page %.0f ms;\n"
        "  书页拆分 (read, find, straighten and flatten both pages, write both) %.0f ms;\n"
        "  the anchor, reading the photo and writing it again %.0f ms; ratio %.2f. Goal %.0f ms: %s\n",
        kTimingRuns, image.width(), image.height(), image.width() * image.height() / 1e6, onePage.width(),
        onePage.height(), find, flatten, split, straighten, split / straighten, kTimeGoalMs,
        split <= kTimeGoalMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QStringList arguments = app.arguments();
    const qsizetype dump = arguments.indexOf(QStringLiteral("--dump"));
    const QDir folder(dump > 0 && dump + 1 < arguments.size() ? arguments[dump + 1] : temporary.path());
    folder.mkpath(QStringLiteral("."));
    std::vector<Page> pages;
    for (const Part& part : kParts) {
        std::vector<Page> drawn = DrawPart(part, folder);
        pages.insert(pages.end(), drawn.begin(), drawn.end());
    }
    QStringList files, languages;
    for (const Page& page : pages)
        for (const QString& name : page.files) {
            files.append(name);
            languages.append(booktest::LanguageOf(kScripts[page.script]));
        }
    const QStringList texts = Recognize(files, languages);
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (int k = 0; k < 3; ++k)
            if (!pages[p].files[k].isEmpty())
                pages[p].cer[k] = std::min(
                    1.0, documenttest::CharacterErrorRate(pages[p].text, texts[qsizetype(3 * p) + k]));
    Report(pages);
    TimeOn8Megapixels(folder);
    return 0;
}
