#pragma once
// Runs PDF exports apart from any window: one worker thread per export, stopped by its owner
// by raising the run's stop and waiting for the thread.

#include "pdf/PdfExport.h"

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class CPdfExporter {
public:
    CPdfExporter();
    // Stops an export that is still going on.
    ~CPdfExporter();
    CPdfExporter(const CPdfExporter&) = delete;
    CPdfExporter& operator=(const CPdfExporter&) = delete;

    // GUI thread. Starts a worker thread that runs the export of `request` (its own copy),
    // calls `pageDone` after each page and `finished` with the result, both on the worker
    // thread, and returns at once. A previous export's finished thread is collected first.
    void Start(CPdfExportRequest request, std::function<void(int)> pageDone,
               std::function<void(const CPdfExportResult&)> finished);

    // GUI thread. Ends an export that is still going on (its recognition program killed, its
    // unfinished file removed) and waits until its thread has ended. The callbacks must not
    // be waiting for this thread by then (a window closes its channel first). Idempotent.
    void Stop();

private:
    void Join();

    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_thread;
};
