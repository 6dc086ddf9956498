#include "ocr/RecognitionProcess.h"

#include "ocr/RecognitionThreads.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/prctl.h>
#include <unistd.h>
#include <csignal>

CRecognitionProcess::CRecognitionProcess(QString program, QStringList arguments,
                                         const std::atomic<bool>& stop)
    : m_program(std::move(program)),
      m_arguments(std::move(arguments)),
      m_stop(stop)
{
}

CRecognitionProcess::~CRecognitionProcess()
{
    Kill();
}

bool CRecognitionProcess::Start()
{
    if (m_stop.load())
        return false;
    m_process = std::make_unique<QProcess>();
    // Output that nobody reads would fill its pipe and stop the program, so none is kept.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(m_errorFile.isEmpty() ? QProcess::nullDevice() : m_errorFile);
    if (!m_workingFolder.isEmpty())
        m_process->setWorkingDirectory(m_workingFolder);
    m_process->setProcessEnvironment(RecognitionEnvironment(QProcessEnvironment::systemEnvironment()));
    // The program ends with the thread that started it, so with this program too, even
    // when that is killed and gets no chance to end it (the thread waits for it to the
    // end). A parent already gone before the signal was asked for is caught by its id.
    m_process->setChildProcessModifier([parent = ::getpid()] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(EXIT_FAILURE);
    });
    m_process->start(m_program, m_arguments, QIODevice::NotOpen);
    if (m_process->waitForStarted(-1))
        return true;
    m_process.reset();
    return false;
}

bool CRecognitionProcess::WaitForEnd(int milliseconds)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return true;
    if (m_stop.load()) {
        Kill();
        return true;
    }
    return m_process->waitForFinished(milliseconds) || m_process->state() == QProcess::NotRunning;
}

bool CRecognitionProcess::EndedWell() const
{
    return m_process && m_process->state() == QProcess::NotRunning &&
           m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

void CRecognitionProcess::Kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    // A killed program ends at once; waiting collects it, so none is left behind.
    m_process->waitForFinished(-1);
}
