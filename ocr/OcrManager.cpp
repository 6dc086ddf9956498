/*
 * Keeps one worker thread at most: Start and Stop both wait in Join for the earlier one.
 */
#include "ocr/OcrManager.h"

#include <QThread>

COcrManager::COcrManager(QString program) : m_program(std::move(program)) {}

COcrManager::~COcrManager()
{
    Stop();
}

void COcrManager::Start(QStringList arguments, Routine routine)
{
    Join();
    m_stop.store(false);
    m_thread.reset(QThread::create([this, arguments = std::move(arguments), routine = std::move(routine)] {
        CRecognitionProcess program(m_program, arguments, m_stop);
        routine(program);
    }));
    m_thread->start();
}

void COcrManager::Stop()
{
    // Raised before the wait, so that the routine's next WaitForEnd kills the program instead of
    // letting it finish.
    m_stop.store(true);
    Join();
}

void COcrManager::Join()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}
