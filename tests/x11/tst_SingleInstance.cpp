// Two real copies of the program on one X display: the second shows the first one's window
// and ends itself after its own start-up, while the first runs on.

#include "platform/X11Windows.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "XTestWindows.h"

namespace {

const QString kTitle = QStringLiteral("数码扫描仪");
constexpr int kStartTimeoutMs = 15000;

QString CaptureFolderBelow(const QString& home)
{
    return home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片");
}

// Starts the program with a HOME of its own.
void Start(QProcess& program, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SCANNER_EXECUTABLE), {});
}

void Stop(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished(5000);
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_x.IsOpen()); }
    void secondCopyShowsTheFirstAndEndsItself();
    void anyWindowWithTheTitleCountsAsARunningCopy();
    void copiesStartedTogetherLeaveOneWindow_data();
    void copiesStartedTogetherLeaveOneWindow();

private:
    CXTestDisplay m_x;
};

void TestSingleInstance::secondCopyShowsTheFirstAndEndsItself()
{
    QTemporaryDir firstHome, secondHome;
    QProcess first, second;
    const auto stop = qScopeGuard([&] {
        Stop(first);
        Stop(second);
    });

    Start(first, firstHome.path());
    QTRY_VERIFY_WITH_TIMEOUT(platform::FindTopLevelWindow(kTitle).has_value(), kStartTimeoutMs);
    const platform::NativeWindowId window = *platform::FindTopLevelWindow(kTitle);
    QTRY_VERIFY(m_x.IsShown(window));
    m_x.Unmap(window);  // the user has put it away
    QTRY_VERIFY(!m_x.IsShown(window));

    Start(second, secondHome.path());
    QVERIFY(second.waitForFinished(kStartTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It ran its whole start-up before ending.
    QVERIFY(QDir(CaptureFolderBelow(secondHome.path())).exists());

    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY(m_x.IsShown(window));
    QCOMPARE(platform::FindTopLevelWindows(kTitle), QList<platform::NativeWindowId>{window});
}

void TestSingleInstance::anyWindowWithTheTitleCountsAsARunningCopy()
{
    const Window other = m_x.CreateWindow(kTitle);
    // Gone afterwards: a hidden window with the title would still count as a running copy.
    const auto closeOther = qScopeGuard([&] { m_x.Destroy(other); });
    QTemporaryDir home;
    QProcess program;
    const auto stop = qScopeGuard([&] { Stop(program); });
    Start(program, home.path());
    QVERIFY(program.waitForFinished(kStartTimeoutMs));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(m_x.IsShown(other));
}

void TestSingleInstance::copiesStartedTogetherLeaveOneWindow_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("five at once") << 5 << 0;
    QTest::newRow("two, 15 ms apart") << 2 << 15;
}

void TestSingleInstance::copiesStartedTogetherLeaveOneWindow()
{
    QFETCH(int, copies);
    QFETCH(int, gapMs);
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    std::vector<std::unique_ptr<QProcess>> programs;
    const auto stop = qScopeGuard([&] {
        for (auto& program : programs)
            Stop(*program);
    });
    for (int i = 0; i < copies; ++i) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        programs.push_back(std::make_unique<QProcess>());
    }
    for (int i = 0; i < copies; ++i) {
        Start(*programs[size_t(i)], homes[size_t(i)]->path());
        if (gapMs)
            QThread::msleep(gapMs);
    }
    const auto running = [&] {
        return std::count_if(programs.begin(), programs.end(),
                             [](const auto& program) { return program->state() != QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(running(), 1, kStartTimeoutMs);
    for (const auto& program : programs) {
        if (program->state() == QProcess::NotRunning) {
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(program->exitCode(), 0);
        }
    }
    QTRY_COMPARE(platform::FindTopLevelWindows(kTitle).size(), 1);
    QVERIFY(m_x.IsShown(platform::FindTopLevelWindows(kTitle).constFirst()));
    // It stays the only one.
    QTest::qWait(200);
    QCOMPARE(running(), 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
