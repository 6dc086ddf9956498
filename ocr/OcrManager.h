#pragma once
// Runs the recognition program apart from any window: one worker thread per run, which
// starts the program and waits for it while the routine given by the window reports
// progress. The owner stops a run by ending the program and waiting for the thread.

#include "ocr/RecognitionProcess.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class COcrManager {
public:
    // What the worker thread runs for one run, given the run's program.
    using Routine = std::function<void(CRecognitionProcess& program)>;

    // `program`: the recognition program's path (a test hands a stand-in).
    explicit COcrManager(QString program);
    // Stops a run that is still going on.
    ~COcrManager();
    COcrManager(const COcrManager&) = delete;
    COcrManager& operator=(const COcrManager&) = delete;

    const QString& Program() const { return m_program; }

    // GUI thread. Starts a worker thread that runs `routine` with the program and
    // `arguments` (its own copy) and returns at once. A previous run's thread, which has
    // finished its work, is collected first.
    void Start(QStringList arguments, Routine routine);

    // GUI thread. Kills the program of a run that is still going on and waits until its
    // thread has ended. The routine must not be waiting for this thread by then (a window
    // closes its channel first). Idempotent.
    void Stop();

private:
    void Join();

    QString m_program;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_thread;
};
