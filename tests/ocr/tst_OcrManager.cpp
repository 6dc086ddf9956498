// The recognition program run on a worker thread: how it is started, waited for and ended.
// A stand-in program records what it was given.

#include "PictureFixtures.h"

#include "ocr/OcrManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

const QString kStandIn = QStringLiteral(FAKE_RECOGNIZER);
const QString kStarter = QStringLiteral(RECOGNITION_STARTER);
constexpr int kDeadlineMs = 5000;
constexpr int kWaitMs = 10;

QStringList RecordedArguments(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no arguments recorded>")};
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0'))
        arguments << QString::fromUtf8(argument);
    arguments.removeLast();  // after the last NUL
    return arguments;
}

bool ProcessExists(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Running, not merely a zombie that an orphan's new parent has yet to collect.
bool ProcessRuns(qint64 pid)
{
    if (!ProcessExists(pid))
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    // "pid (name) state ...": the name may hold anything but ends at the last ')'.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

qint64 RecordedPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// What the worker saw, read by the test once the worker is done.
struct Seen {
    std::mutex mutex;
    bool started = false;
    int timeOuts = 0;
    qint64 waitedMs = 0;  // from the start to the end of the last wait
    std::atomic<bool> done{false};
};

COcrManager::Routine WaitForTheProgram(Seen& seen)
{
    return [&seen](CRecognitionProcess& program) {
        QElapsedTimer clock;
        clock.start();
        const bool started = program.Start();
        int timeOuts = 0;
        while (!program.WaitForEnd(kWaitMs))
            ++timeOuts;
        {
            std::lock_guard lock(seen.mutex);
            seen.started = started;
            seen.timeOuts = timeOuts;
            seen.waitedMs = clock.elapsed();
        }
        seen.done = true;
    };
}

}  // namespace

class TestOcrManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void argumentsReachTheProgramWhole();
    void waitsTenMillisecondsAtATime();
    void missingProgramEndsAtOnce();
    void stopKillsTheProgramAndEndsTheThread();
    void runsOneAfterAnother();
    void programDiesWithTheProcessThatStartedIt();

private:
    QTemporaryDir m_dir;
};

void TestOcrManager::init()
{
    qputenv("FAKE_OCR_ARGS", QFile::encodeName(m_dir.filePath(QStringLiteral("args"))));
    qputenv("FAKE_OCR_PID", QFile::encodeName(m_dir.filePath(QStringLiteral("pid"))));
}

void TestOcrManager::cleanup()
{
    for (const char* name : {"FAKE_OCR_ARGS", "FAKE_OCR_PID", "FAKE_OCR_SLEEP", "FAKE_OCR_HANG"})
        qunsetenv(name);
    QFile::remove(m_dir.filePath(QStringLiteral("args")));
    QFile::remove(m_dir.filePath(QStringLiteral("pid")));
}

void TestOcrManager::argumentsReachTheProgramWhole()
{
    // Would run commands or split into more arguments if a shell ever saw it.
    const QString odd =
        m_dir.filePath(QStringLiteral("a \"b\" 'c' $(touch made-by-shell) `touch x`; touch y & |z*"));
    const QStringList arguments{odd + QStringLiteral(".jpg"), odd, QStringLiteral("-l"),
                                QStringLiteral("chi_sim")};
    Seen seen;
    COcrManager manager(kStandIn);
    manager.Start(arguments, WaitForTheProgram(seen));
    QTRY_VERIFY(seen.done);
    manager.Stop();
    QCOMPARE(RecordedArguments(m_dir.filePath(QStringLiteral("args"))), arguments);
    for (const char* made : {"made-by-shell", "x", "y"})
        QVERIFY(!QFile::exists(QString::fromLatin1(made)) &&
                !QFile::exists(m_dir.filePath(QString::fromLatin1(made))));
}

void TestOcrManager::waitsTenMillisecondsAtATime()
{
    qputenv("FAKE_OCR_SLEEP", "0.5");
    Seen seen;
    COcrManager manager(kStandIn);
    manager.Start({QStringLiteral("in.jpg"), QStringLiteral("out")}, WaitForTheProgram(seen));
    QTRY_VERIFY(seen.done);
    manager.Stop();
    std::lock_guard lock(seen.mutex);
    QVERIFY(seen.started);
    // Every wait that timed out lasted its whole 10 ms: however long a loaded machine took to
    // start the program, the waits never outnumber the time they took. The program ran half a
    // second, so a wait that returned at once would also show as hundreds of them, and one
    // that waited far longer than asked as fewer than a handful.
    const QString seenWaits = QStringLiteral("%1 waits in %2 ms").arg(seen.timeOuts).arg(seen.waitedMs);
    QVERIFY2(seen.timeOuts >= 5, qPrintable(seenWaits));
    QVERIFY2(qint64(seen.timeOuts) * kWaitMs <= seen.waitedMs, qPrintable(seenWaits));
}

void TestOcrManager::missingProgramEndsAtOnce()
{
    Seen seen;
    COcrManager manager(m_dir.filePath(QStringLiteral("no-such-program")));
    manager.Start({QStringLiteral("in.jpg"), QStringLiteral("out")}, WaitForTheProgram(seen));
    QTRY_VERIFY(seen.done);
    manager.Stop();
    std::lock_guard lock(seen.mutex);
    QVERIFY(!seen.started);
    QCOMPARE(seen.timeOuts, 0);
}

void TestOcrManager::stopKillsTheProgramAndEndsTheThread()
{
    qputenv("FAKE_OCR_HANG", "1");
    const QString pidFile = m_dir.filePath(QStringLiteral("pid"));
    Seen seen;
    {
        COcrManager manager(kStandIn);
        manager.Start({QStringLiteral("in.jpg"), QStringLiteral("out")}, WaitForTheProgram(seen));
        QTRY_VERIFY(QFile::exists(pidFile));
        QVERIFY(!seen.done);
        // Leaving the scope stops the run: the manager outlives no run of its own.
    }
    QVERIFY(seen.done);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 pid = file.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);
    QVERIFY(!ProcessExists(pid));
}

void TestOcrManager::runsOneAfterAnother()
{
    COcrManager manager(kStandIn);
    for (int run = 0; run < 3; ++run) {
        Seen seen;
        const QStringList arguments{QStringLiteral("in%1.jpg").arg(run), QStringLiteral("out")};
        manager.Start(arguments, WaitForTheProgram(seen));
        QTRY_VERIFY(seen.done);
        QCOMPARE(RecordedArguments(m_dir.filePath(QStringLiteral("args"))), arguments);
    }
}

void TestOcrManager::programDiesWithTheProcessThatStartedIt()
{
    qputenv("FAKE_OCR_HANG", "1");
    const QString pidFile = m_dir.filePath(QStringLiteral("pid"));
    QProcess starter;
    starter.start(kStarter, {kStandIn});
    QVERIFY2(starter.waitForStarted(kDeadlineMs), "the starter did not start");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(pidFile), "the program was not started", kDeadlineMs);
    const qint64 program = RecordedPid(pidFile);
    QVERIFY(program > 0);
    QVERIFY(ProcessRuns(program));
    // Whatever the test finds, no program of it is left behind.
    const auto endProgram = qScopeGuard([program] {
        if (ProcessRuns(program))
            ::kill(static_cast<pid_t>(program), SIGKILL);
    });

    // No handler, no destructor: only the kernel can end the program now.
    ::kill(static_cast<pid_t>(starter.processId()), SIGKILL);
    QVERIFY2(starter.waitForFinished(kDeadlineMs), "the killed starter did not end");
    QTRY_VERIFY2_WITH_TIMEOUT(!ProcessRuns(program), "the program outlived the process that started it",
                              kDeadlineMs);
}

QTEST_GUILESS_MAIN(TestOcrManager)
#include "tst_OcrManager.moc"
