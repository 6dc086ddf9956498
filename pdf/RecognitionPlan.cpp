#include "pdf/RecognitionPlan.h"

#include "ocr/RecognitionThreads.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The language's model and the program's own state, apart from the page.
constexpr qint64 kRunBaseBytes = qint64(64) << 20;
// The program's copies of a page: its grey and black-and-white images and their analysis.
constexpr qint64 kRunBytesPerPixel = 12;
// Only this share of the available memory is given to the runs: the rest is the system's.
constexpr int kMemoryShareDivisor = 2;

struct CLanguagePages {
    int language = 0;
    QList<int> pages;
    int runs = 1;
};

QList<CLanguagePages> PagesByLanguage(const QList<int>& languages)
{
    QList<CLanguagePages> groups;
    for (int page = 0; page < languages.size(); ++page) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const CLanguagePages& g) { return g.language == languages[page]; });
        if (group == groups.end()) {
            groups.append(CLanguagePages{languages[page], {}, 1});
            group = groups.end() - 1;
        }
        group->pages << page;
    }
    return groups;
}

// Gives the free slots one at a time to the language whose runs are the longest.
void ShareSlots(QList<CLanguagePages>& groups, int slots)
{
    for (qsizetype given = groups.size(); given < slots; ++given) {
        CLanguagePages* longest = nullptr;
        for (CLanguagePages& group : groups) {
            if (group.runs >= group.pages.size())
                continue;
            if (!longest || group.pages.size() * longest->runs > longest->pages.size() * group.runs)
                longest = &group;
        }
        if (!longest)
            return;
        ++longest->runs;
    }
}

}  // namespace

qint64 RecognitionRunBytes(qint64 pixels)
{
    return kRunBaseBytes + kRunBytesPerPixel * qMax<qint64>(0, pixels);
}

int RunsMemoryHolds(qint64 availableBytes, qint64 runBytes)
{
    if (availableBytes < 0 || runBytes <= 0)
        return 1;
    return int(qBound(qint64(1), availableBytes / kMemoryShareDivisor / runBytes, qint64(1) << 16));
}

qint64 AvailableMemoryBytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression available(QStringLiteral("^MemAvailable:\\s+([0-9]+) kB"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = available.match(QString::fromLatin1(meminfo.readAll()));
    return found.hasMatch() ? found.captured(1).toLongLong() * 1024 : -1;
}

CRecognitionPlan PlanRecognition(const QList<int>& languages, int cores, int slots)
{
    CRecognitionPlan plan;
    const int atOnce = qMin(qMax(1, cores), qMax(1, slots));
    QList<CLanguagePages> groups = PagesByLanguage(languages);
    ShareSlots(groups, atOnce);
    int runs = 0;
    for (const CLanguagePages& group : groups) {
        // Consecutive pages, the first runs one page longer where they don't share evenly.
        const qsizetype shortest = group.pages.size() / group.runs;
        const qsizetype longer = group.pages.size() % group.runs;
        qsizetype from = 0;
        for (int run = 0; run < group.runs; ++run) {
            const qsizetype count = shortest + (run < longer ? 1 : 0);
            plan.batches.append(CRecognitionBatch{group.language, group.pages.mid(from, count)});
            from += count;
        }
        runs += group.runs;
    }
    plan.parallel = qMax(1, qMin(runs, atOnce));
    plan.threads = qBound(1, qMax(1, cores) / plan.parallel, kMostRecognitionThreads);
    return plan;
}
