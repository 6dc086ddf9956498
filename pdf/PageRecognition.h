#pragma once
// The recognition program asked once for the word boxes of every picture of an export: a
// list file of the pictures in, one word list of all pages out, so the language's model is
// loaded once, not once a page. Started with an argument list and no shell, it runs in the
// run's private folder and reads only the copies there.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class EPageRecognition {
    Done,
    ProgramMissing,  // the program could not be started
    NoResult,        // it ended without writing its word list
    Stopped,
};

struct CPageRecognitionRun {
    QString program;
    QString folder;        // the run's private folder, where the program runs
    QStringList pictures;  // names of the picture files in `folder`, in page order
    int language = 0;      // the language dialog's choice
};

// Runs the program on the run's pictures and reads its word list of every page into `tsv`
// (rows of page n carry page number n, 1-based). Waits for the program a short while at a
// time, so that raising `stop` kills it promptly; `pagesDone(n)` is called, on the calling
// thread, whenever the program has told that it finished its first n pages.
EPageRecognition RecognizePages(const CPageRecognitionRun& run, const std::atomic<bool>& stop,
                                const std::function<void(int)>& pagesDone, QByteArray& tsv);

// How many pages the program has finished, from whole lines of its error output: it names
// each page ("Page 3 : name", counted from 0) when it begins it. 0 when it names none.
int PagesBegunBefore(const QByteArray& errorOutput);
