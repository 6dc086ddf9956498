#pragma once
// How the pages of an export are shared among runs of the recognition program: one batch of
// pages for each language, each batch cut into runs of consecutive pages, as many running at
// once as the idle cores and the memory hold. Each run reads a list of pages, as a user
// runs the program, so a language's model is loaded once a run, not once a page.

#include <QList>
#include <QtGlobal>

// One run of the program: its language and the pages it reads, in order (indexes of the
// export's pages that the program is given).
struct CRecognitionBatch {
    int language = 0;
    QList<int> pages;
};

struct CRecognitionPlan {
    QList<CRecognitionBatch> batches;
    int parallel = 1;  // how many run at once
    int threads = 1;   // the OpenMP threads each is given
};

// What one run of the program holds at most, for pages of up to `pixels` pixels: the
// language's model and the program's copies of one page (it reads a list a page at a time).
// Measured with OMP_THREAD_LIMIT=1: 73 MB for a page of 0.75 MP, 151 MB at 8 MP, 238 MB at
// 16 MP in Chinese; less in English.
qint64 RecognitionRunBytes(qint64 pixels);

// How many runs fit in half of `availableBytes` when each holds `runBytes`: at least one.
int RunsMemoryHolds(qint64 availableBytes, qint64 runBytes);

// The memory the system can give without swapping (MemAvailable); -1 when unknown.
qint64 AvailableMemoryBytes();

// `languages`: each page's language, in page order. Pages of a language keep their order
// within its batch; the batches run in the order their languages first appear. At most
// `slots` runs at once (the idle cores, bounded by the memory), and the pages are cut so
// that the longest run is as short as it can be; the cores left over go to the runs'
// threads (at most kMostRecognitionThreads each).
CRecognitionPlan PlanRecognition(const QList<int>& languages, int cores, int slots);
