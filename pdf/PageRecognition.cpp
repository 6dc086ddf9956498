#include "pdf/PageRecognition.h"

#include "ocr/OcrRun.h"
#include "ocr/RecognitionProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

// How long the runs are waited for in all before the progress and the stop are looked at.
constexpr int kPollMilliseconds = 10;
const QString kTsvConfig = QStringLiteral("tsv");

bool WriteList(const QString& path, const QStringList& pictures)
{
    QFile list(path);
    const QByteArray lines = QFile::encodeName(pictures.join(u'\n')) + '\n';
    return list.open(QIODevice::WriteOnly | QIODevice::Truncate) && list.write(lines) == lines.size() &&
           list.flush();
}

// Follows a program's error output as it grows, telling how many pages it has finished.
class CPageProgress {
public:
    CPageProgress(const QString& path, std::function<void(int)> pagesDone)
        : m_file(path),
          m_pagesDone(std::move(pagesDone))
    {
    }

    void Look()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return;
        const QByteArray more = m_file.readAll();
        if (more.isEmpty())
            return;
        // Whole lines only: the latest may still be being written.
        m_pending += more;
        const qsizetype end = m_pending.lastIndexOf('\n') + 1;
        const int done = PagesBegunBefore(m_pending.left(end));
        m_pending.remove(0, end);
        Tell(done);
    }

    // The program has ended with all its `pages` done.
    void Ended(int pages) { Tell(pages); }

private:
    void Tell(int done)
    {
        if (done > m_done) {
            m_done = done;
            m_pagesDone(done);
        }
    }

    QFile m_file;
    std::function<void(int)> m_pagesDone;
    QByteArray m_pending;  // the start of a line not yet ended
    int m_done = 0;
};

// One run of the program on one batch: its own list, word list and error output, named
// after the batch in the private folder (relative names, so no character of the temporary
// folder's path can reach the list).
class CProgramRun {
public:
    CProgramRun(const CPageRecognitionJob& job, int batch, const std::atomic<bool>& stop,
                const std::function<void(int, int)>& pagesDone)
        : m_folder(job.folder),
          m_batch(batch),
          m_list(QStringLiteral("pictures-%1.txt").arg(batch)),
          m_wordList(QStringLiteral("words-%1").arg(batch)),
          m_errorOutput(m_folder.filePath(QStringLiteral("program-output-%1.txt").arg(batch))),
          m_process(job.program, Arguments(job.plan.batches[batch].language), stop),
          m_progress(m_errorOutput,
                     [&pagesDone, batch, pages = int(job.plan.batches[batch].pages.size())](int done) {
                         // A program that tells of more pages than it was given is not believed.
                         if (pagesDone)
                             pagesDone(batch, qMin(done, pages));
                     })
    {
        for (const int page : job.plan.batches[batch].pages)
            m_pictures << job.pictures[page];
        m_process.SetWorkingFolder(job.folder);
        m_process.SetErrorFile(m_errorOutput);
        m_process.SetThreadCount(job.plan.threads);
    }

    int Batch() const { return m_batch; }

    // NoResult when the list can't be written, ProgramMissing when the program can't be
    // started.
    EPageRecognition Start()
    {
        // The word list is deleted first, so one that the program never wrote is never an
        // earlier run's.
        QFile::remove(WordListPath());
        if (!WriteList(m_folder.filePath(m_list), m_pictures))
            return EPageRecognition::NoResult;
        return m_process.Start() ? EPageRecognition::Done : EPageRecognition::ProgramMissing;
    }

    // True once the program has ended (or was killed by the stop).
    bool Wait(int milliseconds)
    {
        const bool ended = m_process.WaitForEnd(milliseconds);
        if (!ended)
            m_progress.Look();
        return ended;
    }

    // Once ended: its word list, unless it failed or was cut short; its pages are then
    // all done.
    EPageRecognition Finish(QByteArray& tsv)
    {
        if (!m_process.Succeeded())
            return EPageRecognition::NoResult;
        QFile file(WordListPath());
        if (!file.open(QIODevice::ReadOnly))
            return EPageRecognition::NoResult;
        tsv = file.readAll();
        m_progress.Ended(int(m_pictures.size()));
        return EPageRecognition::Done;
    }

private:
    QStringList Arguments(int language) const
    {
        return QStringList{m_list, m_wordList} + OcrLanguageArguments(language) + QStringList{kTsvConfig};
    }

    QString WordListPath() const { return m_folder.filePath(m_wordList + QStringLiteral(".tsv")); }

    const QDir m_folder;
    const int m_batch;
    const QString m_list;
    const QString m_wordList;
    const QString m_errorOutput;
    QStringList m_pictures;
    CRecognitionProcess m_process;
    CPageProgress m_progress;
};

}  // namespace

int PagesBegunBefore(const QByteArray& errorOutput)
{
    static const QRegularExpression page(QStringLiteral("(?:^|\\n)Page ([0-9]+) : "));
    int last = 0;
    const QString text = QString::fromUtf8(errorOutput);
    for (QRegularExpressionMatchIterator it = page.globalMatch(text); it.hasNext();)
        last = qMax(last, it.next().captured(1).toInt());
    return last;
}

EPageRecognition RecognizePages(const CPageRecognitionJob& job, const std::atomic<bool>& stop,
                                const std::function<void(int, int)>& pagesDone, QList<QByteArray>& tsv)
{
    const qsizetype batches = job.plan.batches.size();
    tsv = QList<QByteArray>(batches);
    // Every program is started and waited for on this thread, so each dies with it.
    std::vector<std::unique_ptr<CProgramRun>> running;
    int next = 0;
    while (next < batches || !running.empty()) {
        for (; next < batches && int(running.size()) < job.plan.parallel; ++next) {
            running.push_back(std::make_unique<CProgramRun>(job, next, stop, pagesDone));
            if (const EPageRecognition started = running.back()->Start(); started != EPageRecognition::Done)
                return stop.load() ? EPageRecognition::Stopped : started;
        }
        const int slice = qMax(1, kPollMilliseconds / int(running.size()));
        for (auto run = running.begin(); run != running.end();) {
            if (!(*run)->Wait(slice)) {
                ++run;
                continue;
            }
            if (stop.load())
                return EPageRecognition::Stopped;
            // A run that failed makes the whole export fail: the others are killed with
            // `running`.
            if (const EPageRecognition ended = (*run)->Finish(tsv[(*run)->Batch()]);
                ended != EPageRecognition::Done)
                return ended;
            run = running.erase(run);
        }
    }
    return stop.load() ? EPageRecognition::Stopped : EPageRecognition::Done;
}
