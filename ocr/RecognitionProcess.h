#pragma once
// The recognition program of one run, as the worker thread sees it: started hidden with an
// argument list and no shell, then waited for a short while at a time.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QProcess;

class CRecognitionProcess {
public:
    // Worker thread. `stop` is raised by the thread's owner when the run must end early.
    CRecognitionProcess(QString program, QStringList arguments, const std::atomic<bool>& stop);
    // Ends a child that is still running.
    ~CRecognitionProcess();
    CRecognitionProcess(const CRecognitionProcess&) = delete;
    CRecognitionProcess& operator=(const CRecognitionProcess&) = delete;

    // Where the program's error output goes (a file in the run's private folder, where it
    // tells which page it is on); discarded unless set before Start.
    void SetErrorFile(const QString& path) { m_errorFile = path; }
    // The folder the program runs in, so that relative names in its input are the run's
    // own; the caller's otherwise.
    void SetWorkingFolder(const QString& path) { m_workingFolder = path; }

    // Starts the program with nothing to read and its output discarded; it has no window.
    // It is given the OpenMP thread count of RecognitionThreadCount(), unless the user's
    // environment sets one.
    // The program is killed when the calling thread ends, also when the whole process is
    // killed. False when it could not be started (then every wait ends at once).
    bool Start();

    // Waits up to `milliseconds` for the program to end. True once it has ended, was never
    // started, or the run was stopped (the program is then killed); false on a time-out.
    bool WaitForEnd(int milliseconds);

    // True once the program has ended by itself and said it succeeded (exit code 0): not
    // when it was killed or crashed, whatever it had written by then.
    bool EndedWell() const;

    const QStringList& Arguments() const { return m_arguments; }

private:
    void Kill();

    QString m_program;
    QStringList m_arguments;
    QString m_errorFile;
    QString m_workingFolder;
    const std::atomic<bool>& m_stop;
    std::unique_ptr<QProcess> m_process;
};
