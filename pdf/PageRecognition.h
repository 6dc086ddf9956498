#pragma once
// The recognition program asked for the word boxes of every picture of an export, run by
// run as the plan has them (pdf/RecognitionPlan.h): each run a list file of its pictures in
// and one word list of its pages out, so its language's model is loaded once a run, not
// once a page; several runs at once on the idle cores. Started with an argument list and no
// shell, each run works in the run's private folder and reads only the copies there.

#include "pdf/RecognitionPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class EPageRecognition {
    Done,
    ProgramMissing,  // the program could not be started
    NoResult,        // a run ended without its word list, or failed or was killed part way
    Stopped,
};

struct CPageRecognitionJob {
    QString program;
    QString folder;         // the run's private folder, where the program runs
    QStringList pictures;   // names of the picture files in `folder`
    CRecognitionPlan plan;  // which of `pictures` each run reads, and in which language
};

// Runs the plan's batches, at most its `parallel` at once, and reads each batch's word list
// of all its pages into `tsv` (one entry a batch; rows of its page n carry page number n,
// 1-based). Waits for the programs a short while at a time, so that raising `stop` kills
// them promptly; `pagesDone(batch, n)` is called, on the calling thread, whenever a batch's
// program has told that it finished its first n pages. The first run that fails ends the
// others too.
EPageRecognition RecognizePages(const CPageRecognitionJob& job, const std::atomic<bool>& stop,
                                const std::function<void(int, int)>& pagesDone, QList<QByteArray>& tsv);

// How many pages the program has finished, from whole lines of its error output: it names
// each page ("Page 3 : name", counted from 0) when it begins it. 0 when it names none.
int PagesBegunBefore(const QByteArray& errorOutput);
