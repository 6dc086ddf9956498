#include "pdf/PageRecognition.h"

#include "ocr/OcrRun.h"
#include "ocr/RecognitionProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int kPollMilliseconds = 10;
const QString kListName = QStringLiteral("pictures.txt");
const QString kWordListBase = QStringLiteral("words");
const QString kWordList = QStringLiteral("words.tsv");
const QString kErrorOutput = QStringLiteral("program-output.txt");
const QString kTsvConfig = QStringLiteral("tsv");

// Names are parted by line ends, so none may contain one. The flush makes a failed write show
// here, before the program starts.
bool WriteList(const QString& path, const QStringList& pictures)
{
    QFile list(path);
    const QByteArray lines = QFile::encodeName(pictures.join(u'\n')) + '\n';
    return list.open(QIODevice::WriteOnly | QIODevice::Truncate) && list.write(lines) == lines.size() &&
           list.flush();
}

// Follows the program's error output as it grows, telling how many pages it has finished.
class CPageProgress {
public:
    CPageProgress(const QString& path, const std::function<void(int)>& pagesDone)
        : m_file(path),
          m_pagesDone(pagesDone)
    {
    }

    void Look()
    {
        // The program may not have made the file yet, so opening is tried again at each look.
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return;
        const QByteArray more = m_file.readAll();
        if (more.isEmpty())
            return;
        // Whole lines only: the latest may still be being written.
        m_pending += more;
        // From "Page 1 : b\nPag" the first line is counted and "Pag" waits for the rest. Without a
        // line end, `end` is 0 and everything waits.
        const qsizetype end = m_pending.lastIndexOf('\n') + 1;
        const int done = PagesBegunBefore(m_pending.left(end));
        m_pending.remove(0, end);
        if (done > m_done && m_pagesDone) {
            m_done = done;
            m_pagesDone(done);
        }
    }

private:
    QFile m_file;
    const std::function<void(int)>& m_pagesDone;
    QByteArray m_pending;  // the start of a line not yet ended
    int m_done = 0;
};

}  // namespace

int PagesBegunBefore(const QByteArray& errorOutput)
{
    static const QRegularExpression page(QStringLiteral("(?:^|\\n)Page ([0-9]+) : "));
    int last = 0;
    const QString text = QString::fromUtf8(errorOutput);
    // The number itself is the count: "Page 3" begins once pages 0, 1 and 2 are finished. The last
    // page's own end is therefore never told here.
    for (QRegularExpressionMatchIterator it = page.globalMatch(text); it.hasNext();)
        last = qMax(last, it.next().captured(1).toInt());
    return last;
}

EPageRecognition RecognizePages(const CPageRecognitionRun& run, const std::atomic<bool>& stop,
                                const std::function<void(int)>& pagesDone, QByteArray& tsv)
{
    tsv.clear();
    const QDir folder(run.folder);
    const QString wordList = folder.filePath(kWordList);
    QFile::remove(wordList);
    if (!WriteList(folder.filePath(kListName), run.pictures))
        return EPageRecognition::NoResult;
    // The names are relative to the folder the program runs in, so no character of the
    // temporary folder's path can reach the list.
    QStringList arguments{kListName, kWordListBase};
    arguments << OcrLanguageArguments(run.language) << kTsvConfig;

    CRecognitionProcess process(run.program, arguments, stop);
    process.SetWorkingFolder(run.folder);
    process.SetErrorFile(folder.filePath(kErrorOutput));
    if (!process.Start())
        return stop.load() ? EPageRecognition::Stopped : EPageRecognition::ProgramMissing;
    CPageProgress progress(folder.filePath(kErrorOutput), pagesDone);
    while (!process.WaitForEnd(kPollMilliseconds))
        progress.Look();
    if (stop.load())
        return EPageRecognition::Stopped;
    // A program killed or failed part way may have written its last page only in part.
    QFile file(wordList);
    if (!process.EndedWell() || !file.open(QIODevice::ReadOnly))
        return EPageRecognition::NoResult;
    tsv = file.readAll();
    return EPageRecognition::Done;
}
