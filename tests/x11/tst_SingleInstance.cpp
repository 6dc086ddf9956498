// Real copies of the program in one desktop session: a later copy has the first one show
// and activate its window and ends itself after its own start-up, while the first runs on;
// on the test's X display, and in a headless weston of the test's own, under Wayland and
// under its XWayland, whose window manager keeps no client list.

#include "platform/SingleInstance.h"
#include "platform/X11Windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "XTestWindows.h"

namespace {

const QString kTitle = QStringLiteral("数码扫描仪");
constexpr int kStartTimeoutMs = 15000;

QString CaptureFolderBelow(const QString& home)
{
    return home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片");
}

// Starts the program with a HOME of its own, in the test's X session unless told otherwise.
void Start(QProcess& program, const QString& home,
           const QProcessEnvironment& session = QProcessEnvironment::systemEnvironment())
{
    QProcessEnvironment environment = session;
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

enum class Session { TestDisplay, Wayland, XWayland, NoXServer };

// A headless weston with its XWayland, in a runtime folder of its own, so that nothing of
// the developer's session is seen.
class CWeston {
public:
    ~CWeston()
    {
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000))
            m_weston.kill();
        m_weston.waitForFinished(5000);
    }

    // Empty when weston runs and its XWayland listens, else what went wrong.
    QString Start()
    {
        if (!m_runtime.isValid())
            return QStringLiteral("no runtime folder");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(environment);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start(
            QStringLiteral("weston"),
            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocket,
             QStringLiteral("--xwayland"), QStringLiteral("--idle-time=0")});
        if (!m_weston.waitForStarted(kStartTimeoutMs))
            return QStringLiteral("weston does not start: ") + m_weston.errorString();
        static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        QByteArray log;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kStartTimeoutMs) {
            m_weston.waitForReadyRead(100);
            log += m_weston.readAll();
            const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(log));
            if (match.hasMatch() && QFile::exists(QDir(m_runtime.path()).filePath(kSocket))) {
                m_xDisplay = match.captured(1);
                return {};
            }
            if (m_weston.state() == QProcess::NotRunning)
                break;
        }
        return QStringLiteral("weston and its XWayland are not ready:\n") + QString::fromLocal8Bit(log);
    }

    QProcessEnvironment Environment(Session session) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (session == Session::Wayland)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        if (session == Session::XWayland) {
            environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        return environment;  // NoXServer: the program chooses its platform itself
    }

private:
    inline static const QString kSocket = QStringLiteral("wayland-scanner-test");
    QTemporaryDir m_runtime;
    QProcess m_weston;
    QString m_xDisplay;
};

// Connects to the socket at `path` as any local program could, writes `bytes` and hangs up.
bool WriteToSocket(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool written = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        written = n > 0;
        at += n;
    }
    ::close(fd);
    return written;
}

// The socket a copy started in `session` listens on: its path follows the session's runtime
// folder and display.
QString SocketPathIn(const QProcessEnvironment& session)
{
    const QByteArray names[] = {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"};
    QList<std::optional<QByteArray>> saved;
    for (const QByteArray& name : names) {
        saved << (qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                              : std::nullopt);
        const QString value = session.value(QString::fromLatin1(name));
        if (session.contains(QString::fromLatin1(name)))
            qputenv(name.constData(), value.toLocal8Bit());
        else
            qunsetenv(name.constData());
    }
    const QString path = platform::CSingleInstance::SocketPath(QStringLiteral("digital-scanner"));
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved.at(i))
            qputenv(names[i].constData(), *saved.at(i));
        else
            qunsetenv(names[i].constData());
    }
    return path;
}

bool EndedWell(const QProcess& program)
{
    return program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

// Copies started together, each with a HOME of its own, stopped at the end.
class CCopies {
public:
    ~CCopies()
    {
        for (auto& program : m_programs)
            Stop(*program);
    }

    void Start(int copies, const QProcessEnvironment& session, int gapMs = 0)
    {
        for (int i = 0; i < copies; ++i) {
            m_homes.push_back(std::make_unique<QTemporaryDir>());
            m_programs.push_back(std::make_unique<QProcess>());
        }
        for (int i = 0; i < copies; ++i) {
            ::Start(*m_programs[size_t(i)], m_homes[size_t(i)]->path(), session);
            if (gapMs)
                QThread::msleep(gapMs);
        }
    }

    long Running() const
    {
        return std::count_if(m_programs.begin(), m_programs.end(),
                             [](const auto& program) { return program->state() != QProcess::NotRunning; });
    }

    // The one still running, when all others ended well.
    const QProcess* Survivor() const
    {
        const QProcess* survivor = nullptr;
        for (const auto& program : m_programs) {
            if (program->state() != QProcess::NotRunning)
                survivor = program.get();
            else if (!EndedWell(*program))
                return nullptr;
        }
        return survivor;
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

}  // namespace

Q_DECLARE_METATYPE(Session)

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_x.IsOpen()); }
    void secondCopyShowsTheFirstAndEndsItself();
    void anyWindowWithTheTitleCountsAsARunningCopy();
    void copiesStartedTogetherLeaveOneWindow_data();
    void copiesStartedTogetherLeaveOneWindow();
    void handsOverWhenTheWindowSearchFindsNothing();
    void aKilledCopyDoesNotCount();
    void junkOnTheSocketChangesNothing();
    void aKilledCopysSocketIsTakenOver_data();
    void aKilledCopysSocketIsTakenOver();
    void copiesStartedTogetherUnderWestonLeaveOne_data();
    void copiesStartedTogetherUnderWestonLeaveOne();

private:
    // Starts one more copy beside a running one: it must end by itself, having handed over.
    // How long it took is printed, as a figure, never judged here.
    void StartsAndEndsBeside(const QProcess& running, const QProcessEnvironment& session, const char* where);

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

    m_x.WatchRoot();
    QElapsedTimer took;
    took.start();
    Start(second, secondHome.path());
    QVERIFY(second.waitForFinished(kStartTimeoutMs));
    qInfo("the second copy ended %lld ms after its start", took.elapsed());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It ran its whole start-up before ending.
    QVERIFY(QDir(CaptureFolderBelow(secondHome.path())).exists());

    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY(m_x.IsShown(window));
    QCOMPARE(platform::FindTopLevelWindows(kTitle), QList<platform::NativeWindowId>{window});
    // And asked to be activated, as the desktop's window manager would do it.
    QTRY_VERIFY(m_x.SawActivationOf(window));
}

void TestSingleInstance::StartsAndEndsBeside(const QProcess& running, const QProcessEnvironment& session,
                                             const char* where)
{
    QTemporaryDir home;
    QProcess later;
    const auto stop = qScopeGuard([&] { Stop(later); });
    QElapsedTimer took;
    took.start();
    Start(later, home.path(), session);
    QVERIFY(later.waitForFinished(kStartTimeoutMs));
    qInfo("%s: a later copy ended %lld ms after its start", where, took.elapsed());
    QVERIFY(EndedWell(later));
    QCOMPARE(running.state(), QProcess::Running);
}

// A window manager whose client list doesn't name the program's window, as weston's
// XWayland keeps none: the window search finds nothing, the hand-over works all the same.
void TestSingleInstance::handsOverWhenTheWindowSearchFindsNothing()
{
    const Window other = m_x.CreateWindow(QStringLiteral("something else"));
    m_x.SetClientList({other});
    const auto restore = qScopeGuard([&] {
        m_x.SetClientList({});
        m_x.Destroy(other);
    });
    QTemporaryDir home;
    QProcess first;
    const auto stop = qScopeGuard([&] { Stop(first); });
    Start(first, home.path());
    QTRY_COMPARE_WITH_TIMEOUT(m_x.ChildrenTitled(kTitle).size(), 1, kStartTimeoutMs);
    const unsigned long window = m_x.ChildrenTitled(kTitle).constFirst();
    QTRY_VERIFY(m_x.IsShown(window));
    QVERIFY(!platform::FindTopLevelWindow(kTitle));
    m_x.Unmap(window);
    m_x.WatchRoot();

    StartsAndEndsBeside(first, QProcessEnvironment::systemEnvironment(), "X, no client list");
    QTRY_VERIFY(m_x.IsShown(window));
    QTRY_VERIFY(m_x.SawActivationOf(window));
    QCOMPARE(m_x.ChildrenTitled(kTitle).size(), 1);
}

// A copy killed outright leaves its socket behind; nobody answers on it, so the next copy
// runs as the first, and the one after it hands over to that one.
void TestSingleInstance::aKilledCopyDoesNotCount()
{
    QTemporaryDir firstHome, nextHome;
    QProcess first, next;
    const auto stop = qScopeGuard([&] {
        Stop(first);
        Stop(next);
    });
    Start(first, firstHome.path());
    QTRY_VERIFY_WITH_TIMEOUT(platform::FindTopLevelWindow(kTitle).has_value(), kStartTimeoutMs);
    first.kill();
    QVERIFY(first.waitForFinished(kStartTimeoutMs));
    QTRY_VERIFY(!platform::FindTopLevelWindow(kTitle).has_value());

    Start(next, nextHome.path());
    QTRY_VERIFY_WITH_TIMEOUT(platform::FindTopLevelWindow(kTitle).has_value(), kStartTimeoutMs);
    QCOMPARE(next.state(), QProcess::Running);
    StartsAndEndsBeside(next, QProcessEnvironment::systemEnvironment(), "X, after a killed copy");
    QCOMPARE(platform::FindTopLevelWindows(kTitle).size(), 1);
}

// Only the user's own copies may reach the socket: nobody else may even connect, and the
// private folder it was made in first is gone. Whatever else reaches it (a flood, a request
// cut short) neither ends the running copy nor keeps it from taking the next copy's request,
// nor shows its window: only a whole request does.
void TestSingleInstance::junkOnTheSocketChangesNothing()
{
    QTemporaryDir home;
    QProcess first;
    const auto stop = qScopeGuard([&] { Stop(first); });
    Start(first, home.path());
    QTRY_VERIFY_WITH_TIMEOUT(platform::FindTopLevelWindow(kTitle).has_value(), kStartTimeoutMs);
    const platform::NativeWindowId window = *platform::FindTopLevelWindow(kTitle);
    QTRY_VERIFY(m_x.IsShown(window));
    m_x.Unmap(window);  // put away: junk must not bring it back
    QTRY_VERIFY(!m_x.IsShown(window));
    m_x.WatchRoot();
    const QString path = platform::CSingleInstance::SocketPath(QStringLiteral("digital-scanner"));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(status.st_uid, ::getuid());
    QCOMPARE(status.st_mode & (S_IRWXG | S_IRWXO), mode_t(0));
    const QFileInfo socket(path);
    const QStringList beside = socket.dir().entryList({socket.fileName() + QStringLiteral(".*")},
                                                      QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(beside, QStringList{socket.fileName() + QStringLiteral(".lock")});

    for (const QByteArray& junk : {QByteArray(1 << 20, 'x'), QByteArray("digital-scanner activate 1\n"),
                                   QByteArray("\n\n\n"), QByteArray()}) {
        // A flood may be cut off by the running copy before it is all written.
        QVERIFY2(WriteToSocket(path, junk) || junk.size() > 4096, qPrintable(path));
    }
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(!m_x.IsShown(window));
    QVERIFY(!m_x.SawActivationOf(window));
    StartsAndEndsBeside(first, QProcessEnvironment::systemEnvironment(), "X, after junk");
    QTRY_VERIFY(m_x.IsShown(window));
    QCOMPARE(platform::FindTopLevelWindows(kTitle).size(), 1);
}

void TestSingleInstance::aKilledCopysSocketIsTakenOver_data()
{
    QTest::addColumn<bool>("underWeston");
    QTest::newRow("X") << false;
    // No window search there: a later copy finds the running one by the socket alone.
    QTest::newRow("Wayland, weston") << true;
}

// A copy killed outright leaves its socket file behind, on which nobody answers: the next
// copy removes it and listens in its place, so the copy after it hands over.
void TestSingleInstance::aKilledCopysSocketIsTakenOver()
{
    QFETCH(bool, underWeston);
    CWeston weston;
    QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    if (underWeston) {
        const QString failure = weston.Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        session = weston.Environment(Session::Wayland);
    }
    const QString path = SocketPathIn(session);
    QTemporaryDir firstHome, nextHome;
    QProcess first, next;
    const auto stop = qScopeGuard([&] {
        Stop(first);
        Stop(next);
    });
    Start(first, firstHome.path(), session);
    QTRY_VERIFY_WITH_TIMEOUT(WriteToSocket(path, {}), kStartTimeoutMs);
    first.kill();
    QVERIFY(first.waitForFinished(kStartTimeoutMs));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!WriteToSocket(path, {}));  // left behind, nobody listening

    Start(next, nextHome.path(), session);
    QTRY_VERIFY_WITH_TIMEOUT(WriteToSocket(path, {}), kStartTimeoutMs);
    QCOMPARE(next.state(), QProcess::Running);
    StartsAndEndsBeside(next, session,
                        underWeston ? "Wayland, after a killed copy" : "X, after a killed copy");
}

void TestSingleInstance::copiesStartedTogetherUnderWestonLeaveOne_data()
{
    QTest::addColumn<Session>("session");
    QTest::newRow("Wayland") << Session::Wayland;
    QTest::newRow("XWayland, no client list") << Session::XWayland;
    QTest::newRow("no X server: the program picks Wayland") << Session::NoXServer;
}

void TestSingleInstance::copiesStartedTogetherUnderWestonLeaveOne()
{
    QFETCH(Session, session);
    CWeston weston;
    const QString failure = weston.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QProcessEnvironment environment = weston.Environment(session);
    CCopies programs;
    programs.Start(5, environment);
    QTRY_COMPARE_WITH_TIMEOUT(programs.Running(), 1, kStartTimeoutMs);
    QTest::qWait(200);
    QCOMPARE(programs.Running(), 1);
    const QProcess* survivor = programs.Survivor();
    QVERIFY(survivor);
    StartsAndEndsBeside(*survivor, environment, QTest::currentDataTag());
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
    CCopies programs;
    programs.Start(copies, QProcessEnvironment::systemEnvironment(), gapMs);
    QTRY_COMPARE_WITH_TIMEOUT(programs.Running(), 1, kStartTimeoutMs);
    QVERIFY(programs.Survivor());
    QTRY_COMPARE(platform::FindTopLevelWindows(kTitle).size(), 1);
    QVERIFY(m_x.IsShown(platform::FindTopLevelWindows(kTitle).constFirst()));
    // It stays the only one.
    QTest::qWait(200);
    QCOMPARE(programs.Running(), 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
