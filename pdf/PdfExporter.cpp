/*
 * Runs each export on its own thread; owner and worker share m_stop, raised by Stop and read by
 * the export.
 */
#include "pdf/PdfExporter.h"

#include <QThread>

CPdfExporter::CPdfExporter() = default;

CPdfExporter::~CPdfExporter()
{
    Stop();
}

void CPdfExporter::Start(CPdfExportRequest request, std::function<void(int)> pageDone,
                         std::function<void(const CPdfExportResult&)> finished)
{
    Join();
    // Only after Join, because a worker still running reads this same flag.
    m_stop.store(false);
    m_thread.reset(QThread::create(
        [this, request = std::move(request), pageDone = std::move(pageDone), finished = std::move(finished)] {
            finished(ExportSearchablePdf(request, m_stop, pageDone));
        }));
    m_thread->start();
}

void CPdfExporter::Stop()
{
    m_stop.store(true);
    Join();
}

void CPdfExporter::Join()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}
